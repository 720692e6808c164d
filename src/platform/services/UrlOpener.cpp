#include "UrlOpener.h"

#include "Logger.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace platform {

namespace {
std::function<bool(const QUrl &)> g_appHandler;
} // namespace

bool UrlOpener::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tel")) {
        // Read the raw text: the number must be all there is, with nothing
        // (a query, a host, dial codes like * or #) around it.
        const QString number = url.toString(QUrl::FullyEncoded).mid(4);
        static const QRegularExpression plain(QStringLiteral("^\\+?[0-9]{1,20}$"));
        return plain.match(number).hasMatch();
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.isRelative() && !url.host().isEmpty() && url.userInfo().isEmpty();
    return false;
}

QUrl UrlOpener::fromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("tel://"), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("tel:") + trimmed.mid(6));
    return QUrl(trimmed);
}

UrlOpener &UrlOpener::defaultInstance()
{
    static DesktopUrlOpener desktop;
    return desktop;
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    if (!isAllowed(url)) {
        // The scheme only: the rest may be a phone number or a session link.
        Logger::error(QStringLiteral("refused to open a URL of scheme \"%1\"").arg(url.scheme()));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void AppUrls::setHandler(std::function<bool(const QUrl &)> handler)
{
    g_appHandler = std::move(handler);
}

bool AppUrls::deliver(const QUrl &url)
{
    if (!g_appHandler)
        return false;
    auto handler = g_appHandler;
    return handler(url);
}

} // namespace platform
