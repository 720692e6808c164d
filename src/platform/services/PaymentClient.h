#pragma once

#include "Installable.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace platform {

// The mobile-payment client. A result is a map with "resultStatus" (a text
// code, see below), "memo" (why it failed; empty on success) and "result"
// (the payment's proof; empty unless paid). The payment app returns to this
// app through its return URL with the host "safepay", which the app hands to
// handlePaymentReturn(); the result then comes as paymentFinished().
class PaymentClient : public QObject, public Installable<PaymentClient>
{
    Q_OBJECT
public:
    static inline const QString kPaid = QStringLiteral("9000");
    static inline const QString kCancelled = QStringLiteral("6001");
    static inline const QString kNetworkFailure = QStringLiteral("6002");
    static inline const QString kFailed = QStringLiteral("4000");

    using QObject::QObject;

    // Pays a server-made order text; the payment app returns on returnScheme.
    virtual void pay(const QString &orderText, const QString &returnScheme) = 0;
    // A return URL of host "safepay": emits paymentFinished(); false for any other URL.
    bool handlePaymentReturn(const QUrl &url);
    // A return URL of host "platformapi" (authorisation): emits
    // authorisationFinished(); false for any other.
    bool handleAuthReturn(const QUrl &url);

    // The return URL form, in one place: <scheme>://safepay/?resultStatus=..&memo=..&result=..
    static QUrl returnUrl(const QString &scheme, const QVariantMap &result);
    static QVariantMap resultFromUrl(const QUrl &url);

    // Without a Widgets library no payment panel can be shown: the default
    // client logs the order and answers nothing. main() installs the panel.
    static PaymentClient &defaultInstance();

signals:
    void paymentFinished(const QVariantMap &result);
    void authorisationFinished(const QVariantMap &result);
};

} // namespace platform
