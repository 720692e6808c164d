/*
 * Holds one alert button's title and the handler that runs when the button is chosen, and passes
 * the action itself to that handler. The constructor is private, so actionWithTitle is the one way
 * to make an action, and it returns a shared pointer.
 */
#pragma once

#include <QString>

#include <functional>
#include <memory>

// One button of the centred alert.
class CKAlertAction
{
public:
    using Handler = std::function<void(CKAlertAction *action)>;

    static std::shared_ptr<CKAlertAction> actionWithTitle(const QString &title, Handler handler);

    QString title() const { return m_title; }
    // Returns a copy of the stored function, which is empty when no handler was given.
    Handler actionHandler() const { return m_actionHandler; }
    void setActionHandler(Handler handler) { m_actionHandler = std::move(handler); }

private:
    CKAlertAction(const QString &title, Handler handler)
        : m_title(title), m_actionHandler(std::move(handler))
    {}

    QString m_title;
    Handler m_actionHandler;
};
