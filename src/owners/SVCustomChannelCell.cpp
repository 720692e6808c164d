/*
 * Lays out one list row. The constructor adds a title label and a hairline to the content view;
 * configTitle sets the text and asks for a new layout. layoutSubviews centres the title vertically
 * and draws the line along the bottom edge.
 */
#include "SVCustomChannelCell.h"

#include "UIView+QLKit.h"

SVCustomChannelCell::SVCustomChannelCell()
    : ui::TableViewCell(ui::TableViewCell::Style::Default, kIdentifier)
{
    m_titleLabel = new ui::Label(QString(), contentView());
    m_lineView = new ui::View(QRectF(), contentView());
    m_lineView->setBackgroundColor(km_lineColor());
}

void SVCustomChannelCell::configTitle(const QString &title)
{
    m_titleLabel->setText(title);
    // The title's height depends on its text, so the frames are recomputed on the next layout
    // pass.
    setNeedsLayout();
}

void SVCustomChannelCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const qreal width = qMax<qreal>(0, bounds.width() - 30);
    // The title's fitted height is capped at the row height. For example, a 20-high title in a
    // 55-high row is placed at y 17.5.
    const qreal height =
        qMin(m_titleLabel->sizeThatFits(QSizeF(width, 0)).height(), bounds.height());
    m_titleLabel->setFrame(QRectF(15, (bounds.height() - height) / 2, width, height));
    // The view system draws half a point as one device pixel.
    const qreal hairline = 0.5;
    // The line starts 15 from the left and runs to the right edge, so it is inset on the left
    // only.
    m_lineView->setFrame(
        QRectF(15, bounds.height() - hairline, qMax<qreal>(0, bounds.width() - 15), hairline));
}
