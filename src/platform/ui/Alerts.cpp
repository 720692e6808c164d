/*
 * Builds the app's own alerts out of views. SystemAlert makes a dimming cover holding a panel with
 * optional title and message labels and one button per answer. A button tap goes through answer(),
 * which dismisses the alert before calling the subclass's answered(). AlertView lays out a centred
 * 270-point panel with a scrolling message and buttons side by side or stacked. ActionSheet lays
 * out rows upward from the bottom of the window and runs each action's own handler.
 */
#include "Alerts.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "Screen.h"
#include "ScrollView.h"
#include "Window.h"

#include <cmath>

namespace ui {

namespace {
// Sizes are in points; the layouts below leave half-point gaps between rows, through which the
// panel's or group's line colour shows.
constexpr qreal kAlertWidth = 270;
constexpr qreal kAlertButtonHeight = 44;
constexpr qreal kAlertScreenMargin = 20;
constexpr qreal kSheetRowHeight = 57;
const QColor kSystemBlue(0x00, 0x7a, 0xff);
const QColor kLine(0xdb, 0xdb, 0xdf);
const QColor kSheetBackground(0xf4, 0xf4, 0xf4);
} // namespace

// Starts at the screen's size; show() resets the frame to the key window's. Labels are made only
// for non-empty texts, so m_titleLabel and m_messageLabel stay null otherwise and every subclass
// checks them.
SystemAlert::SystemAlert(const QString &title, const QString &message)
    : View(QRectF(QPointF(), Screen::size())), m_title(title), m_message(message)
{
    // Alpha 100 of 255 dims whatever lies under the alert.
    setBackgroundColor(QColor(0, 0, 0, 100));
    m_panel = new View({}, this);
    m_panel->setObjectName(QStringLiteral("alertPanel"));
    m_panel->setClipsToBounds(true);
    if (!title.isEmpty()) {
        m_titleLabel = new Label(title, m_panel);
        m_titleLabel->setObjectName(QStringLiteral("alertTitle"));
        m_titleLabel->setNumberOfLines(0);
        m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    }
    if (!message.isEmpty()) {
        m_messageLabel = new Label(message, m_panel);
        m_messageLabel->setObjectName(QStringLiteral("alertMessage"));
        m_messageLabel->setNumberOfLines(0);
        m_messageLabel->setTextAlignment(Qt::AlignHCenter);
        m_messageLabel->setFont(systemFont(13));
    }
    // The dimmed cover takes every touch that misses the panel.
    setUserInteractionEnabled(true);
}

Button *SystemAlert::addButton(const QString &title, int index)
{
    auto *button = new Button(Button::Type::System, m_panel);
    button->setObjectName(QStringLiteral("alertButton.%1").arg(index));
    button->setTitle(title);
    button->setTitleFont(systemFont(17));
    button->setBackgroundColor(Qt::white);
    // The index is fixed when the button is made; subclasses pass the button's position, so
    // m_buttons.at(index) is this button and answered() receives that position.
    connect(button, &View::tapped, this, [this, index] { answer(index); });
    m_buttons.append(button);
    return button;
}

bool SystemAlert::show()
{
    // With no key window nothing is added and m_showing stays false, so taps cannot answer and
    // dismiss() does nothing; the alert is not deleted here.
    Window *window = Window::keyWindow();
    if (!window)
        return false;
    setFrame(QRectF(QPointF(), window->frame().size()));
    window->addSubview(this, Window::Layer::Alert);
    m_showing = true;
    return true;
}

void SystemAlert::dismiss()
{
    // Guarded so a second dismiss, or one before show, neither removes nor deletes again.
    if (!m_showing)
        return;
    m_showing = false;
    hide();
    removeFromSuperview();
    // Deleted later, not now, because answer() still calls answered() on this object after dismiss
    // returns.
    deleteLater();
}

void SystemAlert::answer(int index)
{
    // A second tap before the deferred delete is ignored, so each alert answers at most once.
    if (!m_showing)
        return;
    // Dismissed before the handler runs, so visibleAlerts() called from a handler no longer lists
    // this alert.
    dismiss();
    answered(index);
}

QList<SystemAlert *> SystemAlert::visibleAlerts()
{
    QList<SystemAlert *> result;
    if (Window *window = Window::keyWindow()) {
        // Views on the alert layer that are not SystemAlerts fall out at the cast.
        for (View *view : window->subviewsIn(Window::Layer::Alert)) {
            auto *alert = qobject_cast<SystemAlert *>(view);
            if (alert && alert->isShowing())
                result.append(alert);
        }
    }
    return result;
}

// m_titles holds the cancel title first when it is non-empty, so cancel is index 0 and the others
// follow from 1; without a cancel title the others start at 0.
AlertView::AlertView(const QString &title, const QString &message, const QString &cancelTitle,
                     const QStringList &otherTitles)
    : SystemAlert(title, message), m_hasCancel(!cancelTitle.isEmpty())
{
    m_panel->setCornerRadius(13);
    if (m_titleLabel)
        m_titleLabel->setFont(systemFont(17, QFont::DemiBold));
    if (m_messageLabel) {
        // The message label goes into a scroll view whose shown height layoutSubviews caps.
        m_messageScroll = new ScrollView(m_panel);
        m_messageScroll->setObjectName(QStringLiteral("alertMessageScroll"));
        m_messageScroll->addSubview(m_messageLabel);
    }
    if (m_hasCancel)
        m_titles.append(cancelTitle);
    m_titles.append(otherTitles);
    for (int i = 0; i < m_titles.size(); ++i) {
        Button *button = addButton(m_titles.at(i), i);
        button->setBackgroundColor(QColor(0xf8, 0xf8, 0xf8));
        if (m_hasCancel && i == 0)
            button->setTitleFont(systemFont(17, QFont::DemiBold));
    }
    // Laid out once now against the screen-sized frame; the layout reads frame().size().
    layoutSubviews();
}

void AlertView::layoutSubviews()
{
    const QSizeF size = frame().size();
    // 16 points of margin on each side: 270 − 32 = 238 points of text width.
    const qreal textWidth = kAlertWidth - 32;
    // Two buttons share one row; any other count takes one row each, and each row adds a
    // half-point line above it. Three buttons need 3 × 44.5 = 133.5 points.
    const int rows = m_buttons.size() == 2 ? 1 : int(m_buttons.size());
    const qreal buttonsHeight = rows * (kAlertButtonHeight + 0.5);
    qreal titleHeight = 0;
    if (m_titleLabel)
        titleHeight = m_titleLabel->sizeThatFits(QSizeF(textWidth, 0)).height() + 4;
    // A long server text scrolls inside the alert: the panel stays on the
    // screen with its buttons.
    const qreal roomForText =
        qMax<qreal>(kAlertButtonHeight,
                    size.height() - 2 * kAlertScreenMargin - buttonsHeight - 40 - titleHeight);
    // The 40 taken from the room above is this top margin of 20 plus the 20 added after the text.
    // On a 568-point window with a title fitting in 20 points (titleHeight 24) and two buttons,
    // the message may show 568 − 40 − 44.5 − 40 − 24 = 419.5 points, and never less than 44.
    qreal y = 20;
    if (m_titleLabel) {
        // The frame leaves out the 4 points added to titleHeight, which become the gap before the
        // message.
        m_titleLabel->setFrame(QRectF(16, y, textWidth, titleHeight - 4));
        y += titleHeight;
    }
    if (m_messageLabel) {
        const qreal h = m_messageLabel->sizeThatFits(QSizeF(textWidth, 0)).height();
        // A shorter message shows whole; a taller one is cut to the room and scrolls over its full
        // height h.
        const qreal shown = qMin(h, roomForText);
        m_messageScroll->setFrame(QRectF(16, y, textWidth, shown));
        m_messageLabel->setFrame(QRectF(0, 0, textWidth, h));
        m_messageScroll->setContentSize(QSizeF(textWidth, h));
        m_messageScroll->setContentOffset(m_messageScroll->contentOffset());
        y += shown;
    }
    y += 20;
    // Two buttons side by side, cancel on the left; otherwise one per row,
    // the cancel button last.
    if (m_buttons.size() == 2) {
        // The left button ends on a whole point, so the half-point line after
        // it still covers a pixel once the frames are rounded.
        const qreal w = std::floor((kAlertWidth - 0.5) / 2);
        m_buttons.at(0)->setFrame(QRectF(0, y + 0.5, w, kAlertButtonHeight));
        m_buttons.at(1)->setFrame(
            QRectF(w + 0.5, y + 0.5, kAlertWidth - w - 0.5, kAlertButtonHeight));
        y += kAlertButtonHeight + 0.5;
    } else {
        QList<Button *> order = m_buttons;
        // The cancel button moves from the front to the end of the stacking order only; its index
        // stays 0.
        if (m_hasCancel && !order.isEmpty())
            order.append(order.takeFirst());
        for (Button *button : order) {
            button->setFrame(QRectF(0, y + 0.5, kAlertWidth, kAlertButtonHeight));
            y += kAlertButtonHeight + 0.5;
        }
    }
    // The panel's colour shows as the lines between the buttons; the text
    // area and the buttons cover the rest of it.
    m_panel->setBackgroundColor(kLine);
    // Centred in the cover; y is now the panel's full height.
    m_panel->setFrame(
        QRectF((size.width() - kAlertWidth) / 2, (size.height() - y) / 2, kAlertWidth, y));
    // Made on the first layout and sent behind the labels and buttons, so it paints the text area
    // and the line colour shows only between and above the buttons.
    if (!m_textBackground) {
        m_textBackground = new View({}, m_panel);
        m_textBackground->setBackgroundColor(QColor(0xf8, 0xf8, 0xf8));
        m_panel->sendSubviewToBack(m_textBackground);
    }
    // The background stops half a point above the topmost button, leaving the line above the
    // buttons; with no buttons it fills the whole panel.
    qreal textBottom = y;
    for (Button *button : std::as_const(m_buttons))
        textBottom = qMin(textBottom, button->frame().top() - 0.5);
    m_textBackground->setFrame(QRectF(0, 0, kAlertWidth, qMax<qreal>(0, textBottom)));
}

void AlertView::answered(int index)
{
    // The index is the button's position in m_titles.
    emit clicked(index);
}

ActionSheet::ActionSheet(const QString &title, const QString &message) : SystemAlert(title, message)
{
    // Transparent, because the grey lines come from the group view made in layoutSubviews.
    m_panel->setBackgroundColor(Qt::transparent);
    if (m_titleLabel) {
        m_titleLabel->setFont(systemFont(13, QFont::DemiBold));
        m_titleLabel->setTextColor(QColor(0x8f, 0x8f, 0x8f));
    }
    if (m_messageLabel)
        m_messageLabel->setTextColor(QColor(0x8f, 0x8f, 0x8f));
}

void ActionSheet::addAction(const QString &title, ActionStyle style, const QColor &titleColor)
{
    // No receiver and no handler: tapping this action only closes the sheet.
    addAction(title, style, nullptr, {}, titleColor);
}

void ActionSheet::addAction(const QString &title, ActionStyle style, const QObject *receiver,
                            std::function<void()> handler, const QColor &titleColor)
{
    // In debug builds a handler needs a receiver; otherwise answered() never runs it, since the
    // empty QPointer counts as a gone receiver.
    Q_ASSERT(!handler || receiver);
    const int index = int(m_actions.size());
    // The receiver is kept in a QPointer, which becomes null when the object is destroyed; nothing
    // in this code writes through it.
    m_actions.append(Action{title, style, const_cast<QObject *>(receiver), std::move(handler)});
    Button *button = addButton(title, index);
    button->setTitleFont(
        systemFont(20, style == ActionStyle::Cancel ? QFont::DemiBold : QFont::Normal));
    QColor color = style == ActionStyle::Destructive ? QColor(0xff, 0x3b, 0x30) : kSystemBlue;
    if (titleColor.isValid())
        color = titleColor;
    button->setTitleColor(color);
    // Laid out again after each action, because the rows depend on every action and its style.
    layoutSubviews();
}

QStringList ActionSheet::buttonTitles() const
{
    QStringList titles;
    for (const Action &action : m_actions)
        titles.append(action.title);
    return titles;
}

void ActionSheet::layoutSubviews()
{
    const QSizeF size = frame().size();
    const qreal width = size.width() - 16;
    const qreal bottomInset = Screen::bottomSafeAreaInset();
    // Made on the first layout; the title and message labels move into m_textBackground inside the
    // group, so their frames below are relative to it.
    if (!m_group) {
        // The title and the actions share one rounded block; the block clips
        // the corners of its first and last rows.
        m_group = new View({}, m_panel);
        m_group->setObjectName(QStringLiteral("actionSheetGroup"));
        m_group->setBackgroundColor(kLine);
        m_group->setCornerRadius(13);
        m_group->setClipsToBounds(true);
        m_textBackground = new View({}, m_group);
        m_textBackground->setBackgroundColor(kSheetBackground);
        for (Label *label : {m_titleLabel, m_messageLabel}) {
            if (label)
                m_textBackground->addSubview(label);
        }
    }
    // Laid out from the bottom: the cancel action apart, the others above it
    // under the title and message.
    qreal y = size.height() - 8 - bottomInset;
    // Each cancel action, however many, gets its own rounded 57-point row, stacked upward with 8
    // points between; these buttons stay on the panel, outside the group.
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions.at(i).style != ActionStyle::Cancel)
            continue;
        y -= kSheetRowHeight;
        Button *button = m_buttons.at(i);
        button->setFrame(QRectF(8, y, width, kSheetRowHeight));
        button->setCornerRadius(13);
        y -= 8;
    }
    const qreal groupBottom = y;
    // The other buttons, top to bottom in the order their actions were added.
    QList<Button *> rows;
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions.at(i).style != ActionStyle::Cancel)
            rows.append(m_buttons.at(i));
    }
    qreal textHeight = 0;
    qreal titleHeight = 0;
    qreal messageHeight = 0;
    const qreal textWidth = width - 32;
    if (m_titleLabel || m_messageLabel) {
        if (m_titleLabel)
            titleHeight = m_titleLabel->sizeThatFits(QSizeF(textWidth, 0)).height();
        if (m_messageLabel)
            messageHeight = m_messageLabel->sizeThatFits(QSizeF(textWidth, 0)).height();
        // 30 points are 14 above the title, 2 between title and message and 14 below; the 2 count
        // even when only one label exists.
        textHeight = titleHeight + messageHeight + 30;
    }
    // A title 20 high, no message and three other actions: 50 + 3 × 57 = 221 points, ending 8
    // points above the cancel row.
    const qreal groupHeight = textHeight + rows.size() * kSheetRowHeight;
    const qreal groupTop = groupBottom - groupHeight;
    m_panel->setFrame(QRectF(QPointF(), size));
    m_group->setFrame(QRectF(8, groupTop, width, groupHeight));
    // With no text and no rows the height is 0 and the group is hidden.
    m_group->setHidden(groupHeight <= 0);
    m_textBackground->setFrame(QRectF(0, 0, width, textHeight));
    m_textBackground->setHidden(textHeight <= 0);
    if (m_titleLabel)
        m_titleLabel->setFrame(QRectF(16, 14, textWidth, titleHeight));
    if (m_messageLabel)
        m_messageLabel->setFrame(QRectF(16, 14 + titleHeight + 2, textWidth, messageHeight));
    // A hairline of the group's colour shows between the rows and under the
    // text: every row but the first one under no text starts half a point down.
    qreal rowTop = textHeight;
    for (int i = 0; i < rows.size(); ++i) {
        Button *button = rows.at(i);
        // Moved into the group on the first layout so its rounded clip covers the first and last
        // rows' corners; later layouts leave them there.
        if (button->superview() != m_group)
            m_group->addSubview(button);
        // Every row after the first, and a first row under text, starts half a point down and is
        // that much shorter, so the group's colour shows above it.
        const qreal gap = (i > 0 || textHeight > 0) ? 0.5 : 0;
        button->setFrame(QRectF(0, rowTop + gap, width, kSheetRowHeight - gap));
        rowTop += kSheetRowHeight;
    }
}

void ActionSheet::answered(int index)
{
    // Indices outside the actions are ignored.
    if (index < 0 || index >= m_actions.size())
        return;
    const Action &action = m_actions.at(index);
    // Runs only when a handler was given and its receiver still lives; a copy is called, so the
    // function object stays alive whatever the handler does to m_actions.
    if (action.handler && action.receiver) {
        auto handler = action.handler;
        handler();
    }
}

} // namespace ui
