#include "store/Settings.h"

#include <QSettings>

namespace canonix::store {

QByteArray databasePassword()
{
    const QByteArray fromEnvironment = qgetenv(kPasswordEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Canonix"),
                       QStringLiteral("Canonix"));
    return settings.value(QLatin1String(kPasswordSettingsKey), QStringLiteral("47rivqmplu06"))
        .toString()
        .toUtf8();
}

} // namespace canonix::store
