#pragma once

#include "Installable.h"

#include <QUrl>

#include <functional>

namespace platform {

// Opens URLs outside the app. Only two kinds ever leave: "tel:" with a plain
// number (digits, an optional leading "+") and absolute http or https
// addresses. Everything else is refused.
class UrlOpener : public Installable<UrlOpener>
{
public:
    virtual ~UrlOpener() = default;
    // False when refused or when nothing could open it.
    virtual bool open(const QUrl &url) = 0;

    static bool isAllowed(const QUrl &url);
    // Trap: QUrl reads the number of "tel://02161234567" as a host and turns
    // it into an IPv4 address. Make URLs from texts through here, which
    // rewrites "tel://" to "tel:" first.
    static QUrl fromText(const QString &text);

    // The desktop opener.
    static UrlOpener &defaultInstance();
};

// The desktop's browser and telephony handlers.
class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override;
};

// URLs on the app's own scheme, as the system hands them to the app when
// another app returns to it (the payment app). The app shell sets the handler.
class AppUrls
{
public:
    static void setHandler(std::function<bool(const QUrl &)> handler);
    // False when no handler is set.
    static bool deliver(const QUrl &url);
};

} // namespace platform
