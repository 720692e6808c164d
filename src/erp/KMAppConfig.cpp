#include "KMAppConfig.h"

#include "Logger.h"
#include "StoredFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A handful of lines.
constexpr qint64 kConfigFileMaxBytes = 1024 * 1024;
std::atomic<qint64> g_configLoads{0};

KMAppConfig &currentConfig()
{
    static KMAppConfig config;
    return config;
}

bool writeWhole(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

void reportUnreadableConfig(const QString &path, const QString &why)
{
    platform::Logger::error(
        QStringLiteral("configuration %1 cannot be read (%2): none of it is used")
            .arg(QFileInfo(path).fileName(), why));
}

} // namespace

KMAppConfig KMAppConfig::load(const QString &path)
{
    KMAppConfig config;
    const platform::FileContent file = platform::readRegularFile(path, kConfigFileMaxBytes);
    if (file.outcome == platform::FileContent::Outcome::Missing)
        return config;
    if (!file.isRead()) {
        reportUnreadableConfig(path, file.why);
        return config;
    }
    // QSettings reads only from a path, and would open whatever stands
    // under the name by then. It is handed the bytes that were read,
    // through a file in memory: it parses what was checked, and the
    // passphrase lands on no disk.
    const int memory = ::memfd_create("kemo-config", MFD_CLOEXEC);
    const auto closing = qScopeGuard([memory] {
        if (memory >= 0)
            ::close(memory);
    });
    // QSettings keeps what it read under a path while the file's size and
    // time stay the same, and a descriptor's number comes back: each file
    // in memory has a time of its own.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(++g_configLoads), 0}};
    if (memory < 0 || !writeWhole(memory, file.bytes) || ::futimens(memory, times) != 0) {
        reportUnreadableConfig(path, QStringLiteral("no memory file"));
        return config;
    }
    QSettings ini(QStringLiteral("/proc/self/fd/%1").arg(memory), QSettings::IniFormat);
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
