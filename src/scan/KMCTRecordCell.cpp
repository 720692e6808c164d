/*
 * Shows one ticket-check record in three single-line labels made in the constructor and filled by
 * configCTRecordCellWithModel. layoutSubviews centres each label vertically at its natural height.
 * The count sits 12 from the left, the refund note 4 after it, and the date is right-aligned 12
 * from the right edge. The date never starts less than 5 past the refund note's frame.
 */
#include "KMCTRecordCell.h"

#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "KMDateHelper.h"

#include "Font.h"
#include "Label.h"

KMCTRecordCell::KMCTRecordCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    setSelectionStyle(SelectionStyle::None);
    m_ctCountLabel = initLabelWithFont(ui::systemFont(13),
                                       colorWithHexString(QStringLiteral("51C579")), contentView());
    m_refundTipLabel = initLabelWithFont(ui::systemFont(13), Qt::red, contentView());
    m_refundTipLabel->setText(QStringLiteral("[同时押金已退]"));
    m_ctDateLabel = initLabelWithFont(ui::systemFont(13), Qt::black, contentView());
    m_ctDateLabel->setTextAlignment(Qt::AlignRight);
}

void KMCTRecordCell::configCTRecordCellWithModel(const KMCheckTicketHistoryModel &model,
                                                 qint64 index)
{
    // `index` is printed as given, with no offset.
    m_ctCountLabel->setText(QStringLiteral("[已检%1次]").arg(index));
    // Only an explicit "0" says no deposit went back at that check.
    m_refundTipLabel->setHidden(model.refund_deposit == QLatin1String("0"));
    m_ctDateLabel->setText(KMDateHelper::helperForcalculateDateWithTimestamp(model.c_time, 0));
    setNeedsLayout();
}

void KMCTRecordCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    // An unbounded size makes sizeThatFits return each label's one-line natural size.
    const QSizeF unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const auto place = [&](ui::Label *label, qreal left, qreal width) {
        const qreal height = label->sizeThatFits(unbounded).height();
        label->setFrame(QRectF(left, (bounds.height() - height) / 2, width, height));
    };
    place(m_ctCountLabel, 12, m_ctCountLabel->sizeThatFits(unbounded).width());
    place(m_refundTipLabel, m_ctCountLabel->frame().right() + 4,
          m_refundTipLabel->sizeThatFits(unbounded).width());
    // The date keeps to the right and gives way to the refund note.
    const qreal right = bounds.width() - 12;
    // Example: width 320 gives right 308. If the note ends at 150 and the date is 100 wide, left =
    // max(155, 208) = 208. If the date is 200 wide, left = 155 and the date gets only 153.
    const qreal left = qMax(m_refundTipLabel->frame().right() + 5,
                            right - m_ctDateLabel->sizeThatFits(unbounded).width());
    place(m_ctDateLabel, left, qMax<qreal>(0, right - left));
}
