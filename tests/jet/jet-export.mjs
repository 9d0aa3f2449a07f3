// Prints a catalogue table as the other Jet readers see it, in the
// catalogue's TSV form (PostgreSQL COPY text: \N for NULL, \n \r \t \\
// escaped), so that their output can be compared byte for byte with
// `canonix-catalog export`.
//   node jet-export.mjs mdb-reader MODULE_DIR FILE TABLE PASSWORD
//   node jet-export.mjs mdb-json TABLE < output-of-mdb-json
//   node jet-export.mjs password MODULE_DIR FILE
//   node jet-export.mjs mdbtools-view < catalogue.tsv
// The last one rewrites a TSV table the way mdbtools reports it: it decodes
// text as UCS-2, so each half of a surrogate pair (a character outside the
// BMP) becomes "?"; it handles text as C strings, so a text ends at its first
// U+0000; and it reports an empty text as NULL.
// MODULE_DIR is the folder whose node_modules holds mdb-reader.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

const COLUMNS = {
    hangye: ["id", "hyname"],
    data: ["id", "hy", ...Array.from({ length: 13 }, (_, i) => `zd${i + 1}`)],
};

function field(value) {
    if (value === null || value === undefined) return "\\N";
    return String(value).replace(/[\\\n\r\t]/g, (c) => ({ "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t" })[c]);
}

function tsv(table, rows) {
    const columns = COLUMNS[table];
    if (!columns) throw new Error(`unknown table ${table}`);
    const lines = [columns.join("\t")];
    for (const row of rows) {
        // Column names as Jet compares them: without case.
        const byName = new Map(Object.entries(row).map(([k, v]) => [k.toLowerCase(), v]));
        lines.push(columns.map((c) => field(byName.get(c))).join("\t"));
    }
    return lines.join("\n") + "\n";
}

async function loadReader(moduleDir) {
    const require = createRequire(pathToFileURL(`${moduleDir}/package.json`));
    const mod = await import(pathToFileURL(require.resolve("mdb-reader")).href);
    return mod.default;
}

const [mode, ...args] = process.argv.slice(2);
if (mode === "mdb-reader") {
    const [moduleDir, file, table, password] = args;
    const MDBReader = await loadReader(moduleDir);
    const reader = new MDBReader(readFileSync(file), { password });
    const name = reader.getTableNames().find((n) => n.toLowerCase() === table.toLowerCase());
    process.stdout.write(tsv(table, reader.getTable(name).getData()));
} else if (mode === "mdb-json") {
    const [table] = args;
    const rows = readFileSync(0, "utf8").split("\n").filter((l) => l.trim() !== "").map((l) => JSON.parse(l));
    process.stdout.write(tsv(table, rows));
} else if (mode === "password") {
    const [moduleDir, file] = args;
    const MDBReader = await loadReader(moduleDir);
    process.stdout.write(`${new MDBReader(readFileSync(file)).getPassword() ?? ""}\n`);
} else if (mode === "mdbtools-view") {
    const lines = readFileSync(0, "utf8").split("\n");
    const view = lines.map((line, i) =>
        i === 0 || line === ""
            ? line
            : line
                  .split("\t")
                  .map((f) => f.split("\u0000")[0].replace(/[\uD800-\uDFFF]/g, "?"))
                  .map((f) => (f === "" ? "\\N" : f))
                  .join("\t"));
    process.stdout.write(view.join("\n"));
} else {
    process.stderr.write("usage: node jet-export.mjs mdb-reader|mdb-json|password|mdbtools-view ...\n");
    process.exit(2);
}
