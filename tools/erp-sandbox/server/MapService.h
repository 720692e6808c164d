#pragma once

#include "DemoStore.h"
#include "ErpService.h"

#include <QByteArray>
#include <QString>

// The two map look-ups the app makes beside the ERP: reverse geocoding of a
// point and a keyword search within a city, answered from the demo places;
// and plain generated map tiles for the map view.
class MapService
{
public:
    MapService(const DemoStore &store, QString accessKey);

    static bool handles(const QString &path);
    HttpReply get(const QString &path, const QByteArray &query) const;

private:
    HttpReply reverseGeocode(const QString &location) const;
    HttpReply search(const QString &keyword, const QString &region, int pageSize) const;

    const DemoStore &m_store;
    QString m_accessKey;
};
