/*
 * Draws a labelled choice row: a title on the left and a bordered, clipped box holding the chosen
 * text and an arrow. Taps on the box are re-emitted as optionTapped carrying the row itself, and
 * setOptionTitle both shows the text and announces it. layoutSubviews sizes the box from whatever
 * width the title leaves.
 */
#include "KMVisitOptionView.h"

#include "KMVisitStyle.h"
#include "UIColor+QLKit.h"

#include "Font.h"
#include "ImageView.h"

namespace {
constexpr qreal kOptionBoxHeight = 35;
constexpr qreal kArrowWidth = 12;
} // namespace

KMVisitOptionView::KMVisitOptionView(ui::View *superview) : ui::View({}, superview)
{
    m_titleLabel = new ui::Label({}, this);
    m_titleLabel->setFont(ui::systemFont(15));
    m_titleLabel->setTextColor(colorWithHexString(QStringLiteral("#333333")));

    m_optionBox = new ui::View({}, this);
    m_optionBox->setCornerRadius(4);
    m_optionBox->setBorder(0.5, colorWithHexString(QStringLiteral("#CFCFCF")));
    m_optionBox->setClipsToBounds(true);
    // The row passes itself, so one handler can serve several rows.
    connect(m_optionBox, &ui::View::tapped, this, [this] { emit optionTapped(this); });

    m_optionLabel = new ui::Label({}, m_optionBox);
    m_optionLabel->setFont(ui::systemFont(14));
    m_optionLabel->setTextColor(colorWithHexString(QStringLiteral("#666666")));

    auto *arrow = new ui::ImageView(QStringLiteral("KM_MyCustomer_Arrow_Normal"), m_optionBox);
    arrow->setContentMode(ui::ImageView::ContentMode::AspectFit);
    m_arrow = arrow;
}

void KMVisitOptionView::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    setNeedsLayout();
}

void KMVisitOptionView::setOptionTitle(const QString &optionTitle)
{
    m_optionLabel->setText(optionTitle);
    // Emitted even when the text is unchanged.
    emit optionTitleChanged(optionTitle);
}

void KMVisitOptionView::layoutSubviews()
{
    const QSizeF size = bounds().size();
    // The title keeps the width of its text; the box takes the rest.
    const qreal titleWidth = m_titleLabel->sizeThatFits(size).width();
    m_titleLabel->setFrame(QRectF(kVisitMargin, 0, titleWidth, size.height()));
    // Worked example: a row 375 wide and 50 high with a title 60 wide gives a box left edge of 90,
    // width 270 and top 7.5; the arrow then sits at 250 inside the box and the label is 238 wide.
    const qreal boxLeft = kVisitMargin + titleWidth + kVisitMargin;
    const qreal boxWidth = qMax<qreal>(0, size.width() - kVisitMargin - boxLeft);
    // A row shorter than 35 pins the box to the top instead of pushing it above.
    const qreal boxTop = qMax<qreal>(0, (size.height() - kOptionBoxHeight) / 2);
    m_optionBox->setFrame(QRectF(boxLeft, boxTop, boxWidth, kOptionBoxHeight));
    const qreal arrowLeft = boxWidth - 8 - kArrowWidth;
    m_arrow->setFrame(QRectF(arrowLeft, 0, kArrowWidth, kOptionBoxHeight));
    m_optionLabel->setFrame(QRectF(8, 0, qMax<qreal>(0, arrowLeft - 4 - 8), kOptionBoxHeight));
}
