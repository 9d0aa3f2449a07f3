#include "store/Settings.h"

#include <QSettings>

namespace canonix::store {

namespace {

std::optional<int> validOffset(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < kMinCodecOffset || value > kMaxCodecOffset)
        return std::nullopt;
    return value;
}

} // namespace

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

std::optional<int> codecOffsetSetting()
{
    if (const auto fromEnvironment =
            validOffset(QString::fromLatin1(qgetenv(kCodecOffsetEnvironmentVariable))))
        return fromEnvironment;
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Canonix"),
                             QStringLiteral("Canonix"));
    const QVariant stored = settings.value(QLatin1String(kCodecOffsetSettingsKey));
    if (!stored.isValid())
        return std::nullopt;
    return validOffset(stored.toString());
}

} // namespace canonix::store
