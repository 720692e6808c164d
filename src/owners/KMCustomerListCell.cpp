/*
 * Builds and lays out one owner row of the staff member's list. The constructor creates the
 * subviews once. configCustomerListCellWithModel fills their texts, keeps the model for the "操作"
 * signal, stores the measured ticket width and asks for layout. layoutSubviews then places the
 * views top to bottom: the bordered strip first, then each line under the frame of the one before
 * it. Until a model is configured, the ticket label's width stays at its default of 80.
 */
#include "KMCustomerListCell.h"

#include "IDBaseStringHelper.h"
#include "KMDateHelper.h"
#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Button.h"
#include "Font.h"
#include "ImageLoader.h"
#include "ImageView.h"
#include "Label.h"
#include "Screen.h"

#include <QUrl>

namespace {

// The grey that makeListLabel gives every label it makes; the tip label sets its own colour on
// each configure.
const QColor kListCellGrey(128, 128, 128);
// Height of the bordered strip that holds the name and the button; the ticket line starts 10
// points below it.
constexpr qreal kStripHeight = 36;
constexpr qreal kLineHeight = 25;

// Makes a one-line grey label in the system font at the given size and adds it to the superview.
ui::Label *makeListLabel(const QString &text, qreal fontSize, ui::View *superview)
{
    ui::Label *label = initLabelWithFont(ui::systemFont(fontSize), kListCellGrey, superview, text);
    label->setNumberOfLines(1);
    return label;
}

// A registration or start time; a missing one (or the epoch) shows nothing.
QString listDateText(qint64 seconds)
{
    if (seconds <= 0)
        return {};
    // The helper takes the seconds as a decimal string, for example 1700000000 becomes
    // "1700000000".
    return KMDateHelper::helperForcalculateDateWithTimestamp(QString::number(seconds), 0);
}

} // namespace

KMCustomerListCell::KMCustomerListCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    createUI();
}

void KMCustomerListCell::createUI()
{
    ui::View *content = contentView();
    // The starting width is the screen width less 15-point margins on both sides; layoutSubviews
    // replaces it with the content view's width.
    m_operateBgView = new ui::View(QRectF(15, 0, ui::Screen::width() - 30, kStripHeight), content);
    addCornerWithCornerRadius(m_operateBgView, 3, km_lineColor());

    m_nameLabel = makeListLabel(QStringLiteral("姓名:"), 16, m_operateBgView);

    m_operateBtn = new ui::Button(ui::Button::Type::Custom, m_operateBgView);
    m_operateBtn->setTitle(QStringLiteral("操作"));
    m_operateBtn->setTitleColor(colorWithHexString(QStringLiteral("C51044")));
    m_operateBtn->setTitleFont(ui::systemFont(16));
    m_operateBtn->setContentAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The signal carries the model stored by the last configure, so a reused cell reports its
    // current owner; before any configure it carries a default-constructed model.
    connect(m_operateBtn, &ui::View::tapped, this,
            [this] { emit didClickOperateBtnBlock(m_customerUser); });

    m_ticket_noLabel = makeListLabel(QStringLiteral("门票号:"), 15, content);
    m_ticketTypeImageView = new ui::ImageView(QString(), content);
    m_ticketTypeImageView->setContentMode(ui::ImageView::ContentMode::Center);
    m_phoneLabel = makeListLabel(QStringLiteral("手机:"), 15, content);
    m_numberLabel = makeListLabel(QStringLiteral("业主编号:"), 15, content);
    m_ownerLabel = makeListLabel(QStringLiteral("上场归属人:"), 15, content);
    m_timeLabel = makeListLabel(QStringLiteral("领取时间:"), 15, content);
    // configure never changes this caption; the tip icon and tip label placed after it show the
    // owner's start time.
    m_captionLabel = makeListLabel(QStringLiteral("惠装通最近启动:"), 15, content);
    // The tip icon and label start empty and are filled by configure.
    m_tipView = new ui::ImageView(QString(), content);
    m_tipLabel = new ui::Label(QString(), content);
    m_tipLabel->setFont(ui::systemFont(15));
    m_tipLabel->setNumberOfLines(1);
}

void KMCustomerListCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF content = contentView()->bounds();
    const qreal width = content.width();
    // Half of the screen width less the margins, not of the content width; the number column is
    // aligned to the content's right edge instead of following the phone column.
    const qreal half = (ui::Screen::width() - 30) / 2;
    // Texts are cut at the row's edge, never wrapped: the row keeps its height.
    const auto fitted = [width](ui::Label *label, qreal left) {
        // Returns the label's natural width, capped at the space from its left edge to 15 points
        // before the row's edge; for example, with a width of 345 and a left edge of 15 the cap is
        // 315.
        return qMin(label->sizeThatFits(QSizeF()).width(), qMax<qreal>(0, width - 15 - left));
    };

    m_operateBgView->setFrame(QRectF(15, 0, qMax<qreal>(0, width - 30), kStripHeight));
    const qreal strip = m_operateBgView->bounds().width();
    // Leaves 100 points at the right of the strip for the 80-wide button and the gaps around it.
    m_nameLabel->setFrame(QRectF(5, 0, qMax<qreal>(0, strip - 100 - 5), kStripHeight));
    m_operateBtn->setFrame(QRectF(strip - 5 - 80, 0, 80, kStripHeight));

    m_ticket_noLabel->setFrame(QRectF(15, kStripHeight + 10, m_ticketLabelWidth, kLineHeight));
    const QRectF ticket = m_ticket_noLabel->frame();
    // The 23×18 icon sits 5 points right of the ticket text and is centred on that line, so it
    // follows the width measured in configure.
    m_ticketTypeImageView->setFrame(QRectF(ticket.right() + 5, ticket.center().y() - 9, 23, 18));

    m_phoneLabel->setFrame(QRectF(15, ticket.bottom() + 3, half, kLineHeight));
    const QRectF phone = m_phoneLabel->frame();
    m_numberLabel->setFrame(QRectF(width - 15 - half, phone.top(), half, kLineHeight));
    m_ownerLabel->setFrame(QRectF(15, phone.bottom() + 3, fitted(m_ownerLabel, 15), kLineHeight));
    const QRectF owner = m_ownerLabel->frame();
    m_timeLabel->setFrame(QRectF(15, owner.bottom() + 3, fitted(m_timeLabel, 15), kLineHeight));

    const qreal captionTop = m_timeLabel->frame().bottom() + 10;
    // The caption line takes the height left above a 10-point bottom margin and is clamped at zero
    // in a shorter row.
    const qreal captionHeight = qMax<qreal>(0, content.height() - 10 - captionTop);
    m_captionLabel->setFrame(QRectF(15, captionTop, fitted(m_captionLabel, 15), captionHeight));
    const qreal centreY = m_captionLabel->frame().center().y();
    const QSizeF tipSize = m_tipView->sizeThatFits(QSizeF());
    // The tip icon keeps its natural size, sits 8 points right of the caption and is centred on
    // it; the tip label follows 8 points after the icon.
    m_tipView->setFrame(QRectF(
        QPointF(m_captionLabel->frame().right() + 8, centreY - tipSize.height() / 2), tipSize));
    const qreal tipLeft = m_tipView->frame().right() + 8;
    const qreal tipHeight = m_tipLabel->sizeThatFits(QSizeF()).height();
    m_tipLabel->setFrame(
        QRectF(tipLeft, centreY - tipHeight / 2, fitted(m_tipLabel, tipLeft), tipHeight));
}

void KMCustomerListCell::configCustomerListCellWithModel(const KMCustomerModel &customer)
{
    m_customerUser = customer;

    const QString ticket = QStringLiteral("门票号:%1").arg(customer.ticket_num);
    // Measured at 15 pt inside half the screen width and one line's height; one point is added so
    // the label is not narrower than the measured text.
    const QSizeF measured = IDBaseStringHelper::calculateTextSize(
        ticket, QSizeF(ui::Screen::width() / 2, kLineHeight), 15);
    m_ticket_noLabel->setText(ticket);
    m_ticketLabelWidth = measured.width() + 1;

    // The address is trimmed so that spaces around it do not make it unloadable.
    const QUrl icon(customer.ico_url.trimmed());
    // An address the loader refuses leaves no address on the view either.
    if (platform::ImageLoader::isLoadable(icon))
        m_ticketTypeImageView->setImageWithURL(icon, QString());
    else
        m_ticketTypeImageView->setImageName(QString());

    m_nameLabel->setText(QStringLiteral("姓名:%1").arg(customer.contacts_name));
    m_phoneLabel->setText(QStringLiteral("手机:%1").arg(customer.contacts_mobile_secret()));
    m_numberLabel->setText(QStringLiteral("业主编号:%1").arg(customer.contacts_id));
    // The owner line has no prefix: the expo text is followed directly by the department.
    m_ownerLabel->setText(customer.fair_str + customer.s_employee_dep);
    m_timeLabel->setText(
        QStringLiteral("报名时间:%1")
            .arg(listDateText(qint64(KMDateHelper::leadingDouble(customer.send_time)))));

    const qint64 started = qint64(customer.hztappRestartTime);
    // Any non-zero value takes the started branch; a negative one shows the green start icon but
    // no date text, because listDateText returns nothing for it.
    if (started != 0) {
        m_tipView->setImageName(QStringLiteral("icon_owner_start"));
        m_tipLabel->setTextColor(colorWithHexString(QStringLiteral("#1fb200")));
        m_tipLabel->setText(listDateText(started));
    } else {
        m_tipView->setImageName(QStringLiteral("icon_owner_unstart"));
        m_tipLabel->setText(QStringLiteral("无"));
        m_tipLabel->setTextColor(colorWithHexString(QStringLiteral("#c60842")));
    }
    // The texts and the ticket width have changed, and layoutSubviews reads both.
    setNeedsLayout();
}
