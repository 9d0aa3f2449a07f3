#!/usr/bin/env bash
# Cross-checks the Jet 4 catalogue reader against two independent readers:
# mdb-json (Debian's mdbtools) and the npm package mdb-reader.
#
#   tests/jet/crosscheck.sh [BUILD_DIR]      (default: ./build)
#
# For every fixture source (tests/jet/fixture/ and, when present, data/) and
# every file variant (password, database key, scrambling offset, long values
# chained over many rows, bitmap-page usage maps, plain UTF-16), it writes a
# Jet file with the test writer (canonix-jet-fixture), reads both tables with
# `canonix-catalog export`, scrambles the four protected columns back with the
# file's offset (the other readers see them as stored) and compares the result
# with what mdb-reader and mdb-json read. It also compares our export with the
# source it was written from, and mdb-reader's view of the database password
# with the one written.
#
# mdb-reader must agree byte for byte. mdbtools decodes text as UCS-2 and
# handles text as C strings and reports an empty text as NULL, so its output
# is compared with our export seen the same way (each half of a surrogate pair
# as "?", a text cut at its first U+0000, empty as NULL).
#
# Installs mdbtools (apt) and mdb-reader (npm, into a temporary folder) when
# missing. The whole run is bounded by CROSSCHECK_TIMEOUT seconds (default
# 900). Ends with "crosscheck: N passed, N failed"; exits non-zero on any
# disagreement.
set -euo pipefail

if [ -z "${CANONIX_CROSSCHECK_TIMED:-}" ]; then
    export CANONIX_CROSSCHECK_TIMED=1
    exec timeout --kill-after=10 "${CROSSCHECK_TIMEOUT:-900}" bash "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
catalog="$build/tools/canonix-catalog"
fixture="$build/tests/jet/support/canonix-jet-fixture"
for tool in "$catalog" "$fixture"; do
    if [ ! -x "$tool" ]; then
        echo "crosscheck: $tool is missing; build first" >&2
        exit 2
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
apt_install() {
    as_root timeout 300 apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y -qq "$@"
}
command -v mdb-json >/dev/null || apt_install mdbtools
command -v node >/dev/null || apt_install nodejs npm
mkdir -p "$work/npm"
(cd "$work/npm" && timeout 300 npm install --silent --no-audit --no-fund --no-save mdb-reader@3 >/dev/null)

export_js="$here/jet-export.mjs"
# Our reader runs with a settings folder of its own (no offset or password
# from the user's settings) and no offset from the environment, so that the
# offset is detected.
unset CANONIX_CODEC_OFFSET
export XDG_CONFIG_HOME="$work/config"

passed=0
failed=0
record() { # record NAME: compares $work/expected with $work/actual
    if cmp -s "$work/expected" "$work/actual"; then
        passed=$((passed + 1))
        echo "agree     $1"
    else
        failed=$((failed + 1))
        echo "DISAGREE  $1"
        { diff -a "$work/expected" "$work/actual" || true; } | cut -c1-200 | head -10 | sed 's/^/          /' || true
    fi
}

# name | password | offset | writer options
variants=(
    "plain||5|"
    "password|47rivqmplu06|5|--password 47rivqmplu06"
    "password-and-key|47rivqmplu06|5|--password 47rivqmplu06 --key 0x5A3C9E71"
    "offset-13-chained||13|--offset 13 --inline 0 --row-bytes 48 --bitmap-pages --rows-per-page 2 --plain-text"
    "offset-37-other-password|Zhong-1|37|--offset 37 --password Zhong-1 --key 7"
    "offset-1-key||1|--offset 1 --key 0xFFFFFFFF --inline 200"
)
sources=("$here/fixture")
[ -f "$root/data/books.tsv" ] && [ -f "$root/data/categories.tsv" ] && sources+=("$root/data")

for source in "${sources[@]}"; do
    set_name=${source#"$root"/}
    for variant in "${variants[@]}"; do
        IFS='|' read -r name password offset options <<<"$variant"
        file="$work/sube.ocx"
        # shellcheck disable=SC2086 # options are words
        timeout 60 "$fixture" write "$source/categories.tsv" "$source/books.tsv" "$file" $options
        for table in hangye data; do
            case_name="$set_name $name $table"
            CANONIX_DB_PASSWORD="${password:-47rivqmplu06}" timeout 60 \
                "$catalog" export "$file" "$table" >"$work/ours.tsv"
            # Our export against the source it was written from.
            src="$source/categories.tsv"
            [ "$table" = data ] && src="$source/books.tsv"
            cp "$src" "$work/expected"
            cp "$work/ours.tsv" "$work/actual"
            record "$case_name: canonix-catalog = source"
            # The others read the protected columns as stored.
            if [ "$table" = data ]; then
                timeout 60 "$fixture" scramble "$offset" <"$work/ours.tsv" >"$work/stored.tsv"
            else
                cp "$work/ours.tsv" "$work/stored.tsv"
            fi
            cp "$work/stored.tsv" "$work/expected"
            timeout 60 node "$export_js" mdb-reader "$work/npm" "$file" "$table" "$password" \
                >"$work/actual" || true
            record "$case_name: canonix-catalog = mdb-reader"
            timeout 60 node "$export_js" mdbtools-view <"$work/stored.tsv" >"$work/expected"
            { timeout 60 mdb-json "$file" "$table" 2>/dev/null || true; } |
                timeout 60 node "$export_js" mdb-json "$table" >"$work/actual" || true
            record "$case_name: canonix-catalog = mdb-json"
        done
        echo "$password" >"$work/expected"
        timeout 60 node "$export_js" password "$work/npm" "$file" >"$work/actual" || true
        record "$set_name $name: password = mdb-reader getPassword()"
    done
done

echo "crosscheck: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
