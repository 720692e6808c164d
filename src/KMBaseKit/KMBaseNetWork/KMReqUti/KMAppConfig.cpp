/*
 * Reads the app's INI settings into a KMAppConfig and keeps one process-wide copy that current()
 * returns and setCurrent() replaces. load() returns a default-built config when the file is
 * missing. File paths resolve against the INI's own folder. Plain-http hosts are trimmed and
 * lower-cased so that allowsPlainHttp() compares without regard to case. Map addresses are kept
 * only as https, or as http to a listed host.
 */
#include "KMAppConfig.h"

#include "Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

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
        // A relative value such as certs/ca.pem beside /etc/app/kemo.ini becomes
        // /etc/app/certs/ca.pem; an empty value stays empty.
        return value.isEmpty() ? value : QDir::cleanPath(base.absoluteFilePath(value));
    };
    config.erpHost = ini.value(QStringLiteral("erp/host")).toString();
    config.caBundlePath = filePath("erp/ca_bundle");
    config.clientCertificatePath = filePath("erp/client_certificate");
    config.clientCertificatePassphrase =
        ini.value(QStringLiteral("erp/client_certificate_passphrase")).toString();
    // The host list is filled before mapAddress runs, because mapAddress asks
    // config.allowsPlainHttp.
    for (const QString &host :
         ini.value(QStringLiteral("network/plain_http_hosts")).toStringList()) {
        if (!host.trimmed().isEmpty())
            config.plainHttpHosts.append(host.trimmed().toLower());
    }
    // Every map look-up carries the map key, and every tile address may:
    // over plain http only to a host named for it.
    auto mapAddress = [&](const char *key) {
        const QString value = ini.value(QLatin1String(key)).toString();
        const QUrl url(value);
        const QString scheme = url.scheme().toLower();
        // An empty value passes without a log; an ftp address, or http to an unlisted host, is
        // logged and becomes empty.
        if (value.isEmpty() || scheme == QLatin1String("https") ||
            (scheme == QLatin1String("http") && config.allowsPlainHttp(url.host())))
            return value;
        platform::Logger::error(
            QStringLiteral("configuration: %1 is not an https address; it is not used")
                .arg(QLatin1String(key)));
        return QString();
    };
    config.mapBase = mapAddress("map/base");
    config.mapKey = ini.value(QStringLiteral("map/key")).toString();
    config.mapTiles = mapAddress("map/tiles");
    config.crashAppId = ini.value(QStringLiteral("crash/app_id")).toString();
    return config;
}

bool KMAppConfig::allowsPlainHttp(const QString &host) const
{
    return !host.isEmpty() && plainHttpHosts.contains(host.toLower());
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
