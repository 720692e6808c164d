#pragma once

#include "DemoStore.h"
#include "ErpWire.h"
#include "PaymentDesk.h"
#include "SessionBook.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <vector>

// Answer codes of the ERP besides 0 and the session codes.
namespace erpcode {
constexpr int kOk = 0;
constexpr int kRefused = 1; // a business refusal; the msg says why
constexpr int kBadRequest = 1001;
constexpr int kUnknownMethod = 1002;
constexpr int kBadAccount = 1003;
constexpr int kBadSmsCode = 1004;
constexpr int kSessionUnknown = 1005;
constexpr int kPasswordChangeFirst = 1006;
constexpr int kSessionReplaced = 1007;
constexpr int kWrongSign = 1011;
constexpr int kMissingSign = 1012;
} // namespace erpcode

struct MethodAnswer
{
    int code = erpcode::kOk;
    QString msg = QStringLiteral("成功");
    QJsonValue data;

    static MethodAnswer ok(const QJsonValue &data = {},
                           const QString &msg = QStringLiteral("成功"));
    static MethodAnswer refused(const QString &msg, int code = erpcode::kRefused);
};

struct MethodCall
{
    DemoStore &store;
    SessionBook::Session &session;
    const erpwire::DecodedCall &request;
    // Lines for the sandbox's log (what an SMS gateway would deliver).
    const std::function<void(const QString &)> &log;
    // Where deposit orders get paid; null where no payment is taken.
    PaymentDesk *payments = nullptr;

    QString param(const QString &key) const { return request.params.value(key); }
    bool has(const QString &key) const { return request.params.contains(key); }
    // The signed-in staff member's row of the accounts table.
    QJsonObject account() const;
};

using MethodHandler = MethodAnswer (*)(MethodCall &);

struct MethodEntry
{
    const char *name;
    MethodHandler handler;
    // Answered while the account still has to change its password.
    bool beforePasswordChange = false;
};

// Every "method" of the common endpoint; one entry per method.
const std::vector<MethodEntry> &methodTable();

// Handlers, by area.
namespace methods {
// Sign-in life cycle
MethodAnswer resetPassword(MethodCall &call);
MethodAnswer latestVersion(MethodCall &call);
MethodAnswer setRegid(MethodCall &call);
// Gates, tickets and gifts
MethodAnswer isOpen(MethodCall &call);
MethodAnswer entranceList(MethodCall &call);
MethodAnswer ticketsReview(MethodCall &call);
MethodAnswer checkMerchantCode(MethodCall &call);
MethodAnswer ticketCategories(MethodCall &call);
MethodAnswer categorizeTicket(MethodCall &call);
MethodAnswer ticketRefund(MethodCall &call);
MethodAnswer ticketRefundList(MethodCall &call);
MethodAnswer giftSmsCode(MethodCall &call);
MethodAnswer userGifts(MethodCall &call);
MethodAnswer grantGifts(MethodCall &call);
MethodAnswer member(MethodCall &call);
// Ticket sales, deposits, channels
MethodAnswer fairList(MethodCall &call);
MethodAnswer ticketFairInfo(MethodCall &call);
MethodAnswer myTicketList(MethodCall &call);
MethodAnswer addTicket(MethodCall &call);
MethodAnswer ownerPrepay(MethodCall &call);
MethodAnswer refreshQrCode(MethodCall &call);
MethodAnswer orderPayState(MethodCall &call);
MethodAnswer settlement(MethodCall &call);
MethodAnswer cancelPay(MethodCall &call);
MethodAnswer channels(MethodCall &call);
MethodAnswer channelTypes(MethodCall &call);
MethodAnswer channelList(MethodCall &call);
MethodAnswer virtualNumber(MethodCall &call);
MethodAnswer releaseVirtualNumber(MethodCall &call);
// Owner records and communities
MethodAnswer ownerInfo(MethodCall &call);
MethodAnswer setOwnerInfo(MethodCall &call);
MethodAnswer publicOptions(MethodCall &call);
MethodAnswer communitySearch(MethodCall &call);
MethodAnswer addCommunity(MethodCall &call);
// Follow-ups and buses
MethodAnswer ownVisit(MethodCall &call);
MethodAnswer colleagueVisit(MethodCall &call);
MethodAnswer addVisit(MethodCall &call);
MethodAnswer visitMessage(MethodCall &call);
MethodAnswer busLines(MethodCall &call);
MethodAnswer colleaguesToVisit(MethodCall &call);
MethodAnswer visitHelpers(MethodCall &call);
MethodAnswer addVisitHelper(MethodCall &call);
MethodAnswer removeVisitHelper(MethodCall &call);
MethodAnswer absentOwners(MethodCall &call);
MethodAnswer nextWinner(MethodCall &call);
MethodAnswer recordWinnerVisit(MethodCall &call);
MethodAnswer busFairs(MethodCall &call);
MethodAnswer busOwners(MethodCall &call);
MethodAnswer busOwnerVirtualNumber(MethodCall &call);

// Shared by the handlers.
// The rows of page `current` (from 1) of `rowCount` rows; bad numbers give
// the first page of `fallbackSize`.
QJsonArray pageOf(const QJsonArray &rows, const QString &current, const QString &rowCount,
                  int fallbackSize);
qint64 nowSeconds();
QString nowText();
QString currentFairId(const DemoStore &store);
QJsonObject fairById(const DemoStore &store, const QString &id);
QJsonObject ownerById(const DemoStore &store, const QString &contactsId);
QJsonObject accountByUserId(const DemoStore &store, const QString &userId);
} // namespace methods
