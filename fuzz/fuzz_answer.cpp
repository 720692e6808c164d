// The answer check, then every record factory on what a success carries.

#include "FuzzSupport.h"

#include "KMBaseParser.h"
#include "KMCheckTicketModels.h"
#include "KMCustomerModels.h"
#include "KMFairModels.h"
#include "KMGiftModels.h"

#include <QJsonObject>

namespace {

// Each factory on the value as a list and as one object: the answers put
// records straight in "data" or one level down ("rows", "list", "channel"...).
void readRecords(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    KMActivityListModel::listFromJson(value);
    KMCustomerModel::listFromJson(value);
    KMCustomerModel::fromJsonByFieldName(object);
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    KMBaseParser::parserUtilityWithData(
        fuzzsupport::bytes(data, size),
        [](uint state, qint64, const QJsonObject &json, const QString &) {
            if (state != KMParserStateSuccess)
                return;
            const QJsonValue answerData = json.value(QLatin1String("data"));
            readRecords(answerData);
            for (const QJsonValue &inner : answerData.toObject())
                readRecords(inner);
        });
    return 0;
}
