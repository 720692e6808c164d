#pragma once

#include "ErpTestEnv.h"
#include "FakeErpTransport.h"
#include "KMCheckTicketModels.h"
#include "KMCustomerModels.h"
#include "KMFairModels.h"
#include "KMGiftModels.h"
#include "KMPoiInfo.h"
#include "KMRegisteredTicket.h"
#include "KMTurnCashRecordPage.h"
#include "KMTurnCashTicket.h"
#include "KMVisitModels.h"
#include "VirtualScheduler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// A signed-in session against the in-process ERP. Each catalogue test row
// runs one operation, and the fixture reports what went over the wire and
// what the completion got, both as text the tables can state exactly.
class CatalogueFixture
{
public:
    static const QString kSkey;
    // A session of its own per fixture: the answer check ends each session once.
    const QString sid;

    CatalogueFixture();
    ~CatalogueFixture();

    // "!transport" fails the reply as a network error; anything else is the
    // answer body of every call to the common endpoint and the map paths.
    void answerWith(const QByteArray &body);

    // Starts `operation`, which hands its completion text to the callback
    // it is given, and waits until it completed or its answer was handled
    // without a completion. Returns the completion text, or "none".
    QString run(const std::function<void(std::function<void(QString)>)> &operation);

    // The parameter text of the last call as decoded on the server side
    // (signature left out); "" when nothing was sent.
    QString lastParamText() const;
    int callCount() const { return int(fake.calls().size()); }

    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    testsupport::FakeErpTransport fake;
};

// Argument readers for table inputs given as JSON text.
QVariantMap inputOf(const QByteArray &json);

using CatalogueOperation = std::function<void(std::function<void(QString)>)>;
using CatalogueLookup =
    std::function<CatalogueOperation(const QString &op, const QVariantMap &input)>;
// One row of an operations table (columns op, input, answer, sent, result):
// runs the operation against that answer and checks the completion, the
// parameter text the server decoded and, when something was sent, that it
// went to the common endpoint signed for the fixture's session.
void verifyOperationRow(const CatalogueLookup &lookup);
QString textArg(const QVariantMap &input, const char *key);
QVariantMap mapArg(const QVariantMap &input, const char *key);

// Completion texts: "YES"/"NO", nil for absent values, texts in single
// quotes, JSON compact, records as {field,...}; parts joined by " | ".
QString show(bool value);
QString show(qint64 value);
QString show(int value);
QString show(const QString &value);
QString show(const QJsonValue &value);
QString show(const QJsonObject &value);
QString show(const QJsonArray &value);
QString show(const KMCheckTicketResultModel &record);
QString show(const KMCheckTicketBlackListModel &record);
QString show(const KMTicketEntrance &record);
QString show(const KMGiftItem &record);
QString show(const KMActivityListModel &record);
QString show(const KMCustomerModel &record);
QString show(const KMCustomerEditModel &record);
QString show(const KMGardenModel &record);
QString show(const KMGiftActivityModel &record);
QString show(const KMChannelTypeModel &record);
QString show(const SVSourceItem &record);
QString show(const SVChannelItem &record);
QString show(const KMFairItem &record);
QString show(const KMPoiInfo &record);
QString show(const KMVisitItemInfo &record);
QString show(const KMVisitLocker &record);
QString show(const KMAssignMember &record);
QString show(const KMBusLine &record);
QString show(const KMWinInfo &record);
QString show(const KMBusCustomer &record);
QString show(const KMRegisteredTicket &record);
QString show(const KMTurnCashTicket &record);
QString show(const KMTurnCashRecordItem &record);
QString show(const KMTurnCashRecordPage &record);

template <class T> QString show(const std::optional<T> &value)
{
    return value ? show(*value) : QStringLiteral("nil");
}

template <class T> QString show(const QList<T> &list)
{
    QStringList parts;
    for (const T &item : list)
        parts << show(item);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

template <class... Parts> QString completion(const Parts &...parts)
{
    return QStringList{show(parts)...}.join(QStringLiteral(" | "));
}
