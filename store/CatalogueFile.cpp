#include "store/CatalogueFile.h"

#include "store/JetReader.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace canonix::store {

namespace {

class Database {
public:
    ~Database()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    sqlite3* handle() const { return m_db; }
    sqlite3** out() { return &m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }

private:
    sqlite3* m_db = nullptr;
};

class Query {
public:
    Query(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 scalar(sqlite3* db, const char* sql)
{
    Query query(db, sql);
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(query.get(), 0);
}

// Keys the database and pins the page format to SQLCipher 3's defaults, so a
// build against a newer SQLCipher reads and writes the same files.
bool keyDatabase(sqlite3* db, const QByteArray& password)
{
    if (sqlite3_key(db, password.constData(), int(password.size())) != SQLITE_OK)
        return false;
    Query version(db, "PRAGMA cipher_version");
    if (version && sqlite3_step(version.get()) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(version.get(), 0));
        const int major = text ? std::atoi(text) : 0;
        if (major >= 4 && !exec(db, "PRAGMA cipher_compatibility = 3"))
            return false;
    }
    return true;
}

Cell columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return std::nullopt;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        return QString::fromUtf8(text, bytes);
    }
    }
}

// Reads a whole table into `out`, keeping every column of the file but
// checking that the wanted ones are there.
bool readTable(sqlite3* db, const char* sql, const QString& name, const QStringList& required,
               const QStringList& scrambled, Table& out, QString* detail)
{
    Query query(db, sql);
    if (!query) {
        if (detail)
            *detail = QStringLiteral("cannot read table %1: %2")
                          .arg(name, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    QStringList columns;
    const int count = sqlite3_column_count(query.get());
    for (int i = 0; i < count; ++i)
        columns << QString::fromUtf8(sqlite3_column_name(query.get(), i));
    for (const QString& c : required) {
        if (!columns.contains(c)) {
            if (detail)
                *detail = QStringLiteral("table %1 has no column %2").arg(name, c);
            return false;
        }
    }
    std::vector<int> decode;
    for (const QString& c : scrambled)
        decode.push_back(int(columns.indexOf(c)));

    out = Table(name, columns);
    const Codec& codec = defaultCodec();
    Row row(static_cast<size_t>(count));
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i)
            row[size_t(i)] = columnValue(query.get(), i);
        for (const int i : decode) {
            if (i >= 0 && row[size_t(i)])
                row[size_t(i)] = codec.unscramble(*row[size_t(i)]);
        }
        out.appendRow(row);
    }
    if (rc != SQLITE_DONE) {
        if (detail)
            *detail = QStringLiteral("reading table %1 failed: %2")
                          .arg(name, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    return true;
}

QByteArray readOnlyUri(const QString& path)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=ro&immutable=1"));
    return url.toEncoded();
}

} // namespace

std::shared_ptr<const Catalogue> readCatalogueFile(const QString& path, const QByteArray& password,
                                                   QString* detail)
{
    auto fail = [detail](const QString& why) {
        if (detail)
            *detail = why;
        return std::shared_ptr<const Catalogue>();
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a file").arg(path));
    if (!info.isReadable())
        return fail(QStringLiteral("%1 cannot be read").arg(path));
    if (info.size() == 0)
        return fail(QStringLiteral("%1 is empty").arg(path));

    // The old program's own catalogue file is a Jet 4 database: it has a
    // reader of its own. Anything else is taken for an encrypted SQLite file.
    const bool isJet4 = [&path] {
        QFile head(path);
        return head.open(QIODevice::ReadOnly) && jet::isJet4(head.read(jet::kVersionOffset + 1));
    }();
    if (isJet4)
        return readJetCatalogueFile(path, password, detail);

    Database db;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(readOnlyUri(path).constData(), db.out(), flags, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("cannot open %1: %2").arg(path, db.error()));
    if (!keyDatabase(db.handle(), password))
        return fail(QStringLiteral("cannot key %1").arg(path));
    exec(db.handle(), "PRAGMA query_only = 1");
    // The first read decrypts the first page: a wrong password or a file
    // that is no catalogue fails here.
    if (!exec(db.handle(), "SELECT count(*) FROM sqlite_master"))
        return fail(QStringLiteral("%1 is not a catalogue or the password does not match: %2")
                        .arg(path, db.error()));

    // A file cut short or grown at the end may still decrypt page by page;
    // a whole catalogue is exactly its pages long.
    const qint64 pageSize = scalar(db.handle(), "PRAGMA page_size");
    const qint64 pageCount = scalar(db.handle(), "PRAGMA page_count");
    if (pageSize <= 0 || pageCount <= 0 || pageSize * pageCount != info.size())
        return fail(QStringLiteral("%1 is damaged: its length is not a whole number of pages")
                        .arg(path));

    Table categories;
    Table entries;
    if (!readTable(db.handle(), "SELECT * FROM hangye", names::categoryTable,
                   names::categoryColumns(), {}, categories, detail))
        return nullptr;
    if (!readTable(db.handle(), "SELECT * FROM data", names::entryTable, names::entryColumns(),
                   names::scrambledColumns(), entries, detail))
        return nullptr;
    return Catalogue::create(std::move(categories), std::move(entries), detail);
}

bool writeCatalogueFile(const QString& path, const QByteArray& password, const Table& categories,
                        const Table& entries, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    for (const QString& c : names::categoryColumns()) {
        if (categories.columnIndex(c) < 0)
            return fail(QStringLiteral("the categories have no column %1").arg(c));
    }
    for (const QString& c : names::entryColumns()) {
        if (entries.columnIndex(c) < 0)
            return fail(QStringLiteral("the entries have no column %1").arg(c));
    }

    const QFileInfo target(path);
    const QString temp = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    struct Cleanup {
        QString path;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep)
                QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
    } cleanup{temp};

    {
        Database db;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(QFile::encodeName(temp).constData(), db.out(), flags, nullptr)
            != SQLITE_OK)
            return fail(QStringLiteral("cannot create %1: %2").arg(temp, db.error()));
        if (!keyDatabase(db.handle(), password))
            return fail(QStringLiteral("cannot key %1").arg(temp));

        QString columns;
        for (const QString& c : names::entryColumns())
            columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + c
                       + (c == names::id ? QStringLiteral(" INTEGER") : QStringLiteral(" TEXT"));
        const QByteArray createData = QStringLiteral("CREATE TABLE data (%1)").arg(columns).toUtf8();
        if (!exec(db.handle(), "BEGIN")
            || !exec(db.handle(), "CREATE TABLE hangye (id INTEGER, hyname TEXT)")
            || !exec(db.handle(), createData.constData()))
            return fail(QStringLiteral("cannot create the tables: %1").arg(db.error()));

        auto insert = [&](const Table& table, const QStringList& wanted, const char* sql,
                          bool scramble) {
            Query query(db.handle(), sql);
            if (!query)
                return false;
            std::vector<int> source;
            std::vector<bool> scrambled;
            const QStringList scrambledNames = names::scrambledColumns();
            for (const QString& c : wanted) {
                source.push_back(table.columnIndex(c));
                scrambled.push_back(scramble && scrambledNames.contains(c));
            }
            for (qsizetype r = 0; r < table.rowCount(); ++r) {
                sqlite3_reset(query.get());
                for (size_t i = 0; i < source.size(); ++i) {
                    const int param = int(i) + 1;
                    const Cell cell = table.cell(r, source[i]);
                    if (!cell) {
                        sqlite3_bind_null(query.get(), param);
                    } else if (wanted[qsizetype(i)] == names::id) {
                        bool ok = false;
                        const qint64 id = cell->toLongLong(&ok);
                        if (!ok)
                            return false;
                        sqlite3_bind_int64(query.get(), param, id);
                    } else {
                        const QByteArray utf8 =
                            (scrambled[i] ? defaultCodec().scramble(*cell) : *cell).toUtf8();
                        sqlite3_bind_text(query.get(), param, utf8.constData(), int(utf8.size()),
                                          SQLITE_TRANSIENT);
                    }
                }
                if (sqlite3_step(query.get()) != SQLITE_DONE)
                    return false;
            }
            return true;
        };
        QByteArray placeholders = "?";
        for (int i = 1; i < names::entryColumns().size(); ++i)
            placeholders += ",?";
        const QByteArray insertData =
            "INSERT INTO data (" + names::entryColumns().join(QLatin1Char(',')).toUtf8()
            + ") VALUES (" + placeholders + ")";
        if (!insert(categories, names::categoryColumns(),
                    "INSERT INTO hangye (id, hyname) VALUES (?, ?)", false)
            || !insert(entries, names::entryColumns(), insertData.constData(), true)
            || !exec(db.handle(), "COMMIT"))
            return fail(QStringLiteral("cannot write the rows: %1").arg(db.error()));
    }

    QFile::remove(path);
    if (!QFile::rename(temp, path))
        return fail(QStringLiteral("cannot move the new file to %1").arg(path));
    cleanup.keep = true;
    return true;
}

} // namespace canonix::store
