#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class QUrl;

// The one shared object through which payment news reaches the deposit
// screen: the app delegate learns of a payment long after the screen started
// it and does not know the screen, so it hands the news here and the screen
// listens. Being signals, a late answer never reaches a screen that is gone.
// The news is decoded here too, without any screen code, so the decoding can
// be exercised on its own.
class KMPayHelper : public QObject
{
    Q_OBJECT
public:
    // The app's own URL scheme: the payment app returns on it.
    static inline const QString kAppScheme = QStringLiteral("sorvankemo");

    static KMPayHelper *sharedInstance();

    // Starts an on-behalf payment of the order text the server made; the
    // result arrives later as payHelperBlock(). An empty text starts nothing.
    void payHelperRequestWithOrder_sign(const QString &orderSign);

    // A URL on the app's own scheme: the payment app's return (host
    // "safepay") or its authorisation (host "platformapi"), both handed to
    // the payment client; anything else is ignored.
    void openUrl(const QUrl &url);
    // A push message from the push client: its "payload" JSON text becomes
    // codePayHelperBlock() while an account is signed in.
    void pushMessageReceived(const QVariantMap &message);
    // The payment client's result: payHelperBlock() while an account is
    // signed in; after a sign-out it is dropped.
    void paymentFinished(const QVariantMap &result);

signals:
    // The payment client's result map ("resultStatus", "memo", "result"), unchanged.
    void payHelperBlock(const QVariantMap &result);
    // A pushed payment state of a QR order.
    void codePayHelperBlock(const QString &orderId, const QString &payState, const QString &party);

private:
    KMPayHelper() = default;
};
