#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// One button of the centred alert.
class CKAlertAction
{
public:
    using Handler = std::function<void(CKAlertAction *action)>;

    // `handler` runs only while `receiver` lives, like a connection; both may be null.
    static std::shared_ptr<CKAlertAction> actionWithTitle(const QString &title,
                                                          const QObject *receiver, Handler handler);

    QString title() const { return m_title; }
    Handler actionHandler() const { return m_actionHandler; }
    void setActionHandler(const QObject *receiver, Handler handler);
    // Runs the handler when it is set and its receiver still lives.
    void trigger();

private:
    CKAlertAction(const QString &title, const QObject *receiver, Handler handler);

    QString m_title;
    QPointer<QObject> m_receiver;
    Handler m_actionHandler;
};
