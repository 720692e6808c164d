/*
 * Shows the three follow-up results as buttons in a row, with a grey bottom line and a sliding
 * blue indicator. A tap stores the button's tag as the current index and emits toggled at once.
 * The indicator then slides for 400 ms, and the button selection flips only when the slide ends.
 * m_indicated records where the line belongs, so later layouts can place it without cutting a
 * slide short.
 */
#include "KMVisitResultToggleView.h"

#include "UIColor+QLKit.h"

#include "Animation.h"
#include "Font.h"

namespace {
constexpr qreal kToggleEdge = 5;
constexpr qreal kSpacing = 20;
constexpr qreal kIndicatorWidth = 60;
constexpr qint64 kToggleSlideMs = 400;
} // namespace

KMVisitResultToggleView::KMVisitResultToggleView(ui::View *superview) : ui::View({}, superview)
{
    const QStringList titles = {QStringLiteral("参加"), QStringLiteral("不参加"),
                                QStringLiteral("不确定")};
    for (int index = 0; index < titles.size(); ++index) {
        auto *button = new ui::Button(ui::Button::Type::Custom, this);
        // The tag is the result index, read back on a tap.
        button->setTag(index);
        button->setTitle(titles.at(index));
        button->setTitleFont(ui::systemFont(15));
        button->setTitleColor(colorWithHexString(QStringLiteral("#333333")));
        button->setTitleColor(colorWithHexString(QStringLiteral("#18B4ED")), ui::Button::Selected);
        button->setSelected(index == m_currentIndex);
        connect(button, &ui::View::tapped, this, [this, button] { typeButtonClicked(button); });
        m_typeButtons.append(button);
    }
    m_bottomLine = new ui::View({}, this);
    m_bottomLine->setBackgroundColor(colorWithHexString(QStringLiteral("#F8F8F8")));
    m_indicatorLine = new ui::View({}, this);
    m_indicatorLine->setBackgroundColor(colorWithHexString(QStringLiteral("#18B4ED")));
    m_indicated = m_typeButtons.at(int(m_currentIndex));
}

void KMVisitResultToggleView::typeButtonClicked(ui::Button *button)
{
    // The selection changes only when the slide ends, so during a slide the tapped button is not
    // yet selected.
    if (button->isSelected())
        return;
    m_indicated = button;
    // Guards the completion against the button being deleted before the slide finishes.
    QPointer<ui::Button> tapped = button;
    ui::Animation::frame(m_indicatorLine, indicatorFrameUnder(button), kToggleSlideMs,
                         [this, tapped](bool) {
                             if (!tapped)
                                 return;
                             for (ui::Button *each : std::as_const(m_typeButtons))
                                 each->setSelected(each == tapped);
                         });
    // The index is set and announced before the slide ends, so listeners see it at once.
    m_currentIndex = button->tag();
    emit toggled(this, m_currentIndex);
}

QRectF KMVisitResultToggleView::indicatorFrameUnder(const ui::Button *button) const
{
    return QRectF(button->frame().center().x() - kIndicatorWidth / 2, bounds().height() - 1,
                  kIndicatorWidth, 1);
}

void KMVisitResultToggleView::layoutSubviews()
{
    const QSizeF size = bounds().size();
    const int count = int(m_typeButtons.size());
    // For a width of 375: (375 - 10 - 40) / 3 ≈ 108.33, which puts the buttons at 5, 133.33 and
    // 261.67.
    const qreal width = (size.width() - 2 * kToggleEdge - (count - 1) * kSpacing) / count;
    for (int index = 0; index < count; ++index)
        m_typeButtons.at(index)->setFrame(
            QRectF(kToggleEdge + index * (width + kSpacing), 0, width, size.height()));
    m_bottomLine->setFrame(QRectF(0, size.height() - 0.5, size.width(), 0.5));
    // While the frame animation runs, the line is left alone so that a relayout does not jump it
    // to the end.
    if (m_indicated && !ui::Animation::isRunning(m_indicatorLine, QStringLiteral("frame")))
        m_indicatorLine->setFrame(indicatorFrameUnder(m_indicated));
}
