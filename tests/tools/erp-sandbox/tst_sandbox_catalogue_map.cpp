/*
 * Checks the two map look-ups against the sandbox's map service. toJson flattens a place into its
 * name and address as text, plus the latitude and longitude of its pt. Both operations hand their
 * places to the Finish callback as an array under "places". The reverse look-up also adds "city"
 * and, when the reply holds one, "current". Each table row then names the paths every answer must
 * carry and a few values the shipped demo data must hold.
 */
#include "KMMapReq.h"
#include "SandboxCatalogueTest.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace sandboxcatalogue;

namespace {

QJsonObject toJson(const KMPoiInfo &place)
{
    QJsonObject object = textsOf({{"name", place.name}, {"address", place.address}});
    object.insert(QStringLiteral("latitude"), place.pt.latitude);
    object.insert(QStringLiteral("longitude"), place.pt.longitude);
    return object;
}

Operation nearby(double latitude, double longitude)
{
    return [=](const Finish &done) {
        // The two doubles build the coordinate argument in brace form, latitude first and
        // longitude second, matching nearby's own parameter order.
        KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate(
            {latitude, longitude}, qApp, [done](const auto &reply) {
                QJsonObject seen{
                    {u"places"_s,
                     arrayOf(reply.value.places, [](const KMPoiInfo &p) { return toJson(p); })},
                    {u"city"_s, text(reply.value.city)}};
                // current is only inserted when the reply holds one, so a row that lists
                // current/name needs the sandbox to send a current place.
                if (reply.value.current)
                    seen.insert(QStringLiteral("current"), toJson(*reply.value.current));
                done(reply.ok, reply.message, seen);
            });
    };
}

Operation searchPlaces(const QString &city, const QString &keyword, int count)
{
    return [=](const Finish &done) {
        // The city, the keyword and the result count go to the request unchanged; the reply's
        // value is itself the list of places.
        KMBaseReq::other_requestforSearchWithCity(
            city, keyword, count, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"places"_s,
                       arrayOf(reply.value, [](const KMPoiInfo &p) { return toJson(p); })}});
            });
    };
}

} // namespace

// The two map look-ups (KMMapReq), on the sandbox's map service.
class TestSandboxCatalogueMap : public SandboxCatalogueTest
{
    Q_OBJECT

private slots:
    void everyOperationAnswers_data();
    void everyOperationAnswers();
};

void TestSandboxCatalogueMap::everyOperationAnswers_data()
{
    addOperationColumns();

    // The reverse look-up row pins the city and the first place's name, and the first place's name
    // also fixes the order of the places array.
    QTest::newRow("map reverse geocoding")
        << nearby(30.2336, 120.2369)
        << each(u"places/*/"_s, {u"name"_s, u"address"_s, u"latitude"_s, u"longitude"_s}) +
               QStringList{u"current/name"_s, u"city"_s}
        << QJsonObject{{u"city"_s, u"杭州市"_s}, {u"places/0/name"_s, u"杭州国际博览中心"_s}};
    // Up to ten results are asked for, but the row pins only the first place's name; the other
    // places are checked for their keys alone.
    QTest::newRow("map place search")
        << searchPlaces(u"杭州市"_s, u"翠苑"_s, 10)
        << each(u"places/*/"_s, {u"name"_s, u"address"_s, u"latitude"_s, u"longitude"_s})
        << QJsonObject{{u"places/0/name"_s, u"翠苑一区"_s}};
}

void TestSandboxCatalogueMap::everyOperationAnswers()
{
    verifyOperationRow();
}

QTEST_GUILESS_MAIN(TestSandboxCatalogueMap)
#include "tst_sandbox_catalogue_map.moc"
