/*
 * Shows one community in a row: its name in black 15 pt on the left, and its area in grey 14 pt,
 * right-aligned in a 100-point column that ends 15 points from the right edge.
 */
#include "KMGardenSearchCell.h"

#include "Font.h"

KMGardenSearchCell::KMGardenSearchCell()
    : ui::TableViewCell(ui::TableViewCell::Style::Default, kIdentifier)
{
    m_titleLabel = new ui::Label(QString(), contentView());
    m_titleLabel->setTextColor(Qt::black);
    m_titleLabel->setFont(ui::systemFont(15));
    m_locationLabel = new ui::Label(QString(), contentView());
    m_locationLabel->setTextColor(QColor(128, 128, 128));
    m_locationLabel->setFont(ui::systemFont(14));
    m_locationLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void KMGardenSearchCell::configGardenSearchCell(const KMGardenModel &model)
{
    m_titleLabel->setText(model.name);
    m_locationLabel->setText(model.area_code_name);
}

void KMGardenSearchCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal width = contentView()->bounds().width();
    // The title ends exactly where the area column begins, and its width is clamped at zero when
    // the row is narrower than 130.
    m_titleLabel->setFrame(QRectF(15, 5, qMax<qreal>(0, width - 130), 30));
    m_locationLabel->setFrame(QRectF(width - 115, 5, 100, 30));
}
