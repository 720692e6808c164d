#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The phone's location service as the screens use it: started and stopped,
// it reports fixes and failures to its delegate while one is set.
class LocationService : public QObject
{
    Q_OBJECT
public:
    struct Delegate
    {
        std::function<void(double latitude, double longitude)> didUpdateUserLocation;
        std::function<void(const QString &error)> didFailToLocateUser;
    };

    ~LocationService() override;

    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    void clearDelegate() { m_delegate = {}; }
    bool hasDelegate() const
    {
        return bool(m_delegate.didUpdateUserLocation) || bool(m_delegate.didFailToLocateUser);
    }

    virtual void startUserLocationService() = 0;
    virtual void stopUserLocationService() = 0;
    virtual bool isRunning() const = 0;

    // A new service from the installed factory (by default a FixedLocationService
    // from the environment).
    static std::unique_ptr<LocationService> make();
    // An empty factory restores the default.
    static void setFactory(std::function<std::unique_ptr<LocationService>()> factory);

protected:
    // Hand a fix or a failure to the delegate, when one is set.
    void deliverFix(double latitude, double longitude);
    void deliverFailure(const QString &error);

private:
    Delegate m_delegate;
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
