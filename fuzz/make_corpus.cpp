// Writes the seed corpus of every fuzz target with the project's own
// encoders: the client's parameter text, signature and cipher, the wire's
// form encoding, the sandbox's answers over the demo data, the archive
// writer and the payment return URL.
//
//   make_corpus <corpus folder>     (e.g. build/fuzz/fuzz/make_corpus fuzz/corpus)

#include "FuzzSupport.h"

#include "DemoStore.h"
#include "ErpService.h"
#include "ErpWire.h"
#include "KMCipher.h"
#include "KMCustomerModels.h"
#include "KMLocalPathHelper.h"
#include "KMSecurityHelper.h"
#include "PaymentClient.h"
#include "SessionBook.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString g_root;

void seed(const char *target, const char *name, const QByteArray &content)
{
    const QString dir = g_root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    fuzzsupport::writeFile(dir + QLatin1Char('/') + QLatin1String(name), content);
}

struct Client
{
    QString sid;
    QString skey;

    QString paramText(const QVariantMap &params) const
    {
        return KMSecurityHelper::signParamText(
            KMSecurityHelper::securityHelperFactoryParamerString(params), skey);
    }

    QByteArray body(const QVariantMap &params) const
    {
        QList<QPair<QString, QString>> fields{
            {QStringLiteral("param"), KMSecurityHelper::securityHelperEncrypt(paramText(params))},
            {QStringLiteral("devid"), QStringLiteral("0f6a4c1e-fuzz-device")}};
        if (!sid.isEmpty())
            fields.append({QStringLiteral("sid"), sid});
        return erpwire::encodeForm(fields);
    }
};

QByteArray httpPost(const QByteArray &path, const QByteArray &body)
{
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct Call
{
    const char *name;
    QVariantMap params;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    fuzzsupport::init();

    DemoStore store;
    QString error;
    if (!store.load(QStringLiteral(ERP_SANDBOX_DATA_DIR), &error)) {
        std::fprintf(stderr, "demo data: %s\n", qPrintable(error));
        return 1;
    }
    SessionBook sessions;
    ErpService service(store, sessions);
    QString smsLine;
    service.setLog([&smsLine](const QString &line) { smsLine = line; });

    // Signing in as the app does: code, then sign-in with the code.
    Client client;
    QVariantMap credentials{{QStringLiteral("account"), QStringLiteral("13800000001")},
                            {QStringLiteral("password"), MD5Hash(QStringLiteral("Kemo2024a"))}};
    service.post(QStringLiteral("/kmapi/send_login_smscode"), client.body(credentials));
    credentials.insert(QStringLiteral("smscode"), smsLine.section(QLatin1Char(' '), -1));
    credentials.insert(QStringLiteral("ip"), QString());
    const QByteArray signInBody = client.body(credentials);
    const HttpReply signedIn = service.post(QStringLiteral("/kmapi/login"), signInBody);
    seed("fuzz_answer", "sign_in", signedIn.body);
    seed("fuzz_wire", "sign_in", signInBody);
    seed("fuzz_http_request", "sign_in", httpPost("/kmapi/login", signInBody));
    const QJsonObject answer = QJsonDocument::fromJson(signedIn.body).object();
    const QJsonObject signInData = answer.value(QLatin1String("data")).toObject();
    client.sid = signInData.value(QLatin1String("sid")).toString();
    client.skey = signInData.value(QLatin1String("user_info"))
                      .toObject()
                      .value(QLatin1String("skey"))
                      .toString();
    if (client.sid.isEmpty()) {
        std::fprintf(stderr, "the demo sign-in failed: %s\n", signedIn.body.constData());
        return 1;
    }

    const QString fair =
        jsonText(store.object(QStringLiteral("app")).value(QLatin1String("current_fair_id")));
    const Call calls[] = {
        {"get_fair", {{u"method"_s, u"sorvan.erp.appticket.get_fair"_s}}},
        {"entrances", {{u"method"_s, u"sorvan.erp.appticket.ticket_entrance_list"_s}}},
        {"tickets_review",
         {{u"method"_s, u"sorvan.erp.scene.tickets_review"_s},
          {u"ticket_num"_s, u"KM26030002"_s},
          {u"entrance_id"_s, u"11"_s}}},
        {"categories", {{u"method"_s, u"sorvan.erp.scene.blacklist_type"_s}}},
        {"channels", {{u"method"_s, u"sorvan.erp.super.get_channel"_s}}},
        {"channel_types",
         {{u"method"_s, u"sorvan.erp.channel.sel_channel_type"_s},
          {u"current"_s, u"1"_s},
          {u"rowCount"_s, u"30"_s}}},
        // A page number whose product with the page size is beyond 64 bits.
        {"far_page",
         {{u"method"_s, u"sorvan.erp.channel.sel_channel_type"_s},
          {u"current"_s, u"9223372036854775807"_s},
          {u"rowCount"_s, u"100"_s}}},
        {"my_tickets",
         {{u"method"_s, u"sorvan.erp.appticket.my_ticket_list"_s},
          {u"fair_id"_s, fair},
          {u"page"_s, u"1"_s}}},
        {"communities",
         {{u"method"_s, u"sorvan.erp.xiaoqu.get_sel_list"_s}, {u"name"_s, u"花园"_s}}},
        {"bus_fairs", {{u"method"_s, u"sorvan.erp.appmypickcar.fairList"_s}}},
        {"gifts",
         {{u"method"_s, u"sorvan.erp.appgift.getUserGifts"_s},
          {u"gift_code"_s, u"123456"_s},
          {u"sms_code"_s, u"000000"_s}}},
    };
    QByteArray pipelined;
    for (const Call &call : calls) {
        const QByteArray body = client.body(call.params);
        const HttpReply reply = service.post(QStringLiteral("/kmapi/"), body);
        seed("fuzz_answer", call.name, reply.body);
        seed("fuzz_methods", call.name,
             KMSecurityHelper::securityHelperFactoryParamerString(call.params).toUtf8());
        seed("fuzz_wire", call.name, body);
        pipelined += httpPost("/kmapi/", body);
        if (call.params.size() > 1)
            seed("fuzz_cipher_decode", call.name,
                 KMSecurityHelper::securityHelperEncrypt(client.paramText(call.params)).toLatin1());
        if (QByteArrayView(call.name) == "get_fair") {
            const QJsonValue fairs =
                QJsonDocument::fromJson(reply.body).object().value(QLatin1String("data"));
            const QString path = fuzzsupport::scratchPath(QStringLiteral("ActivityList"));
            KMActivityListModel::archiveList(KMActivityListModel::listFromJson(fairs), path);
            QFile archive(path);
            archive.open(QIODevice::ReadOnly);
            seed("fuzz_archive", "fairs", archive.readAll());
        }
    }
    seed("fuzz_http_request", "pipelined", pipelined.left(4096));
    seed("fuzz_http_request", "map",
         "GET /geocoder/v2/?location=30.274084,120.155070&output=json&pois=1 HTTP/1.1\r\n"
         "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");

    // An ended session, and the same call unsigned.
    Client stranger;
    stranger.sid = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QVariantMap ask{{QStringLiteral("method"), QStringLiteral("sorvan.erp.scene.is_open")}};
    seed("fuzz_answer", "session_unknown",
         service.post(QStringLiteral("/kmapi/"), stranger.body(ask)).body);
    Client unsigned_ = client;
    unsigned_.skey.clear();
    seed("fuzz_answer", "sign_missing",
         service.post(QStringLiteral("/kmapi/"), unsigned_.body(ask)).body);

    // A long parameter text: the Base64 breaks its lines.
    const QVariantMap note{
        {QStringLiteral("method"), QStringLiteral("sorvan.erp.scene.tickets_review_categorize")},
        {QStringLiteral("ticket_num"), QStringLiteral("KM26030002")},
        {QStringLiteral("note"), QString(300, QLatin1Char('n')) + QStringLiteral("\r\n备注")}};
    seed("fuzz_cipher_decode", "long_note",
         KMSecurityHelper::securityHelperEncrypt(client.paramText(note)).toLatin1());

    const QString empty = fuzzsupport::scratchPath(QStringLiteral("Empty"));
    KMActivityListModel::archiveList({}, empty);
    QFile emptyArchive(empty);
    emptyArchive.open(QIODevice::ReadOnly);
    seed("fuzz_archive", "empty", emptyArchive.readAll());

    auto pushMessage = [](const QJsonObject &payload) {
        const QByteArray text = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        return QJsonDocument(QJsonObject{{QStringLiteral("payload"), QString::fromUtf8(text)}})
            .toJson(QJsonDocument::Compact);
    };
    seed("fuzz_push_payload", "paid",
         pushMessage(
             {{u"order_id"_s, u"20260301001"_s}, {u"pay_state"_s, u"1"_s}, {u"party"_s, u"0"_s}}));
    seed("fuzz_push_payload", "numbers",
         pushMessage(
             {{u"order_id"_s, qint64(20260301002)}, {u"pay_state"_s, 0}, {u"party"_s, 1.5}}));
    seed("fuzz_push_payload", "other",
         pushMessage({{u"title"_s, u"通知"_s}, {u"order_id"_s, QJsonValue()}}));

    const char *const statuses[] = {"9000", "6001", "6002", "4000"};
    for (const char *status : statuses) {
        const QVariantMap result{
            {QStringLiteral("resultStatus"), QLatin1String(status)},
            {QStringLiteral("memo"), QStringLiteral("用户中途取消 a+b&c=d")},
            {QStringLiteral("result"), QStringLiteral("{\"trade_no\":\"2026\"}")}};
        seed("fuzz_return_url", status,
             platform::PaymentClient::returnUrl(QStringLiteral("sorvankemo"), result)
                 .toString(QUrl::FullyEncoded)
                 .toUtf8());
    }
    seed("fuzz_return_url", "auth",
         "sorvankemo://platformapi/startapp?auth_code=abc&result_code=200");
    std::printf("corpus written to %s\n", qPrintable(g_root));
    return 0;
}
