#pragma once

#include "Installable.h"

#include <QObject>
#include <QString>

namespace platform {

// The phone's location service as the screens use it: started and stopped,
// it reports fixes and failures as signals.
class LocationService : public QObject, public Installable<LocationService>
{
    Q_OBJECT
public:
    // Why no fix came: the user refused this app the location, or none could
    // be had (no position known, no signal).
    enum class Failure { Unavailable, AccessDenied };

    using QObject::QObject;
    ~LocationService() override;

    virtual void startUserLocationService() = 0;
    virtual void stopUserLocationService() = 0;
    virtual bool isRunning() const = 0;

    // A FixedLocationService from the environment.
    static LocationService &defaultInstance();

signals:
    void didUpdateUserLocation(double latitude, double longitude);
    void didFailToLocateUser(const QString &error, platform::LocationService::Failure failure);
};

// This machine has no positioning hardware: the service reports one
// configured position. KEMO_FIXED_LOCATION="latitude,longitude" (for a manual
// run) gives the position; without it a start reports a failure.
class FixedLocationService : public LocationService
{
    Q_OBJECT
public:
    FixedLocationService();
    FixedLocationService(double latitude, double longitude);

    void startUserLocationService() override;
    void stopUserLocationService() override;
    bool isRunning() const override { return m_running; }

    bool hasPosition() const { return m_hasPosition; }

private:
    bool m_hasPosition = false;
    double m_latitude = 0;
    double m_longitude = 0;
    bool m_running = false;
    quint64 m_task = 0;
};

} // namespace platform
