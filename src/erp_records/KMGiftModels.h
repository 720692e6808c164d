#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One gift waiting for an owner.
struct KMGiftItem
{
    QString prizeId;     // "prizes_id": sent back when the gift is handed out
    QString fairId;      // "fair_id"
    QString giftId;      // "gifts_id"
    QString erpGiftId;   // "erp_gifts_id"
    QString giftName;    // "gifts_name"
    QString giftNum;     // "gifts_num"
    QString giftImg;     // "gifts_img"
    QString sourceTitle; // "source_title"
    // 0 may be handed out; 1 handed out; 2 may be handed out, to be posted;
    // 3 expired.
    qint64 status = 0;  // "status"
    QString statusName; // "status_name"
    QString startTime;  // "start_time"
    QString endTime;    // "end_time"
    QString getTime;    // "get_time"

    bool operator==(const KMGiftItem &) const = default;

    static KMGiftItem fromJson(const QJsonObject &object);
    static QList<KMGiftItem> listFromJson(const QJsonValue &array);
};

// A gift activity offered with a new owner.
struct KMGiftActivityModel
{
    QString mId; // from "id"; sent as "channel_activity_id"
    QString activity_name;
    QString activity_note;

    static KMGiftActivityModel fromJson(const QJsonObject &object);
};

// One channel of a channel type.
struct KMChannelDataModel
{
    QString mId; // from "id"
    QString name;
    QString note;
    QString channel_code;

    static KMChannelDataModel fromJson(const QJsonObject &object);
};

// One channel type with its channels.
struct KMChannelTypeModel
{
    QString mId; // from "id"
    QString name;
    QString note;
    // Filled by the channel request from the answer's "channels".
    QList<KMChannelDataModel> channelDataList;

    static KMChannelTypeModel fromJson(const QJsonObject &object);
};

// One customer source of the paged channel lists.
struct SVSourceItem
{
    QString sourceId; // "id": sent as "type_id" when its channels are listed
    QString name;

    static SVSourceItem fromJson(const QJsonObject &object);
    static QList<SVSourceItem> listFromJson(const QJsonValue &array);
};

// One channel of a customer source.
struct SVChannelItem
{
    QString channelId;   // "id"
    QString typeId;      // "type_id": sent as "channel_type" with a new ticket
    QString channelCode; // "channel_code"
    QString name;
    QString sourceName; // set by the channel list screen, never by an answer

    static SVChannelItem fromJson(const QJsonObject &object);
    static QList<SVChannelItem> listFromJson(const QJsonValue &array);
};
