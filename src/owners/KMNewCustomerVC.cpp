/*
 * Registers a new outreach ticket through a form: a segmented control picks a paper or an
 * electronic ticket, and a grouped table shows five sections of shared row models (activity and
 * ticket number, owner details, pay state, gift, customer source) that the cells write into. Row
 * buttons go through didClickRowAction, which records m_operateIndexPath; the activity, pay-type
 * and gift choices share one pop-up list whose content follows m_selectViewType, while the
 * scanner, location and source screens are pushed and write back through their signals. Done
 * checks the required fields, queries the phone as a member, asks for confirmation, then sends the
 * ticket and, by pay state and price, pops, shows a success alert or pushes the deposit screen.
 * m_isRegistering blocks a second Done while the member check or the registration request is out.
 */
#include "KMNewCustomerVC.h"

#include "KMAlertView.h"
#include "KMCodeScanController.h"
#include "KMInputActButton.h"
#include "KMLocationChooseVC.h"
#include "KMMarkInputCell.h"
#include "KMPayTicketMoneyVC.h"
#include "QVBOptionSelectView.h"
#include "SVCustomSourceListController.h"
#include "UIView+KMHUD.h"

#include "IDConstStrings.h"
#include "KMActivityArchive.h"
#include "KMCheckTicketReq.h"
#include "KMCustomerReq.h"
#include "KMJsonText.h"
#include "KMOutreachTicket.h"

#include "Alerts.h"
#include "Controls.h"
#include "Font.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"
#include "Window.h"

#include <memory>

namespace {
// Reuse identifier of the plain customer-source cell, kept apart from the input cells' identifiers
// so a dequeue never returns a cell of the wrong class.
const QString kSourceCellIdentifier = QStringLiteral("customSourceId");
// The note row is recognised by this placeholder in heightForRow and cellForRow, so the text is
// both its label and its key.
const QString kMarkPlaceholder = QStringLiteral("备注");
// Likewise the key by which cellForRow sends the source row to sourceCell.
const QString kSourcePlaceholder = QStringLiteral("客户来源");
const QColor kTint(24, 180, 237);
// What the form's keyboard number means to the input cells: a number pad.
constexpr qint64 kNumberPad = 4;
// A header or footer that takes no room.
constexpr qreal kLeastHeight = 0.01;
// Both section numbers must match the order of m_dataSource in initData: gift is the fourth list,
// source the fifth.
constexpr int kSourceSection = 4;
constexpr int kGiftSection = 3;

// A row gets an action button exactly when normalImage is non-empty; the name row, for example,
// passes no image and so shows no button and has action None.
KMCustomerInputModelPtr makeRow(const QString &placeholder, const QString &text,
                                const QString &normalImage = {}, const QString &highImage = {},
                                KMRowAction method = KMRowAction::None)
{
    return std::make_shared<KMCustomerInputModel>(KMCustomerInputModel::factoryCustomerInputModel(
        placeholder, text, !normalImage.isEmpty(), normalImage, highImage, method));
}

// A white header 30 high across the screen with a label inset 20 from the left; labelWidth lets a
// caller leave room on the right, as the gift header does with width - 120 for its switch.
ui::View *sectionTitleView(const QString &title, qreal labelWidth, const QColor &color,
                           Qt::Alignment alignment)
{
    auto *header = new ui::View(QRectF(0, 0, ui::Screen::width(), 30));
    header->setBackgroundColor(Qt::white);
    auto *label = new ui::Label(title, header);
    label->setFrame(QRectF(20, 0, labelWidth, 30));
    label->setTextColor(color);
    label->setFont(ui::systemFont(18));
    label->setTextAlignment(alignment);
    return header;
}
} // namespace

// Nothing is built until viewDidLoad.
KMNewCustomerVC::KMNewCustomerVC(QObject *parent) : ui::ViewController(parent)
{}

KMNewCustomerVC::~KMNewCustomerVC()
{
    // Detaches the table's source so the table stops calling back into this controller while it is
    // being destroyed.
    if (m_tableView)
        m_tableView->setSource(nullptr);
}

void KMNewCustomerVC::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setTitle(QStringLiteral("新增外推票"));
    navigationItem()->setLeftItem(
        {.title = QStringLiteral("取消"), .action = [this] { cancelHandle(); }, .receiver = this});
    navigationItem()->setRightItem(
        {.title = QStringLiteral("完成"), .action = [this] { doneHandle(); }, .receiver = this});
    // createUI must come first: initData hands its row models to the table that createUI makes.
    createUI();
    initData();
    // Both requests start quietly: the activity archive is refreshed without opening any list, and
    // the gift list is filled so the gift switch can preselect its first entry.
    requestForActivityListWithShowHud(false);
    requestGiftAndChannelData(true, false);
}

void KMNewCustomerVC::createUI()
{
    const QRectF bounds = view()->bounds();
    m_segmentCtl =
        new ui::SegmentedControl({QStringLiteral("纸质票"), QStringLiteral("电子票")}, view());
    // Centred 180 wide and 20 from the top; with a bounds width of 375 its x is (375 - 180) / 2 =
    // 97.5.
    m_segmentCtl->setFrame(QRectF((bounds.width() - 180) / 2, 20, 180, 36));
    m_segmentCtl->setAutoresizing(ui::View::FlexibleLeftMargin | ui::View::FlexibleRightMargin);
    m_segmentCtl->setBackgroundColor(Qt::white);
    m_segmentCtl->setTintColor(kTint);
    m_segmentCtl->setTitleFont(ui::systemFont(16));
    m_segmentCtl->setTitleColor(Qt::white, true);
    m_segmentCtl->setTitleColor(Qt::black, false);
    // Index 0 is the paper ticket and 1 the electronic one; numberOfRows, doneHandle,
    // verifyUserInfo and addTicket all read it this way.
    m_segmentCtl->setSelectedIndex(0);
    // A change of kind only reloads the table, so numberOfRows drops or restores the ticket-number
    // row.
    connect(m_segmentCtl, &ui::SegmentedControl::valueChanged, this,
            &KMNewCustomerVC::segmentChangeHandle);

    // The table starts 5 below the control, at 20 + 36 + 5 = 61, and takes the rest of the height.
    const qreal top = m_segmentCtl->frame().bottom() + 5;
    m_tableView = new ui::TableView(ui::TableView::Style::Grouped, view());
    m_tableView->setFrame(QRectF(0, top, bounds.width(), bounds.height() - top));
    m_tableView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
}

void KMNewCustomerVC::initData()
{
    // The first pay type is the form's preselected pay state, shown in the pay-type row below.
    m_payTypeArray = KMPayTypeModel::allPayTypes();

    m_kmTicketListItem =
        makeRow(QStringLiteral("活动名称"), QString(), KMInputActButton::kArrowNormal,
                KMInputActButton::kArrowHigh, KMRowAction::didClickActivityListBtn);
    // The first archived activity is preselected, so a form opened after an earlier fetch starts
    // with an activity chosen; without an archive the row stays empty and doneHandle refuses until
    // one is picked.
    const std::optional<QList<KMActivityListModel>> archived = KMActivityArchive::stored(false);
    if (archived && !archived->isEmpty()) {
        m_kmTicketListItem->setActivityItem(archived->first());
        m_kmTicketListItem->setText(archived->first().fair_name);
    }

    m_kmTicketItem =
        makeRow(QStringLiteral("输入票号"), QString(), QStringLiteral("KM_MyCustomer_scan"),
                QStringLiteral("KM_MyCustomer_scan_hign"), KMRowAction::didClickSannerBtn);
    m_kmTicketItem->setKeyboardType(kNumberPad);
    // If a scanned code is already held when the view loads, the ticket row is prefilled and
    // looked up at once.
    if (!m_qrScanCodeS.isEmpty()) {
        m_kmTicketItem->setText(m_qrScanCodeS);
        requestTicketInfo(m_qrScanCodeS);
    }

    m_kmNameItem = makeRow(QStringLiteral("姓名"), QString());
    // Length limits: name 5 characters, phone 11, note 200.
    m_kmNameItem->setMaxLimit(5);
    m_kmPhoneItem = makeRow(QStringLiteral("手机号"), QString());
    m_kmPhoneItem->setKeyboardType(kNumberPad);
    m_kmPhoneItem->setMaxLimit(11);
    m_kmLocItem =
        makeRow(QStringLiteral("地址"), QString(), QStringLiteral("KM_MyCustomer_location"),
                QStringLiteral("KM_MyCustomer_location_hign"), KMRowAction::didClickLocationBtn);
    m_kmMarkItem = makeRow(kMarkPlaceholder, QString());
    m_kmMarkItem->setMaxLimit(200);

    m_kmPayTypeItem = makeRow(QStringLiteral("支付状态"), m_payTypeArray.first().name,
                              KMInputActButton::kArrowNormal, KMInputActButton::kArrowHigh,
                              KMRowAction::didClickPayTypeBtn);
    m_kmPayTypeItem->setPayTypeItem(m_payTypeArray.first());
    // The gift row starts with an empty text; switchAction or the pop-up list fills it.
    m_kmGiftItem =
        makeRow(QStringLiteral("赠送礼品"), QStringLiteral(""), KMInputActButton::kArrowNormal,
                KMInputActButton::kArrowHigh, KMRowAction::didClickGiftSelectBtn);

    // Five sections in the order kGiftSection and kSourceSection expect; the source row's model
    // carries only the placeholder, and its shown text comes from m_selectedChannelItem in
    // sourceCell.
    m_dataSource = {{m_kmTicketListItem, m_kmTicketItem},
                    {m_kmNameItem, m_kmPhoneItem, m_kmLocItem, m_kmMarkItem},
                    {m_kmPayTypeItem},
                    {m_kmGiftItem},
                    {makeRow(kSourcePlaceholder, QString())}};
    // The source is set only after every model exists, so the first reload sees the whole form.
    m_tableView->setSource(this);
    m_tableView->reloadData();
}

// ---- the table ----

int KMNewCustomerVC::numberOfRows(ui::TableView *, int section)
{
    // An electronic ticket has no number to type: its row is dropped from
    // view but keeps its text.
    if (section == 0 && m_segmentCtl && m_segmentCtl->selectedIndex() == 1)
        return 1;
    // value() gives an empty list for a section out of range, so such a section reports no rows.
    return int(m_dataSource.value(section).size());
}

qreal KMNewCustomerVC::heightForRow(ui::TableView *, const ui::IndexPath &path)
{
    // With the gift switch off the gift row is kept but collapsed to almost no height, and
    // cellForRow hides its cell.
    if (path.section == kGiftSection)
        return m_isGiftOn ? 60 : kLeastHeight;
    const KMCustomerInputModelPtr model = m_dataSource.value(path.section).value(path.row);
    // The note row is 100 high and every other row 60, including a path with no model.
    return model && model->placeholderS() == kMarkPlaceholder ? 100 : 60;
}

qreal KMNewCustomerVC::heightForHeader(ui::TableView *, int section)
{
    switch (section) {
    case 0:
        return 10;
    case 1:
    case 2:
        return 30;
    case kGiftSection:
        // The gift header is 30 high while gifts are on and 50 while they are off.
        return m_isGiftOn ? 30 : 50;
    default:
        return kLeastHeight;
    }
}

qreal KMNewCustomerVC::heightForFooter(ui::TableView *, int section)
{
    // Room for the footer only once a ticket look-up has set m_ticket_name.
    return section == 0 && !m_ticket_name.isEmpty() ? 20 : kLeastHeight;
}

ui::View *KMNewCustomerVC::viewForHeader(ui::TableView *, int section)
{
    const qreal width = ui::Screen::width();
    switch (section) {
    case 1:
        return sectionTitleView(QStringLiteral("业主信息"), width - 40, Qt::black, Qt::AlignCenter);
    case 2:
        return sectionTitleView(QStringLiteral("支付状态"), width - 40, Qt::black, Qt::AlignCenter);
    case kGiftSection: {
        ui::View *header =
            sectionTitleView(QStringLiteral("是否赠送礼品"), width - 120, QColor(128, 128, 128),
                             Qt::AlignLeft | Qt::AlignVCenter);
        // Each header request builds a fresh switch whose state is read from m_isGiftOn, so a
        // reload always shows the current choice.
        auto *giftSwitch = new ui::Switch(header);
        // Right-aligned 20 from the screen's edge.
        giftSwitch->setFrameOrigin(QPointF(width - 20 - giftSwitch->frame().width(), 1));
        giftSwitch->setOn(m_isGiftOn);
        connect(giftSwitch, &ui::Switch::valueChanged, this, &KMNewCustomerVC::switchAction);
        return header;
    }
    default: {
        auto *header = new ui::View(QRectF(0, 0, width, 10));
        header->setBackgroundColor(Qt::white);
        return header;
    }
    }
}

ui::View *KMNewCustomerVC::viewForFooter(ui::TableView *, int section)
{
    // Only the first section has a footer: the look-up result, that is the ticket's fair name, the
    // error message, or 未知.
    if (section != 0 || m_ticket_name.isEmpty())
        return nullptr;
    const qreal width = ui::Screen::width();
    auto *footer = new ui::View(QRectF(0, 0, width, 20));
    auto *label = new ui::Label(m_ticket_name, footer);
    label->setFrame(QRectF(29, 0, width - 30, 20));
    label->setTextColor(Qt::red);
    label->setFont(ui::systemFont(15));
    return footer;
}

// The cell kind is chosen by placeholder: the source row goes to sourceCell, the note row to a
// KMMarkInputCell, every other row to a KMCustomerInputCell.
ui::TableViewCell *KMNewCustomerVC::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    const KMCustomerInputModelPtr model = m_dataSource.value(path.section).value(path.row);
    const QString placeholder = model ? model->placeholderS() : QString();
    if (placeholder == kSourcePlaceholder)
        return sourceCell(table);
    if (placeholder == kMarkPlaceholder) {
        auto *cell = static_cast<KMMarkInputCell *>(
            table->dequeueReusableCell(KMMarkInputCell::kIdentifier));
        // Signals are connected only when a cell is created, so a reused cell is never connected
        // twice; the lambda reads the cell's model when editing ends, so it follows whichever row
        // the cell shows then.
        if (!cell) {
            cell = new KMMarkInputCell;
            connect(cell, &KMMarkInputCell::didInputEndEditingBlock, this,
                    [this](KMMarkInputCell *edited) {
                        didInputEndEditing(edited->inputModel(), edited->inputModel()
                                                                     ? edited->inputModel()->text()
                                                                     : QString());
                    });
        }
        cell->configMarkInputCell(model, path);
        cell->setHidden(false);
        return cell;
    }
    auto *cell = static_cast<KMCustomerInputCell *>(
        table->dequeueReusableCell(KMCustomerInputCell::kIdentifier));
    if (!cell) {
        cell = new KMCustomerInputCell;
        connect(cell, &KMCustomerInputCell::didClickActBtnBlock, this,
                &KMNewCustomerVC::didClickRowAction);
        connect(cell, &KMCustomerInputCell::didInputEndEditingBlock, this,
                &KMNewCustomerVC::didInputEndEditing);
    }
    // Binds the cell to this row's model and path; the path comes back with its button signal.
    cell->configCustomerInputCell(model, path);
    // A reload hands the rows' cells out in another order: the turn of the
    // open list's arrow is the form's to keep, not a cell's.
    cell->setActBtnTurned(m_actBtnTurned && path == m_operateIndexPath);
    // Cells are reused: every row states whether it shows.
    cell->setHidden(path.section == kGiftSection && !m_isGiftOn);
    return cell;
}

ui::TableViewCell *KMNewCustomerVC::sourceCell(ui::TableView *table)
{
    ui::TableViewCell *cell = table->dequeueReusableCell(kSourceCellIdentifier);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, kSourceCellIdentifier);
        cell->textLabel()->setFont(ui::boldSystemFont(15));
        cell->setAccessory(ui::TableViewCell::Accessory::DisclosureIndicator);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    }
    // With a chosen channel the text reads 客户来源-source name-channel name; otherwise only the
    // placeholder shows.
    cell->textLabel()->setText(m_selectedChannelItem ? QStringLiteral("客户来源-%1-%2")
                                                           .arg(m_selectedChannelItem->sourceName,
                                                                m_selectedChannelItem->name)
                                                     : kSourcePlaceholder);
    cell->setHidden(false);
    return cell;
}

void KMNewCustomerVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    // Only the source row reacts to a tap; the chosen channel comes back through
    // customSourceChannelSelect.
    table->deselectRow(path, true);
    if (path.section != kSourceSection || path.row != 0 || !navigationController())
        return;
    auto *sources = new SVCustomSourceListController;
    connect(sources, &SVCustomSourceListController::customSourceChannelSelect, this,
            &KMNewCustomerVC::didSelectSourceChannelHandle);
    navigationController()->pushViewController(sources, true);
}

// ---- row actions ----

void KMNewCustomerVC::didClickRowAction(KMRowAction methodS, const ui::IndexPath &indexPath)
{
    // Stored before dispatch: the pop-up list opens at and writes into the row at this path, and
    // the arrow animation and cellForRow use it too.
    m_operateIndexPath = indexPath;
    switch (methodS) {
    case KMRowAction::didClickActivityListBtn:
        didClickActivityListBtn();
        break;
    case KMRowAction::didClickSannerBtn:
        didClickSannerBtn();
        break;
    case KMRowAction::didClickLocationBtn:
        didClickLocationBtn();
        break;
    case KMRowAction::didClickPayTypeBtn:
        didClickPayTypeBtn();
        break;
    case KMRowAction::didClickGiftSelectBtn:
        didClickGiftSelectBtn();
        break;
    default:
        break;
    }
}

void KMNewCustomerVC::didInputEndEditing(const KMCustomerInputModelPtr &model, const QString &text)
{
    // Both input cell kinds report here when editing ends.
    if (!model)
        return;
    // A row that has been edited holds a text, empty or not: the
    // registration sends an emptied ticket or note field as an empty value
    // and leaves out only what was never touched.
    if (model->text().isNull())
        model->setText(QStringLiteral(""));
    // Any non-empty ticket number starts a look-up; an emptied one leaves the previous
    // m_ticket_name in the footer.
    if (model == m_kmTicketItem && !text.isEmpty())
        requestTicketInfo(text);
}

void KMNewCustomerVC::cancelHandle()
{
    if (ui::NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}

void KMNewCustomerVC::segmentChangeHandle()
{
    m_tableView->reloadData();
}

void KMNewCustomerVC::didClickActivityListBtn()
{
    view()->endEditing();
    // An archived list opens at once; without one the list is fetched with a HUD and opens when
    // the answer arrives.
    const std::optional<QList<KMActivityListModel>> archived = KMActivityArchive::stored(false);
    if (archived && !archived->isEmpty()) {
        showOptionView(*archived);
        return;
    }
    requestForActivityListWithShowHud(true);
}

void KMNewCustomerVC::showOptionView(const QList<KMActivityListModel> &activities)
{
    // An empty list shows 暂无活动 and opens nothing; otherwise it is copied so the pop-up reads a
    // list that does not change under it.
    if (activities.isEmpty()) {
        sv_showError(view(), QStringLiteral("暂无活动"), kToastSeconds);
        return;
    }
    m_optionActivities = activities;
    openOptionList(SelectActivities, QVBOptionSelectView::Below);
}

void KMNewCustomerVC::requestForActivityListWithShowHud(bool showHud)
{
    // showHud decides both whether a HUD shows and whether a good answer opens the list.
    if (showHud)
        sv_showActivityMessage(view(), IDConstStringRequesting);
    // The archive is the account's, not the form's: a good answer is kept
    // whenever it comes, even after the form has gone. What the form shows
    // ends when it leaves the stack.
    KMActivityArchive::request(false, requestReceiver(),
                               [this, showHud](const KMActivityArchive::Answer &reply) {
                                   if (!reply.ok) {
                                       if (showHud)
                                           sv_showError(view(), reply.message, kToastSeconds);
                                       return;
                                   }
                                   // The quiet request leaves alone a HUD that something else
                                   // shows.
                                   if (!showHud)
                                       return;
                                   sv_hideHUD(view());
                                   showOptionView(reply.value);
                               });
}

void KMNewCustomerVC::requestTicketInfo(const QString &ticketNumber)
{
    // A newer look-up drops the one before, which its receiver's going stops.
    KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(
        ticketNumber, m_ticketLookup.next(requestReceiver()),
        [this](const KMReply<std::pair<QString, QString>> &reply) {
            // On success the footer shows the first value of the answer; on failure the error
            // message, or 未知 when it is empty; the reload puts it in section 0's footer.
            if (reply.ok)
                m_ticket_name = reply.value.first;
            else
                m_ticket_name = reply.message.isEmpty() ? QStringLiteral("未知") : reply.message;
            if (m_tableView)
                m_tableView->reloadData();
        });
}

void KMNewCustomerVC::didClickSannerBtn()
{
    view()->endEditing();
    if (!navigationController())
        return;
    // The scanned code replaces the ticket number, is shown at once and is looked up as if typed.
    auto *scanner = new KMCodeScanController;
    scanner->setCodeScanFromType(KMCodeScanFromType::KMCodeScanFromTypeReturnCode);
    connect(scanner, &KMCodeScanController::scannedHandle, this, [this](const QString &code) {
        m_kmTicketItem->setText(code);
        m_tableView->reloadData();
        requestTicketInfo(code);
    });
    navigationController()->pushViewController(scanner, true);
}

void KMNewCustomerVC::didClickLocationBtn()
{
    view()->endEditing();
    if (!navigationController())
        return;
    // The chosen place name becomes the address row's text.
    auto *chooser = new KMLocationChooseVC;
    connect(chooser, &KMLocationChooseVC::didFinishChooseLocationBlock, this,
            [this](const QString &name) {
                m_kmLocItem->setText(name);
                m_tableView->reloadData();
            });
    navigationController()->pushViewController(chooser, true);
}

void KMNewCustomerVC::didClickPayTypeBtn()
{
    view()->endEditing();
    // All pay types are offered, in a list opening below the row.
    m_optionPayTypes = m_payTypeArray;
    openOptionList(SelectPayTypes, QVBOptionSelectView::Below);
}

void KMNewCustomerVC::switchAction(bool on)
{
    // Turning gifts on preselects the first loaded gift, replacing any earlier pick; turning them
    // off keeps the gift model, and addTicket then ignores it.
    m_isGiftOn = on;
    if (on && m_gifActivityList && !m_gifActivityList->isEmpty()) {
        m_kmGiftItem->setGiftItem(m_gifActivityList->first());
        m_kmGiftItem->setText(m_gifActivityList->first().activity_name);
    }
    m_tableView->reloadData();
    // Scrolls the gift row into view once it has grown back.
    m_tableView->scrollToRow({kGiftSection, 0}, ui::TableView::ScrollPosition::None, false);
}

void KMNewCustomerVC::didClickGiftSelectBtn()
{
    view()->endEditing();
    // Three cases: no gift list fetched yet starts a fetch with a HUD that calls back here; an
    // empty list shows the no-data toast; otherwise the list opens above the row.
    if (!m_gifActivityList) {
        requestGiftAndChannelData(false, true);
        return;
    }
    if (m_gifActivityList->isEmpty()) {
        sv_showError(view(), IDConstStringNoData, kToastSeconds);
        return;
    }
    m_optionGifts = *m_gifActivityList;
    openOptionList(SelectGifts, QVBOptionSelectView::Above);
}

// A quiet fetch only stores the gift list; a loud one hides its HUD and re-enters
// didClickGiftSelectBtn, now with a list. A failure leaves m_gifActivityList unset, so the next
// gift tap fetches again.
void KMNewCustomerVC::requestGiftAndChannelData(bool quiet, bool)
{
    if (!quiet)
        sv_showActivityMessage(view(), IDConstStringRequesting);
    KMBaseReq::customerReqForChannelFinishRequest(
        requestReceiver(),
        [this,
         quiet](const KMReply<std::pair<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>>>
                    &reply) {
            if (!reply.ok) {
                if (!quiet)
                    sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            m_gifActivityList = reply.value.first;
            if (quiet)
                return;
            sv_hideHUD(view());
            didClickGiftSelectBtn();
        });
}

void KMNewCustomerVC::didSelectSourceChannelHandle(const SVChannelItem &channel)
{
    m_selectedChannelItem = channel;
    // Only the source section is reloaded, redrawing its cell's text.
    m_tableView->reloadSections({kSourceSection});
}

// ---- the pop-up list ----

void KMNewCustomerVC::openOptionList(uint type, uint direction)
{
    // The type must be set before the list is made or shown, since its title and count callbacks
    // read it; the row's arrow turns before the list appears at the operated cell.
    m_selectViewType = type;
    animateCellWithNormal(false);
    makeOptionSelectView()->showAtFormRow(m_tableView->cellForRow(m_operateIndexPath), direction);
}

QVBOptionSelectView *KMNewCustomerVC::makeOptionSelectView()
{
    // Made once; both callbacks read m_selectViewType when called, so one view serves activities,
    // pay types and gifts. With SelectGifts, row 2 is m_optionGifts' third activity_name, and
    // value() gives an empty default past the end.
    if (m_optionSelectView)
        return m_optionSelectView.get();
    m_optionSelectView = QVBOptionSelectView::formRowList(
        [this](int row) {
            if (m_selectViewType == SelectPayTypes)
                return m_optionPayTypes.value(row).name;
            if (m_selectViewType == SelectGifts)
                return m_optionGifts.value(row).activity_name;
            return m_optionActivities.value(row).fair_name;
        },
        [this] { return optionCount(); });
    QVBOptionSelectView *options = m_optionSelectView.get();
    // Closing without a choice turns the arrow back.
    connect(options, &QVBOptionSelectView::dismissAct, this,
            [this] { animateCellWithNormal(true); });
    connect(options, &QVBOptionSelectView::selectedOption, this, &KMNewCustomerVC::didSelectOption);
    return options;
}

int KMNewCustomerVC::optionCount() const
{
    // Any type other than pay types or gifts counts activities, matching the title callback's
    // fallback.
    switch (m_selectViewType) {
    case SelectPayTypes:
        return int(m_optionPayTypes.size());
    case SelectGifts:
        return int(m_optionGifts.size());
    default:
        return int(m_optionActivities.size());
    }
}

void KMNewCustomerVC::didSelectOption(const ui::IndexPath &path)
{
    // The choice goes into the row at m_operateIndexPath; a missing model or a row out of range is
    // ignored, and the row's item and its shown text are set together.
    animateCellWithNormal(true);
    const KMCustomerInputModelPtr model =
        m_dataSource.value(m_operateIndexPath.section).value(m_operateIndexPath.row);
    if (!model || path.row < 0 || path.row >= optionCount())
        return;
    if (m_selectViewType == SelectPayTypes) {
        model->setPayTypeItem(m_optionPayTypes.at(path.row));
        model->setText(m_optionPayTypes.at(path.row).name);
    } else if (m_selectViewType == SelectGifts) {
        model->setGiftItem(m_optionGifts.at(path.row));
        model->setText(m_optionGifts.at(path.row).activity_name);
    } else {
        model->setActivityItem(m_optionActivities.at(path.row));
        model->setText(m_optionActivities.at(path.row).fair_name);
    }
    m_tableView->reloadData();
}

void KMNewCustomerVC::animateCellWithNormal(bool normal)
{
    // The flag outlives the cell, so cellForRow restores the arrow after reloads; the visible
    // cell, if any, animates now.
    m_actBtnTurned = !normal;
    if (auto *cell =
            qobject_cast<KMCustomerInputCell *>(m_tableView->cellForRow(m_operateIndexPath)))
        cell->animateActBtnWithNormal(normal);
}

// ---- the registration ----

void KMNewCustomerVC::doneHandle()
{
    // One registration at a time: a second tap while the member check or the
    // registration is out would register the ticket twice.
    if (m_isRegistering)
        return;
    // The field being edited writes its text into its row first.
    view()->endEditing();
    // Only a paper ticket needs a number; an electronic ticket skips the check, but its hidden
    // row's text is still sent by addTicket.
    const bool paper = m_segmentCtl->selectedIndex() == 0;
    // Checked in order and the first missing field wins: with an activity chosen but name and
    // phone empty, only 请输入姓名 shows.
    QString failure;
    if (m_kmTicketListItem->activityItem().mId.isEmpty())
        failure = QStringLiteral("请选择活动名称");
    else if (paper && m_kmTicketItem->text().isEmpty())
        failure = QStringLiteral("请输入票号");
    else if (m_kmNameItem->text().isEmpty())
        failure = QStringLiteral("请输入姓名");
    else if (m_kmPhoneItem->text().isEmpty())
        failure = QStringLiteral("请输入手机号");
    else if (m_kmLocItem->text().isEmpty())
        failure = QStringLiteral("请输入地址");
    if (!failure.isEmpty()) {
        sv_showError(view(), failure, kToastSeconds);
        return;
    }
    // Note, pay state and source are not required; the gift is checked in addTicket.
    verifyUserInfo();
}

void KMNewCustomerVC::verifyUserInfo()
{
    // Set for the member query and cleared when it answers, good or bad; addTicket sets it again
    // for the registration.
    m_isRegistering = true;
    const QString phone = m_kmPhoneItem->text();
    KMBaseReq::getMemberForPhoneNumber(
        phone, requestReceiver(), [this, phone](const KMReply<qint64> &reply) {
            m_isRegistering = false;
            if (!reply.ok) {
                sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            QString message;
            QString goOn;
            // A non-zero answer warns that the owner may be a business, gift group or learner;
            // zero asks to confirm the ticket, or the phone for an electronic one.
            if (reply.value != 0) {
                message = QStringLiteral("该业主疑似为：商家/礼品团/学习\n继续添加");
                goOn = QStringLiteral("继续添加");
            } else {
                message =
                    m_segmentCtl->selectedIndex() == 0
                        ? QStringLiteral("请再次确认该【家博会门票】与业主手里的是否一致")
                        : QStringLiteral("请再次确认该【%1】与业主的手机号是否一致").arg(phone);
                goOn = QStringLiteral("确认");
            }
            auto *alert =
                new ui::AlertView(QStringLiteral("提示"), message, QStringLiteral("取消"), {goOn});
            connect(alert, &ui::AlertView::clicked, requestReceiver(), [this, alert](int index) {
                // Any button other than cancel goes on to register.
                if (index != alert->cancelButtonIndex())
                    addTicket();
            });
            alert->show();
        });
}

// The window, bar and back control included: the staff member stays on the
// form until the registration has answered, so that a registered ticket is
// never left without the deposit screen it leads to.
ui::View *KMNewCustomerVC::registrationHUDView()
{
    return ui::Window::keyWindow();
}

void KMNewCustomerVC::addTicket()
{
    // Empty when no pay type is held; didAddTicket compares this value.
    const QString payState =
        m_kmPayTypeItem->payTypeItem() ? m_kmPayTypeItem->payTypeItem()->mId : QString();
    // A ticket or note row that was never filled holds a null text, which
    // sends no key.
    KMOutreachTicket ticket;
    ticket.fairId = m_kmTicketListItem->activityItem().mId;
    ticket.ticketNo = m_kmTicketItem->text();
    ticket.ownerName = m_kmNameItem->text();
    ticket.ownerPhone = m_kmPhoneItem->text();
    ticket.ticketAddress = m_kmLocItem->text();
    ticket.ticketNote = m_kmMarkItem->text();
    ticket.payState = payState;
    if (m_selectedChannelItem) {
        ticket.channelType = m_selectedChannelItem->typeId;
        ticket.channelCode = m_selectedChannelItem->channelCode;
    }
    ticket.paper = m_segmentCtl->selectedIndex() == 0;
    // With gifts on, a missing gift id stops with a toast before the HUD shows or anything is
    // sent.
    if (m_isGiftOn) {
        const QString giftId = m_kmGiftItem->giftItem() ? m_kmGiftItem->giftItem()->mId : QString();
        if (giftId.isEmpty()) {
            sv_showError(view(), QStringLiteral("请选择赠送礼品"), kToastSeconds);
            return;
        }
        ticket.channelActivityId = giftId;
    }

    sv_showActivityMessage(registrationHUDView(), IDConstStringRequesting);
    m_isRegistering = true;
    // The request is built from ticket.params(); payState is captured so the answer can be routed
    // by it.
    KMBaseReq::customerReqForTicketAddWithParamer(
        ticket.params(), requestReceiver(),
        [this, payState](const KMReply<KMRegisteredTicket> &reply) {
            m_isRegistering = false;
            if (!reply.ok) {
                sv_showError(registrationHUDView(), reply.message, kToastSeconds);
                return;
            }
            didAddTicket(reply.value, payState);
        });
}

void KMNewCustomerVC::didAddTicket(const KMRegisteredTicket &ticket, const QString &payState)
{
    ui::NavigationController *navigation = navigationController();
    // Pay states 1 and 3 return to the previous screen; every other state is decided by price
    // below.
    if (payState == QLatin1String("1") || payState == QLatin1String("3")) {
        sv_hideHUD(registrationHUDView());
        navigation->popViewController(true);
        return;
    }
    const QString &price = ticket.ticketPrice;
    // Only a deposit needs the registration's id: without it there is no
    // order to make. Everywhere else the ticket is registered, and calling
    // it a failure would invite a second registration of the same ticket.
    const QString &ticketId = ticket.superId;
    // Taking price by kmIntegerValue: 0 shows the success alert and returns to the root, while 50
    // with a registration id opens the deposit screen and 50 without one shows the request-failed
    // toast.
    if (kmIntegerValue(price) >= 1 && ticketId.isEmpty()) {
        sv_showError(registrationHUDView(), IDConstStringRequestFailed, kToastSeconds);
        return;
    }
    // Hidden before either remaining way out, the alert or the deposit screen.
    sv_hideHUD(registrationHUDView());
    if (kmIntegerValue(price) < 1) {
        auto *alert = new KMAlertView(
            QStringLiteral("新增外推票成功！"), QString(), this,
            [this](KMAlertView *, bool, int) {
                if (ui::NavigationController *stack = navigationController())
                    stack->popToRootViewController(true);
            },
            QStringLiteral("确定"));
        alert->show();
        return;
    }
    // The deposit screen is pushed above the form, with the registration's id, fair, price and
    // ticket number.
    auto *deposit = new KMPayTicketMoneyVC;
    deposit->setTicket_id(ticketId);
    deposit->setFair_id(ticket.fairId);
    deposit->setTicket_price(price);
    deposit->setTicket_num(ticket.ticketNum);
    navigation->pushViewController(deposit, true);
}
