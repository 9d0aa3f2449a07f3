#include "tests/support/RawDatabase.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QFile>
#include <QtDebug>

namespace canonix::testsupport {

bool makeRawDatabase(const QString& path, const QByteArray& password, const QStringList& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok && !password.isEmpty())
        ok = sqlite3_key(db, password.constData(), int(password.size())) == SQLITE_OK;
    for (const QString& statement : sql) {
        if (!ok)
            break;
        char* message = nullptr;
        ok = sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &message) ==
             SQLITE_OK;
        if (!ok)
            qWarning("%s: %s", qPrintable(statement.left(200)), message);
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return ok;
}

} // namespace canonix::testsupport
