#pragma once

#include <QString>

// A point on the map.
struct KMCoordinate
{
    double latitude = 0;
    double longitude = 0;

    bool operator==(const KMCoordinate &) const = default;
};

// A place found by the map look-ups.
struct KMPoiInfo
{
    QString name;
    QString address;
    KMCoordinate pt;
};
