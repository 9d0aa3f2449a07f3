// Makes Jet 4 catalogue fixtures from the catalogue's TSV sources, for the
// cross-check against other Jet readers:
//   canonix-jet-fixture write CATEGORIES.tsv BOOKS.tsv OUT.ocx [options]
//     --password P      database password (default: none)
//     --key N           database key, decimal or 0x hex (default: 0, pages plain)
//     --offset K        scrambling offset of zd1, zd4, zd7, zd9 (default: 5)
//     --inline N        memo values up to N stored bytes stay in the row
//     --row-bytes N     bytes per long-value row; longer values are chained
//     --rows-per-page N at most N rows on a data page
//     --bitmap-pages    usage maps that list bitmap pages
//     --plain-text      UTF-16 only, no compressed Unicode
//   canonix-jet-fixture scramble K < data.tsv > stored.tsv
//     scrambles the columns zd1, zd4, zd7 and zd9 of a data table in TSV with
//     offset K: the form in which the file stores them.
#include "store/Catalogue.h"
#include "store/Codec.h"
#include "store/Tsv.h"
#include "tests/support/jet/JetWriter.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace canonix;

namespace {

int usage()
{
    std::fputs("usage: canonix-jet-fixture write CATEGORIES.tsv BOOKS.tsv OUT.ocx [--password P]"
               " [--key N] [--offset K] [--inline N] [--row-bytes N] [--rows-per-page N]"
               " [--bitmap-pages] [--plain-text]\n"
               "       canonix-jet-fixture scramble K < data.tsv > stored.tsv\n",
               stderr);
    return 2;
}

bool loadTable(const QString& path, const QString& name, store::Table& table)
{
    store::TsvTable tsv;
    store::TsvError error;
    if (!store::readTsvFile(path, tsv, error)) {
        std::fprintf(stderr, "canonix-jet-fixture: %s\n", qPrintable(error.toString()));
        return false;
    }
    table = store::Table(name, tsv.header);
    for (const store::Row& row : tsv.rows)
        table.appendRow(row);
    return true;
}

int write(const QStringList& args)
{
    if (args.size() < 3)
        return usage();
    testsupport::jet::WriterOptions options;
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString& flag = args[i];
        auto value = [&](qint64& out) {
            bool ok = false;
            if (i + 1 < args.size())
                out = args[++i].toLongLong(&ok, 0);
            return ok;
        };
        qint64 n = 0;
        if (flag == QLatin1String("--password") && i + 1 < args.size())
            options.password = args[++i];
        else if (flag == QLatin1String("--key") && value(n))
            options.databaseKey = quint32(n);
        else if (flag == QLatin1String("--offset") && value(n))
            options.scrambleOffset = int(n);
        else if (flag == QLatin1String("--inline") && value(n))
            options.inlineMemoBytes = n;
        else if (flag == QLatin1String("--row-bytes") && value(n))
            options.longValueRowBytes = n;
        else if (flag == QLatin1String("--rows-per-page") && value(n))
            options.maxRowsPerPage = int(n);
        else if (flag == QLatin1String("--bitmap-pages"))
            options.bitmapPageMaps = true;
        else if (flag == QLatin1String("--plain-text"))
            options.compressText = false;
        else
            return usage();
    }
    store::Table categories;
    store::Table entries;
    if (!loadTable(args[0], store::names::categoryTable, categories) ||
        !loadTable(args[1], store::names::entryTable, entries))
        return 1;
    QString error;
    if (!testsupport::jet::writeJetCatalogueFile(args[2], categories, entries, options, &error)) {
        std::fprintf(stderr, "canonix-jet-fixture: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

int scramble(const QStringList& args)
{
    bool ok = false;
    const int offset = args.value(0).toInt(&ok);
    if (args.size() != 1 || !ok)
        return usage();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    store::TsvTable tsv;
    store::TsvError error;
    if (!store::parseTsv(in.readAll(), QStringLiteral("<stdin>"), tsv, error)) {
        std::fprintf(stderr, "canonix-jet-fixture: %s\n", qPrintable(error.toString()));
        return 1;
    }
    const store::Codec codec(offset);
    for (const QString& name : store::names::scrambledColumns()) {
        const int column = tsv.columnIndex(name);
        for (store::Row& row : tsv.rows) {
            if (column >= 0 && row[size_t(column)])
                row[size_t(column)] = codec.scramble(*row[size_t(column)]);
        }
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    out.write(store::writeTsv(tsv.header, tsv.rows));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("write"))
        return write(args.mid(1));
    if (args.value(0) == QLatin1String("scramble"))
        return scramble(args.mid(1));
    return usage();
}
