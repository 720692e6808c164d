#pragma once

#include "DemoStore.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <functional>

// Where the deposit orders of the sandbox get paid. An owner "scans" a QR
// order a set time after it was made (or never, for a demo that pays by
// hand), a request from the sandbox's own command line pays one at once, and
// every payment is announced as the ERP does: a push message to the app,
// here a JSON file dropped into the local push client's inbox folder.
class PaymentDesk : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultPayDelayMs = 20 * 1000;
    static constexpr qint64 kNever = -1;
    // How long after a settlement its payment is announced: the app only
    // knows the settlement's order once the answer is in, and a push for an
    // order it does not know is dropped.
    static constexpr qint64 kSettlementPushDelayMs = 1000;

    explicit PaymentDesk(DemoStore &store, QObject *parent = nullptr);

    qint64 payDelayMs() const { return m_payDelayMs; }
    // kNever: orders are only paid on request.
    void setPayDelayMs(qint64 ms) { m_payDelayMs = ms; }
    // Empty: payments are announced to nobody.
    void setPushInbox(const QString &folder) { m_pushInbox = folder; }
    QString pushInbox() const { return m_pushInbox; }
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }

    // A QR order was made: its owner pays it after the delay.
    void orderMade(const QString &orderId);
    // Marks the order and its ticket paid and announces it, `announceAfterMs`
    // later. False when no such order exists; an order paid before stays as
    // it was.
    bool pay(const QString &orderId, qint64 announceAfterMs = 0);

    // Payment requests of `erp-sandbox --pay`: one empty file per order id.
    void watchRequests(const QString &folder);
    int takeRequests();
    // What `erp-sandbox --pay ORDER_ID` does: leaves the request for the
    // running sandbox and waits up to `waitMs` for it to be taken.
    static bool requestPayment(const QString &folder, const QString &orderId, qint64 waitMs,
                               QString *error);

    // The local push client's inbox folder of the app run by this user.
    static QString defaultPushInbox();

private:
    void announce(const QJsonObject &order);

    DemoStore &m_store;
    qint64 m_payDelayMs = kDefaultPayDelayMs;
    QString m_pushInbox;
    QString m_requests;
    QFileSystemWatcher m_watcher;
    std::function<void(const QString &)> m_log;
};
