/*
 * Two GET look-ups against the map service rather than the ERP: reverse geocoding of a coordinate
 * into nearby places, a current place and a city, and a keyword search inside a region. Each
 * builds its full query URL from the configured map base and key plus the bundle identifier, sends
 * it as a plain request, and binds it to a KMReplyReceiver. The answer is therefore reported once,
 * only while `context` lives, and the GET is aborted if `context` goes first. Every body passes
 * through acceptedAnswer. A body that is not an object, a status other than "0" and a transport
 * error all turn into a code -1 reply carrying kMapFailed.
 */
#include "KMMapReq.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMJsonText.h"
#include "KMRecordValues.h"
#include "KMReplyReceiver.h"
#include "KMRequestContext.h"
#include "KMSecurityHelper.h"
#include "Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// This is the one message for every failure of both look-ups, whatever the cause; the search only
// logs the server's own text.
const QString kMapFailed = QStringLiteral("获取周边信息失败，请稍后重试");

// The identifier the map service knows this app by (the same name the
// device id is kept under).
QByteArray queryValue(const QString &value)
{
    // Percent-encodes the UTF-8 bytes of every character outside the unreserved set, so a key,
    // region or keyword cannot add or split query parameters.
    return QUrl::toPercentEncoding(value);
}

// Example: 116.4 becomes "116.400000" and -0.5 becomes "-0.500000".
QByteArray coordinateText(double value)
{
    // "%f": six decimals, never in a locale's own digits or separators.
    return QByteArray::number(value, 'f', 6);
}

// The answer as a JSON object with status "0" (a number or a text).
std::optional<QJsonObject> acceptedAnswer(const QByteArray &body)
{
    // An empty or malformed body gives a null document, which is not an object, so it is refused
    // here.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject() ||
        kmText(doc.object().value(QLatin1String("status"))) != QLatin1String("0"))
        return std::nullopt;
    return doc.object();
}

} // namespace

void KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate(const KMCoordinate &coordinate,
                                                                QObject *context,
                                                                KMFinishPoiBlock finishBlock)
{
    // Copies of the receiver share one stand. The first take() deletes it, and every later take()
    // in any copy returns false, which is what makes the reply single. With a null context there
    // is no stand, so finishBlock is never called.
    const KMReplyReceiver receiver(context);
    const KMAppConfig &config = KMAppConfig::current();
    // The URL is assembled as bytes so the percent-encoded parts stay untouched; the location is
    // latitude, a comma, then longitude.
    const QByteArray url = config.mapBase.toUtf8() +
                           "/geocoder/v2/?location=" + coordinateText(coordinate.latitude) + ',' +
                           coordinateText(coordinate.longitude) +
                           "&output=json&pois=1&ak=" + queryValue(config.mapKey) +
                           "&mcode=" + queryValue(KMSecurityHelper::bundleIdentifier());
    // The success and error callbacks share this so that both report the same empty, failed reply.
    auto fail = [finishBlock] { finishBlock({false, -1, kMapFailed, {}}); };
    receiver.watch(IDNetWorking::normalGetWithUrl(
        KMRequestContext::plain(QString::fromUtf8(url)), false,
        [finishBlock, fail, coordinate, receiver](const QByteArray &body, const QString &) {
            // The receiver is checked before any parsing: a gone context means nothing is read and
            // nothing is reported.
            if (!receiver.take())
                return;
            const std::optional<QJsonObject> answer = acceptedAnswer(body);
            if (!answer) {
                fail();
                return;
            }
            // A missing result, component or pois array reads as empty, so a status-"0" answer
            // without them still succeeds, with no places.
            const QJsonObject result = answer->value(QLatin1String("result")).toObject();
            const QString city = kmRawText(result.value(QLatin1String("addressComponent"))
                                               .toObject()
                                               .value(QLatin1String("city")));
            QList<KMPoiInfo> places;
            for (const QJsonValue &entry : result.value(QLatin1String("pois")).toArray()) {
                const QJsonObject poi = entry.toObject();
                const QJsonObject point = poi.value(QLatin1String("point")).toObject();
                places.append({kmRawText(poi.value(QLatin1String("name"))),
                               kmRawText(poi.value(QLatin1String("addr"))),
                               {kmFieldDouble(point.value(QLatin1String("y"))),
                                kmFieldDouble(point.value(QLatin1String("x")))}});
            }
            // The current place is picked in this order. A non-empty formatted address wins: it is
            // used as both name and address at the queried coordinate, and it is also the only
            // place when there were no pois. Failing that, the first poi is used. With neither,
            // current stays empty. Example: formatted "X" plus 3 pois gives 3 places and current
            // X.
            std::optional<KMPoiInfo> current;
            const QJsonValue formatted = result.value(QLatin1String("formatted_address"));
            if (formatted.isString() && !formatted.toString().isEmpty()) {
                current = KMPoiInfo{formatted.toString(), formatted.toString(), coordinate};
                if (places.isEmpty())
                    places.append(*current);
            } else if (!places.isEmpty()) {
                current = places.first();
            }
            // Code 0 marks success for the map look-ups.
            finishBlock({true, 0, QString(), {places, current, city}});
        },
        [fail, receiver](const IDNetWorkingError &) {
            // The error's detail is dropped; only the receiver decides whether the failure is
            // reported.
            if (receiver.take())
                fail();
        }));
}

void KMBaseReq::other_requestforSearchWithCity(const QString &city, const QString &keyS, int count,
                                               QObject *context,
                                               KMFinishResultBlock<QList<KMPoiInfo>> finishBlock)
{
    const KMReplyReceiver receiver(context);
    // `count` goes into page_size as its decimal text with no bound applied.
    const KMAppConfig &config = KMAppConfig::current();
    // Each value is encoded on its own, so "&", "=", "+" or "#" in a keyword
    // is searched for instead of changing the query.
    const QByteArray url = config.mapBase.toUtf8() + "/place/v2/search?q=" + queryValue(keyS) +
                           "&region=" + queryValue(city) +
                           "&page_size=" + QByteArray::number(count) +
                           "&scope=1&output=json&ak=" + queryValue(config.mapKey) +
                           "&mcode=" + queryValue(KMSecurityHelper::bundleIdentifier());
    // As in the geocoding look-up, watching the reply aborts the search when the receiver goes.
    receiver.watch(IDNetWorking::normalGetWithUrl(
        KMRequestContext::plain(QString::fromUtf8(url)), false,
        [finishBlock, receiver](const QByteArray &body, const QString &) {
            if (!receiver.take())
                return;
            const std::optional<QJsonObject> answer = acceptedAnswer(body);
            if (!answer) {
                // The server's message is logged when there is one. A body that is not JSON logs
                // an empty message, yet the caller still only gets kMapFailed.
                const QJsonObject json = QJsonDocument::fromJson(body).object();
                platform::Logger::error(QStringLiteral("搜索位置错误=%1")
                                            .arg(kmText(json.value(QLatin1String("message")))));
                finishBlock({false, -1, kMapFailed, {}});
                return;
            }
            QList<KMPoiInfo> places;
            // Each result gives name, address and its location's lat and lng. An empty or absent
            // results array still succeeds, with an empty list.
            for (const QJsonValue &entry : answer->value(QLatin1String("results")).toArray()) {
                const QJsonObject place = entry.toObject();
                const QJsonObject location = place.value(QLatin1String("location")).toObject();
                places.append({kmRawText(place.value(QLatin1String("name"))),
                               kmRawText(place.value(QLatin1String("address"))),
                               {kmFieldDouble(location.value(QLatin1String("lat"))),
                                kmFieldDouble(location.value(QLatin1String("lng")))}});
            }
            finishBlock({true, 0, QString(), places});
        },
        [finishBlock, receiver](const IDNetWorkingError &) {
            // A transport error is reported only if the answer had not already been taken and the
            // context still lives.
            if (receiver.take())
                finishBlock({false, -1, kMapFailed, {}});
        }));
}
