/*
 * Lists a staff member's owners for one chosen activity, filtered by an optional ticket number. A
 * fixed top table has two rows: a ticket input with a scan button, and an activity picker with a
 * search button. The bottom table pages through the owners, with m_pager supplying each request's
 * receiver and merging pages into m_bottomDataSource. On load, the first archived activity is
 * chosen and searched at once, and the archive is refreshed quietly. Without an archive, the list
 * is fetched under a HUD and its first entry is used. The activity and owner-operation popups are
 * built once and reused.
 */
#include "KMMyCustomerVC.h"

#include "IDConstStrings.h"
#include "KMActivityArchive.h"
#include "KMCodeScanController.h"
#include "KMCustomerEditVC.h"
#include "KMCustomerListCell.h"
#include "KMCustomerReq.h"
#include "KMCustomerSearchCell.h"
#include "KMInputActButton.h"
#include "KMNewCustomerVC.h"
#include "QVBOptionSelectView.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"
#include "UIView+ZRPlaceholderView.h"

#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"

#include <memory>

namespace {

// This placeholder also identifies the ticket row when editing ends.
const QString kTicketPlaceholder = QStringLiteral("输入票号");
const QString kActivityPlaceholder = QStringLiteral("活动名称");
// This text is both the only owner operation shown and the value its selection is matched against.
const QString kEditCustomer = QStringLiteral("业主信息维护");
// The top table is 140 points tall: a 10-point header plus two 60-point rows make 130.
constexpr qreal kTopTableHeight = 140;
constexpr qreal kTopRowHeight = 60;
constexpr qreal kListRowHeight = 190;

// Both no archive and an empty archive mean there is no activity to pick automatically.
std::optional<QList<KMActivityListModel>> archivedActivities()
{
    return KMActivityArchive::stored(true);
}

} // namespace

KMMyCustomerVC::KMMyCustomerVC(QObject *parent) : ui::ViewController(parent)
{}

KMMyCustomerVC::~KMMyCustomerVC() = default;

void KMMyCustomerVC::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    configNavigationItem();
    // The tables must exist before the row models are loaded into them. autoLoadData needs both
    // the tables and the activity row.
    setupTables();
    setupRowModels();
    m_topTableView->reloadData();
    autoLoadData();
}

void KMMyCustomerVC::configNavigationItem()
{
    setTitle(QStringLiteral("我的业主管理"));
    ui::BarButtonItem add;
    add.imageName = QStringLiteral("KM_Navbar_add_normal");
    add.action = [this] { pushNewCustomer(); };
    add.receiver = this;
    navigationItem()->setRightItem(add);
}

void KMMyCustomerVC::setupTables()
{
    m_topTableView = new ui::TableView(ui::TableView::Style::Plain, view());
    m_topTableView->setBackgroundColor(Qt::white);
    m_topTableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_topTableView->setScrollEnabled(false);
    m_topTableView->setAllowsSelection(false);
    // Each cell is connected once, when the factory creates it; reused cells keep that single
    // connection.
    m_topTableView->registerCell(KMCustomerInputCell::kIdentifier, [this] {
        auto *cell = new KMCustomerInputCell;
        connect(cell, &KMCustomerInputCell::didClickActBtnBlock, this,
                [this](KMRowAction action) { performRowAction(action); });
        connect(cell, &KMCustomerInputCell::didInputEndEditingBlock, this,
                &KMMyCustomerVC::ticketNumberEndEditing);
        return cell;
    });
    m_topTableView->registerCell(KMCustomerSearchCell::kIdentifier, [this] {
        auto *cell = new KMCustomerSearchCell;
        connect(cell, &KMCustomerSearchCell::didClickActBtnBlock, this,
                [this](KMRowAction action) { performRowAction(action); });
        connect(cell, &KMCustomerSearchCell::didClickRigthBtnBlock, this,
                &KMMyCustomerVC::searchBtnClick);
        return cell;
    });
    m_topTableView->setSource(this);

    m_bottomTableView = new ui::TableView(ui::TableView::Style::Plain, view());
    m_bottomTableView->setBackgroundColor(Qt::white);
    m_bottomTableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_bottomTableView->registerCell(KMCustomerListCell::kIdentifier, [this] {
        auto *cell = new KMCustomerListCell;
        // The cell is the sender: it is there while its signal runs.
        connect(cell, &KMCustomerListCell::didClickOperateBtnBlock, this,
                [this, cell](const KMCustomerModel &customer) {
                    showOperateView(customer, cell->operateBtn());
                });
        return cell;
    });
    // The pager is given the bottom table; its load-more trigger asks for the next page.
    m_pager.setTableView(m_bottomTableView);
    connect(m_bottomTableView, &ui::TableView::loadMoreTriggered, this,
            [this] { startSearchListWithIsAdd(true); });
    m_bottomTableView->setSource(this);

    // The overlays take the size their view has when they are shown.
    viewDidLayoutSubviews();
    // The empty placeholder stays until the first search answers.
    zr_showPlaceholderViewWithType(m_bottomTableView, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                   QStringLiteral("暂无内容"), {});
}

void KMMyCustomerVC::viewDidLayoutSubviews()
{
    // A layout pass that comes before setupTables finds no tables and does nothing.
    if (!m_topTableView)
        return;
    const QRectF bounds = view()->bounds();
    m_topTableView->setFrame(QRectF(0, 0, bounds.width(), kTopTableHeight));
    // The owner list fills the rest of the view, and its height is kept at zero or more.
    m_bottomTableView->setFrame(QRectF(0, kTopTableHeight, bounds.width(),
                                       qMax<qreal>(0, bounds.height() - kTopTableHeight)));
}

void KMMyCustomerVC::setupRowModels()
{
    // The ticket row's scan button reaches didClickSannerBtn through performRowAction.
    m_kmTicketItem =
        std::make_shared<KMCustomerInputModel>(KMCustomerInputModel::factoryCustomerInputModel(
            kTicketPlaceholder, QString(), true, QStringLiteral("KM_MyCustomer_scan"),
            QStringLiteral("KM_MyCustomer_scan_hign"), KMRowAction::didClickSannerBtn));
    m_kmTicketItem->setKeyboardType(4);
    // The order of m_topDataSource puts the ticket row first and the activity row second. The {0,
    // 1} cell lookups for the activity cell rely on this.
    m_kmTicketListItem =
        std::make_shared<KMCustomerInputModel>(KMCustomerInputModel::factoryCustomerInputModel(
            kActivityPlaceholder, QString(), true, KMInputActButton::kArrowNormal,
            KMInputActButton::kArrowHigh, KMRowAction::didClickActivityListBtn, true,
            QStringLiteral("KM_MyCustomer_Search_Normal"),
            QStringLiteral("KM_MyCustomer_Search_High")));
    m_topDataSource = {m_kmTicketItem, m_kmTicketListItem};
}

void KMMyCustomerVC::autoLoadData()
{
    const std::optional<QList<KMActivityListModel>> archived = archivedActivities();
    if (!archived || archived->isEmpty()) {
        requestForActivityListWithShowHud(true, true);
        return;
    }
    // With an archive, the search starts at once. The refresh that follows runs without a HUD, so
    // it only updates the archive.
    chooseActivity(archived->first());
    startSearchListWithIsAdd(false);
    requestForActivityListWithShowHud(false, false);
}

void KMMyCustomerVC::chooseActivity(const KMActivityListModel &activity)
{
    // The stored activity's mId is the fair id that every owner search sends.
    m_kmTicketListItem->setActivityItem(activity);
    m_kmTicketListItem->setText(activity.fair_name);
    m_topTableView->reloadData();
}

void KMMyCustomerVC::requestForActivityListWithShowHud(bool showHud, bool isAutoSearch)
{
    if (showHud)
        sv_showActivityMessage(view(), IDConstStringRequesting);
    // The archive is the account's, not the screen's: a good answer is kept
    // whenever it comes, even after the screen has gone. What the screen
    // shows ends when it leaves the stack.
    KMActivityArchive::request(
        true, requestReceiver(),
        [this, showHud, isAutoSearch](const KMActivityArchive::Answer &reply) {
            activityListArrived(reply, showHud, isAutoSearch);
        });
}

void KMMyCustomerVC::activityListArrived(const KMReply<QList<KMActivityListModel>> &reply,
                                         bool showHud, bool isAutoSearch)
{
    // The error is shown only for requests that showed a HUD; a quiet refresh fails silently.
    if (!reply.ok) {
        if (showHud)
            sv_showError(view(), reply.message, kToastSeconds);
        return;
    }
    // The quiet refresh leaves alone whatever the view shows.
    if (!showHud)
        return;
    sv_hideHUD(view());
    // A user tap with no archive shows the fetched list for a choice.
    if (!isAutoSearch) {
        showOptionView(reply.value);
        return;
    }
    // An automatic load with no activities chooses nothing, and the empty placeholder stays.
    if (reply.value.isEmpty())
        return;
    chooseActivity(reply.value.first());
    startSearchListWithIsAdd(false);
}

void KMMyCustomerVC::searchBtnClick()
{
    view()->endEditing();
    startSearchListWithIsAdd(false);
}

void KMMyCustomerVC::startSearchListWithIsAdd(bool isAdd)
{
    const QString fairId = m_kmTicketListItem->activityItem().mId;
    // Without an activity, the load-more footer is stopped so it does not keep waiting, and a
    // toast asks for an activity.
    if (fairId.isEmpty()) {
        m_bottomTableView->endLoadingMore();
        sv_showError(view(), QStringLiteral("请选择活动类型"), kToastSeconds);
        return;
    }
    if (!isAdd) {
        // A new search empties the list first and shows the loading placeholder.
        m_pager.clear(m_bottomDataSource);
        zr_showPlaceholderViewWithType(m_bottomTableView,
                                       ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                       IDConstStringRequesting, {});
    }
    // No request is sent when the pager hands back no receiver.
    QObject *receiver = isAdd ? m_pager.loadMore() : m_pager.reload();
    if (!receiver)
        return;
    // The ticket row's current text filters the owners; the pager supplies the page number.
    KMBaseReq::customerReqForMyTicketListWithFair_id(
        fairId, m_kmTicketItem->text(), m_pager.page(), receiver,
        [this](const KMReply<KMPage<KMCustomerModel>> &reply) {
            if (reply.ok)
                pageArrived(reply.value);
            else
                pageFailed(reply.message);
        });
}

void KMMyCustomerVC::pageArrived(const KMPage<KMCustomerModel> &page)
{
    // The server's page size is given to the pager before the page is merged.
    m_pager.setPageSize(page.pageSize);
    m_pager.arrived(m_bottomDataSource, page.list);
    if (m_bottomDataSource.isEmpty()) {
        zr_showPlaceholderViewWithType(m_bottomTableView,
                                       ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                       IDConstStringNoData, {});
    } else {
        zr_removePlaceholderView(m_bottomTableView);
    }
}

void KMMyCustomerVC::pageFailed(const QString &message)
{
    // The pager is told about the failure before the list is checked.
    m_pager.failed();
    // Owners already loaded stay in sight; the footer stays too, so the next
    // load-more asks the failed page again.
    if (!m_bottomDataSource.isEmpty()) {
        sv_showError(view(), message, kToastSeconds);
        return;
    }
    zr_showPlaceholderViewWithType(m_bottomTableView, ZRPlaceholderType::ZRPlaceholderTypeFail,
                                   message, {});
}

void KMMyCustomerVC::performRowAction(KMRowAction action)
{
    // Both top cells report through this method; actions other than scan and activity list are
    // ignored.
    switch (action) {
    case KMRowAction::didClickSannerBtn:
        didClickSannerBtn();
        break;
    case KMRowAction::didClickActivityListBtn:
        didClickActivityListBtn();
        break;
    default:
        break;
    }
}

void KMMyCustomerVC::ticketNumberEndEditing(const KMCustomerInputModelPtr &model,
                                            const QString &text)
{
    // Only the ticket row's text is kept, identified by its placeholder; a null model is ignored.
    // The search reads the text from the model, so no reload is needed.
    if (!model || model->placeholderS() != kTicketPlaceholder)
        return;
    m_kmTicketItem->setText(text);
}

void KMMyCustomerVC::didClickSannerBtn()
{
    view()->endEditing();
    auto *scanner = new KMCodeScanController;
    scanner->setCodeScanFromType(KMCodeScanFromType::KMCodeScanFromTypeReturnCode);
    // A scanned number fills the row; the search button starts the search.
    connect(scanner, &KMCodeScanController::scannedHandle, this, [this](const QString &code) {
        // The scanned code is written to the model and the table is redrawn to show it in the row.
        m_kmTicketItem->setText(code);
        m_topTableView->reloadData();
    });
    navigationController()->pushViewController(scanner, true);
}

void KMMyCustomerVC::didClickActivityListBtn()
{
    view()->endEditing();
    // The archive avoids a request. Without it, the list is fetched under a HUD and shown for a
    // choice rather than picked.
    const std::optional<QList<KMActivityListModel>> archived = archivedActivities();
    if (archived && !archived->isEmpty()) {
        showOptionView(*archived);
        return;
    }
    requestForActivityListWithShowHud(true, false);
}

void KMMyCustomerVC::animateActivityArrow(bool normal)
{
    // The cell can be missing when it is not on screen; the cast then yields null and nothing
    // animates.
    if (auto *cell = qobject_cast<KMCustomerSearchCell *>(m_topTableView->cellForRow({0, 1})))
        cell->animateActBtnWithNormal(normal);
}

void KMMyCustomerVC::showOptionView(const QList<KMActivityListModel> &activities)
{
    // An empty list shows a toast instead of an empty popup.
    if (activities.isEmpty()) {
        sv_showError(view(), QStringLiteral("暂无活动"), kToastSeconds);
        return;
    }
    animateActivityArrow(false);
    // The list must be stored before the popup is shown, because the popup reads its rows from it.
    m_optionDataSource = activities;
    makeOptionSelectView()->showAtFormRow(m_topTableView->cellForRow({0, 1}),
                                          QVBOptionSelectView::Below);
}

QVBOptionSelectView *KMMyCustomerVC::makeOptionSelectView()
{
    if (m_optionSelectView)
        return m_optionSelectView.get();
    // The row texts and row count are read from m_optionDataSource whenever the popup draws, so
    // the reused popup shows the latest list.
    m_optionSelectView = QVBOptionSelectView::formRowList(
        [this](int row) { return m_optionDataSource.value(row).fair_name; },
        [this] { return int(m_optionDataSource.size()); });
    QVBOptionSelectView *options = m_optionSelectView.get();
    connect(options, &QVBOptionSelectView::selectedOption, this, [this](const ui::IndexPath &path) {
        animateActivityArrow(true);
        // A choice only sets the activity; the search waits for the search button.
        if (path.row < 0 || path.row >= m_optionDataSource.size())
            return;
        chooseActivity(m_optionDataSource.at(path.row));
    });
    connect(options, &QVBOptionSelectView::dismissAct, this,
            [this] { animateActivityArrow(true); });
    return options;
}

void KMMyCustomerVC::showOperateView(const KMCustomerModel &customer, ui::View *operateBtn)
{
    // The popup is shared by all cells, so the tapped owner is remembered here for the chosen
    // operation.
    m_operateCustomer = customer;
    QVBOptionSelectView *operations = makeOperateCustomerView();
    // The shared popup is reloaded before each show.
    operations->reloadData();
    operations->vhShow = false;
    operations->optionType = 1;
    operations->edgeInsets = ui::EdgeInsets(0, 0, 10, 0);
    operations->showOffSetScale(0.5, 140, operateBtn, QVBOptionSelectView::Below);
}

QVBOptionSelectView *KMMyCustomerVC::makeOperateCustomerView()
{
    if (m_operateCustomerView)
        return m_operateCustomerView.get();
    m_operateCustomerDataSource = {kEditCustomer};
    m_operateCustomerView = std::make_unique<QVBOptionSelectView>();
    QVBOptionSelectView *operations = m_operateCustomerView.get();
    operations->setSeparatorStyle(ui::TableView::SeparatorStyle::SingleLine);
    operations->setSeparatorColor(km_lineColor());
    operations->setSeparatorInsets(ui::EdgeInsets());
    operations->canEdit = false;
    operations->setRowTexts([this](int row) { return m_operateCustomerDataSource.value(row); });
    operations->rowNumber = [this] { return int(m_operateCustomerDataSource.size()); };
    operations->optionCellHeight = [] { return 35.f; };
    connect(operations, &QVBOptionSelectView::selectedOption, this,
            [this](const ui::IndexPath &path) {
                // The selection is matched by text, so a new operation needs its own branch here.
                if (m_operateCustomerDataSource.value(path.row) == kEditCustomer)
                    operateCustomerForCustomerEidt();
            });
    return operations;
}

void KMMyCustomerVC::operateCustomerForCustomerEidt()
{
    auto *record = new KMCustomerEditVC;
    // The edit screen is opened for the owner that was tapped last.
    record->setCustomer_id(m_operateCustomer.contacts_id);
    navigationController()->pushViewController(record, true);
}

void KMMyCustomerVC::pushNewCustomer()
{
    view()->endEditing();
    navigationController()->pushViewController(new KMNewCustomerVC, true);
}

int KMMyCustomerVC::numberOfRows(ui::TableView *table, int)
{
    // One source serves both tables; any table other than the top one is treated as the owner
    // list.
    return int(table == m_topTableView ? m_topDataSource.size() : m_bottomDataSource.size());
}

ui::TableViewCell *KMMyCustomerVC::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    if (table == m_topTableView) {
        const KMCustomerInputModelPtr model = m_topDataSource.value(path.row);
        // Rows with a right button get the search cell; the rest get a plain input cell.
        if (model && model->isExistRightBtn()) {
            auto *cell = static_cast<KMCustomerSearchCell *>(
                table->dequeueReusableCell(KMCustomerSearchCell::kIdentifier, path));
            cell->configCustomerInputCell(model, path);
            return cell;
        }
        auto *cell = static_cast<KMCustomerInputCell *>(
            table->dequeueReusableCell(KMCustomerInputCell::kIdentifier, path));
        cell->configCustomerInputCell(model, path);
        return cell;
    }
    auto *cell = static_cast<KMCustomerListCell *>(
        table->dequeueReusableCell(KMCustomerListCell::kIdentifier, path));
    // value() yields a default owner for a row outside the list.
    cell->configCustomerListCellWithModel(m_bottomDataSource.value(path.row));
    return cell;
}

qreal KMMyCustomerVC::heightForRow(ui::TableView *table, const ui::IndexPath &)
{
    return table == m_topTableView ? kTopRowHeight : kListRowHeight;
}

qreal KMMyCustomerVC::heightForHeader(ui::TableView *table, int)
{
    // Only the top table gets a real header, 10 points tall, which matches the view below.
    return table == m_topTableView ? 10 : 0.01;
}

ui::View *KMMyCustomerVC::viewForHeader(ui::TableView *table, int)
{
    if (table != m_topTableView)
        return nullptr;
    return new ui::View(QRectF(0, 0, ui::Screen::width(), 10));
}

void KMMyCustomerVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    // Selecting an owner row only clears the highlight; operations go through each cell's operate
    // button.
    table->deselectRow(path, true);
}
