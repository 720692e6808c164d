/*
 * Builds and runs the centred alert. loadView sets up a transparent full-screen root that paints
 * the panel's shadow. viewDidLoad builds the panel, a shadow view that holds a clipped, rounded
 * content view, along with one button per action tagged 10 plus its index, the separator lines and
 * both labels. viewDidLayoutSubviews sizes the labels to their text, places the buttons and lines
 * below them, fits the panel's height, centres it and starts the spring animation on the first
 * pass. A tap maps the button's tag back to its action, runs it, fades the content and dismisses
 * the alert. Actions added after viewDidLoad get no button.
 */
#include "CKAlertViewController.h"

#include "Animation.h"
#include "Font.h"
#include "Screen.h"

#include <QPainter>
#include <QPointer>

namespace {

// Shared by both labels and every button title.
const QColor kTextColor(94, 96, 102);

// The alert's full-screen root: transparent, it paints the panel's soft
// shadow, which a widget cannot draw outside its own rectangle.
class CKAlertRootView : public ui::View
{
public:
    using ui::View::View;
    QPointer<ui::View> panel;

protected:
    void draw(QPainter &painter) override
    {
        // Nothing is painted until viewDidLoad sets the panel, or while the panel is fully
        // transparent.
        if (!panel || panel->alpha() <= 0)
            return;
        // Black at 0.25, 20-pt radius, 10 pt down: a few widening rings
        // stand in for the blur.
        const QRectF rect = panel->frame().translated(0, 10);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        constexpr int kRings = 10;
        // Rings go from widest (grow 20) to narrowest (grow 2), each at 0.025 times the panel's
        // alpha, so the shadow darkens toward the panel where more rings overlap; the radius 13 +
        // grow follows the panel's 13-pt corners outward.
        for (int i = kRings; i >= 1; --i) {
            const qreal grow = 20.0 * i / kRings;
            QColor color(0, 0, 0);
            color.setAlphaF(float(0.25 / kRings * panel->alpha()));
            painter.setBrush(color);
            painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), 13 + grow, 13 + grow);
        }
    }
};

} // namespace

CKAlertViewController *CKAlertViewController::alertControllerWithTitle(const QString &title,
                                                                       const QString &message)
{
    auto *alert = new CKAlertViewController;
    alert->setTitle(title);
    alert->setMessage(message);
    return alert;
}

CKAlertViewController::CKAlertViewController(QObject *parent) : ui::ViewController(parent)
{
    // OverFullScreen keeps the presenter visible behind the transparent root.
    setModalPresentationStyle(PresentationStyle::OverFullScreen);
}

void CKAlertViewController::addAction(const std::shared_ptr<CKAlertAction> &action)
{
    // Null actions are ignored.
    if (action)
        m_mutableActions.append(action);
}

void CKAlertViewController::setTitle(const QString &title)
{
    ui::ViewController::setTitle(title);
    // Before the label exists, the new title is picked up when titleLabel() creates it.
    if (m_titleLabel)
        m_titleLabel->setText(title);
}

void CKAlertViewController::setMessage(const QString &message)
{
    m_message = message;
    if (m_messageLabel)
        m_messageLabel->setText(message);
}

void CKAlertViewController::setMessageAlignment(Qt::Alignment alignment)
{
    m_messageAlignment = alignment;
    if (m_messageLabel)
        m_messageLabel->setTextAlignment(alignment);
}

ui::Label *CKAlertViewController::creatLabelWithFontSize(qreal size)
{
    auto *label = new ui::Label;
    label->setNumberOfLines(0);
    label->setFont(ui::systemFont(size));
    label->setTextColor(kTextColor);
    return label;
}

ui::Label *CKAlertViewController::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = creatLabelWithFontSize(20);
        m_titleLabel->setObjectName(QStringLiteral("ckTitle"));
        m_titleLabel->setTextAlignment(Qt::AlignHCenter);
        m_titleLabel->setText(title());
        // The label joins the content view only if the panel has already been built.
        if (m_contentView)
            m_contentView->addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

ui::Label *CKAlertViewController::messageLabel()
{
    if (!m_messageLabel) {
        m_messageLabel = creatLabelWithFontSize(15);
        m_messageLabel->setObjectName(QStringLiteral("ckMessage"));
        m_messageLabel->setTextAlignment(m_messageAlignment);
        m_messageLabel->setText(m_message);
        if (m_contentView)
            m_contentView->addSubview(m_messageLabel);
    }
    return m_messageLabel;
}

void CKAlertViewController::loadView()
{
    setView(new CKAlertRootView(QRectF(QPointF(), ui::Screen::size())));
}

void CKAlertViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    ui::View *root = view();

    // The height of 175 is replaced in viewDidLayoutSubviews; the width stays at
    // kContentViewWidth.
    m_shadowView = new ui::View(QRectF(0, 0, kContentViewWidth, 175), root);
    m_shadowView->setObjectName(QStringLiteral("ckShadow"));
    static_cast<CKAlertRootView *>(root)->panel = m_shadowView;

    m_contentView = new ui::View(m_shadowView->bounds(), m_shadowView);
    m_contentView->setObjectName(QStringLiteral("ckContent"));
    m_contentView->setBackgroundColor(QColor(250, 251, 252));
    m_contentView->setCornerRadius(13);
    // Clipping keeps the button highlights inside the rounded corners.
    m_contentView->setClipsToBounds(true);

    for (int i = 0; i < m_mutableActions.size(); ++i) {
        auto *button = new CKHighLightButton(m_contentView);
        // didClickButton subtracts 10 from this tag to find the action.
        button->setTag(10 + i);
        button->setHighlightedColor(QColor::fromRgbF(0.97f, 0.97f, 0.97f));
        button->setTitleFont(ui::systemFont(14));
        button->setTitleColor(kTextColor);
        button->setTitle(m_mutableActions.at(i)->title());
        connect(button, &ui::View::tapped, this, [this, button] { didClickButton(button); });
        m_buttons.append(button);
    }

    if (!m_mutableActions.isEmpty()) {
        // One or two buttons share a row and get one line above it, while three or more are
        // stacked with a line above each; with no title and no message the top line is dropped, so
        // three actions without text get two lines.
        int count = m_mutableActions.size() <= 2 ? 1 : int(m_mutableActions.size());
        if (!hasTitle() && !hasMessage())
            --count;
        for (int i = 0; i < count; ++i) {
            auto *line = new ui::View(QRectF(), m_contentView);
            line->setTag(1000 + i);
            line->setBackgroundColor(QColor::fromRgbF(0.94f, 0.94f, 0.94f));
            m_lines.append(line);
        }
    }

    // Both labels are created even when empty, so layout can always reach them.
    titleLabel();
    messageLabel();
    root->setNeedsLayout();
}

qreal CKAlertViewController::getFirstButtonY() const
{
    qreal y = 0;
    // y ends at the bottom of the last text shown, which is the message when there is one, because
    // it sits below the title.
    if (hasTitle() && m_titleLabel)
        y = m_titleLabel->frame().bottom();
    if (hasMessage() && m_messageLabel)
        y = m_messageLabel->frame().bottom();
    // The 15-pt gap is added only when there is text; with none, the buttons start at 0.
    if (y > 0)
        y += 15;
    return y;
}

void CKAlertViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    ui::View *root = view();
    root->setBackgroundColor(Qt::transparent);

    const qreal textWidth = kContentViewWidth - m_contentMargin.left() - m_contentMargin.right();
    auto fittingHeight = [textWidth](ui::Label *label) {
        // With the width fixed and the height left nearly unlimited, a multi-line label reports
        // the full height of its wrapped text.
        return label->sizeThatFits(QSizeF(textWidth, 100000)).height();
    };
    if (hasTitle()) {
        m_titleLabel->setFrame(QRectF(m_contentMargin.left(), m_contentMargin.top(), textWidth,
                                      fittingHeight(m_titleLabel)));
    }
    if (hasMessage()) {
        // The message sits 20 pt below the title, or at the top margin when there is no title.
        const qreal y = hasTitle() ? m_titleLabel->frame().bottom() + 20 : m_contentMargin.top();
        m_messageLabel->setFrame(
            QRectF(m_contentMargin.left(), y, textWidth, fittingHeight(m_messageLabel)));
    }
    const qreal firstButtonY = getFirstButtonY();
    layoutButtonsAndLines(firstButtonY);

    const int count = int(m_buttons.size());
    // Two buttons need 45 pt, three need 135 and none need 0, so an alert without buttons is only
    // as tall as its text plus 15.
    const qreal buttonsHeight = count == 0 ? 0 : count <= 2 ? kButtonHeight : kButtonHeight * count;
    QRectF panel = m_shadowView->frame();
    panel.setHeight(firstButtonY + buttonsHeight);
    // Centred on the screen only after its height is known.
    panel.moveCenter(root->bounds().center());
    m_shadowView->setFrame(panel);
    // The content view is resized with the panel, so clipping and background follow it.
    m_contentView->setFrame(m_shadowView->bounds());
    root->update();

    // The animation runs on the first layout only; later layouts just place the views again.
    if (m_firstDisplay) {
        m_firstDisplay = false;
        showAppearAnimation();
    }
}

void CKAlertViewController::layoutButtonsAndLines(qreal firstButtonY)
{
    const int count = int(m_buttons.size());
    for (int i = 0; i < count; ++i) {
        if (count <= 2) {
            // Side by side, two buttons are 142.5 pt wide each, and a single button takes the full
            // 285.
            const qreal width = kContentViewWidth / count;
            m_buttons[i]->setFrame(QRectF(i * width, firstButtonY, width, kButtonHeight));
        } else {
            m_buttons[i]->setFrame(
                QRectF(0, firstButtonY + kButtonHeight * i, kContentViewWidth, kButtonHeight));
        }
    }
    // A single line means one button row below text: it spans the row's top, inset by the margins.
    if (m_lines.size() == 1) {
        m_lines[0]->setFrame(
            QRectF(m_contentMargin.left(), firstButtonY,
                   kContentViewWidth - m_contentMargin.left() - m_contentMargin.right(), 0.5));
        return;
    }
    // Without text the first button has no line, so line i sits on the top edge of button i + 1;
    // with three buttons and no text, the lines fall on buttons 1 and 2.
    const int skip = (!hasTitle() && !hasMessage()) ? 1 : 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QRectF button = m_buttons.value(i + skip)->frame();
        m_lines[i]->setFrame(QRectF(button.x(), button.y(), kContentViewWidth, 0.5));
    }
}

void CKAlertViewController::showAppearAnimation()
{
    // The panel starts invisible and 10% too large; the QPointers end each step quietly if the
    // panel or root is destroyed during the 500 ms run.
    m_shadowView->setAlpha(0);
    m_shadowView->setTransform(QTransform::fromScale(1.1, 1.1));
    QPointer<ui::View> panel(m_shadowView);
    QPointer<ui::View> root(view());
    // A lively spring: the panel shrinks a little past its size and settles.
    ui::AnimationOptions options;
    options.springDamping = 0.55;
    options.springVelocity = 10;
    options.transition = true;
    ui::Animation::run(
        m_shadowView, QStringLiteral("appear"), 500,
        [panel, root](qreal t) {
            if (!panel)
                return;
            // Scale falls from 1.1 to 1.0 as t goes from 0 to 1, and the spring's overshoot past 1
            // dips it below full size; alpha is clamped because t can leave 0..1.
            const qreal scale = 1.1 - 0.1 * t;
            panel->setAlpha(qBound<qreal>(0, t, 1));
            // The spring passes 1 on its way; only its end is exactly 1.
            panel->setTransform(qFuzzyCompare(t, 1.0) ? QTransform()
                                                      : QTransform::fromScale(scale, scale));
            // The root repaints on each step so the shadow rings follow the panel's alpha.
            if (root)
                root->update();
        },
        {}, options);
}

void CKAlertViewController::didClickButton(CKHighLightButton *button)
{
    // m_closing is set before the handler runs, so taps during the fade do nothing; a tag outside
    // the action list is ignored.
    if (m_closing)
        return;
    const int index = int(button->tag()) - 10;
    if (index < 0 || index >= m_mutableActions.size())
        return;
    m_closing = true;
    const std::shared_ptr<CKAlertAction> action = m_mutableActions.at(index);
    // The handler runs before the fade starts, while the alert is still presented.
    action->trigger();
    // The fade belongs to the panel, which goes with this screen.
    ui::AnimationOptions fade;
    fade.transition = true;
    // The content fades out over 100 ms, then the alert is dismissed without animation.
    ui::Animation::alpha(
        m_contentView, 0, 100, [this](bool) { dismissViewController(false); }, fade);
}
