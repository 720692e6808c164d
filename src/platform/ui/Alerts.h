#pragma once

#include "View.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace ui {

class Button;
class Label;
class ScrollView;

// What the system alert and the action sheet share. Both lie over the whole
// key window in its top band, never block the caller (no event loop of their
// own), and are answered by tapping one of their buttons. A shown alert
// belongs to the window and is deleted after it closes.
class SystemAlert : public View
{
    Q_OBJECT
public:
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    virtual QStringList buttonTitles() const = 0;
    QList<Button *> buttons() const { return m_buttons; }
    // Onto the key window; false when there is none.
    bool show();
    bool isShowing() const { return m_showing; }
    // Closes without calling any handler.
    void dismiss();

    // The alerts on the key window, the top one last.
    static QList<SystemAlert *> visibleAlerts();

protected:
    SystemAlert(const QString &title, const QString &message);
    // Closes, then runs the answer for the button at `index`.
    void answer(int index);
    virtual void answered(int index) = 0;
    Button *addButton(const QString &title, int index);

    QString m_title;
    QString m_message;
    View *m_panel;
    Label *m_titleLabel = nullptr;
    Label *m_messageLabel = nullptr;
    QList<Button *> m_buttons;
    bool m_showing = false;
};

// A centred alert with a title, an optional message, a cancel button (index 0)
// and further buttons (1, 2, ...). The handler gets the index of the tapped button.
class AlertView : public SystemAlert
{
    Q_OBJECT
public:
    AlertView(const QString &title, const QString &message, const QString &cancelTitle,
              const QStringList &otherTitles = {});

    int cancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
    QStringList buttonTitles() const override { return m_titles; }

signals:
    // The button answered, by index (the cancel button is 0 when there is one).
    void clicked(int index);

protected:
    void layoutSubviews() override;
    void answered(int index) override;

private:
    QStringList m_titles;
    bool m_hasCancel;
    View *m_textBackground = nullptr;
    ScrollView *m_messageScroll = nullptr;
};

// A list of actions sliding up from the bottom; the cancel action sits apart
// at the bottom. Each action runs its own handler after the sheet has closed.
class ActionSheet : public SystemAlert
{
    Q_OBJECT
public:
    enum class ActionStyle { Default, Cancel, Destructive };

    explicit ActionSheet(const QString &title = {}, const QString &message = {});
    void addAction(const QString &title, ActionStyle style = ActionStyle::Default,
                   const QColor &titleColor = {});
    // `handler` runs only while `receiver` lives, like a connection.
    void addAction(const QString &title, ActionStyle style, const QObject *receiver,
                   std::function<void()> handler, const QColor &titleColor = {});
    QStringList buttonTitles() const override;

protected:
    void layoutSubviews() override;
    void answered(int index) override;

private:
    struct Action
    {
        QString title;
        ActionStyle style;
        QPointer<QObject> receiver;
        std::function<void()> handler;
    };
    QList<Action> m_actions;
    View *m_group = nullptr;
    View *m_textBackground = nullptr;
};

} // namespace ui
