/*
 * Provides two table cells for the turn-to-cash screen: a row of the activity menu and a row of
 * the record list. Each is filled by its config method. Each sets its frames in layoutSubviews
 * from the content view's bounds, working in from the right. The check mark or the amount is
 * placed first, then the text gets what is left between the 20 margin and a 10 gap before that
 * item.
 */
#include "KMTurnCashCells.h"

#include "KMDateHelper.h"
#include "UIColor+QLKit.h"

#include "Font.h"

namespace {

const QColor kBlue(24, 180, 237);
constexpr qreal kTurnCashLeading = 20;

} // namespace

const QString KMTurnCashActivityCell::kIdentifier = QStringLiteral("KMTurnCashActivityCell");

KMTurnCashActivityCell::KMTurnCashActivityCell()
    : ui::TableViewCell(Style::Value1, kIdentifier),
      m_titleLabel(new ui::Label(QString(), contentView())),
      m_statusView(new ui::ImageView(QStringLiteral("icon_turntocash_check_normal"), contentView()))
{
    m_titleLabel->setFont(ui::systemFont(15));
}

void KMTurnCashActivityCell::configActivityCell(const KMActivityListModel &activity,
                                                bool isSelected)
{
    m_titleLabel->setText(activity.fair_name);
    // Colour and mark are both set from isSelected on every call, so a reused row keeps no earlier
    // selection.
    m_titleLabel->setTextColor(isSelected ? kBlue : QColor(Qt::black));
    m_statusView->setHidden(!isSelected);
}

void KMTurnCashActivityCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    // The mark has a fixed 15 × 10 frame whatever the image's own size.
    const QSizeF mark(15, 10);
    m_statusView->setFrame(QRectF(QPointF(bounds.width() - kTurnCashLeading - mark.width(),
                                          (bounds.height() - mark.height()) / 2),
                                  mark));
    const qreal height = m_titleLabel->sizeThatFits(QSizeF()).height();
    // At width 375 the mark's left is 375 − 20 − 15 = 340, so the title is 340 − 10 − 20 = 310
    // wide.
    m_titleLabel->setFrame(QRectF(kTurnCashLeading, (bounds.height() - height) / 2,
                                  m_statusView->frame().left() - 10 - kTurnCashLeading, height));
}

const QString KMTurnCashRecordCell::kIdentifier = QStringLiteral("KMTurnCashRecordCell");

KMTurnCashRecordCell::KMTurnCashRecordCell()
    : ui::TableViewCell(Style::Value1, kIdentifier),
      m_phoneLabel(new ui::Label(QString(), contentView())),
      m_timeLabel(new ui::Label(QString(), contentView())),
      m_amountLabel(new KMMoneyLabel(contentView()))
{
    // Record rows show no highlight when tapped.
    setSelectionStyle(SelectionStyle::None);
    m_phoneLabel->setFont(ui::systemFont(17));
    m_timeLabel->setFont(ui::systemFont(13));
    m_timeLabel->setTextColor(colorWithHexString(QStringLiteral("#999999")));
    m_amountLabel->setFont(ui::systemFont(17));
    m_amountLabel->setSignFont(ui::boldSystemFont(12));
    m_amountLabel->setTextAlignment(Qt::AlignRight);
}

void KMTurnCashRecordCell::configRecordItem(const KMTurnCashRecordItem &item)
{
    m_phoneLabel->setText(item.mobile);
    m_timeLabel->setText(KMDateHelper::helperForcalculateDateWithTimestamp(item.createTime, 0));
    m_amountLabel->setAmount(item.ticketPrice);
    // The amount's width depends on its text, so the row must be laid out again.
    setNeedsLayout();
}

void KMTurnCashRecordCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    // The amount takes its text's own size against the right margin, for example 60 wide leaving
    // its left at width − 80.
    const QSizeF amount = m_amountLabel->sizeThatFits(QSizeF());
    m_amountLabel->setFrame(QRectF(QPointF(bounds.width() - kTurnCashLeading - amount.width(),
                                           (bounds.height() - amount.height()) / 2),
                                   amount));
    // A very wide amount leaves the phone and time labels 0 wide rather than negative.
    const qreal textWidth = qMax<qreal>(0, m_amountLabel->frame().left() - 10 - kTurnCashLeading);
    // Phone at y 15 and 15 high, time 7 below it from 37 to 49, within the 65-high row.
    m_phoneLabel->setFrame(QRectF(kTurnCashLeading, 15, textWidth, 15));
    m_timeLabel->setFrame(
        QRectF(kTurnCashLeading, m_phoneLabel->frame().bottom() + 7, textWidth, 12));
}
