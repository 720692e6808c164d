/*
 * Lays out one labelled row: a grey title, a value, an optional picture after the value, and at
 * the right end a picture, a text, or a text placed on that picture. The constructor creates every
 * piece once. When there is a right picture, the right text is made its child, so that text's
 * frame is measured in the picture's coordinates. layoutSubviews places the right end first and
 * then gives the value whatever width is left before it.
 */
#include "KMCheckTkDisplayCellView.h"

#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "Screen.h"

namespace {

// Between the pieces of a row.
constexpr qreal kDisplayCellGap = 4;

QSizeF fitted(const ui::View *view)
{
    // The view's natural size with no width or height limit, used as the starting size of each
    // piece.
    return view->sizeThatFits(QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// `size` placed with its left edge at `left`, centred on `middle`.
QRectF centredAt(qreal left, qreal middle, const QSizeF &size)
{
    return QRectF(QPointF(left, middle - size.height() / 2), size);
}

} // namespace

bool KMCheckTkDisplayCellView::isBigScreen()
{
    // The same 320-point test decides the font size here and the layout choices in the result
    // header.
    return ui::Screen::width() > 320;
}

KMCheckTkDisplayCellView::KMCheckTkDisplayCellView(const QRectF &frame, const QString &title,
                                                   const QString &content,
                                                   const QString &indicatorImage,
                                                   const QString &rightImage,
                                                   const QString &subContent, bool bottomLine)
    : ui::View(frame)
{
    const QFont font = ui::systemFont(isBigScreen() ? 15 : 13);

    m_leftTitleLabel = new ui::Label(title, this);
    m_leftTitleLabel->setFont(font);
    m_leftTitleLabel->setTextColor(colorWithHexString(QStringLiteral("808080")));

    m_leftContentLabel = new ui::Label(content, this);
    m_leftContentLabel->setFont(font);
    m_leftContentLabel->setTextColor(Qt::black);

    if (!indicatorImage.isEmpty())
        m_indicatorImage = new ui::ImageView(indicatorImage, this);
    if (!rightImage.isEmpty())
        m_rightImage = new ui::ImageView(rightImage, this);

    // When there is a right picture, the text becomes its child and is drawn on top of it.
    // Otherwise it belongs to this view.
    m_rightContentLabel =
        new ui::Label(subContent, m_rightImage ? static_cast<ui::View *>(m_rightImage) : this);
    m_rightContentLabel->setFont(font);
    m_rightContentLabel->setTextColor(Qt::white);
    m_rightContentLabel->setTextAlignment(Qt::AlignRight);

    if (bottomLine) {
        m_bottomLine = new ui::View(QRectF(), this);
        m_bottomLine->setBackgroundColor(km_lineColor());
    }
    // The frame came with the construction, before this class could lay out.
    setNeedsLayout();
}

void KMCheckTkDisplayCellView::layoutSubviews()
{
    const QRectF bounds = this->bounds();
    const qreal middle = bounds.height() / 2;

    // The right end first: a long value (an owner's name) ends in "…" before
    // its picture and whatever sits at the right end, never under them.
    const QSizeF text = fitted(m_rightContentLabel);
    // rightEnd is the rightmost x the value and its picture may reach. It starts 15 pt from the
    // right edge and moves left past whatever sits at the right end.
    qreal rightEnd = bounds.width() - 15;
    if (m_rightImage) {
        const QSizeF image = fitted(m_rightImage);
        m_rightImage->setFrame(centredAt(bounds.width() - 15 - image.width(), middle, image));
        // On the picture, ending 25 pt before its right edge.
        m_rightContentLabel->setFrame(
            centredAt(image.width() - 25 - text.width(), image.height() / 2, text));
        rightEnd = m_rightImage->frame().left() - kDisplayCellGap;
    } else {
        m_rightContentLabel->setFrame(centredAt(bounds.width() - 15 - text.width(), middle, text));
        // An empty right text takes up no room, so rightEnd keeps its starting value.
        if (!m_rightContentLabel->text().isEmpty())
            rightEnd = m_rightContentLabel->frame().left() - kDisplayCellGap;
    }

    m_leftTitleLabel->setFrame(centredAt(15, middle, fitted(m_leftTitleLabel)));
    const qreal contentLeft = m_leftTitleLabel->frame().right() + kDisplayCellGap;
    const QSizeF indicator = m_indicatorImage ? fitted(m_indicatorImage) : QSizeF();
    // For example, if the title ends at 60, the value starts at 64. With rightEnd 276 and a 20-pt
    // indicator, the room is 276 - 64 - 24 = 188, and a wider value is cut to 188.
    const qreal room =
        rightEnd - contentLeft - (m_indicatorImage ? kDisplayCellGap + indicator.width() : 0);
    QSizeF content = fitted(m_leftContentLabel);
    // A negative room is clamped to 0, so the value can shrink to nothing but never gets a
    // negative width.
    content.setWidth(qMin(content.width(), qMax<qreal>(room, 0)));
    m_leftContentLabel->setFrame(centredAt(contentLeft, middle, content));
    if (m_indicatorImage)
        m_indicatorImage->setFrame(
            centredAt(m_leftContentLabel->frame().right() + kDisplayCellGap, middle, indicator));

    if (m_bottomLine)
        m_bottomLine->setFrame(QRectF(15, bounds.height() - 0.5, bounds.width() - 15, 0.5));
}
