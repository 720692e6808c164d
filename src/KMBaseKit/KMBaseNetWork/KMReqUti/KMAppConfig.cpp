#include "KMAppConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
KMAppConfig &currentConfig()
{
    static KMAppConfig config;
    return config;
}
} // namespace

KMAppConfig KMAppConfig::load(const QString &path)
{
    KMAppConfig config;
    if (!QFileInfo::exists(path))
        return config;
    QSettings ini(path, QSettings::IniFormat);
    const QDir base = QFileInfo(path).absoluteDir();
    auto filePath = [&](const char *key) {
        const QString value = ini.value(QLatin1String(key)).toString();
        return value.isEmpty() ? value : QDir::cleanPath(base.absoluteFilePath(value));
    };
    config.erpHost = ini.value(QStringLiteral("erp/host")).toString();
    config.caBundlePath = filePath("erp/ca_bundle");
    config.clientCertificatePath = filePath("erp/client_certificate");
    config.clientCertificatePassphrase =
        ini.value(QStringLiteral("erp/client_certificate_passphrase")).toString();
    config.mapBase = ini.value(QStringLiteral("map/base")).toString();
    config.mapKey = ini.value(QStringLiteral("map/key")).toString();
    config.mapTiles = ini.value(QStringLiteral("map/tiles")).toString();
    config.crashAppId = ini.value(QStringLiteral("crash/app_id")).toString();
    return config;
}

QString KMAppConfig::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/sorvan-kemo.ini");
}

QString KMAppConfig::erpBaseUrl() const
{
    return QStringLiteral("https://%1/kmapi/").arg(erpHost);
}

const KMAppConfig &KMAppConfig::current()
{
    return currentConfig();
}

void KMAppConfig::setCurrent(const KMAppConfig &config)
{
    currentConfig() = config;
}
