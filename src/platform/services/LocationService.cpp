#include "LocationService.h"

#include "Scheduler.h"

namespace platform {

namespace {
std::function<std::unique_ptr<LocationService>()> &factory()
{
    static std::function<std::unique_ptr<LocationService>()> made;
    return made;
}
} // namespace

LocationService::~LocationService() = default;

std::unique_ptr<LocationService> LocationService::make()
{
    if (factory())
        return factory()();
    return std::make_unique<FixedLocationService>();
}

void LocationService::setFactory(std::function<std::unique_ptr<LocationService>()> made)
{
    factory() = std::move(made);
}

void LocationService::deliverFix(double latitude, double longitude)
{
    if (m_delegate.didUpdateUserLocation) {
        // The delegate may stop or replace this service from inside.
        auto handler = m_delegate.didUpdateUserLocation;
        handler(latitude, longitude);
    }
}

void LocationService::deliverFailure(const QString &error)
{
    if (m_delegate.didFailToLocateUser) {
        auto handler = m_delegate.didFailToLocateUser;
        handler(error);
    }
}

FixedLocationService::FixedLocationService()
{
    const QString configured = qEnvironmentVariable("KEMO_FIXED_LOCATION");
    const QStringList parts = configured.split(QLatin1Char(','));
    if (parts.size() == 2) {
        bool latOk = false;
        bool lonOk = false;
        const double latitude = parts[0].trimmed().toDouble(&latOk);
        const double longitude = parts[1].trimmed().toDouble(&lonOk);
        if (latOk && lonOk && qAbs(latitude) <= 90 && qAbs(longitude) <= 180) {
            m_hasPosition = true;
            m_latitude = latitude;
            m_longitude = longitude;
        }
    }
}

FixedLocationService::FixedLocationService(double latitude, double longitude)
    : m_hasPosition(true), m_latitude(latitude), m_longitude(longitude)
{}

void FixedLocationService::startUserLocationService()
{
    if (m_running)
        return;
    m_running = true;
    // A fix never arrives inside the start call, as from real hardware.
    m_task = Scheduler::instance().schedule(0, this, [this] {
        m_task = 0;
        if (!m_running)
            return;
        if (m_hasPosition)
            deliverFix(m_latitude, m_longitude);
        else
            deliverFailure(QStringLiteral("定位服务不可用"));
    });
}

void FixedLocationService::stopUserLocationService()
{
    m_running = false;
    if (m_task)
        Scheduler::instance().cancel(m_task);
    m_task = 0;
}

} // namespace platform
