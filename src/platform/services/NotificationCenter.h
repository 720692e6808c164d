#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace platform {

// In-process notifications by name: one part of the app posts, any number of
// others observe. Handlers run synchronously in the posting call, in the
// order they were added. An observer's handlers stop when it is destroyed.
class NotificationCenter
{
public:
    using Handler = std::function<void(const QVariant &object, const QVariantMap &userInfo)>;
    using ObserverId = quint64;

    static NotificationCenter &instance();

    ObserverId addObserver(QObject *observer, const QString &name, Handler handler);
    void removeObserver(ObserverId id);
    // Every handler added for this observer.
    void removeObserver(QObject *observer);
    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});
    int observerCount(const QString &name) const;

private:
    struct Entry
    {
        ObserverId id;
        QPointer<QObject> observer;
        QString name;
        Handler handler;
    };
    std::vector<Entry> m_entries;
    ObserverId m_next = 1;
};

} // namespace platform
