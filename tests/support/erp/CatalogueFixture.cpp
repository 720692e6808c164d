/*
 * Gives each catalogue test row a signed-in session against a fake ERP transport, runs one
 * operation and turns what happened into text. The constructor sets the app config, routes the
 * networking layer to the fake, and signs the user in with a per-fixture sid and a shared skey
 * that the fake also signs with. answerWith() fixes the reply for the ERP and map paths, run()
 * waits for the operation to settle, and lastParamText() reports what the server decoded. The
 * show() overloads render completion values in one textual form that verifyOperationRow() compares
 * against a table row.
 */
#include "CatalogueFixture.h"

#include "IDNetWorking.h"
#include "KMUser.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Counts fixtures in this process so that each gets its own sid, "SID-CAT-1", "SID-CAT-2" and so
// on.
int g_sessions = 0;
} // namespace

const QString CatalogueFixture::kSkey = QStringLiteral("SKEY-CAT");

CatalogueFixture::CatalogueFixture() : sid(QStringLiteral("SID-CAT-%1").arg(++g_sessions))
{
    KMAppConfig config;
    config.erpHost = QStringLiteral("erp.test");
    config.mapBase = QStringLiteral("https://map.test");
    config.mapKey = QStringLiteral("MAPKEY0123456789");
    KMAppConfig::setCurrent(config);
    IDNetWorking::setNetworkAccessManager(&fake);
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("13800000001"));
    user->setSid(sid);
    user->setSkey(kSkey);
    // The fake checks request signatures with the same skey the user signs with, which lets
    // verifyOperationRow() expect a valid signature.
    fake.setSigningKey(kSkey);
}

CatalogueFixture::~CatalogueFixture()
{
    // Outstanding requests are cancelled while the fake is still installed, and only then is the
    // networking layer detached from it.
    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
}

void CatalogueFixture::answerWith(const QByteArray &body)
{
    testsupport::FakeErpTransport::Answer answer;
    // This exact body is a sentinel: it gives a timeout error instead of an answer.
    if (body == "!transport")
        answer.transportError = QNetworkReply::TimeoutError;
    else
        answer.body = body;
    // The same answer is registered for the common endpoint and both map paths, so whichever path
    // an operation calls gets it.
    for (const char *path : {"/kmapi/", "/geocoder/v2/", "/place/v2/search"})
        fake.answer(QLatin1String(path), answer);
}

QString CatalogueFixture::run(const std::function<void(std::function<void(QString)>)> &operation)
{
    const int before = callCount();
    int completions = 0;
    // Stays "none" when the operation's answer was handled without the completion being called.
    QString text = QStringLiteral("none");
    operation([&](const QString &result) {
        ++completions;
        text = result;
    });
    // Settles either on a completion, or once at least one new call was made and the fake has no
    // reply left to deliver; the wait gives up after 5000 ms.
    const bool settled = QTest::qWaitFor(
        [&] { return completions > 0 || (callCount() > before && fake.pendingReplies() == 0); },
        5000);
    // A completion queued behind the answer, or a second one that must not come.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The timeout is reported only after the extra event rounds, which also ran for a late
    // completion.
    if (!settled)
        return QStringLiteral("timed out");
    // More than one completion is reported as a result of its own, such as "called 2 times", so a
    // table row can never match it by accident.
    if (completions > 1)
        return QStringLiteral("called %1 times").arg(completions);
    return text;
}

QString CatalogueFixture::lastParamText() const
{
    // With no call made this is a null string, which compares equal to an empty "sent" column.
    if (fake.calls().isEmpty())
        return QString();
    QStringList pairs;
    // Pairs keep the order the server decoded them in and are joined without escaping, so a=1 and
    // b=2 give "a=1&b=2".
    for (const auto &pair : fake.lastCall().params.pairs)
        pairs << pair.first + QLatin1Char('=') + pair.second;
    return pairs.join(QLatin1Char('&'));
}

QVariantMap inputOf(const QByteArray &json)
{
    // Text that is not a JSON object, or does not parse, gives an empty map.
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

QString textArg(const QVariantMap &input, const char *key)
{
    const QVariant value = input.value(QLatin1String(key));
    // A missing or JSON-null argument becomes a null QString, which show() prints as nil rather
    // than ''.
    return value.isNull() ? QString() : value.toString();
}

QVariantMap mapArg(const QVariantMap &input, const char *key)
{
    return input.value(QLatin1String(key)).toMap();
}

QString show(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString show(qint64 value)
{
    return QString::number(value);
}

QString show(int value)
{
    return QString::number(value);
}

QString show(const QString &value)
{
    // A null string and an empty one show differently: nil for the first, '' for the second.
    return value.isNull() ? QStringLiteral("nil") : QLatin1Char('\'') + value + QLatin1Char('\'');
}

QString show(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringLiteral("nil");
    if (value.isNull())
        return QStringLiteral("null");
    // A bare value cannot be a JSON document, so it is wrapped in a one-element array and the
    // brackets stripped: 3 gives "[3]" and then "3", and the text a gives "a" with its double
    // quotes.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

QString show(const QJsonObject &value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

QString show(const QJsonArray &value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

namespace {

QString fields(std::initializer_list<QString> parts)
{
    // Parts are joined by commas inside braces with no field names, so each record's overload
    // fixes the order of its columns.
    return QLatin1Char('{') + QStringList(parts).join(QLatin1Char(',')) + QLatin1Char('}');
}

QString number(double value)
{
    // Seventeen significant digits keep every double distinct in the text; 0.1 shows as
    // 0.10000000000000001.
    return QString::number(value, 'g', 17);
}

} // namespace

QString show(const KMCheckTicketResultModel &r)
{
    // The history list is shown only by its length, not by its entries.
    return fields({show(r.ticket_num), show(r.contacts_name), show(r.ticket_price),
                   show(r.ticket_state), show(r.history_list.size())});
}

QString show(const KMCheckTicketBlackListModel &r)
{
    return fields({show(r.mCode), show(r.mName)});
}

QString show(const KMTicketEntrance &r)
{
    return fields({show(r.entranceId), show(r.fairId), show(r.name), number(r.createTime)});
}

QString show(const KMGiftItem &r)
{
    return fields({show(r.prizeId), show(r.giftName), show(r.status)});
}

QString show(const KMActivityListModel &r)
{
    return fields({show(r.mId), show(r.fair_name)});
}

QString show(const KMCustomerModel &r)
{
    return fields({show(r.mId), show(r.contacts_mobile_secret()), number(r.hztappRestartTime)});
}

QString show(const KMCustomerEditModel &r)
{
    return fields({show(r.contacts_name), show(r.xiaoqu_id), show(r.update_time)});
}

QString show(const KMGardenModel &r)
{
    return fields({show(r.mId), show(r.name), show(r.area_code_name)});
}

QString show(const KMGiftActivityModel &r)
{
    return fields({show(r.mId), show(r.activity_name)});
}

QString show(const KMChannelTypeModel &r)
{
    QStringList channels;
    // Each channel is rendered as a nested record, and the list sits inside brackets as the last
    // field.
    for (const KMChannelDataModel &c : r.channelDataList)
        channels << fields({show(c.mId), show(c.channel_code)});
    return fields({show(r.mId), show(r.name),
                   QLatin1Char('[') + channels.join(QLatin1Char(',')) + QLatin1Char(']')});
}

QString show(const SVSourceItem &r)
{
    return fields({show(r.sourceId), show(r.name)});
}

QString show(const SVChannelItem &r)
{
    return fields({show(r.channelId), show(r.typeId), show(r.channelCode), show(r.name)});
}

QString show(const KMFairItem &r)
{
    QStringList dates;
    // Each date item is shown as a {key,value} pair inside a bracketed list that ends the fair
    // record.
    for (const KMFairDateItem &d : r.dateItems)
        dates << fields({show(d.key), show(d.value)});
    return fields({show(r.fairId), show(r.fairName), number(r.startTime),
                   QLatin1Char('[') + dates.join(QLatin1Char(',')) + QLatin1Char(']')});
}

QString show(const KMPoiInfo &r)
{
    return fields({show(r.name), show(r.address), number(r.pt.latitude), number(r.pt.longitude)});
}

QString show(const KMVisitItemInfo &r)
{
    return fields({show(r.infoId), show(r.fairId), show(r.contactName), show(r.visitNum),
                   show(r.ticketType), number(r.sendTime), show(r.fairTimeData),
                   show(r.countInfo)});
}

QString show(const KMVisitLocker &r)
{
    return fields({show(r.items), show(r.count)});
}

QString show(const KMAssignMember &r)
{
    return fields({show(r.mermberId), show(r.fairId), show(r.patchId), show(r.otherId),
                   show(r.mermberName), show(r.numberId)});
}

QString show(const KMBusLine &r)
{
    return fields({show(r.lineId), show(r.pickName)});
}

QString show(const KMWinInfo &r)
{
    return fields({show(r.infoId), show(r.winId), show(r.fairId), show(r.contactName),
                   show(r.checkState), show(r.orderCount), number(r.time), show(r.visitState)});
}

QString show(const KMBusCustomer &r)
{
    return fields({show(r.contactsId), show(r.ticketNum), show(r.contactsName), show(r.isArrive),
                   number(r.sendTime), show(r.pickName)});
}

void verifyOperationRow(const CatalogueLookup &lookup)
{
    // The test's data table must provide these five columns with these types.
    QFETCH(QString, op);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sent);
    QFETCH(QString, result);

    CatalogueFixture f;
    f.answerWith(answer);
    const CatalogueOperation operation = lookup(op, inputOf(input));
    // The lookup must give a non-empty operation for the row's op name, otherwise the row fails
    // here.
    QVERIFY(operation);
    QCOMPARE(f.run(operation), result);
    QCOMPARE(f.lastParamText(), sent);
    // Endpoint, signature and sid are checked only when the row expects something sent, because
    // there is no call to inspect otherwise.
    if (!sent.isEmpty()) {
        const testsupport::RecordedErpCall &call = f.fake.lastCall();
        QCOMPARE(call.endpoint, QStringLiteral("/kmapi/"));
        QCOMPARE(call.signature, testsupport::RecordedErpCall::Signature::Valid);
        QCOMPARE(call.form.value(u"sid"_s), f.sid);
    }
}

QString show(const KMRegisteredTicket &r)
{
    return fields({show(r.superId), show(r.fairId), show(r.ticketNum), show(r.ticketPrice)});
}

QString show(const KMTurnCashTicket &r)
{
    return fields({show(r.fairName), show(r.contactsMobile), show(r.ticketPrice),
                   show(r.refundNote), show(r.ticketNum)});
}

QString show(const KMTurnCashRecordItem &r)
{
    return fields({show(r.ticketRefundId), show(r.ticketNum), show(r.ticketPrice),
                   show(r.createTime), show(r.mobile)});
}

QString show(const KMTurnCashRecordPage &r)
{
    // The rows are rendered by the list template, each row through its own record overload.
    return fields({show(r.rows), show(r.refundTotal)});
}
