// Writes the seed corpus of every fuzz target with the project's own
// encoders: the client's parameter text, signature and cipher, the wire's
// form encoding, the sandbox's answers over the demo data, the archive
// writer, the payment return URL and small files of every picture format.
//
//   make_corpus <corpus folder>     (e.g. build/fuzz/fuzz/make_corpus fuzz/corpus)

#include "FuzzSupport.h"

#include "CatalogueOperations.h"
#include "DemoStore.h"
#include "ErpService.h"
#include "ErpWire.h"
#include "KMCipher.h"
#include "KMCustomerModels.h"
#include "KMSecurityHelper.h"
#include "MapService.h"
#include "PaymentClient.h"
#include "PictureFixtures.h"
#include "SessionBook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrl>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The absolute corpus folder, set once by main from its argument before any seed is written; every
// seed path is built under it.
QString g_root;

// Writes one seed file at g_root/target/name. It creates the target's folder first with mkpath,
// which also succeeds when the folder already exists, so many seeds can share one target folder.
void seed(const char *target, const QString &name, const QByteArray &content)
{
    const QString dir = g_root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    fuzzsupport::writeFile(dir + QLatin1Char('/') + name, content);
}

// Takes the file name as a UTF-8 C string, converts it to QString and forwards to the QString
// overload.
void seed(const char *target, const char *name, const QByteArray &content)
{
    seed(target, QString::fromUtf8(name), content);
}

// The sandbox's answers by the method or path they answer, for the
// catalogue target: each operation is seeded with the answers to its call.
QMap<QString, QList<QPair<QString, QByteArray>>> g_answers;

// Appends rather than replaces, so one call can collect several answers in the order they were
// kept. The key is an HTTP path such as "/kmapi/login" or a method name, and it must match the
// call text of a catalogue operation for the final loop to find it.
void keepAnswer(const QString &call, const QString &name, const QByteArray &body)
{
    g_answers[call].append({name, body});
}

// Mirrors the app as a signed-in client. sid and skey stay empty until the sign-in answer fills
// them, so the first two requests go out without a sid and are signed with an empty key.
struct Client
{
    QString sid;
    QString skey;

    // Builds the parameter text from the map, then signs it with skey. The same signed text is
    // encrypted for both the form body and the cipher seeds.
    QString paramText(const QVariantMap &params) const
    {
        return KMSecurityHelper::signParamText(
            KMSecurityHelper::securityHelperFactoryParamerString(params), skey);
    }

    // Builds the form body the sandbox reads. It carries the encrypted signed text as "param" and
    // a fixed device id, and adds "sid" only once a session exists.
    QByteArray body(const QVariantMap &params) const
    {
        QList<QPair<QString, QString>> fields{
            {QStringLiteral("param"), KMSecurityHelper::securityHelperEncrypt(paramText(params))},
            {QStringLiteral("devid"), QStringLiteral("0f6a4c1e-fuzz-device")}};
        // Before sign-in the sid field is left out entirely; it is never sent empty.
        if (!sid.isEmpty())
            fields.append({QStringLiteral("sid"), sid});
        return erpwire::encodeForm(fields);
    }
};

// Wraps a form body in a complete POST request for the HTTP reader's seeds. Content-Length is
// body.size() in bytes, so the parser reads exactly that many bytes before the next pipelined
// request.
QByteArray httpPost(const QByteArray &path, const QByteArray &body)
{
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One request to seed. name becomes the seed file name and the answer's name, and params are the
// fields sent with their "method".
struct Call
{
    const char *name;
    QVariantMap params;
};

// Encodes the image into memory with Qt's writer for the named format. The progressive flag only
// affects writers that honour it, which here means the JPEG seed.
QByteArray pictureFile(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage gradient(const QSize &size, QImage::Format format)
{
    // Paints in ARGB32 first and converts at the end, so every format receives the same picture.
    // On the 8 x 6 size the largest channel values are 7*30 = 210 red and 5*40 = 200 green, and
    // alpha falls to 255 - 70 = 185, so no value leaves 0..255.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(x * 30, y * 40, 200, 255 - x * 10));
    }
    // Converting to grey, mono or indexed formats drops colour or alpha, which is what gives each
    // format's seed its own pixel layout.
    return image.convertToFormat(format);
}

// Two colours and, for an animation, a second frame after a delay. Each
// pixel is its own 3-bit code behind a clear code, so the codes never grow.
QByteArray gifFile(bool animated)
{
    // Builds the file byte by byte rather than with QImageWriter. Each part is given an explicit
    // length because the bytes contain zeros, and the char* constructor would stop at the first
    // zero byte.
    QByteArray out("GIF89a");
    out += QByteArray("\x04\x00\x02\x00\x80\x00\x00", 7); // 4 x 2, two colours
    out += QByteArray("\xff\x00\x00\x00\x00\xff", 6);
    // One image block: its descriptor followed by its coded data. It is reused unchanged for every
    // frame.
    const QByteArray frame = QByteArray("\x2c\x00\x00\x00\x00\x04\x00\x02\x00\x00", 10) +
                             QByteArray("\x02\x07\x04\x43\x30\x0c\xc1\x10\x05\x00", 10);
    // The application extension is written only once for an animation, ahead of all frames.
    if (animated)
        out += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    // Writes one frame, or two for an animation, each preceded by the same graphic control
    // extension.
    for (int i = 0; i < (animated ? 2 : 1); ++i)
        out += QByteArray("\x21\xf9\x04\x04\x0a\x00\x00\x00", 8) + frame;
    // The GIF trailer byte ends the stream after the last frame.
    out += ';';
    return out;
}

// Small files of every format the picture loader reads, and the files whose
// headers lie that it must refuse. The first byte: 0 a picture, 1 a tile.
void seedPictures()
{
    // Prefixes byte 0, which has its lowest bit clear, so fuzz_image_decode decodes the rest as a
    // picture. The file is named "picture_<name>".
    const auto picture = [](const char *name, const QByteArray &bytes) {
        seed("fuzz_image_decode", QStringLiteral("picture_%1").arg(QLatin1String(name)),
             QByteArray(1, '\0') + bytes);
    };
    // Prefixes byte 1, which has its lowest bit set, so the decoder takes the rest as a map tile.
    const auto tile = [](const char *name, const QByteArray &bytes) {
        seed("fuzz_image_decode", QStringLiteral("tile_%1").arg(QLatin1String(name)),
             QByteArray(1, '\1') + bytes);
    };
    // A very small size keeps every seed short, so the fuzzer's mutations land on headers and
    // structure rather than on pixel data.
    const QSize small(8, 6);
    picture("png_rgba", pictureFile(gradient(small, QImage::Format_ARGB32), "png"));
    picture("png_grey", pictureFile(gradient(small, QImage::Format_Grayscale8), "png"));
    picture("png_palette", pictureFile(gradient(small, QImage::Format_Indexed8), "png"));
    picture("png_16bit", pictureFile(gradient(small, QImage::Format_RGBA64), "png"));
    picture("jpeg", pictureFile(gradient(small, QImage::Format_RGB32), "jpeg"));
    picture("jpeg_grey", pictureFile(gradient(small, QImage::Format_Grayscale8), "jpeg"));
    picture("jpeg_progressive", pictureFile(gradient(small, QImage::Format_RGB32), "jpeg", true));
    // These JPEG layouts come from the fixture helpers rather than from Qt's writer, and each call
    // takes the channel values for a solid fill.
    picture("jpeg_cmyk", picturefixtures::solidJpeg(small, {10, 20, 30, 40}));
    picture("jpeg_cmyk_progressive",
            picturefixtures::solidJpeg(small, {10, 20, 30, 40},
                                       picturefixtures::JpegLayout::Progressive));
    picture("jpeg_scan_per_colour",
            picturefixtures::solidJpeg(small, {90, 128, 128},
                                       picturefixtures::JpegLayout::ScanPerComponent));
    picture("gif", gifFile(false));
    picture("gif_animated", gifFile(true));
    picture("bmp", pictureFile(gradient(small, QImage::Format_RGB32), "bmp"));
    picture("ico", pictureFile(gradient(small, QImage::Format_ARGB32), "ico"));
    picture("ico_png", picturefixtures::iconHoldingPng(
                           pictureFile(gradient(small, QImage::Format_ARGB32), "png"), small));
    picture("cur", pictureFile(gradient(small, QImage::Format_ARGB32), "cur"));
    picture("pbm", pictureFile(gradient(small, QImage::Format_Mono), "pbm"));
    picture("pgm", pictureFile(gradient(small, QImage::Format_Grayscale8), "pgm"));
    picture("ppm", pictureFile(gradient(small, QImage::Format_RGB32), "ppm"));
    // Plain-text PNM files are written by hand. For example, "P1\n4 2" declares 4 x 2 pixels and
    // is followed by exactly eight bits.
    picture("pbm_text", "P1\n4 2\n0 1 0 1\n1 0 1 0\n");
    picture("pgm_text", "P2\n2 2\n255\n0 64\n128 255\n");
    picture("ppm_text", "P3\n2 1\n255\n255 0 0 0 0 255\n");
    picture("xbm", pictureFile(gradient(small, QImage::Format_Mono), "xbm"));
    picture("xpm", pictureFile(gradient(small, QImage::Format_Indexed8), "xpm"));
    // Files whose headers disagree with their contents. The loader has to refuse these or keep
    // them within bounds, not trust the header.
    picture("png_lying_chunk", picturefixtures::pngWithLyingChunk());
    // The two sizes passed here differ on purpose, so the header and the data describe different
    // images.
    picture("gif_lying_screen",
            picturefixtures::gifWithLyingHeader(QSize(1200, 5000), QSize(1200, 1)));
    // Tiles are 256 x 256 because fuzz_image_decode accepts a decoded tile only at exactly that
    // size.
    QImage square(256, 256, QImage::Format_RGB32);
    square.fill(QColor(170, 200, 230));
    tile("png", pictureFile(square, "png"));
    tile("jpeg", pictureFile(square, "jpeg"));
}

} // namespace

// Exits with 2 on wrong usage, 1 when the demo data, the sign-in or an operation's answer is
// missing, and 0 once every target has been seeded.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // The folder argument is resolved against the current directory once, so every later seed path
    // is absolute.
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    fuzzsupport::init();

    DemoStore store;
    QString error;
    // Both the sandbox service and the map service answer from this demo data, so without it no
    // answer could be seeded.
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
    // The password is sent as its MD5 hash, as the app sends it.
    QVariantMap credentials{{QStringLiteral("account"), QStringLiteral("13800000001")},
                            {QStringLiteral("password"), MD5Hash(QStringLiteral("Kemo2024a"))}};
    // The code request goes out with no sid and an empty signing key, because the client has not
    // signed in yet.
    keepAnswer(u"/kmapi/send_login_smscode"_s, u"code"_s,
               service.post(u"/kmapi/send_login_smscode"_s, client.body(credentials)).body);
    // section with index -1 takes the last space-separated word of the logged line; for example
    // "sent code 123456" gives "123456".
    credentials.insert(QStringLiteral("smscode"), smsLine.section(QLatin1Char(' '), -1));
    credentials.insert(QStringLiteral("ip"), QString());
    // One sign-in body seeds three targets: the wire decoder directly, the HTTP reader wrapped in
    // a POST, and the answer parser through the sandbox's reply.
    const QByteArray signInBody = client.body(credentials);
    const HttpReply signedIn = service.post(QStringLiteral("/kmapi/login"), signInBody);
    seed("fuzz_answer", "sign_in", signedIn.body);
    keepAnswer(u"/kmapi/login"_s, u"sign_in"_s, signedIn.body);
    seed("fuzz_wire", "sign_in", signInBody);
    seed("fuzz_http_request", "sign_in", httpPost("/kmapi/login", signInBody));
    // The sid sits under "data" and the skey under "data.user_info". Every later body carries this
    // sid and is signed with this skey.
    const QJsonObject answer = QJsonDocument::fromJson(signedIn.body).object();
    const QJsonObject signInData = answer.value(QLatin1String("data")).toObject();
    client.sid = signInData.value(QLatin1String("sid")).toString();
    client.skey = signInData.value(QLatin1String("user_info"))
                      .toObject()
                      .value(QLatin1String("skey"))
                      .toString();
    // An empty sid means the sign-in answer was a failure. The program stops here before seeding
    // calls that would all be refused.
    if (client.sid.isEmpty()) {
        std::fprintf(stderr, "the demo sign-in failed: %s\n", signedIn.body.constData());
        return 1;
    }

    // The current fair id from the demo data's "app" object, sent as fair_id by the calls below
    // that need one.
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
    // Collects every request of the loop back to back, as one connection would carry them.
    QByteArray pipelined;
    for (const Call &call : calls) {
        const QByteArray body = client.body(call.params);
        // Every call here posts to the same "/kmapi/" path; the "method" field inside the
        // encrypted parameter text selects the handler.
        const HttpReply reply = service.post(QStringLiteral("/kmapi/"), body);
        seed("fuzz_answer", call.name, reply.body);
        // fuzz_methods receives the unsigned, unencrypted parameter text, because that target
        // parses it directly.
        seed("fuzz_methods", call.name,
             KMSecurityHelper::securityHelperFactoryParamerString(call.params).toUtf8());
        seed("fuzz_wire", call.name, body);
        pipelined += httpPost("/kmapi/", body);
        // Only calls with fields beyond "method" seed the cipher target; for example
        // "tickets_review" does, while "get_fair" does not.
        if (call.params.size() > 1)
            seed("fuzz_cipher_decode", call.name,
                 KMSecurityHelper::securityHelperEncrypt(client.paramText(call.params)).toLatin1());
        // The answer is kept under the method name, so a catalogue operation calling that method
        // is seeded with it.
        keepAnswer(call.params.value(u"method"_s).toString(), QString::fromUtf8(call.name),
                   reply.body);
        // The get_fair answer also yields the archive seed: its "data" list is archived into a
        // scratch file, and that file is read back as bytes.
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
    // The pipelined stream is cut to its first 4096 bytes, so the last request may end partway
    // through.
    seed("fuzz_http_request", "pipelined", pipelined.left(4096));
    // A GET with no body, kept as the only seed for the HTTP reader that carries a query string.
    seed("fuzz_http_request", "map",
         "GET /geocoder/v2/?location=30.274084,120.155070&output=json&pois=1 HTTP/1.1\r\n"
         "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");

    // Every other method as the screens call it, in an order that makes each
    // answer a success where the demo data allows: the ids of a step come
    // from the answer before it.
    auto answerTo = [&](const QString &name, const QVariantMap &params) {
        // Posts one call and seeds both its answer and its parameter text. It keeps the answer
        // under the method name and returns "data", so a later step can read ids out of it.
        const QByteArray body = service.post(u"/kmapi/"_s, client.body(params)).body;
        seed("fuzz_answer", name, body);
        seed("fuzz_methods", name,
             KMSecurityHelper::securityHelperFactoryParamerString(params).toUtf8());
        keepAnswer(params.value(u"method"_s).toString(), name, body);
        return QJsonDocument::fromJson(body).object().value(u"data"_s);
    };
    auto field = [](const QJsonValue &value, const char *key) {
        // A value that is not an object is read as an empty object, so a missing field gives
        // jsonText of an undefined value.
        return jsonText(value.toObject().value(QLatin1String(key)));
    };
    // A second fair id, used by the refund list and the winner calls instead of the current fair.
    const QString summer = u"302"_s;
    answerTo(u"latest_version"_s, {{u"method"_s, u"sorvan.erp.appticket.lastest_version"_s}});
    answerTo(u"regid"_s,
             {{u"method"_s, u"sorvan.erp.appticket.setregid"_s}, {u"regid"_s, u"190e35f7e0a"_s}});
    answerTo(u"is_open"_s, {{u"method"_s, u"sorvan.erp.scene.is_open"_s}});
    // One review seed for each of three ticket numbers, each under its own name.
    for (const auto &[name, ticket] : {std::pair{u"review_not_yet"_s, u"KM26030015"_s},
                                       std::pair{u"review_refund_pending"_s, u"KM26030007"_s},
                                       std::pair{u"review_unknown"_s, u"KM00000000"_s}})
        answerTo(name, {{u"method"_s, u"sorvan.erp.scene.tickets_review"_s},
                        {u"ticket_num"_s, ticket},
                        {u"entrance_id"_s, u"11"_s}});
    answerTo(u"review_refunded"_s, {{u"method"_s, u"sorvan.erp.scene.tickets_review"_s},
                                    {u"ticket_num"_s, u"KM26030007"_s},
                                    {u"refund_deposit"_s, u"1"_s},
                                    {u"unique_code"_s, u"KM26030007"_s},
                                    {u"entrance_id"_s, u"11"_s}});
    answerTo(u"merchant_code"_s, {{u"method"_s, u"sorvan.erp.appticket.checkSellerExhibitorCode"_s},
                                  {u"unique_code"_s, u"SJ30100001"_s},
                                  {u"entrance_id"_s, u"13"_s}});
    answerTo(u"categorize"_s, {{u"method"_s, u"sorvan.erp.scene.tickets_review_categorize"_s},
                               {u"ticket_num"_s, u"KM26030003"_s},
                               {u"ticket_count"_s, u"1"_s},
                               {u"state"_s, u"2"_s},
                               {u"note"_s, u"黄牛倒票"_s}});
    answerTo(u"turn_query"_s, {{u"method"_s, u"sorvan.erp.scene.ticket_refund"_s},
                               {u"ticket_num"_s, u"KM26030010"_s},
                               {u"get"_s, u"1"_s}});
    // The same method as turn_query with get set to "0", so the seed pair covers both branches of
    // "get".
    answerTo(u"turn"_s, {{u"method"_s, u"sorvan.erp.scene.ticket_refund"_s},
                         {u"ticket_num"_s, u"KM26030010"_s},
                         {u"get"_s, u"0"_s}});
    answerTo(u"turns"_s, {{u"method"_s, u"sorvan.erp.scene.ticket_refund_list"_s},
                          {u"fair_id"_s, summer},
                          {u"current"_s, u"1"_s},
                          {u"rowCount"_s, u"30"_s}});
    const QString giftPhone = u"13900000010"_s;
    // The gift-code answer's "code" is sent below as sms_code, so the phone look-up can pass its
    // code check.
    const QJsonValue giftCode =
        answerTo(u"gift_code"_s, {{u"method"_s, u"sorvan.erp.appgift.app_gift_code"_s},
                                  {u"send_phone"_s, giftPhone}});
    answerTo(u"gifts_by_ticket"_s, {{u"method"_s, u"sorvan.erp.appgift.getUserGifts"_s},
                                    {u"gift_code"_s, u"KM26030001"_s}});
    const QJsonValue gifts =
        answerTo(u"gifts_by_phone"_s, {{u"method"_s, u"sorvan.erp.appgift.getUserGifts"_s},
                                       {u"gift_code"_s, giftPhone},
                                       {u"sms_code"_s, field(giftCode, "code")}});
    // prizes_id of the first gift returned by the phone look-up becomes the grant's prizes_id_str.
    answerTo(u"grant"_s, {{u"method"_s, u"sorvan.erp.appgift.grant_gifts"_s},
                          {u"prizes_id_str"_s, field(gifts.toArray().first(), "prizes_id")},
                          {u"gift_code"_s, giftPhone}});
    answerTo(u"member"_s,
             {{u"method"_s, u"sorvan.erp.appticket.get_member"_s}, {u"phone"_s, u"13900000004"_s}});

    answerTo(u"fairs_limited"_s, {{u"method"_s, u"sorvan.erp.appticket.get_fair"_s},
                                  {u"get_all"_s, u"1"_s},
                                  {u"limit_num"_s, u"2"_s}});
    answerTo(u"ticket_type"_s, {{u"method"_s, u"sorvan.erp.appticket.ticket_fair_info"_s},
                                {u"ticket_no"_s, u"KM26030001"_s}});
    // An empty ticket number makes paper "2" and omits ticket_no; any other makes paper "1" and
    // sends the number.
    auto registration = [&](const QString &ticket, const QString &phone) {
        QVariantMap form{{u"method"_s, u"sorvan.erp.super.add_super_ticket"_s},
                         {u"fair_id"_s, fair},
                         {u"owner_name"_s, u"新业主"_s},
                         {u"owner_phone"_s, phone},
                         {u"ticket_address"_s, u"杭州国际博览中心"_s},
                         {u"pay_state"_s, u"0"_s},
                         {u"channel_type"_s, u"31"_s},
                         {u"channel_code"_s, u"XQ3101"_s},
                         {u"paper"_s, ticket.isEmpty() ? u"2"_s : u"1"_s},
                         {u"channel_activity_id"_s, u"41"_s}};
        if (!ticket.isEmpty())
            form.insert(u"ticket_no"_s, ticket);
        return form;
    };
    const QJsonValue added =
        answerTo(u"add_ticket"_s, registration(u"KM26038300"_s, u"13712348300"_s));
    // The new ticket's super_id feeds both the prepay and the settlement.
    const QString ticketId = field(added, "super_id");
    const QJsonValue prepaid =
        answerTo(u"prepay"_s, {{u"method"_s, u"sorvan.erp.appticket.owner_prepay"_s},
                               {u"fair_id"_s, fair},
                               {u"ticket_id"_s, ticketId},
                               {u"pay_party"_s, u"0"_s},
                               {u"channel"_s, u"1"_s}});
    const QJsonValue refreshed =
        answerTo(u"refresh_qrcode"_s, {{u"method"_s, u"sorvan.erp.appticket.refresh_qrcode"_s},
                                       {u"order_id"_s, field(prepaid, "order_id")},
                                       {u"pay_party"_s, u"1"_s}});
    // Order ids are joined with commas, for example "A,B". After settlement a third id is
    // appended, giving "A,B,C".
    QStringList orders{field(prepaid, "order_id"), field(refreshed, "order_id")};
    answerTo(u"pay_state_waiting"_s, {{u"method"_s, u"sorvan.erp.appticket.get_order_pay_state"_s},
                                      {u"order_id"_s, orders.join(u',')}});
    const QJsonValue settled =
        answerTo(u"settlement"_s, {{u"method"_s, u"sorvan.erp.super.super_settlement"_s},
                                   {u"fair_id"_s, fair},
                                   {u"super_ids"_s, ticketId}});
    orders << field(settled, "order_id");
    answerTo(u"pay_state_paid"_s, {{u"method"_s, u"sorvan.erp.appticket.get_order_pay_state"_s},
                                   {u"order_id"_s, orders.join(u',')}});
    const QJsonValue electronic =
        answerTo(u"add_electronic"_s, registration(QString(), u"13712348400"_s));
    // Cancels payment for the electronic ticket, using the ticket_num its registration answer
    // returned.
    answerTo(u"cancel_pay"_s, {{u"method"_s, u"sorvan.erp.super.super_cancel_pay"_s},
                               {u"ticket_no"_s, field(electronic, "ticket_num")}});
    answerTo(u"channel_list"_s, {{u"method"_s, u"sorvan.erp.channel.sel_channel_list"_s},
                                 {u"current"_s, u"1"_s},
                                 {u"type_id"_s, u"32"_s},
                                 {u"rowCount"_s, u"30"_s}});
    const QJsonValue bound =
        answerTo(u"virtual_number"_s, {{u"method"_s, u"sorvan.erp.super.getVirtualNum"_s},
                                       {u"phone"_s, u"13900000001"_s}});
    // Releases the number bound just above, using the bindId from that answer.
    answerTo(u"release_virtual_number"_s, {{u"method"_s, u"sorvan.erp.super.delVirtualNum"_s},
                                           {u"bindId"_s, field(bound, "bindId")}});

    answerTo(u"owner_record"_s, {{u"method"_s, u"sorvan.erp.xiaoqu.get_owner_main_info"_s},
                                 {u"contacts_id"_s, u"1001"_s}});
    answerTo(u"owner_change"_s, {{u"method"_s, u"sorvan.erp.xiaoqu.set_owner_info"_s},
                                 {u"contacts_id"_s, u"1003"_s},
                                 {u"sex"_s, u"2"_s},
                                 {u"plan_time"_s, u"2026-05-01"_s}});
    answerTo(u"option_lists"_s, {{u"method"_s, u"sorvan.erp.xiaoqu.get_pub_data"_s}});
    answerTo(u"community_search"_s, {{u"method"_s, u"sorvan.erp.xiaoqu.get_sel_list"_s},
                                     {u"jp"_s, u"cy"_s},
                                     {u"current"_s, u"1"_s},
                                     {u"rowCount"_s, u"20"_s}});
    answerTo(u"community_add"_s, {{u"method"_s, u"sorvan.erp.xiaoqu.add"_s},
                                  {u"name"_s, u"湘湖测试花园"_s},
                                  {u"addr"_s, u"杭州市萧山区湘湖路1号"_s},
                                  {u"map_point"_s, u"120.236900,30.233600"_s}});

    const QJsonValue locker = answerTo(
        u"visit_own"_s, {{u"method"_s, u"sorvan.erp.appvisit.get_locker"_s}, {u"fair_id"_s, fair}});
    answerTo(u"visit_colleague"_s, {{u"method"_s, u"sorvan.erp.appvisit.get_locker_new"_s},
                                    {u"fair_id"_s, fair},
                                    {u"visit_other"_s, u"1"_s},
                                    {u"other_user_id"_s, u"102"_s}});
    // The first element of the nested "data" array in the locker answer supplies the id and
    // visit_num reported back.
    const QJsonValue visit = locker.toObject().value(u"data"_s).toArray().first();
    answerTo(u"visit_result"_s, {{u"method"_s, u"sorvan.erp.appvisit.add"_s},
                                 {u"fair_id"_s, fair},
                                 {u"id"_s, field(visit, "id")},
                                 {u"visit_num"_s, field(visit, "visit_num")},
                                 {u"is_sms"_s, u"0"_s},
                                 {u"state"_s, u"3"_s},
                                 {u"reason"_s, u"出差"_s}});
    answerTo(u"visit_sms"_s, {{u"method"_s, u"sorvan.erp.appvisit.get_msg_content"_s},
                              {u"fair_id"_s, fair},
                              {u"state"_s, u"2"_s},
                              {u"way"_s, u"5"_s},
                              {u"pick_car_id"_s, u"71"_s}});
    answerTo(u"bus_lines"_s,
             {{u"method"_s, u"sorvan.erp.appvisit.get_all_pick_car"_s}, {u"fair_id"_s, fair}});
    answerTo(u"helpers_of_others"_s,
             {{u"method"_s, u"sorvan.erp.appvisit.getlist_other"_s}, {u"fair_id"_s, fair}});
    answerTo(u"helpers"_s,
             {{u"method"_s, u"sorvan.erp.appvisit.getlist_visit_userid"_s}, {u"fair_id"_s, fair}});
    const QJsonValue helper =
        answerTo(u"helper_add"_s, {{u"method"_s, u"sorvan.erp.appvisit.add_visit_userid"_s},
                                   {u"fair_id"_s, fair},
                                   {u"idno"_s, u"1002"_s}});
    // The helper's id sits inside the add answer's "one_visit_data" object.
    answerTo(u"helper_remove"_s,
             {{u"method"_s, u"sorvan.erp.appvisit.del_visit_userid"_s},
              {u"id"_s, field(helper.toObject().value(u"one_visit_data"_s), "id")}});
    answerTo(u"absent_owners"_s, {{u"method"_s, u"sorvan.erp.appvisit.getlist_no_come"_s},
                                  {u"current"_s, u"1"_s},
                                  {u"rowCount"_s, u"30"_s},
                                  {u"fair_id"_s, fair}});
    const QJsonValue winner = answerTo(
        u"winner"_s, {{u"method"_s, u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s},
                      {u"fair_id"_s, summer}});
    // id and win_id come from the winner answer just above, for the same fair.
    answerTo(u"winner_visit"_s,
             {{u"method"_s, u"sorvan.erp.appvisit.set_fair_order_win_user_new"_s},
              {u"fair_id"_s, summer},
              {u"id"_s, field(winner, "id")},
              {u"win_id"_s, field(winner, "win_id")},
              {u"visit_state"_s, u"2"_s},
              {u"visit_note"_s, u"已通知"_s},
              {u"is_sms"_s, u"1"_s}});
    answerTo(u"bus_owners"_s, {{u"method"_s, u"sorvan.erp.appmypickcar.mypickCarOwnerList"_s},
                               {u"current"_s, u"1"_s},
                               {u"rowCount"_s, u"30"_s},
                               {u"fair_id"_s, fair},
                               {u"time"_s, u"2026-03-20"_s}});
    answerTo(u"bus_owner_number"_s, {{u"method"_s, u"sorvan.erp.appmypickcar.getPhoneVirtualNum"_s},
                                     {u"contacts_id"_s, u"1002"_s}});
    answerTo(u"password_change"_s, {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s},
                                    {u"oldpwd"_s, MD5Hash(u"Kemo2024a"_s)},
                                    {u"newpwd"_s, MD5Hash(u"Kemo2024b"_s)}});

    // The map look-ups, with the key the demo data names.
    const MapService map(store, store.object(u"app"_s).value(u"map_key"_s).toString());
    // The key is percent-encoded and appended as "&ak=" to each map query string.
    const QByteArray key =
        "&ak=" + QUrl::toPercentEncoding(store.object(u"app"_s).value(u"map_key"_s).toString());
    keepAnswer(
        u"/geocoder/v2/"_s, u"nearby"_s,
        map.get(u"/geocoder/v2/"_s, "location=30.233600,120.236900&output=json&pois=1" + key).body);
    keepAnswer(
        u"/place/v2/search"_s, u"search"_s,
        map.get(u"/place/v2/search"_s, "q=" + QUrl::toPercentEncoding(u"翠苑"_s) +
                                           "&region=" + QUrl::toPercentEncoding(u"杭州市"_s) +
                                           "&page_size=10&scope=1&output=json" + key)
            .body);
    // A request signed with a wrong key, kept so the failure answer is also a seed.
    keepAnswer(
        u"/place/v2/search"_s, u"wrong_key"_s,
        map.get(u"/place/v2/search"_s, "q=a&region=b&page_size=10&output=json&ak=wrong").body);

    // An ended session, and the same call unsigned.
    Client stranger;
    // A sid this session book never opened, with no signing key.
    stranger.sid = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QVariantMap ask{{QStringLiteral("method"), QStringLiteral("sorvan.erp.scene.is_open")}};
    seed("fuzz_answer", "session_unknown",
         service.post(QStringLiteral("/kmapi/"), stranger.body(ask)).body);
    // A copy of the signed-in client with only the key cleared: the session stays valid but the
    // signature is made with an empty key.
    Client unsigned_ = client;
    unsigned_.skey.clear();
    seed("fuzz_answer", "sign_missing",
         service.post(QStringLiteral("/kmapi/"), unsigned_.body(ask)).body);

    // A long parameter text: the Base64 breaks its lines.
    const QVariantMap note{
        {QStringLiteral("method"), QStringLiteral("sorvan.erp.scene.tickets_review_categorize")},
        {QStringLiteral("ticket_num"), QStringLiteral("KM26030002")},
        {QStringLiteral("note"), QString(300, QLatin1Char('n')) + QStringLiteral("\r\n备注")}};
    // About 300 characters plus a line break and non-ASCII text give a parameter text long enough
    // for the Base64 output to span several lines.
    seed("fuzz_cipher_decode", "long_note",
         KMSecurityHelper::securityHelperEncrypt(client.paramText(note)).toLatin1());

    const QString empty = fuzzsupport::scratchPath(QStringLiteral("Empty"));
    // Archiving an empty list gives the archive target a seed with no entries.
    KMActivityListModel::archiveList({}, empty);
    QFile emptyArchive(empty);
    emptyArchive.open(QIODevice::ReadOnly);
    seed("fuzz_archive", "empty", emptyArchive.readAll());

    // The payload object is serialized to compact JSON and stored as a string under "payload", so
    // the message is JSON text inside a JSON string.
    auto pushMessage = [](const QJsonObject &payload) {
        const QByteArray text = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        return QJsonDocument(QJsonObject{{QStringLiteral("payload"), QString::fromUtf8(text)}})
            .toJson(QJsonDocument::Compact);
    };
    seed("fuzz_push_payload", "paid",
         pushMessage(
             {{u"order_id"_s, u"20260301001"_s}, {u"pay_state"_s, u"1"_s}, {u"party"_s, u"0"_s}}));
    // The same keys as "paid", but holding a number, an integer and a fraction instead of strings.
    seed("fuzz_push_payload", "numbers",
         pushMessage(
             {{u"order_id"_s, qint64(20260301002)}, {u"pay_state"_s, 0}, {u"party"_s, 1.5}}));
    // No pay_state at all and a null order_id.
    seed("fuzz_push_payload", "other",
         pushMessage({{u"title"_s, u"通知"_s}, {u"order_id"_s, QJsonValue()}}));

    // Four resultStatus values; each gives one return URL seed named after it.
    const char *const statuses[] = {"9000", "6001", "6002", "4000"};
    for (const char *status : statuses) {
        const QVariantMap result{
            {QStringLiteral("resultStatus"), QLatin1String(status)},
            {QStringLiteral("memo"), QStringLiteral("用户中途取消 a+b&c=d")},
            {QStringLiteral("result"), QStringLiteral("{\"trade_no\":\"2026\"}")}};
        // FullyEncoded percent-encodes the memo's "+", "&" and "=" so they stay inside one query
        // value.
        seed("fuzz_return_url", status,
             platform::PaymentClient::returnUrl(QStringLiteral("sorvankemo"), result)
                 .toString(QUrl::FullyEncoded)
                 .toUtf8());
    }
    seed("fuzz_return_url", "auth",
         "sorvankemo://platformapi/startapp?auth_code=abc&result_code=200");

    // Signing out last: every answer after it ends the session.
    keepAnswer(u"/kmapi/login_out"_s, u"sign_out"_s,
               service.post(u"/kmapi/login_out"_s, client.body({})).body);
    // Kept under the method name, so an operation calling is_open is seeded with both its
    // signed-in answer and this one.
    keepAnswer(
        u"sorvan.erp.scene.is_open"_s, u"after_sign_out"_s,
        service.post(u"/kmapi/"_s, client.body({{u"method"_s, u"sorvan.erp.scene.is_open"_s}}))
            .body);

    // The catalogue target's inputs: the operation's number, then an answer.
    const auto &operations = fuzzcatalogue::operations();
    // A catalogue seed is the operation's index as one byte followed by an answer. The name pads
    // the index to two digits; for example index 3 with answer "code" gives "03_code".
    for (size_t i = 0; i < operations.size(); ++i) {
        const QString call = QString::fromLatin1(operations[i].call);
        const auto answers = g_answers.value(call);
        // Every operation must have at least one kept answer; a missing one stops the run with
        // exit code 1.
        if (answers.isEmpty()) {
            std::fprintf(stderr, "no answer to seed the operation calling %s\n",
                         operations[i].call);
            return 1;
        }
        for (const auto &[name, body] : answers)
            seed("fuzz_catalogue",
                 QStringLiteral("%1_%2").arg(i, 2, 10, QLatin1Char('0')).arg(name), char(i) + body);
    }
    // The picture seeds use no service, so they come last.
    seedPictures();
    std::printf("corpus written to %s\n", qPrintable(g_root));
    return 0;
}
