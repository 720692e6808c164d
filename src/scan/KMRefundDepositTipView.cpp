/*
 * Builds and lays out the deposit-refund card: a centred title, four caption and value rows split
 * by thin lines, a ticket-type picture after the ticket number, and two half-width buttons at the
 * bottom. configTicket copies the record into the labels and schedules a layout. layoutSubviews
 * and sizeThatFits both go through layoutForWidth, which computes every frame the same way and
 * applies them only when asked, so the measured height matches what is drawn. Each button emits
 * opreateHandle with its choice, the bar code set beforehand and the record given last.
 */
#include "KMRefundDepositTipView.h"

#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Font.h"

namespace {

const QString kShoppingTicketImage = QStringLiteral("KM_CT_Ticket_Shopping");
const QString kWeddingTicketImage = QStringLiteral("KM_CT_Ticket_Widding");

constexpr qreal kLeading = 8;
constexpr qreal kPictureGap = 2;
constexpr qreal kRefundButtonHeight = 43;

} // namespace

KMRefundDepositTipView::KMRefundDepositTipView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    setBackgroundColor(Qt::white);
    setupViews();
    // A card over the scan screen: what it brings takes no hurried press.
    setScreenLevel(true);
}

void KMRefundDepositTipView::setupViews()
{
    m_titleLabel = new ui::Label(QStringLiteral("退还押金"), this);
    m_titleLabel->setFont(ui::boldSystemFont(17));

    // The order of these calls fixes the order of m_rows (name, ticket, phone, activity).
    // gapsBelow and the separator indexes in layoutForWidth follow that order.
    m_nameLabel = addRow(QStringLiteral("姓名：")).value;
    m_ticketLabel = addRow(QStringLiteral("票号：")).value;
    m_phoneLabel = addRow(QStringLiteral("手机：")).value;
    m_activityLabel = addRow(QStringLiteral("活动：")).value;
    m_tipView = new ui::ImageView(kShoppingTicketImage, this);

    // Three lines go between the rows, and the fourth runs full width above the buttons.
    for (int i = 0; i < 4; ++i) {
        auto *line = new ui::View(QRectF(), this);
        line->setBackgroundColor(colorWithHexString(QStringLiteral("#dddddd")));
        m_separators << line;
    }

    m_refundButton = new ui::Button(ui::Button::Type::System, this);
    m_refundButton->setTitle(QStringLiteral("退还押金"));
    m_refundButton->setTitleColor(Qt::white);
    m_refundButton->setBackgroundColor(colorWithHexString(QStringLiteral("#e25454")));
    connect(m_refundButton, &ui::View::tapped, this, &KMRefundDepositTipView::refundClicked);

    m_keepButton = new ui::Button(ui::Button::Type::System, this);
    m_keepButton->setTitle(QStringLiteral("不退还"));
    m_keepButton->setTitleColor(Qt::black);
    m_keepButton->setBackgroundColor(Qt::white);
    connect(m_keepButton, &ui::View::tapped, this, &KMRefundDepositTipView::confuseClicked);
}

KMRefundDepositTipView::Row KMRefundDepositTipView::addRow(const QString &caption)
{
    // A grey caption carrying its text and an empty dark value label, both direct children of the
    // card.
    Row row{
        initLabelWithFont(ui::systemFont(14), colorWithHexString(QStringLiteral("#999999")), this,
                          caption),
        initLabelWithFont(ui::systemFont(14), colorWithHexString(QStringLiteral("#2a2a2a")), this)};
    m_rows << row;
    return row;
}

void KMRefundDepositTipView::configTicket(const KMCheckTicketResultModel &model)
{
    m_ticketModel = model;
    m_nameLabel->setText(model.contacts_name);
    // The trimmed id is parsed as an integer: 1 picks the shopping picture. Any other value,
    // including empty or unparsable text (which toLongLong turns into 0), picks the other picture.
    m_tipView->setImageName(model.fairtype_id.trimmed().toLongLong() == 1 ? kShoppingTicketImage
                                                                          : kWeddingTicketImage);
    m_ticketLabel->setText(model.ticket_num);
    // The phone row shows the mobile number and the ticket price together in one label.
    m_phoneLabel->setText(
        QStringLiteral("%1 票价%2元").arg(model.contacts_mobile, model.ticket_price));
    m_activityLabel->setText(model.fair_name);
    setNeedsLayout();
}

void KMRefundDepositTipView::refundClicked()
{
    emit opreateHandle(true, m_barCode, m_ticketModel);
}

void KMRefundDepositTipView::confuseClicked()
{
    emit opreateHandle(false, m_barCode, m_ticketModel);
}

QSizeF KMRefundDepositTipView::sizeThatFits(const QSizeF &size) const
{
    // A width of 0 or less falls back to the card's current width.
    const qreal width = size.width() > 0 ? size.width() : frame().width();
    return QSizeF(width, layoutForWidth(width, false));
}

void KMRefundDepositTipView::layoutSubviews()
{
    layoutForWidth(bounds().width(), true);
}

qreal KMRefundDepositTipView::layoutForWidth(qreal width, bool apply) const
{
    // place returns the frame whether or not it is applied, so a measuring pass chains positions
    // without touching any view.
    auto place = [apply](ui::View *view, const QRectF &frame) {
        if (apply)
            view->setFrame(frame);
        return frame;
    };
    auto fit = [](const ui::View *view) { return view->sizeThatFits(QSizeF()); };

    const QSizeF titleSize = fit(m_titleLabel);
    const QRectF title =
        place(m_titleLabel, QRectF(QPointF((width - titleSize.width()) / 2, 22), titleSize));

    // Each caption's top, counted from the line above it; the line under a
    // caption follows at its own distance (10 under the phone row, else 14).
    const qreal gapsBelow[] = {14, 14, 10};
    // The first caption starts 40 below the title.
    qreal top = title.bottom() + 40;
    QRectF lastValue;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        const QRectF caption = place(row.caption, QRectF(QPointF(kLeading, top), fit(row.caption)));
        // A value too long for the card (an owner's name, an activity) ends
        // in "…" as far from the card's right edge as the captions are from
        // its left; the ticket number leaves room for the type picture.
        const bool withPicture = row.value == m_ticketLabel;
        const QSizeF imageSize = withPicture ? fit(m_tipView) : QSizeF();
        // Example at width 300 with the ticket caption ending at 50 and a 40-wide picture: room =
        // 300 − 8 − 50 − 42 = 200. A 250-wide number is cut to 200. qMax stops the width going
        // negative.
        const qreal room = width - kLeading - caption.right() -
                           (withPicture ? kPictureGap + imageSize.width() : 0);
        QSizeF valueSize = fit(row.value);
        valueSize.setWidth(qMin(valueSize.width(), qMax<qreal>(0, room)));
        lastValue =
            place(row.value,
                  QRectF(QPointF(caption.right(), caption.center().y() - valueSize.height() / 2),
                         valueSize));
        if (withPicture)
            place(m_tipView, QRectF(QPointF(lastValue.right() + kPictureGap,
                                            caption.center().y() - imageSize.height() / 2),
                                    imageSize));
        // Only the first three rows get a line under them. The last row is followed by the
        // full-width line placed below the loop.
        if (i < 3) {
            const QRectF line =
                place(m_separators.at(i),
                      QRectF(kLeading, caption.bottom() + gapsBelow[i], width - kLeading, 0.5));
            top = line.bottom() + 14;
        }
    }

    // The full-width line sits 50 below the last row's value, and the buttons hang from it.
    const QRectF lastLine =
        place(m_separators.at(3), QRectF(0, lastValue.bottom() + 50, width, 0.5));
    place(m_refundButton, QRectF(0, lastLine.bottom(), width / 2, kRefundButtonHeight));
    place(m_keepButton,
          QRectF(width / 2, lastLine.bottom(), width - width / 2, kRefundButtonHeight));
    // The content height ends at the bottom of the buttons.
    return lastLine.bottom() + kRefundButtonHeight;
}
