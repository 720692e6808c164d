// The answer check, then every record factory on what a success carries,
// and what the screens read back from the records (times, masked numbers).

#include "FuzzSupport.h"

#include "KMBaseParser.h"
#include "KMCheckTicketModels.h"
#include "KMCustomerModels.h"
#include "KMFairModels.h"
#include "KMGiftModels.h"
#include "KMRegisteredTicket.h"
#include "KMTurnCashRecordPage.h"
#include "KMTurnCashTicket.h"
#include "KMVisitModels.h"

#include <QJsonObject>

namespace {

void readDerived(const QList<KMCustomerModel> &owners)
{
    for (const KMCustomerModel &owner : owners)
        owner.contacts_mobile_secret();
}

void readDerived(const KMVisitLocker &locker)
{
    for (const KMVisitItemInfo &item : locker.items) {
        item.fairTimes();
        item.displayTime();
    }
}

void readDerived(const QList<KMBusCustomer> &owners)
{
    for (const KMBusCustomer &owner : owners)
        owner.displayTime();
}

void readDerived(const QList<KMActivityListModel> &fairs)
{
    for (const KMActivityListModel &fair : fairs)
        KMActivityListModel::fromArchiveObject(fair.archiveObject());
}

// Each factory on the value as a list and as one object: the answers put
// records straight in "data" or one level down ("rows", "list", "channel",
// "one_visit_data"...).
void readRecords(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    readDerived(KMActivityListModel::listFromJson(value));
    readDerived(KMCustomerModel::listFromJson(value));
    readDerived({KMCustomerModel::fromJsonByFieldName(object)});
    KMCustomerEditModel::fromJson(object);
    KMGardenModel::listFromJson(value);
    KMFairItem::listFromJson(value);
    KMGiftItem::listFromJson(value);
    KMGiftActivityModel::fromJson(object);
    KMChannelTypeModel::fromJson(object);
    KMChannelDataModel::fromJson(object);
    SVSourceItem::listFromJson(value);
    SVChannelItem::listFromJson(value);
    KMTicketEntrance::listFromJson(value);
    KMCheckTicketResultModel::fromAnswerData(object);
    KMCheckTicketBlackListModel::listFromRows(value);
    KMTurnCashRecordItem::listFromJson(value);
    KMTurnCashRecordPage::fromJson(value);
    KMTurnCashTicket::fromJson(value);
    KMRegisteredTicket::fromJson(value);
    KMGardenModel::created(value, QString(), QString());
    readDerived(KMVisitLocker::fromJson(value));
    KMWinInfo::fromJson(object).displayTime();
    KMAssignMember::listFromJson(value);
    KMAssignMember::fromJson(object);
    KMBusLine::listFromJson(value);
    readDerived(KMBusCustomer::listFromJson(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    KMBaseParser::parserUtilityWithData(fuzzsupport::bytes(data, size),
                                        // Not only successes: the gate reads its record from a
                                        // refusal with code 97 as well.
                                        [](uint, qint64, const QJsonObject &json, const QString &) {
                                            const QJsonValue answerData =
                                                json.value(QLatin1String("data"));
                                            readRecords(answerData);
                                            for (const QJsonValue &inner : answerData.toObject())
                                                readRecords(inner);
                                        });
    return 0;
}
