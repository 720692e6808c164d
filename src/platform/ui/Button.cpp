/*
 * Implements the per-state button. Titles, colours, images and backgrounds live in hashes keyed by
 * a state's flag bits, and lookup resolves a state by trying the exact match, then the same state
 * without Selected, then Normal. Drawing, sizing and the image and title rects all read the
 * current state, which is built from the enabled, highlighted and selected flags. Layout treats
 * image and title as one horizontal group placed by the alignment and moved by per-part insets.
 * Mouse events drive the touch tracker m_touch, which sets the highlight and, on a release it
 * counts as a tap in an enabled button, calls handleTap.
 */
#include "Button.h"

#include "Font.h"
#include "Images.h"
#include "TextBlockLayout.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

namespace ui {

Button::Button(Type type, View *superview) : View({}, superview), m_type(type)
{
    // System buttons use a 15-point system font, a blue normal title and a grey disabled title.
    // Custom buttons use 18 points and only a white normal title, so their other states fall back
    // through lookup.
    m_font = systemFont(type == Type::System ? 15 : 18);
    if (type == Type::System) {
        m_titleColors.insert(Normal, QColor(0x00, 0x7a, 0xff));
        m_titleColors.insert(Disabled, QColor(0xc4, 0xc4, 0xc4));
    } else {
        m_titleColors.insert(Normal, Qt::white);
    }
}

Button::~Button() = default;

// Example: state Highlighted|Selected (5) with no entry for 5 tries 1 (Highlighted), then 0
// (Normal). A missing Normal entry yields a default-constructed value, such as an empty string or
// an invalid colour.
template <typename T> T Button::lookup(const QHash<int, T> &values, State state) const
{
    if (auto it = values.constFind(int(state)); it != values.constEnd())
        return *it;
    // Highlighted or disabled while selected: the plain highlighted/disabled value next.
    if (state.testFlag(Selected) && state != Selected) {
        // Skipped for Selected alone, whose stripped form is Normal, already reached by the final
        // fallback.
        const State withoutSelected = state & ~State(Selected);
        if (auto it = values.constFind(int(withoutSelected)); it != values.constEnd())
            return *it;
    }
    return values.value(Normal);
}

void Button::setTitle(const QString &title, State state)
{
    m_titles.insert(int(state), title);
    update();
}

QString Button::title(State state) const
{
    return lookup(m_titles, state);
}

void Button::setTitleColor(const QColor &color, State state)
{
    m_titleColors.insert(int(state), color);
    update();
}

QColor Button::titleColor(State state) const
{
    return lookup(m_titleColors, state);
}

void Button::setImage(const QString &imageName, State state)
{
    m_images.insert(int(state), imageName);
    update();
}

QString Button::imageName(State state) const
{
    return lookup(m_images, state);
}

void Button::setBackgroundImage(const QString &imageName, State state)
{
    m_backgrounds.insert(int(state), imageName);
    update();
}

QString Button::backgroundImageName(State state) const
{
    return lookup(m_backgrounds, state);
}

void Button::setTitleFont(const QFont &font)
{
    m_font = font;
    update();
}

void Button::setContentAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept; vertically, image and title are always centred by
    // imageRect and titleRect.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Button::setContentInsets(const EdgeInsets &insets)
{
    m_contentInsets = insets;
    update();
}

void Button::setImageInsets(const EdgeInsets &insets)
{
    m_imageInsets = insets;
    update();
}

void Button::setTitleInsets(const EdgeInsets &insets)
{
    m_titleInsets = insets;
    update();
}

void Button::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void Button::setHighlighted(bool highlighted)
{
    // Returning early on no change makes highlightedChanged fire only on real transitions, since
    // mouseMoveEvent sets the highlight on every move.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
    emit highlightedChanged(highlighted);
}

Button::State Button::state() const
{
    // Flags combine: a disabled, selected button is Disabled|Selected (6), which lookup resolves
    // via 6, then 2, then 0.
    State result = Normal;
    if (!isEnabled())
        result |= Disabled;
    if (m_highlighted)
        result |= Highlighted;
    if (m_selected)
        result |= Selected;
    return result;
}

QSizeF Button::imageSize() const
{
    // An unknown or missing image name gives a null image and an empty size, so the image takes no
    // room in the layout.
    const QImage image = Images::named(currentImageName());
    return image.isNull() ? QSizeF() : image.deviceIndependentSize();
}

QSizeF Button::titleSize() const
{
    // Width is the text's horizontal advance on one line in m_font, and height is the font's line
    // height. An empty title gives an empty size.
    const QString text = currentTitle();
    if (text.isEmpty())
        return {};
    const QFontMetricsF metrics(m_font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

// The offered size is ignored. Width is the image and title widths side by side plus the left and
// right content insets; height is the taller of the two plus the top and bottom insets.
QSizeF Button::sizeThatFits(const QSizeF &) const
{
    const QSizeF image = imageSize();
    const QSizeF title = titleSize();
    return {image.width() + title.width() + m_contentInsets.left() + m_contentInsets.right(),
            qMax(image.height(), title.height()) + m_contentInsets.top() +
                m_contentInsets.bottom()};
}

namespace {
// Image and title sit side by side as one group; insets shift each part
// the way a phone's button does it: by half of (left - right) when centred.
qreal groupLeft(Qt::Alignment alignment, const QRectF &content, qreal groupWidth)
{
    if (alignment & Qt::AlignLeft)
        return content.left();
    if (alignment & Qt::AlignRight)
        return content.right() - groupWidth;
    // Centred example: content from 0 to 100 and a group 40 wide gives a left of 30.
    return content.left() + (content.width() - groupWidth) / 2;
}

qreal insetShift(Qt::Alignment alignment, const EdgeInsets &insets)
{
    if (alignment & Qt::AlignLeft)
        return insets.left();
    if (alignment & Qt::AlignRight)
        return -insets.right();
    // Centred example: insets of left 10 and right 0 move the part 5 to the right.
    return (insets.left() - insets.right()) / 2;
}
} // namespace

QRectF Button::imageRect(const QRectF &bounds) const
{
    const QSizeF image = imageSize();
    if (image.isEmpty())
        return {};
    const QRectF content = bounds.marginsRemoved(m_contentInsets);
    // The group width includes the title, so the image sits at the group's left edge. Vertically,
    // the image is centred in the content and moved by half of the image insets' top minus bottom.
    const qreal left = groupLeft(m_alignment, content, image.width() + titleSize().width());
    return QRectF(left + insetShift(m_alignment, m_imageInsets),
                  content.center().y() - image.height() / 2 +
                      (m_imageInsets.top() - m_imageInsets.bottom()) / 2,
                  image.width(), image.height());
}

QRectF Button::titleRect(const QRectF &bounds) const
{
    const QSizeF title = titleSize();
    if (title.isEmpty())
        return {};
    const QRectF content = bounds.marginsRemoved(m_contentInsets);
    const qreal imageWidth = imageSize().width();
    // The title starts after the whole image width in the same group. Example: centred in content
    // from 0 to 100, with an image 20 wide and a title 40 wide, the group starts at 20 and the
    // title at 40.
    const qreal left = groupLeft(m_alignment, content, imageWidth + title.width());
    QRectF rect(left + imageWidth + insetShift(m_alignment, m_titleInsets),
                content.center().y() - title.height() / 2 +
                    (m_titleInsets.top() - m_titleInsets.bottom()) / 2,
                title.width(), title.height());
    return rect;
}

void Button::draw(QPainter &painter)
{
    // Layers are drawn back to front: the background fills the whole bounds, then the image, then
    // the title.
    const QRectF bounds(0, 0, width(), height());
    const State current = state();
    const QImage background = Images::named(backgroundImageName(current));
    if (!background.isNull())
        painter.drawImage(bounds, background);
    const QImage image = Images::named(imageName(current));
    if (!image.isNull())
        painter.drawImage(imageRect(bounds), image);
    const QString text = title(current);
    if (!text.isEmpty()) {
        QColor color = titleColor(current);
        // A system button without its own highlighted colour dims its title.
        if (m_type == Type::System && m_highlighted && !m_titleColors.contains(int(current)) &&
            !m_titleColors.contains(Highlighted))
            color.setAlphaF(0.2);
        TextBlock block;
        block.text = text;
        block.font = m_font;
        block.color = color;
        // A title too long for the button is cut with an ellipsis at its edge.
        const QRectF rect = titleRect(bounds).intersected(bounds);
        // The title is laid out for the device pixel ratio of the painter's actual target.
        const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
        TextBlockLayout::reuse(m_titleLayout, block, rect.size(), ratio).draw(painter, rect);
    }
}

void Button::mousePressEvent(QMouseEvent *event)
{
    // A press that is not a left press, or that arrives while touches are off, or that the tracker
    // refuses, is ignored and never highlights the button.
    if (event->button() != Qt::LeftButton || !receivesTouches() || !m_touch.press(event)) {
        event->ignore();
        return;
    }
    setHighlighted(true);
    event->accept();
}

void Button::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_touch.move(event)) {
        // Dragged past the tap distance: the list under the button takes it.
        setHighlighted(false);
        event->ignore();
        return;
    }
    // While the drag stays within tap distance, the highlight follows whether the pointer is
    // inside the button, so dragging out and back turns it off and on again.
    setHighlighted(rect().contains(event->position().toPoint()));
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    // A release with no tracked press, such as one the button ignored, is passed on.
    if (!m_touch.isTracking()) {
        event->ignore();
        return;
    }
    const bool tap = m_touch.release(event, rect());
    // Listeners of highlightedChanged may delete the button, so the guard checks it still exists.
    // handleTap runs only if the button survived, the release counted as a tap, and the button is
    // still enabled.
    QPointer<Button> guard(this);
    setHighlighted(false);
    if (guard && tap && isEnabled())
        handleTap();
}

void Button::changeEvent(QEvent *event)
{
    // Redraws on enable changes because state(), and with it every per-state value, depends on
    // isEnabled.
    if (event->type() == QEvent::EnabledChange)
        update();
    View::changeEvent(event);
}

} // namespace ui
