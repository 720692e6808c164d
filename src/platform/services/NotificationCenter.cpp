/*
 * Observers are kept in a vector in the order they were added, each with an id from a counter
 * starting at 1, a guarded pointer to its observer, a name and a handler. Posting first drops
 * entries whose observer is gone, then calls handlers from a snapshot of matching ids. Observers
 * are removed by id, or by observer.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter &NotificationCenter::instance()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(QObject *observer,
                                                               const QString &name, Handler handler)
{
    const ObserverId id = m_next++;
    m_entries.push_back(Entry{id, observer, name, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::erase_if(m_entries, [id](const Entry &entry) { return entry.id == id; });
}

void NotificationCenter::removeObserver(QObject *observer)
{
    std::erase_if(m_entries, [observer](const Entry &entry) {
        // Also drops entries whose observer has been destroyed.
        return entry.observer == observer || entry.observer.isNull();
    });
}

void NotificationCenter::post(const QString &name, const QVariant &object,
                              const QVariantMap &userInfo)
{
    // Without this purge, handlers of destroyed observers would still run.
    std::erase_if(m_entries, [](const Entry &entry) { return entry.observer.isNull(); });
    // Handlers may add or remove observers: work from the ids taken now.
    std::vector<ObserverId> ids;
    for (const Entry &entry : m_entries) {
        if (entry.name == name)
            ids.push_back(entry.id);
    }
    for (ObserverId id : ids) {
        // Looked up again by id: an earlier handler may have removed this entry, or added entries
        // and moved the vector. Entries added during the post are not called for it, because their
        // ids are not in the snapshot.
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [id](const Entry &entry) { return entry.id == id; });
        if (it == m_entries.end() || it->observer.isNull())
            continue;
        // Copied first: the handler may remove its own entry, which would destroy the function
        // object while it runs.
        Handler handler = it->handler;
        handler(object, userInfo);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&name](const Entry &entry) {
        // Destroyed observers are left uncounted even before they are purged, since this const
        // method cannot erase them.
        return entry.name == name && !entry.observer.isNull();
    }));
}

} // namespace platform
