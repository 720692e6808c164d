/*
 * Builds the fixed header of a check result from one KMCheckTicketResultModel, stacking its parts
 * from top to bottom. These are a 62-pt state banner, a 90-pt gift banner when gift_num is
 * non-zero, four 65-pt data rows, and the history box. createUI computes each part's top from the
 * heights of the parts above it. KMCheckTicketResultVC::headHeight repeats this sum, so the two
 * must change together. Two buttons raise signals for the controller, and the history table uses
 * this object as its source.
 */
#include "KMCheckTkResultHead.h"

#include "KMCheckTkDisplayCellView.h"
#include "KMCTRecordCell.h"
#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "KMJsonText.h"

#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "Screen.h"

namespace {
// One reuse identifier, used both to dequeue history cells and to create them.
const QString kRecordCellIdentifier = QStringLiteral("KMCTRecordCell");
constexpr qreal kBannerHeight = 62;
constexpr qreal kGiftBannerHeight = 90;
constexpr qreal kDisplayRowHeight = 65;
// The number of data rows. It sizes the rows array and adds 4 * 65 = 260 pt to the history box's
// top.
constexpr int kDisplayRows = 4;
// Contacts states of a passed ticket's owner.
constexpr int kContactsStudent = 1001;
// contacts_state values with their own tip picture. Any other non-zero value gets the black tip.
constexpr int kContactsWarning = 1002;
constexpr int kContactsBusiness = 1003;

// A ticket_state of 1 counts as passed. The result screen's title uses the same test.
bool passed(const QString &ticketState)
{
    return kmIntegerValue(ticketState) == 1;
}

QString refundImageName(const QString &refundDeposit)
{
    // Only "1", "2" and "3" produce a picture name, made by appending the value. Anything else
    // gives an empty name, and the row then shows no right picture.
    if (refundDeposit == QLatin1String("1") || refundDeposit == QLatin1String("2") ||
        refundDeposit == QLatin1String("3"))
        return QStringLiteral("icon_refund_tips") + refundDeposit;
    return {};
}

} // namespace

KMCheckTkResultHead::KMCheckTkResultHead(const QRectF &frame,
                                         const KMCheckTicketResultModel &resultModel)
    : ui::View(frame), m_resultModel(resultModel)
{
    createUI();
}

KMCheckTkResultHead::~KMCheckTkResultHead()
{
    // Clears the history table's pointer back to this header before the header is destroyed.
    if (m_historyTableView)
        m_historyTableView->setSource(nullptr);
}

QString KMCheckTkResultHead::stateImageName(const QString &ticketState,
                                            const QString &contactsState)
{
    // A failed check always gets the error banner. A passed check gets the success banner only
    // when contacts_state is 0, and any other value gets the warning banner.
    if (!passed(ticketState))
        return QStringLiteral("KM_CT_TopState_Error");
    if (kmIntegerValue(contactsState) == 0)
        return QStringLiteral("KM_CT_TopState_Success");
    return QStringLiteral("KM_CT_TopState_Warning");
}

QString KMCheckTkResultHead::tipImageName(const QString &ticketState, const QString &contactsState)
{
    if (!passed(ticketState))
        return QStringLiteral("KM_CT_TopTip_Error");
    // Used only for passed checks. contacts_state 0 means success, and any unknown non-zero value
    // falls to the default black tip.
    switch (kmIntegerValue(contactsState)) {
    case 0:
        return QStringLiteral("KM_CT_TopTip_Success");
    case kContactsStudent:
        return QStringLiteral("KM_CT_TopTip_Student");
    case kContactsWarning:
        return QStringLiteral("KM_CT_TopTip_Warning");
    case kContactsBusiness:
        return QStringLiteral("KM_CT_TopTip_Businesse");
    default:
        return QStringLiteral("KM_CT_TopTip_Black");
    }
}

qreal KMCheckTkResultHead::historyBoxHeight(qsizetype entries)
{
    if (entries <= 0)
        return 58;
    // For example, 2 entries give 33 + 50 = 83 pt. Six entries are capped at four rows, giving 133
    // pt, and the rest scroll. With no entries the box is 58 pt, enough for the 25-pt empty label
    // below the 33-pt title.
    return 33 + 25 * qMin<qsizetype>(entries, 4);
}

void KMCheckTkResultHead::createUI()
{
    const qreal width = ui::Screen::width();
    createStateBanner(width);
    // Without gifts the data rows start 12 pt below the state banner, at 74. With gifts they start
    // directly under the gift banner, at 62 + 90 = 152.
    qreal rowsTop = kBannerHeight + 12;
    if (kmIntegerValue(m_resultModel.gift_num) != 0) {
        createGiftBanner(width);
        rowsTop = kBannerHeight + kGiftBannerHeight;
    }
    createDisplayRows(width, rowsTop);
    // The history box starts right under the last data row: 334 without gifts and 412 with them.
    createHistoryBox(width, rowsTop + kDisplayRows * kDisplayRowHeight);
}

void KMCheckTkResultHead::createStateBanner(qreal width)
{
    // Layout uses the width passed in, with the same 320-point cut-off as
    // KMCheckTkDisplayCellView::isBigScreen.
    const bool big = width > 320;
    m_stateImageView = new ui::ImageView(
        stateImageName(m_resultModel.ticket_state, m_resultModel.contacts_state), this);
    m_stateImageView->setFrame(QRectF(0, 0, width, kBannerHeight));
    m_stateImageView->setContentMode(ui::ImageView::ContentMode::AspectFill);
    m_stateImageView->setClipsToBounds(true);
    // The banner must accept touches, or the error button inside it could never be tapped.
    m_stateImageView->setUserInteractionEnabled(true);

    m_tipImageView = new ui::ImageView(
        tipImageName(m_resultModel.ticket_state, m_resultModel.contacts_state), m_stateImageView);
    // The tip picture is 216 pt wide. On wide screens it is centred, with its x at half the width
    // minus 108. On narrow screens it is moved 20 pt further left.
    m_tipImageView->setFrame(QRectF(width / 2 - (big ? 108 : 128), 3, 216, 56));
    m_tipImageView->setContentMode(ui::ImageView::ContentMode::AspectFit);
    m_tipImageView->setClipsToBounds(true);

    // A passed check gets no reason button, so m_errorBtn stays null in that case.
    if (passed(m_resultModel.ticket_state))
        return;
    m_errorBtn = new ui::Button(ui::Button::Type::System, m_stateImageView);
    m_errorBtn->setFrame(QRectF(width - (big ? 85 : 70), 13, 55, 36));
    m_errorBtn->setBackgroundColor(Qt::transparent);
    // The tap is passed straight on as didClickErrorBtnBlock, which the result controller turns
    // into the reason alert.
    connect(m_errorBtn, &ui::View::tapped, this, &KMCheckTkResultHead::didClickErrorBtnBlock);
    auto *reason = new ui::Label(QStringLiteral("查看原因"), m_errorBtn);
    reason->setFrame(QRectF(0, 9, 55, 19));
    reason->setTextColor(Qt::white);
    reason->setFont(ui::systemFont(12));
    reason->setTextAlignment(Qt::AlignHCenter);
    reason->setBackgroundColor(QColor(0, 0, 0, int(0.4 * 255)));
    reason->setCornerRadius(5);
}

void KMCheckTkResultHead::createGiftBanner(qreal width)
{
    const bool big = width > 320;
    m_giftBannerView = new ui::View(QRectF(0, kBannerHeight, width, kGiftBannerHeight), this);
    m_giftBannerView->setBackgroundColor(colorWithHexString(QStringLiteral("F8F8F8")));

    auto *ticket = new ui::ImageView(QStringLiteral("KM_CT_TicketBg"), m_giftBannerView);
    ticket->setFrame(QRectF(15, 12, width - 30, 66));
    ticket->setContentMode(ui::ImageView::ContentMode::AspectFill);
    ticket->setClipsToBounds(true);
    // The picture must accept touches, because the button is placed inside it.
    ticket->setUserInteractionEnabled(true);
    addCornerWithCornerRadius(ticket, 8, Qt::transparent);

    const qreal titleX = big ? 105 : 80;
    const qreal titleWidth = big ? width - 140 : width - 120;
    m_giftTitleLabel = new ui::Label(QStringLiteral("该业主有参与索凡活动的礼品"), ticket);
    m_giftTitleLabel->setFrame(QRectF(titleX, 10, titleWidth, 25));
    m_giftTitleLabel->setTextColor(Qt::white);
    m_giftTitleLabel->setFont(ui::boldSystemFont(big ? 17 : 15));

    const QSizeF buttonSize(70, 20);
    const QRectF image = ticket->bounds();
    m_getTicketBtn = new ui::Button(ui::Button::Type::System, ticket);
    // The button sits 12 pt from the picture's right edge and 8 pt from its bottom. In the 66-pt
    // picture that puts its top at 66 - 8 - 20 = 38.
    m_getTicketBtn->setFrame(QRectF(
        QPointF(image.width() - 12 - buttonSize.width(), image.height() - 8 - buttonSize.height()),
        buttonSize));
    m_getTicketBtn->setTitle(QStringLiteral("查看礼品"));
    m_getTicketBtn->setTitleColor(Qt::white);
    m_getTicketBtn->setTitleFont(ui::systemFont(13));
    addCornerWithCornerRadius(m_getTicketBtn, 4, Qt::white);
    connect(m_getTicketBtn, &ui::View::tapped, this, &KMCheckTkResultHead::didClickGetTicketBlock);

    m_giftCountLabel = new ui::Label(
        QStringLiteral("(礼品%1个，待领取)").arg(kmIntegerValue(m_resultModel.gift_num)), ticket);
    // The count label lines up with the button's top and stops 5 pt before the button, so the two
    // never overlap.
    m_giftCountLabel->setFrame(
        QRectF(titleX, m_getTicketBtn->frame().top(), titleWidth - buttonSize.width() - 5, 20));
    m_giftCountLabel->setTextColor(Qt::white);
    m_giftCountLabel->setFont(ui::systemFont(13));
}

void KMCheckTkResultHead::createDisplayRows(qreal width, qreal top)
{
    const KMCheckTicketResultModel &m = m_resultModel;
    // A fairtype_id of 1 gives the shopping picture. Every other value gives the other ticket
    // picture.
    const QString ticketType = kmIntegerValue(m.fairtype_id) == 1
                                   ? QStringLiteral("KM_CT_Ticket_Shopping")
                                   : QStringLiteral("KM_CT_Ticket_Widding");
    struct Row
    {
        QString title, content, indicator, rightImage, rightText;
        bool line;
    };
    // Each entry maps to one KMCheckTkDisplayCellView. The name row carries the refund picture,
    // and the phone row shows the price written on its background picture. The last row has no
    // divider.
    const Row rows[kDisplayRows] = {
        {QStringLiteral("姓 名:"), m.contacts_name, ticketType, refundImageName(m.refund_deposit),
         QString(), true},
        {QStringLiteral("票 号:"), m.ticket_num, QString(), QString(), QString(), true},
        {QStringLiteral("手机号:"), m.contacts_mobile, QString(),
         QStringLiteral("KM_CT_TicketPriceBg"), m.ticket_price, true},
        {QStringLiteral("活 动:"), m.fair_name, QString(), QString(), QString(), false},
    };
    for (int i = 0; i < kDisplayRows; ++i) {
        const Row &row = rows[i];
        // The rows are stacked 65 pt apart from top. Each is built with its final frame and is not
        // moved later.
        auto *view = new KMCheckTkDisplayCellView(
            QRectF(0, top + i * kDisplayRowHeight, width, kDisplayRowHeight), row.title,
            row.content, row.indicator, row.rightImage, row.rightText, row.line);
        addSubview(view);
        m_displayRows << view;
    }
}

void KMCheckTkResultHead::createHistoryBox(qreal width, qreal top)
{
    const qsizetype entries = m_resultModel.history_list.size();
    const qreal boxWidth = width - 30;
    // The box has the same height the controller's headHeight reserves for it, less the 12-pt
    // margin.
    const qreal boxHeight = historyBoxHeight(entries);
    m_historyBoxView = new ui::View(QRectF(15, top, boxWidth, boxHeight), this);
    m_historyBoxView->setBackgroundColor(colorWithHexString(QStringLiteral("F8F8F8")));
    m_historyBoxView->addSubview(initLineViewWithFrame(QRectF(0, 0, boxWidth, 0.5)));

    auto *icon = new ui::ImageView(QStringLiteral("KM_CT_RecordTopImage"), m_historyBoxView);
    icon->setFrame(QRectF(12, 8, 16, 16));
    auto *title = new ui::Label(QStringLiteral("检票记录"), m_historyBoxView);
    title->setFrame(QRectF(33, 6, boxWidth - 30, 20));
    title->setTextColor(Qt::black);
    title->setFont(ui::systemFont(14));

    const QColor border = km_lineColor();
    if (entries > 0) {
        m_historyTableView = new ui::TableView(ui::TableView::Style::Plain, m_historyBoxView);
        // The table fills the box below its 33-pt title, so at most four 25-pt rows are visible at
        // once.
        m_historyTableView->setFrame(QRectF(0, 33, boxWidth, boxHeight - 33));
        m_historyTableView->setBackgroundColor(Qt::white);
        m_historyTableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
        addCornerWithCornerRadius(m_historyTableView, 1, border);
        // The source is set only when there is history. With no entries, the empty label is shown
        // instead and the table pointer stays null.
        m_historyTableView->setSource(this);
        m_historyTableView->reloadData();
        return;
    }
    m_noHistoryLabel = new ui::Label(QStringLiteral("无检票记录"), m_historyBoxView);
    m_noHistoryLabel->setFrame(QRectF(0, 33, boxWidth, 25));
    m_noHistoryLabel->setTextColor(colorWithHexString(QStringLiteral("808080")));
    m_noHistoryLabel->setFont(ui::systemFont(16));
    m_noHistoryLabel->setTextAlignment(Qt::AlignHCenter);
    m_noHistoryLabel->setBackgroundColor(Qt::white);
    addCornerWithCornerRadius(m_noHistoryLabel, 1, border);
}

int KMCheckTkResultHead::numberOfRows(ui::TableView *, int)
{
    return int(m_resultModel.history_list.size());
}

ui::TableViewCell *KMCheckTkResultHead::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    auto *cell = static_cast<KMCTRecordCell *>(table->dequeueReusableCell(kRecordCellIdentifier));
    if (!cell)
        cell = new KMCTRecordCell(kRecordCellIdentifier);
    const qsizetype count = m_resultModel.history_list.size();
    // Entries are numbered counting down from the total. With 3 entries, row 0 is shown as 3 and
    // row 2 as 1.
    cell->configCTRecordCellWithModel(m_resultModel.history_list.value(path.row), count - path.row);
    return cell;
}
