#pragma once

#include "View.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace platform {

// The mobile-payment client. A result is a map with "resultStatus" (a text
// code, see below), "memo" (why it failed; empty on success) and "result"
// (the payment's proof; empty unless paid). It comes back either through the
// completion given to pay() or through the app's return URL with the host
// "safepay", which the app hands to handlePaymentReturn().
class PaymentClient
{
public:
    using ResultHandler = std::function<void(const QVariantMap &result)>;

    static inline const QString kPaid = QStringLiteral("9000");
    static inline const QString kCancelled = QStringLiteral("6001");
    static inline const QString kNetworkFailure = QStringLiteral("6002");
    static inline const QString kFailed = QStringLiteral("4000");

    virtual ~PaymentClient() = default;
    // Pays a server-made order text; the payment app returns on returnScheme.
    virtual void pay(const QString &orderText, const QString &returnScheme,
                     ResultHandler completion) = 0;
    // A return URL of host "safepay"; false for any other URL.
    virtual bool handlePaymentReturn(const QUrl &url, ResultHandler handler) = 0;
    // A return URL of host "platformapi" (authorisation); false for any other.
    virtual bool handleAuthReturn(const QUrl &url, ResultHandler handler) = 0;

    // The return URL form, in one place: <scheme>://safepay/?resultStatus=..&memo=..&result=..
    static QUrl returnUrl(const QString &scheme, const QVariantMap &result);
    static QVariantMap resultFromUrl(const QUrl &url);

    static PaymentClient &instance();
    // nullptr restores the default client. The caller keeps ownership.
    static void setInstance(PaymentClient *client);
};

// For runs on this machine, where no payment app exists: pay() shows a small
// panel on the key window standing in for the payment app, with a button per
// outcome; the chosen outcome returns to the app as a "safepay" URL through
// `openAppUrl` (by default AppUrls::deliver), as the payment app would.
class DialogPaymentClient : public QObject, public PaymentClient
{
    Q_OBJECT
public:
    explicit DialogPaymentClient(std::function<void(const QUrl &)> openAppUrl = {},
                                 QObject *parent = nullptr);

    void pay(const QString &orderText, const QString &returnScheme,
             ResultHandler completion) override;
    bool handlePaymentReturn(const QUrl &url, ResultHandler handler) override;
    bool handleAuthReturn(const QUrl &url, ResultHandler handler) override;

    ui::View *panel() const { return m_panel; }

private:
    void finish(const QString &scheme, const QVariantMap &result);

    std::function<void(const QUrl &)> m_openAppUrl;
    QPointer<ui::View> m_panel;
};

} // namespace platform
