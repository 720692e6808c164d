#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The one shared object through which payment news reaches the deposit
// screen: the app delegate learns of a payment long after the screen started
// it and does not know the screen, so it emits here and the screen listens.
// Being signals, a late answer never reaches a screen that is gone.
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

signals:
    // The payment client's result map ("resultStatus", "memo", "result"), unchanged.
    void payHelperBlock(const QVariantMap &result);
    // A pushed payment state of a QR order.
    void codePayHelperBlock(const QString &orderId, const QString &payState, const QString &party);

private:
    KMPayHelper() = default;
};
