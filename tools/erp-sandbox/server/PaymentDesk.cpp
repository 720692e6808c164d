/*
 * Pays the sandbox's deposit orders and tells the app about it. Three routes lead into pay():
 * orderMade schedules an automatic payment, takeRequests pays orders named by files dropped into a
 * watched folder, and other code may call pay directly. pay marks the order and its ticket paid,
 * then announce writes the push message into the inbox folder, at once or after a delay through
 * the Scheduler. requestPayment is the other side of the folder route: run from another process,
 * it leaves a file and waits until the running sandbox removes it.
 */
#include "PaymentDesk.h"

#include "ErpMethods.h"

#include "Scheduler.h"
#include "StoredFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
// Order ids are decimal; a request file of another name is no request.
bool isOrderId(const QString &text)
{
    // At most 18 digits, so a valid id also fits in a qint64.
    static const QRegularExpression digits(u"^[0-9]{1,18}$"_s);
    return digits.match(text).hasMatch();
}
} // namespace

PaymentDesk::PaymentDesk(DemoStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_log([](const QString &) {})
{
    // Any change in the request folder rescans the whole folder; watchRequests adds the folder to
    // the watcher.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { takeRequests(); });
}

void PaymentDesk::orderMade(const QString &orderId)
{
    m_log(u"order %1 made"_s.arg(orderId));
    if (m_payDelayMs == kNever)
        return;
    // The order is read again by id when the timer fires, so the checks below see the state at
    // payment time, not at order time.
    platform::Scheduler::instance().schedule(m_payDelayMs, this, [this, orderId] {
        const auto order = m_store.find(u"orders"_s, u"order_id"_s, orderId);
        // A ticket cancelled or paid another way in the meantime is not paid again.
        if (!order || order->value(u"pay_state"_s).toString() == QLatin1String("1"))
            return;
        const auto ticket =
            m_store.find(u"tickets"_s, u"id"_s, jsonText(order->value(u"ticket_id"_s)));
        // A ticket whose deposit is anything but "unpaid" blocks the payment, while an order whose
        // ticket is not found is still paid.
        if (ticket && ticket->value(u"deposit"_s).toString() != QLatin1String("unpaid"))
            return;
        m_log(u"owner paid order %1"_s.arg(orderId));
        pay(orderId);
    });
}

bool PaymentDesk::pay(const QString &orderId, qint64 announceAfterMs)
{
    std::optional<QJsonObject> order = m_store.find(u"orders"_s, u"order_id"_s, orderId);
    if (!order)
        return false;
    // Paying twice does no harm: an order already paid returns true without a second announcement.
    if (order->value(u"pay_state"_s).toString() == QLatin1String("1"))
        return true;
    order->insert(u"pay_state"_s, u"1"_s);
    order->insert(u"pay_time"_s, QString::number(methods::nowSeconds()));
    m_store.update(u"orders"_s, u"order_id"_s, *order);
    std::optional<QJsonObject> ticket =
        m_store.find(u"tickets"_s, u"id"_s, jsonText(order->value(u"ticket_id"_s)));
    if (ticket) {
        ticket->insert(u"deposit"_s, u"paid"_s);
        m_store.update(u"tickets"_s, u"id"_s, *ticket);
    }
    if (announceAfterMs <= 0) {
        announce(*order);
        return true;
    }
    platform::Scheduler::instance().schedule(announceAfterMs, this,
                                             [this, paid = *order] { announce(paid); });
    return true;
}

// The push payload is a JSON text inside the message, as the push service
// carries it; the file appears whole (written aside, then renamed) because
// the push client takes any "*.json" it sees.
void PaymentDesk::announce(const QJsonObject &order)
{
    if (m_pushInbox.isEmpty())
        return;
    const QString id = jsonText(order.value(u"order_id"_s));
    const QJsonObject payload{{u"order_id"_s, id},
                              {u"pay_state"_s, u"1"_s},
                              {u"party"_s, jsonText(order.value(u"pay_party"_s))}};
    const QJsonObject message{
        {u"title"_s, u"支付结果"_s},
        {u"payload"_s, QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}};
    // The inbox lies in the app's data folder, which is the owner's alone.
    platform::makeOwnerOnlyFolder(m_pushInbox);
    // The file name holds the order id, so a second announcement of the same order replaces the
    // first file.
    QSaveFile file(QDir(m_pushInbox).filePath(u"order-%1.json"_s.arg(id)));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(message).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        m_log(u"cannot drop the payment push of order %1 into %2"_s.arg(id, m_pushInbox));
        return;
    }
    m_log(u"payment push of order %1 dropped into %2"_s.arg(id, m_pushInbox));
}

void PaymentDesk::watchRequests(const QString &folder)
{
    m_requests = folder;
    QDir().mkpath(folder);
    m_watcher.addPath(folder);
    // The first scan takes requests left in the folder before the watcher was set up.
    takeRequests();
}

int PaymentDesk::takeRequests()
{
    if (m_requests.isEmpty())
        return 0;
    QDir folder(m_requests);
    int paid = 0;
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        // QSaveFile's temporary names never look like an order id.
        if (!isOrderId(name))
            continue;
        // The request file is removed before paying, whether or not the order exists; its
        // disappearance is all that requestPayment waits for.
        QFile::remove(folder.filePath(name));
        if (pay(name)) {
            m_log(u"order %1 paid on request"_s.arg(name));
            ++paid;
        } else {
            m_log(u"no order %1 to pay"_s.arg(name));
        }
    }
    return paid;
}

bool PaymentDesk::requestPayment(const QString &folder, const QString &orderId, qint64 waitMs,
                                 QString *error)
{
    // `error` is written on every failure, so callers must pass a valid pointer.
    if (!isOrderId(orderId)) {
        *error = u"an order id is decimal digits"_s;
        return false;
    }
    const QString path = QDir(folder).filePath(orderId);
    QSaveFile file(path);
    // Committing with nothing written leaves an empty file, which is the request itself.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || !file.commit()) {
        *error = u"cannot write %1"_s.arg(path);
        return false;
    }
    // Polls every 50 ms; on timeout the request is removed again so that a sandbox started later
    // does not pay it unasked. A true result only means the file was taken, not that the order
    // existed.
    const QDeadlineTimer deadline(waitMs);
    while (QFile::exists(path)) {
        if (deadline.hasExpired()) {
            QFile::remove(path);
            *error = u"no running sandbox took the request (is it using %1?)"_s.arg(folder);
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

QString PaymentDesk::defaultPushInbox()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/sorvan/kemo/push-inbox"_s;
}
