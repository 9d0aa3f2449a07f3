// Databases made directly with SQLCipher, for tests that need files the
// catalogue writer would never make.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace canonix::testsupport {

// Runs SQL statements on a new database; an empty password makes a plain,
// unencrypted SQLite file.
bool makeRawDatabase(const QString& path, const QByteArray& password, const QStringList& sql);

} // namespace canonix::testsupport
