/*
 * Runs the turn-to-cash record screen: a tappable bar naming the current activity, a paged,
 * pull-to-refresh list of its records, a bottom bar with the total, and a dimmed drop-down menu of
 * activities. On load, an archived activity list is shown at once with its first entry chosen and
 * is refreshed quietly. Without an archive the list loads behind a placeholder. Choosing an
 * activity sets m_activityItem and requests page one. reqForDataList leaves paging to m_pager, and
 * pageArrived or pageFailed then update the rows, the total and the placeholders. This controller
 * is the source of both tables and tells them apart by pointer.
 */
#include "KMTurnCashRecordController.h"

#include "IDConstStrings.h"
#include "KMActivityArchive.h"
#include "KMCheckTicketReq.h"
#include "KMCustomerReq.h"
#include "KMTurnCashCells.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"
#include "UIView+ZRPlaceholderView.h"

#include "Font.h"

namespace {

const QColor kRecordsBlue(24, 180, 237);
const QString kDropDown = QStringLiteral("icon_drop_down");
const QString kPullUp = QStringLiteral("icon_pull_up");
constexpr qreal kTopHeight = 52;
constexpr qreal kRecordsBottomHeight = 49;

} // namespace

KMTurnCashRecordController::KMTurnCashRecordController(QObject *parent) : ui::ViewController(parent)
{}

void KMTurnCashRecordController::viewDidLoad()
{
    setTitle(QStringLiteral("转现列表"));
    view()->setBackgroundColor(Qt::white);
    // Views must exist before autoLoadData, which writes into the label and both tables.
    setupViews();
    autoLoadData();
}

void KMTurnCashRecordController::setupViews()
{
    ui::View *root = view();

    m_topView = new ui::View(QRectF(), root);
    m_topView->setBackgroundColor(Qt::white);
    m_topLabel = new ui::Label(QString(), m_topView);
    m_topLabel->setFont(ui::systemFont(16));
    m_topLabel->setTextColor(kRecordsBlue);
    m_topIndictorView = new ui::ImageView(kDropDown, m_topView);
    connect(m_topView, &ui::View::tapped, this, &KMTurnCashRecordController::didTapTopView);

    m_tableView = new ui::TableView(ui::TableView::Style::Plain, root);
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorColor(km_lineColor());
    m_tableView->setSeparatorInsets(ui::EdgeInsets(20, 0, 0, 0));
    m_tableView->setRowHeight(65);
    m_tableView->setTableFooterView(new ui::View(QRectF()));
    m_tableView->registerCell(KMTurnCashRecordCell::kIdentifier,
                              [] { return new KMTurnCashRecordCell; });
    m_tableView->addRefreshHeader();
    m_pager.setTableView(m_tableView);
    // Pull-down asks for the first page again, and scrolling to the end asks for the next one.
    connect(m_tableView, &ui::TableView::refreshTriggered, this, [this] { reqForDataList(false); });
    connect(m_tableView, &ui::TableView::loadMoreTriggered, this, [this] { reqForDataList(true); });
    m_tableView->setSource(this);

    m_bottomView = new ui::View(QRectF(), root);
    m_bottomView->setBackgroundColor(Qt::white);
    m_bottomLine = initLineViewWithFrame(QRectF());
    m_bottomView->addSubview(m_bottomLine);
    m_bottomCaption = new ui::Label(QStringLiteral("合计："), m_bottomView);
    m_bottomCaption->setFont(ui::systemFont(16));
    m_bottomSumLabel = new KMMoneyLabel(m_bottomView);
    m_bottomSumLabel->setTextColor(Qt::red);
    m_bottomSumLabel->setSignFont(ui::boldSystemFont(12));
    m_bottomSumLabel->setTextAlignment(Qt::AlignRight);

    // Over the list and the total bar, under the activity bar.
    m_topMenuContainerView = new ui::View(QRectF(), root);
    // Stays hidden until didTapTopView opens it.
    m_topMenuContainerView->setBackgroundColor(QColor(0, 0, 0, 128));
    m_topMenuContainerView->setHidden(true);
    m_topMenuTableView = new ui::TableView(ui::TableView::Style::Plain, m_topMenuContainerView);
    m_topMenuTableView->setBackgroundColor(Qt::transparent);
    m_topMenuTableView->setTableFooterView(new ui::View(QRectF()));
    m_topMenuTableView->registerCell(KMTurnCashActivityCell::kIdentifier,
                                     [] { return new KMTurnCashActivityCell; });
    m_topMenuTableView->setSource(this);

    // The overlays shown while loading take the size their view has then.
    viewDidLayoutSubviews();
}

void KMTurnCashRecordController::viewDidLayoutSubviews()
{
    const QRectF bounds = view()->bounds();
    const qreal width = bounds.width();
    m_topView->setFrame(QRectF(0, 0, width, kTopHeight));
    // The name may use the width minus 20 on the left and 40 on the right. The 7-wide arrow, 4
    // after the name, must fit in that 40. At width 375 the name is at most 315 wide.
    const qreal labelWidth =
        qMin(m_topLabel->sizeThatFits(QSizeF()).width(), qMax<qreal>(0, width - 20 - 40));
    m_topLabel->setFrame(QRectF(20, 19, labelWidth, 17));
    m_topIndictorView->setFrame(
        QRectF(m_topLabel->frame().right() + 4, m_topLabel->frame().center().y() - 2.5, 7, 5));

    const qreal bottomTop = bounds.height() - kRecordsBottomHeight;
    m_bottomView->setFrame(QRectF(0, bottomTop, width, kRecordsBottomHeight));
    m_bottomLine->setFrame(QRectF(0, 0, width, 0.5));
    m_bottomCaption->setFrame(
        QRectF(QPointF(20, 9), QSizeF(m_bottomCaption->sizeThatFits({}).width(), 30)));
    // The total runs from x 100 to 20 before the right edge and is right-aligned inside that span.
    m_bottomSumLabel->setFrame(QRectF(100, 9, qMax<qreal>(0, width - 120), 30));

    // The list fills the space between the top bar and the bottom bar.
    m_tableView->setFrame(QRectF(0, kTopHeight, width, qMax<qreal>(0, bottomTop - kTopHeight)));
    m_topMenuContainerView->setFrame(
        QRectF(0, kTopHeight, width, qMax<qreal>(0, bounds.height() - kTopHeight)));
    m_topMenuTableView->setFrame(m_topMenuContainerView->bounds());
}

void KMTurnCashRecordController::autoLoadData()
{
    const std::optional<QList<KMActivityListModel>> archived = KMActivityArchive::stored(true);
    // An empty archive is treated like none and loads behind a placeholder.
    if (!archived || archived->isEmpty()) {
        requestForActivityListWithShowHud(true);
        return;
    }
    m_activityList = *archived;
    // The first archived activity becomes current and loads its records at once.
    setupCurrentActivityInfo(m_activityList.first());
    m_topMenuTableView->reloadData();
    // The quiet refresh shows no placeholder, and its failures show no message.
    requestForActivityListWithShowHud(false);
}

void KMTurnCashRecordController::requestForActivityListWithShowHud(bool showHud)
{
    if (showHud) {
        // The placeholder's retry loads visibly again.
        zr_showPlaceholderViewWithType(view(), ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                       QStringLiteral("加载中"),
                                       [this] { requestForActivityListWithShowHud(true); });
    }
    // The archive is the account's, not the screen's: a good answer is kept
    // even when the screen has gone (an empty one too, so the next opening
    // loads visibly). What the screen shows goes with it.
    KMActivityArchive::request(true, requestReceiver(),
                               [this, showHud](const KMActivityArchive::Answer &reply) {
                                   activityListArrived(reply, showHud);
                               });
}

void KMTurnCashRecordController::activityListArrived(
    const KMReply<QList<KMActivityListModel>> &reply, bool showHud)
{
    // Only a visible load reports a failure. A quiet refresh leaves the archived list on screen.
    if (!reply.ok) {
        if (showHud)
            sv_showError(view(), reply.message, kToastSeconds);
        return;
    }
    if (reply.value.isEmpty()) {
        // m_activityList keeps whatever it held before, but the placeholder covers the screen.
        zr_showPlaceholderViewWithType(view(), ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                       QStringLiteral("暂无活动信息"), {});
        return;
    }
    m_activityList = reply.value;
    // A refresh behind the archived list keeps the current activity, even one
    // the new list no longer holds.
    if (showHud) {
        zr_removePlaceholderView(view());
        // Only a visible load chooses an activity, because a quiet refresh already has one from
        // the archive.
        setupCurrentActivityInfo(m_activityList.first());
    }
    m_topMenuTableView->reloadData();
}

void KMTurnCashRecordController::setupCurrentActivityInfo(const KMActivityListModel &activity)
{
    m_topLabel->setText(activity.fair_name);
    // m_activityItem must be set before reqForDataList, which reads its id. The menu reload then
    // moves the check mark.
    m_activityItem = activity;
    view()->setNeedsLayout();
    reqForDataList(false);
    m_topMenuTableView->reloadData();
}

void KMTurnCashRecordController::reqForDataList(bool loadMore)
{
    // Without an activity id, both spinners stop and no request is made.
    if (m_activityItem.mId.isEmpty()) {
        m_tableView->endRefreshing();
        m_tableView->endLoadingMore();
        sv_showError(view(), QStringLiteral("请选择活动类型"), kToastSeconds);
        return;
    }
    // A null receiver from m_pager means no request is made this time.
    QObject *receiver = loadMore ? m_pager.loadMore() : m_pager.reload();
    if (!receiver)
        return;
    // The loading placeholder appears only over an empty list. Rows already shown stay visible
    // while they refresh.
    if (m_dataList.isEmpty()) {
        zr_showPlaceholderViewWithType(m_tableView, ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                       IDConstStringRequesting, {});
    }
    const QVariantMap params{{QStringLiteral("fair_id"), m_activityItem.mId},
                             {QStringLiteral("current"), QString::number(m_pager.page())},
                             {QStringLiteral("rowCount"), QString::number(kPageSize)}};
    // The id is captured so the reply records which activity its rows belong to, even if another
    // one is chosen meanwhile.
    const QString fairId = m_activityItem.mId;
    KMBaseReq::ticketRefundListWithParamer(
        params, receiver, [this, fairId](const KMReply<KMTurnCashRecordPage> &reply) {
            if (!reply.ok) {
                pageFailed(reply.message);
                return;
            }
            m_dataFairId = fairId;
            pageArrived(reply.value);
        });
}

void KMTurnCashRecordController::pageArrived(const KMTurnCashRecordPage &page)
{
    // The total is taken from every page that arrives, the first or a later one.
    setupCurrentActivityMoney(page.refundTotal);
    // The page's rows and m_dataList go to m_pager, which updates the list.
    m_pager.arrived(m_dataList, page.rows);
    if (m_dataList.isEmpty()) {
        zr_showPlaceholderViewWithType(m_tableView, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                       IDConstStringNoData, {});
    } else {
        zr_removePlaceholderView(m_tableView);
    }
}

void KMTurnCashRecordController::pageFailed(const QString &message)
{
    m_pager.failed();
    // Rows of another activity must not stay under this one's name.
    if (!m_dataList.isEmpty() && m_dataFairId != m_activityItem.mId) {
        // Also clearing the total keeps the bottom bar from showing the old activity's sum.
        m_pager.clear(m_dataList);
        m_dataFairId.clear();
        m_bottomSumLabel->setText(QString());
    }
    // With no rows left, the failure fills the list area with a retry. Otherwise it appears only
    // as a toast.
    if (m_dataList.isEmpty()) {
        zr_showPlaceholderViewWithType(m_tableView, ZRPlaceholderType::ZRPlaceholderTypeFail,
                                       message, [this] { reqForDataList(false); });
        return;
    }
    // The rows stay; pulling down or scrolling to the end again retries.
    sv_showError(view(), message, kToastSeconds);
}

void KMTurnCashRecordController::setupCurrentActivityMoney(const QString &total)
{
    // An empty total is shown as ¥0.
    m_bottomSumLabel->setAmount(total.isEmpty() ? QStringLiteral("0") : total);
}

void KMTurnCashRecordController::didTapTopView()
{
    // The old flag is used before it flips: if the menu was open it is hidden and the arrow points
    // down again.
    m_topMenuContainerView->setHidden(m_isTopMenuShow);
    m_topIndictorView->setImageName(m_isTopMenuShow ? kDropDown : kPullUp);
    m_isTopMenuShow = !m_isTopMenuShow;
    if (m_isTopMenuShow)
        view()->bringSubviewToFront(m_topMenuContainerView);
}

int KMTurnCashRecordController::numberOfRows(ui::TableView *table, int)
{
    // Both tables use this one source, so the pointer decides which list to count.
    return int(table == m_topMenuTableView ? m_activityList.size() : m_dataList.size());
}

ui::TableViewCell *KMTurnCashRecordController::cellForRow(ui::TableView *table,
                                                          const ui::IndexPath &path)
{
    if (table == m_topMenuTableView) {
        auto *cell = static_cast<KMTurnCashActivityCell *>(
            table->dequeueReusableCell(KMTurnCashActivityCell::kIdentifier, path));
        // Out of range, the dequeued cell is returned as it was.
        if (path.row < m_activityList.size()) {
            const KMActivityListModel &activity = m_activityList.at(path.row);
            cell->configActivityCell(activity, activity.mId == m_activityItem.mId);
        }
        return cell;
    }
    auto *cell = static_cast<KMTurnCashRecordCell *>(
        table->dequeueReusableCell(KMTurnCashRecordCell::kIdentifier, path));
    // QList::value returns a default item for an index outside the list.
    cell->configRecordItem(m_dataList.value(path.row));
    return cell;
}

void KMTurnCashRecordController::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    // Every tap is deselected at once, in both tables.
    table->deselectRow(path, true);
    if (table != m_topMenuTableView || path.row >= m_activityList.size())
        return;
    const KMActivityListModel activity = m_activityList.at(path.row);
    // Picking the activity already shown does not reload; it only closes the menu.
    if (activity.mId != m_activityItem.mId)
        setupCurrentActivityInfo(activity);
    // The tap came from the open menu, so this call closes it.
    didTapTopView();
}
