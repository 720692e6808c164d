/*
 * Shows a dimmed full-screen layer with a white rounded card that holds a title and a grouped
 * table of gifts, and a close button below the card. The view is its own table source.
 * setGiftItems stores the list, sizes the table from the row count, lays out and reloads.
 * cellForRow then fills each recycled KMGiftItemCell and wires its button to rowButtonClicked with
 * that row's index. Taps leave through opreateHandle: the close button sends a refusal with an
 * empty gift and code. A row button sends the gift as currently stored, with the current code,
 * only when its status is 0 or 2.
 */
#include "KMGiftMultiSelectView.h"

#include "KMGiftItemCell.h"
#include "UIColor+QLKit.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"

// The same string registers the cell factory and dequeues cells, so both places must use this
// constant.
const QString KMGiftMultiSelectView::kCellIdentifier = QStringLiteral("KMGiftItemCell");

namespace {

// Margin on each side of the card, so the card is the view's width minus 100.
constexpr qreal kMultiSelectSideInset = 50;
constexpr qreal kHeaderHeight = 30;
// Below 4 gifts the list is 90 per gift, for example 3 gifts give 270. From 4 on it stays at 360
// and scrolls, and 4 × 90 is also 360, so the height never jumps.
constexpr qreal kMaxListHeight = 360;
constexpr int kRowsWithoutScrolling = 4;
constexpr qreal kTitleToList = 22;
constexpr qreal kCardToClose = 29;

} // namespace

KMGiftMultiSelectView::KMGiftMultiSelectView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    // Frames are computed in layoutSubviews once the view has a size. m_listHeight starts at 200,
    // so the card has a height before any list arrives.
    setupViews();
    setNeedsLayout();
    // A card over the scan screen: what it brings takes no hurried press.
    setScreenLevel(true);
}

KMGiftMultiSelectView::~KMGiftMultiSelectView()
{
    // The table may outlive this object's source part for a moment while
    // the children go.
    if (m_tableView)
        m_tableView->setSource(nullptr);
}

void KMGiftMultiSelectView::setupViews()
{
    QColor dim(Qt::black);
    dim.setAlphaF(0.6f);
    setBackgroundColor(dim);

    // Title and table are children of the card so they clip to its rounded corners. The close
    // button is a child of this view so it can sit below the card.
    m_cardView = new ui::View(QRectF(), this);
    m_cardView->setBackgroundColor(Qt::white);
    m_cardView->setCornerRadius(10);
    m_cardView->setClipsToBounds(true);

    m_titleLabel = new ui::Label(QStringLiteral("礼品发放"), m_cardView);
    m_titleLabel->setFont(ui::boldSystemFont(17));

    m_tableView = new ui::TableView(ui::TableView::Style::Grouped, m_cardView);
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setRowHeight(KMGiftItemCell::kRowHeight);
    m_tableView->setSectionHeaderHeight(kHeaderHeight);
    m_tableView->setSectionFooterHeight(0);
    m_tableView->setTableHeaderView(new ui::View(QRectF(0, 0, 0, 0.01)));
    m_tableView->setTableFooterView(new ui::View(QRectF()));
    // The factory gives each cell the same identifier, which is what lets cellForRow static_cast
    // dequeued cells to KMGiftItemCell.
    m_tableView->registerCell(kCellIdentifier, [] { return new KMGiftItemCell(kCellIdentifier); });
    // The destructor clears this source again, since the table is a child that may still call back
    // while children are torn down.
    m_tableView->setSource(this);

    m_closeButton = new ui::Button(ui::Button::Type::System, this);
    m_closeButton->setImage(QStringLiteral("btn_circle_close"));
    m_closeButton->setImage(QStringLiteral("btn_circle_close_pre"), ui::Button::Highlighted);
    connect(m_closeButton, &ui::View::tapped, this, &KMGiftMultiSelectView::refuseClicked);
}

void KMGiftMultiSelectView::setGiftItems(const QList<KMGiftItem> &giftItems)
{
    // m_itemsGiven makes the first call always take effect, even with an empty list that equals
    // the default empty m_giftItems.
    if (m_itemsGiven && giftItems == m_giftItems)
        return;
    m_itemsGiven = true;
    m_giftItems = giftItems;
    const qsizetype count = giftItems.size();
    // An empty list gives a height of 0, so the card shrinks to its title area. Two gifts give
    // 180.
    m_listHeight =
        count < kRowsWithoutScrolling ? KMGiftItemCell::kRowHeight * qreal(count) : kMaxListHeight;
    setNeedsLayout();
    // Layout runs before the reload so the table already has its new height when it asks for rows.
    layoutIfNeeded();
    reloadData();
    // The list serves owner after owner: a reload keeps the offset the
    // previous owner's list was scrolled to, which would hide this one's
    // header and first gifts.
    m_tableView->setContentOffset(m_tableView->minimumOffset());
}

void KMGiftMultiSelectView::setGiftStatus(const QString &prizeId, qint64 status)
{
    // Every gift with that prize id is changed, not only the first.
    for (KMGiftItem &gift : m_giftItems) {
        if (gift.prizeId == prizeId)
            gift.status = status;
    }
}

void KMGiftMultiSelectView::reloadData()
{
    m_tableView->reloadData();
}

void KMGiftMultiSelectView::refuseClicked()
{
    // A refusal carries a default gift and an empty code, so receivers must not read them.
    emit opreateHandle(false, KMGiftItem(), QString());
}

void KMGiftMultiSelectView::rowButtonClicked(int row)
{
    // The gift as it stands now: a gift handed out since the row was filled
    // is not offered again.
    if (row < 0 || row >= m_giftItems.size())
        return;
    const KMGiftItem &gift = m_giftItems.at(row);
    // Any status other than 0 or 2 makes the tap do nothing.
    if (gift.status == 0 || gift.status == 2)
        emit opreateHandle(true, gift, m_currentCode);
}

void KMGiftMultiSelectView::layoutSubviews()
{
    // Example at 375 × 667 with a 20-high title: the title bottom is 30 and the list top 52. Three
    // gifts make the card 322 high at y 172.5 and 275 wide. The close button's top is at 494.5 +
    // 29.
    const QRectF bounds = this->bounds();
    // qMax keeps the card width at 0 rather than negative on views narrower than 100.
    const qreal cardWidth = qMax<qreal>(0, bounds.width() - 2 * kMultiSelectSideInset);
    const QSizeF titleSize = m_titleLabel->sizeThatFits(QSizeF());
    const QRectF title(QPointF(15, 10), titleSize);
    const qreal listTop = title.bottom() + kTitleToList;
    const qreal cardHeight = listTop + m_listHeight;
    const QRectF card(kMultiSelectSideInset, (bounds.height() - cardHeight) / 2, cardWidth,
                      cardHeight);
    m_cardView->setFrame(card);
    m_titleLabel->setFrame(title);
    m_tableView->setFrame(QRectF(0, listTop, cardWidth, m_listHeight));

    const QSizeF closeSize = m_closeButton->sizeThatFits(QSizeF());
    m_closeButton->setFrame(
        QRectF(QPointF((bounds.width() - closeSize.width()) / 2, card.bottom() + kCardToClose),
               closeSize));
}

int KMGiftMultiSelectView::numberOfRows(ui::TableView *, int)
{
    // The table has one section, so the section argument is ignored.
    return int(m_giftItems.size());
}

ui::TableViewCell *KMGiftMultiSelectView::cellForRow(ui::TableView *table,
                                                     const ui::IndexPath &path)
{
    auto *cell = static_cast<KMGiftItemCell *>(table->dequeueReusableCell(kCellIdentifier, path));
    cell->configGift(m_giftItems.at(path.row));
    // A recycled cell still holds the connection of the row it showed.
    disconnect(cell, &KMGiftItemCell::opreateClickedHandle, this, nullptr);
    const int row = path.row;
    // The index is captured when the row is filled. rowButtonClicked checks it against the list
    // held at tap time.
    connect(cell, &KMGiftItemCell::opreateClickedHandle, this,
            [this, row] { rowButtonClicked(row); });
    return cell;
}

qreal KMGiftMultiSelectView::heightForRow(ui::TableView *, const ui::IndexPath &)
{
    // Matches the row height set on the table in setupViews.
    return KMGiftItemCell::kRowHeight;
}

qreal KMGiftMultiSelectView::heightForHeader(ui::TableView *, int)
{
    return kHeaderHeight;
}

ui::View *KMGiftMultiSelectView::viewForHeader(ui::TableView *table, int)
{
    // A new header view is built on each call.
    auto *header = new ui::View(QRectF(0, 0, table->frame().width(), kHeaderHeight));
    auto *label = new ui::Label(QStringLiteral("待发放礼品："), header);
    label->setFont(ui::systemFont(15));
    label->setTextColor(colorWithHexString(QStringLiteral("1c1919")));
    const QSizeF size = label->sizeThatFits(QSizeF());
    // The label sits 10 above the header's bottom. For an 18-high label that is y = 30 − 10 − 18 =
    // 2. FlexibleTopMargin keeps it there if the header's height changes.
    label->setFrame(QRectF(QPointF(15, kHeaderHeight - 10 - size.height()), size));
    label->setAutoresizing(ui::View::FlexibleTopMargin);
    return header;
}
