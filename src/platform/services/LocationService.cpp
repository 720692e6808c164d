/*
 * Provides the built-in location service: one process-wide FixedLocationService whose position
 * comes from the environment or from its constructor. A start answers with a single signal, sent
 * from a scheduled task; a stop clears the running flag and cancels that task, so a report not yet
 * sent never arrives.
 */
#include "LocationService.h"

#include "Scheduler.h"

namespace platform {

LocationService::~LocationService() = default;

LocationService &LocationService::defaultInstance()
{
    static FixedLocationService service;
    return service;
}

FixedLocationService::FixedLocationService()
{
    // Expects "latitude,longitude": "10.5, -20" gives 10.5 and -20 once trimmed. Any other number
    // of parts, a part that is not a number, or a value out of range leaves no position, and a
    // start then reports Unavailable.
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
    // One report per start: starting again while running schedules nothing until a stop.
    if (m_running)
        return;
    m_running = true;
    // A fix never arrives inside the start call, as from real hardware.
    m_task = Scheduler::instance().schedule(0, this, [this] {
        // Cleared before emitting, so a stop called from a slot of these signals does not cancel a
        // task that has already run.
        m_task = 0;
        if (!m_running)
            return;
        if (m_hasPosition)
            emit didUpdateUserLocation(m_latitude, m_longitude);
        else
            emit didFailToLocateUser(QStringLiteral("定位服务不可用"), Failure::Unavailable);
    });
}

void FixedLocationService::stopUserLocationService()
{
    m_running = false;
    // 0 means no task is pending.
    if (m_task)
        Scheduler::instance().cancel(m_task);
    m_task = 0;
}

} // namespace platform
