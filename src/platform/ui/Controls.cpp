/*
 * Implements four small controls. SegmentedControl rebuilds one custom Button per title, splits
 * its width evenly among them and restyles every segment from the tint and title colours when the
 * selection or colours change. Switch flips and redraws on tap, and ProgressView fills a fraction
 * of its width and can animate to a new value. SearchBar wraps a TextField in a rounded box with
 * an optional cancel button and forwards the field's signals as its own.
 */
#include "Controls.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "TextField.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

SegmentedControl::SegmentedControl(const QStringList &titles, View *superview)
    : View({}, superview), m_titleFont(systemFont(13))
{
    setCornerRadius(4);
    setClipsToBounds(true);
    setTitles(titles);
}

void SegmentedControl::setTitles(const QStringList &titles)
{
    m_titles = titles;
    // A selection beyond the new titles is cleared; an index still in range is kept even if its
    // title changed.
    if (m_selected >= titles.size())
        m_selected = -1;
    rebuild();
}

void SegmentedControl::rebuild()
{
    for (Button *segment : std::as_const(m_segments)) {
        // Old segments are hidden at once and deleted later, so none is destroyed while the
        // current event is still running.
        segment->hide();
        segment->deleteLater();
    }
    m_segments.clear();
    for (int i = 0; i < m_titles.size(); ++i) {
        auto *segment = new Button(Button::Type::Custom, this);
        segment->setTitle(m_titles.at(i));
        segment->setTitleFont(m_titleFont);
        // Each segment captures its own index. Tapping the segment that is already selected does
        // nothing; any other tap changes the selection and emits valueChanged, which
        // setSelectedIndex alone never does.
        connect(segment, &View::tapped, this, [this, i] {
            if (m_selected == i)
                return;
            setSelectedIndex(i);
            emit valueChanged(i);
        });
        m_segments.append(segment);
    }
    restyle();
    layoutSubviews();
}

void SegmentedControl::setSelectedIndex(int index)
{
    // Any index outside the titles, such as -1, means no selection.
    m_selected = index >= 0 && index < m_titles.size() ? index : -1;
    restyle();
}

void SegmentedControl::setTintColor(const QColor &color)
{
    m_tint = color;
    restyle();
}

void SegmentedControl::setTitleFont(const QFont &font)
{
    m_titleFont = font;
    for (Button *segment : std::as_const(m_segments))
        segment->setTitleFont(font);
}

void SegmentedControl::setTitleColor(const QColor &color, bool selected)
{
    (selected ? m_selectedTitleColor : m_normalTitleColor) = color;
    restyle();
}

void SegmentedControl::restyle()
{
    setBorder(1, m_tint);
    // Unset title colours fall back to the tint for normal segments and to white for the selected
    // one. The selected segment is filled with the tint and the others with white, and each
    // segment gets the same title colour for its Normal and Selected entries.
    const QColor normalTitle = m_normalTitleColor.isValid() ? m_normalTitleColor : m_tint;
    const QColor selectedTitle =
        m_selectedTitleColor.isValid() ? m_selectedTitleColor : QColor(Qt::white);
    for (int i = 0; i < m_segments.size(); ++i) {
        Button *segment = m_segments.at(i);
        const bool selected = i == m_selected;
        const QColor title = selected ? selectedTitle : normalTitle;
        segment->setSelected(selected);
        segment->setBackgroundColor(selected ? m_tint : QColor(Qt::white));
        segment->setTitleColor(title);
        segment->setTitleColor(title, Button::Selected);
    }
}

void SegmentedControl::layoutSubviews()
{
    if (m_segments.isEmpty())
        return;
    // Example: 300 wide with 3 segments gives frames at 0, 100 and 200, each 100 wide and full
    // height.
    const qreal w = frame().width() / m_segments.size();
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setFrame(QRectF(i * w, 0, w, frame().height()));
}

Switch::Switch(View *superview) : View(QRectF(0, 0, 51, 31), superview)
{}

void Switch::setOn(bool on)
{
    m_on = on;
    update();
}

void Switch::setOnTintColor(const QColor &color)
{
    m_onTint = color;
    update();
}

void Switch::handleTap()
{
    // A disabled switch ignores taps; otherwise it toggles and reports the new value.
    if (!isEnabled())
        return;
    setOn(!m_on);
    emit valueChanged(m_on);
}

void Switch::draw(QPainter &painter)
{
    const QRectF track(0.5, 0.5, width() - 1, height() - 1);
    const qreal radius = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, m_on ? m_onTint : QColor(0xe5, 0xe5, 0xea));
    // The knob is 4 shorter than the track, leaving a margin of 2 on every side. With the default
    // 51 by 31 frame, the track is 50 by 30, and the knob is 26 wide, starting at x 2.5 when off
    // and 22.5 when on.
    const qreal knob = track.height() - 4;
    const qreal x = m_on ? track.right() - knob - 2 : track.left() + 2;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

ProgressView::ProgressView(View *superview) : View(QRectF(0, 0, 100, 2), superview)
{
    // The progress view takes no touches.
    setUserInteractionEnabled(false);
}

void ProgressView::setProgress(qreal progress, bool animated)
{
    const qreal target = qBound(0.0, progress, 1.0);
    if (!animated) {
        m_progress = target;
        update();
        return;
    }
    // Animates from the value currently shown. A new call cancels the running animation with the
    // same key, so the next one starts wherever the last one stopped.
    const qreal from = m_progress;
    // An animation never ticks after its owner has gone.
    Animation::run(this, QStringLiteral("progress"), 250, [this, from, target](qreal t) {
        // At progress 1 the exact target is set, whatever the curve produced.
        m_progress = t >= 1 ? target : from + (target - from) * t;
        update();
    });
}

void ProgressView::setProgressTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void ProgressView::setTrackTintColor(const QColor &color)
{
    m_track = color;
    update();
}

void ProgressView::draw(QPainter &painter)
{
    const QRectF track(0, 0, width(), height());
    painter.fillRect(track, m_track);
    // The filled part is the width times the progress, drawn over the track.
    painter.fillRect(QRectF(0, 0, width() * m_progress, height()), m_tint);
}

SearchBar::SearchBar(View *superview) : View(QRectF(0, 0, 320, 44), superview)
{
    setBackgroundColor(QColor(0xc9, 0xc9, 0xce));
    m_box = new View({}, this);
    m_box->setBackgroundColor(Qt::white);
    m_box->setCornerRadius(5);
    m_field = new TextField(m_box);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFont(systemFont(14));
    m_field->setPlaceholder(QStringLiteral("搜索"));
    m_field->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
    m_cancel = new Button(Button::Type::System, this);
    m_cancel->setTitle(QStringLiteral("取消"));
    m_cancel->hide();
    connect(m_field, &TextField::textChanged, this, [this] {
        // Changes are reported only when no marked text is pending, so text still being composed
        // by an input method is not emitted.
        if (!m_field->hasMarkedText())
            emit textDidChange(m_field->text());
    });
    connect(m_field, &TextField::editingDidBegin, this, &SearchBar::editingDidBegin);
    connect(m_field, &TextField::editingDidEnd, this, &SearchBar::editingDidEnd);
    // The field is the bar's child: the hook never outlives the bar.
    m_field->setShouldReturnHook([this] {
        // Pressing return in the field emits searchButtonClicked.
        emit searchButtonClicked();
        return true;
    });
    connect(m_cancel, &View::tapped, this, &SearchBar::cancelButtonClicked);
    // Places the children for the default 320 by 44 frame.
    layoutSubviews();
}

QString SearchBar::text() const
{
    return m_field->text();
}

void SearchBar::setText(const QString &text)
{
    m_field->setText(text);
}

void SearchBar::setPlaceholder(const QString &placeholder)
{
    m_field->setPlaceholder(placeholder);
}

void SearchBar::setShowsCancelButton(bool shows)
{
    m_showsCancel = shows;
    m_cancel->setHidden(!shows);
    layoutSubviews();
}

void SearchBar::layoutSubviews()
{
    const qreal w = frame().width();
    const qreal h = frame().height();
    qreal right = w - 8;
    // The cancel button takes the rightmost 52 points, and the box ends 4 points before it.
    if (m_showsCancel) {
        m_cancel->setFrame(QRectF(w - 52, 0, 52, h));
        right = w - 56;
    }
    // The 28-high box is centred vertically with a left margin of 8. Example: a 320-wide bar
    // without cancel gives a box from 8 to 312 (304 wide), and the field inside starts 8 in and is
    // 292 wide.
    m_box->setFrame(QRectF(8, (h - 28) / 2, qMax<qreal>(0, right - 8), 28));
    m_field->setFrame(QRectF(8, 0, qMax<qreal>(0, m_box->frame().width() - 12), 28));
}

} // namespace ui
