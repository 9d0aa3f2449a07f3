// Writes the seed corpora of the fuzz targets (run by hand after a change of
// format; the seeds are committed under fuzz/corpus/):
//   fuzz-seeds CORPUS_FOLDER
// Each seed is a small, valid input of its target, so that fuzzing starts
// from files that get far into the readers.
#include "fuzz/FuzzInputs.h"
#include "store/Catalogue.h"
#include "store/CatalogueFile.h"
#include "store/Codec.h"
#include "tests/support/jet/JetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace canonix;
using namespace canonix::store;

namespace {

store::Table categories()
{
    store::Table t(names::categoryTable, names::categoryColumns());
    t.appendRow({QStringLiteral("1"), QStringLiteral("Internal Classic 内经类")});
    t.appendRow({QStringLiteral("2"), QStringLiteral("Empty 空")});
    return t;
}

store::Table entries()
{
    store::Table t(names::entryTable, names::entryColumns());
    const QStringList columns = names::entryColumns();
    auto add = [&](const QHash<QString, QString>& values) {
        store::Row row;
        for (const QString& c : columns)
            row.push_back(values.contains(c) ? store::Cell(values.value(c)) : store::Cell());
        t.appendRow(row);
    };
    add({{QStringLiteral("id"), QStringLiteral("1")},
         {QStringLiteral("zd1"), QStringLiteral("黄帝内经素问")},
         {QStringLiteral("zd4"), QStringLiteral("Anonymous")},
         {QStringLiteral("zd7"), QStringLiteral("Basic Questions, the first part of the classic.")},
         {QStringLiteral("zd9"), QStringLiteral("佚名")},
         {QStringLiteral("zd11"), QStringLiteral("Suwen 素问")},
         {QStringLiteral("zd13"), QStringLiteral("Internal Classic 内经类")}});
    add({{QStringLiteral("id"), QStringLiteral("2")},
         {QStringLiteral("zd1"), QStringLiteral("灵枢")},
         {QStringLiteral("zd4"), QStringLiteral("Anonymous")},
         {QStringLiteral("zd7"), QStringLiteral("The Spiritual Pivot, on needling.")},
         {QStringLiteral("zd11"), QStringLiteral("Lingshu 灵枢")},
         {QStringLiteral("zd13"), QStringLiteral("Internal Classic 内经类")}});
    return t;
}

bool save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray load(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The catalogue's two tables made by SQL, for the script mode of
// fuzz_catalogue_file.
QString createTables()
{
    QStringList columns;
    for (const QString& c : names::entryColumns())
        columns << c + (c == names::id ? QStringLiteral(" INTEGER") : QStringLiteral(" TEXT"));
    return QStringLiteral("CREATE TABLE hangye (id INTEGER, hyname TEXT);\n"
                          "CREATE TABLE data (%1);\n")
        .arg(columns.join(QStringLiteral(", ")));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz-seeds CORPUS_FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir temp;
    bool ok = true;
    auto put = [&](const QString& name, const QByteArray& bytes) {
        ok = ok && !bytes.isEmpty() &&
             QDir().mkpath(QFileInfo(out.filePath(name)).absolutePath()) &&
             save(out.filePath(name), bytes);
    };

    // Codec: a selector byte and UTF-16 text.
    auto codecSeed = [](char selector, const QString& text) {
        return QByteArray(1, selector) +
               QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    put(QStringLiteral("fuzz_codec/chinese"), codecSeed(0, QStringLiteral("黄帝内经素问 佚名")));
    put(QStringLiteral("fuzz_codec/english"), codecSeed(5, QStringLiteral("Basic Questions.")));
    put(QStringLiteral("fuzz_codec/surrogates"),
        codecSeed(char(200), QStringLiteral("😀") + QChar(0xD800) + QStringLiteral("a") +
                                 QChar(0xDC00) + QStringLiteral("\U000F0005\uE000")));

    // Catalogue files: a script, or the file's bytes, after the mode byte.
    const QByteArray script = QByteArray(1, fuzz::kSqlScript);
    put(QStringLiteral("fuzz_catalogue_file/script-catalogue"),
        script +
            (createTables() +
             QStringLiteral("INSERT INTO hangye VALUES (1, 'Internal Classic 内经类'), (2, "
                            "'Empty');\n"
                            "INSERT INTO data (id, zd1, zd4, zd7, zd9, zd11, zd13) VALUES "
                            "(1, '%1', '%2', '%3', '%4', 'Suwen 素问', 'Internal Classic "
                            "内经类'), (2, '%1', NULL, NULL, NULL, 'Lingshu', 'Internal "
                            "Classic 内经类');\n")
                 .arg(PutPwd(QStringLiteral("黄帝内经素问")), PutPwd(QStringLiteral("Anonymous")),
                      PutPwd(QStringLiteral("Basic Questions")), PutPwd(QStringLiteral("佚名"))))
                .toUtf8());
    put(QStringLiteral("fuzz_catalogue_file/script-odd-values"),
        script +
            (createTables() +
             QStringLiteral(
                 "INSERT INTO hangye VALUES (NULL, NULL), ('x', X'FF00'), (3.5, 42);\n"
                 "INSERT INTO data (id, hy, zd1, zd7, zd11, zd13) VALUES "
                 "(7, 'a', CAST(X'EDA080C328' AS TEXT), zeroblob(3), NULL, 42), "
                 "(7, NULL, '', '', '', ''), ('8', X'00', 1.5, -1, 'T', CAST(X'FFFE' AS TEXT));\n"
                 "CREATE TABLE extra (a, b);\n"))
                .toUtf8());
    const QString encrypted = temp.filePath(QStringLiteral("encrypted.ocx"));
    const QByteArray file = QByteArray(1, fuzz::kFileBytes);
    if (writeCatalogueFile(encrypted, fuzz::kRawKey, categories(), entries()))
        put(QStringLiteral("fuzz_catalogue_file/file-sqlcipher"), file + load(encrypted));
    else
        ok = false;
    put(QStringLiteral("fuzz_catalogue_file/file-jet"),
        file + testsupport::jet::writeJetCatalogue(categories(), entries()));

    // Jet files: plain; with a password and RC4-encoded pages; long values
    // chained over small rows, UTF-16 text, one row a page, bitmap usage maps.
    namespace jw = testsupport::jet;
    put(QStringLiteral("fuzz_jet/plain"), jw::writeJetCatalogue(categories(), entries()));
    jw::WriterOptions locked;
    locked.password = QString::fromLatin1(fuzz::kJetPassword);
    locked.databaseKey = 0x5EED1234;
    put(QStringLiteral("fuzz_jet/password-rc4"),
        jw::writeJetCatalogue(categories(), entries(), locked));
    jw::WriterOptions spread;
    spread.compressText = false;
    spread.inlineMemoBytes = 0;
    spread.longValueRowBytes = 24;
    spread.bitmapPageMaps = true;
    spread.maxRowsPerPage = 1;
    put(QStringLiteral("fuzz_jet/chained"), jw::writeJetCatalogue(categories(), entries(), spread));

    if (!ok) {
        std::fputs("fuzz-seeds: a seed could not be made\n", stderr);
        return 1;
    }
    return 0;
}
