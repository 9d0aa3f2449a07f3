// Settings the store reads. The catalogue's password is a setting: the
// environment variable CANONIX_DB_PASSWORD, else the QSettings key
// database/password, else the password the shipped catalogue is made with.
#pragma once

#include <QByteArray>
#include <QString>

namespace canonix::store {

inline constexpr char kPasswordEnvironmentVariable[] = "CANONIX_DB_PASSWORD";
inline constexpr char kPasswordSettingsKey[] = "database/password";

QByteArray databasePassword();

} // namespace canonix::store
