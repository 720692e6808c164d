/*
 * Answers the map look-ups from the demo store. Tile paths go to TilePictures with no key, while
 * geocoder and search requests must first carry the access key given at construction. Reverse
 * geocoding sorts every demo place by approximate distance to the point, then returns the nearest
 * few and the address of the closest. Search filters places by keyword and region, up to a page
 * size. Every keyed answer is HTTP 200 with a JSON body whose "status" and "message" carry the
 * outcome, so failures show only in the body.
 */
#include "MapService.h"

#include "TilePictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace {

const QString kGeocoder = QStringLiteral("/geocoder/v2/");
const QString kSearch = QStringLiteral("/place/v2/search");
const QString kTiles = QStringLiteral("/tiles/");
// How many of the nearest places reverseGeocode lists under "pois".
constexpr int kNearbyPlaces = 5;

// The HTTP status is always 200; a body status of 0 means success. The extra object is copied
// first, so "status" and "message" overwrite any keys of the same name in it.
HttpReply mapReply(const QString &, int status, const QString &message,
                   const QJsonObject &extra = {})
{
    QJsonObject body = extra;
    body.insert(QStringLiteral("status"), status);
    body.insert(QStringLiteral("message"), message);
    return HttpReply{200, QJsonDocument(body).toJson(QJsonDocument::Compact),
                     QStringLiteral("-> status %1").arg(status)};
}

// Squared flat-earth distance in degrees. The longitude gap is scaled by cos(lat), so an east-west
// degree weighs less away from the equator: at lat 60 a 1° longitude gap counts as 0.5° and
// squares to 0.25. Only the ordering is used, so no square root is taken.
double distanceSquared(const QJsonObject &place, double lat, double lng)
{
    const double dLat = place.value(QStringLiteral("lat")).toDouble() - lat;
    const double dLng =
        (place.value(QStringLiteral("lng")).toDouble() - lng) * std::cos(lat * M_PI / 180);
    return dLat * dLat + dLng * dLng;
}

} // namespace

MapService::MapService(const DemoStore &store, QString accessKey)
    : m_store(store), m_accessKey(std::move(accessKey))
{}

bool MapService::handles(const QString &path)
{
    // The geocoder path is accepted with or without its trailing slash.
    return path == kGeocoder || path == QStringLiteral("/geocoder/v2") || path == kSearch ||
           path.startsWith(kTiles);
}

HttpReply MapService::get(const QString &path, const QByteArray &query) const
{
    // Tiles are fetched by plain address, without the access key.
    if (path.startsWith(kTiles)) {
        const QByteArray png = TilePictures::tilePng(path);
        if (png.isEmpty())
            return HttpReply{404, R"({"status":404,"message":"no such tile"})",
                             QStringLiteral("GET %1 -> HTTP 404").arg(path.left(80))};
        return HttpReply{200, png, QStringLiteral("GET %1 -> HTTP 200").arg(path), "image/png"};
    }
    const QUrlQuery items(QString::fromUtf8(query));
    auto item = [&](const char *key) {
        return items.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    // Any path that is not a tile and reaches this point is either the geocoder or the search, so
    // its prefix picks the branch.
    const QString label = path.startsWith(QLatin1String("/geocoder")) ? kGeocoder : kSearch;
    const QString ak = item("ak");
    // A missing key and a wrong key answer with different body statuses, 101 and 200, and both
    // keep HTTP 200.
    if (ak.isEmpty())
        return mapReply(label, 101, QStringLiteral("AK参数不存在"));
    if (ak != m_accessKey)
        return mapReply(label, 200, QStringLiteral("APP不存在，AK有误请检查再重试"));
    if (label == kGeocoder)
        return reverseGeocode(item("location"));
    bool ok = false;
    // A missing or non-numeric page_size falls back to 10, and any value is then clamped to 1..50,
    // so page_size=500 returns at most 50 results.
    int pageSize = item("page_size").toInt(&ok);
    if (!ok)
        pageSize = 10;
    return search(item("q"), item("region"), std::clamp(pageSize, 1, 50));
}

HttpReply MapService::reverseGeocode(const QString &location) const
{
    // location is "lat,lng", so "31.23,121.47" gives lat 31.23 and lng 121.47. parts.value gives
    // an empty string for a missing piece, and its conversion fails, so a lone number is refused.
    const QStringList parts = location.split(QLatin1Char(','));
    bool latOk = false, lngOk = false;
    const double lat = parts.value(0).toDouble(&latOk);
    const double lng = parts.value(1).toDouble(&lngOk);
    if (parts.size() != 2 || !latOk || !lngOk || std::abs(lat) > 90 || std::abs(lng) > 180)
        return mapReply(kGeocoder, 2, QStringLiteral("参数错误"));

    QList<QJsonObject> places;
    for (const QJsonValue &v : m_store.array(QStringLiteral("places")))
        places.append(v.toObject());
    std::sort(places.begin(), places.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        return distanceSquared(a, lat, lng) < distanceSquared(b, lat, lng);
    });
    QJsonArray pois;
    for (const QJsonObject &place : places.mid(0, kNearbyPlaces)) {
        pois.append(
            QJsonObject{{QStringLiteral("name"), place.value(QStringLiteral("name"))},
                        {QStringLiteral("addr"), place.value(QStringLiteral("address"))},
                        {QStringLiteral("point"),
                         QJsonObject{{QStringLiteral("x"), place.value(QStringLiteral("lng"))},
                                     {QStringLiteral("y"), place.value(QStringLiteral("lat"))}}}});
    }
    // With no places at all, value(0) gives an empty object: the address fields come out as empty
    // strings and pois is empty.
    const QJsonObject nearest = places.value(0);
    const QJsonObject result{
        {QStringLiteral("location"),
         QJsonObject{{QStringLiteral("lat"), lat}, {QStringLiteral("lng"), lng}}},
        {QStringLiteral("formatted_address"), nearest.value(QStringLiteral("address")).toString()},
        {QStringLiteral("addressComponent"),
         QJsonObject{
             {QStringLiteral("city"), nearest.value(QStringLiteral("city")).toString()},
             {QStringLiteral("district"), nearest.value(QStringLiteral("district")).toString()}}},
        {QStringLiteral("pois"), pois}};
    return mapReply(kGeocoder, 0, QStringLiteral("ok"), {{QStringLiteral("result"), result}});
}

HttpReply MapService::search(const QString &keyword, const QString &region, int pageSize) const
{
    if (keyword.trimmed().isEmpty())
        return mapReply(kSearch, 2, QStringLiteral("参数错误"));
    QJsonArray results;
    for (const QJsonValue &v : m_store.array(QStringLiteral("places"))) {
        const QJsonObject place = v.toObject();
        const QString city = place.value(QStringLiteral("city")).toString();
        // Region and city match if either contains the other, and an empty region matches every
        // place.
        const bool inRegion = region.isEmpty() || city.contains(region) || region.contains(city);
        const bool matches = place.value(QStringLiteral("name")).toString().contains(keyword) ||
                             place.value(QStringLiteral("address")).toString().contains(keyword);
        if (!inRegion || !matches)
            continue;
        results.append(QJsonObject{
            {QStringLiteral("name"), place.value(QStringLiteral("name"))},
            {QStringLiteral("address"), place.value(QStringLiteral("address"))},
            {QStringLiteral("city"), city},
            {QStringLiteral("location"),
             QJsonObject{{QStringLiteral("lat"), place.value(QStringLiteral("lat"))},
                         {QStringLiteral("lng"), place.value(QStringLiteral("lng"))}}}});
        // The loop stops once pageSize results are found, so "total" counts the returned page, not
        // every match.
        if (results.size() >= pageSize)
            break;
    }
    return mapReply(
        kSearch, 0, QStringLiteral("ok"),
        {{QStringLiteral("total"), results.size()}, {QStringLiteral("results"), results}});
}
