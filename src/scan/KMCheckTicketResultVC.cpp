/*
 * Shows the result of one ticket check and a short follow-up form, then sends the form and returns
 * to the previous screen. viewDidLoad sets the title from m_resultModel, builds the three row
 * models (category, count, note) and lays out a table with a KMCheckTkResultHead header above a
 * fixed bottom bar. Tapping a row's arrow records that row in m_operateIndexPath and opens one
 * shared QVBOptionSelectView. Its callbacks read m_selectViewType together with m_optionTypes or
 * m_optionCounts, so those must be set before it is shown. A choice is written into the row model,
 * and didClickNextBnt sends whatever the three row models hold.
 */
#include "KMCheckTicketResultVC.h"

#include "KMCheckTicketAlertView.h"
#include "KMCheckTkResultHead.h"
#include "KMInputActButton.h"
#include "KMMarkInputCell.h"
#include "QVBOptionSelectView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"

#include "IDConstStrings.h"
#include "KMCheckTicketReq.h"
#include "KMJsonText.h"

#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"

namespace {
// Height of the bottom bar. The table ends exactly where the bar begins, so both frames use this
// value.
constexpr qreal kCheckResultBottomHeight = 62;
// Index of the note row in m_dataSource. initData puts the note model third, and heightForRow and
// cellForRow rely on that order.
constexpr int kMarkRow = 2;
// Values of m_selectViewType, which tells the shared pop-up which of the two lists to read.
constexpr uint kSelectTypes = 0;
constexpr uint kSelectCounts = 1;
} // namespace

KMCheckTicketResultVC::KMCheckTicketResultVC(QObject *parent) : ui::ViewController(parent)
{}

KMCheckTicketResultVC::~KMCheckTicketResultVC()
{
    // The table keeps a pointer back to this controller as its source. It is cleared here so the
    // table cannot call into a destroyed object. The QPointer is null if the table was already
    // deleted.
    if (m_tableView)
        m_tableView->setSource(nullptr);
}

qreal KMCheckTicketResultVC::headHeight(const KMCheckTicketResultModel &model)
{
    // Four entries at most are counted, matching the history box. A worked example: with 2 entries
    // and gift_num 0, this returns 2*25 + 379 = 429. The header lays its box to end at 74 + 260 +
    // 33 + 50 = 417, which leaves a 12-pt margin. With no entries, it still reserves one 25-pt
    // row, for the empty label.
    const qsizetype entries = qMin<qsizetype>(model.history_list.size(), 4);
    return (entries == 0 ? 25 : 25 * entries) + (kmIntegerValue(model.gift_num) == 0 ? 379 : 457);
}

void KMCheckTicketResultVC::viewDidLoad()
{
    // A ticket_state of 1 counts as a passed check, the same test the header uses.
    setTitle(kmIntegerValue(m_resultModel.ticket_state) == 1 ? QStringLiteral("检票成功")
                                                             : QStringLiteral("检票失败"));
    initData();
    createUI();
}

void KMCheckTicketResultVC::initData()
{
    // Builds one row model. Arrow rows get the normal and highlighted arrow images and the action
    // their cell reports when tapped. The note row gets neither.
    const auto row = [](const QString &placeholder, bool withArrow, KMRowAction method) {
        return std::make_shared<KMCustomerInputModel>(
            KMCustomerInputModel::factoryCustomerInputModel(
                placeholder, QString(), withArrow,
                withArrow ? KMInputActButton::kArrowNormal : QString(),
                withArrow ? KMInputActButton::kArrowHigh : QString(), method));
    };
    m_kmTypeItem = row(QStringLiteral("分类"), true, KMRowAction::didClickTypeListBtn);
    m_kmVoteCountItem = row(QStringLiteral("票数"), true, KMRowAction::didClickVoteCountBtn);
    m_kmMarkItem = row(QStringLiteral("备注"), false, KMRowAction::None);
    // Caps how much can be typed into the note at 500.
    m_kmMarkItem->setMaxLimit(500);
    // This order decides the row indexes: 0 is category, 1 is count and 2 is the note, which is
    // kMarkRow.
    m_dataSource = {m_kmTypeItem, m_kmVoteCountItem, m_kmMarkItem};
}

QList<KMCheckTicketCountModel> KMCheckTicketResultVC::countList()
{
    // The count choices are fixed, so they are built on the first call and reused after that. The
    // pop-up shows each entry's mCount, and didSelectOption checks its mId.
    if (m_countList.isEmpty()) {
        m_countList = {
            KMCheckTicketCountModel::factoryCountModel(QStringLiteral("一票"), QStringLiteral("1")),
            KMCheckTicketCountModel::factoryCountModel(QStringLiteral("两票"), QStringLiteral("2")),
            KMCheckTicketCountModel::factoryCountModel(QStringLiteral("三票"), QStringLiteral("3")),
            KMCheckTicketCountModel::factoryCountModel(QStringLiteral("多票"), QStringLiteral("9")),
        };
    }
    return m_countList;
}

void KMCheckTicketResultVC::createUI()
{
    ui::View *root = view();
    root->setBackgroundColor(Qt::white);
    const QRectF bounds = root->bounds();

    // The bar sits at the bottom of the root view. FlexibleTopMargin keeps it pinned there when
    // the root view is resized.
    m_bottomView = new ui::View(QRectF(0, bounds.height() - kCheckResultBottomHeight,
                                       bounds.width(), kCheckResultBottomHeight),
                                root);
    m_bottomView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleTopMargin);
    m_bottomView->setBackgroundColor(Qt::white);
    m_bottomView->addSubview(initLineViewWithFrame(QRectF(0, 0, bounds.width(), 0.5)));
    m_nextButton = new ui::Button(ui::Button::Type::System, m_bottomView);
    m_nextButton->setFrame(QRectF(15, 9, ui::Screen::width() - 30, 44));
    const QColor red = colorWithHexString(QStringLiteral("EF4539"));
    m_nextButton->setBackgroundColor(red);
    m_nextButton->setTitle(QStringLiteral("继续检票"));
    m_nextButton->setTitleColor(Qt::white);
    addCornerWithCornerRadius(m_nextButton, 5, red);
    // The button submits any input and then leaves the screen. See didClickNextBnt.
    connect(m_nextButton, &ui::View::tapped, this, &KMCheckTicketResultVC::didClickNextBnt);

    m_tableView = new ui::TableView(ui::TableView::Style::Plain, root);
    // The table fills everything above the bottom bar and stretches with the root view.
    m_tableView->setFrame(QRectF(0, 0, bounds.width(), bounds.height() - kCheckResultBottomHeight));
    m_tableView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setAllowsSelection(false);

    // The header's height is fixed when it is built. headHeight must stay in step with how
    // KMCheckTkResultHead lays out its banners, rows and history box.
    m_head = new KMCheckTkResultHead(
        QRectF(0, 0, m_tableView->frame().width(), headHeight(m_resultModel)), m_resultModel);
    connect(m_head, &KMCheckTkResultHead::didClickErrorBtnBlock, this,
            &KMCheckTicketResultVC::showErrorAlertView);
    connect(m_head, &KMCheckTkResultHead::didClickGetTicketBlock, this,
            &KMCheckTicketResultVC::showGiftListAlertView);
    m_tableView->setTableHeaderView(m_head);
    // The source is set only after the header is attached, so the first reloadData already has the
    // header in place.
    m_tableView->setSource(this);
    m_tableView->reloadData();
}

int KMCheckTicketResultVC::numberOfRows(ui::TableView *, int)
{
    return int(m_dataSource.size());
}

qreal KMCheckTicketResultVC::heightForRow(ui::TableView *, const ui::IndexPath &path)
{
    return path.row == kMarkRow ? 150 : 60;
}

ui::TableViewCell *KMCheckTicketResultVC::cellForRow(ui::TableView *table,
                                                     const ui::IndexPath &path)
{
    // value() returns a null pointer for an index outside the list, not an out-of-range access.
    const KMCustomerInputModelPtr model = m_dataSource.value(path.row);
    if (path.row == kMarkRow) {
        auto *cell = static_cast<KMMarkInputCell *>(
            table->dequeueReusableCell(KMMarkInputCell::kIdentifier));
        if (!cell)
            cell = new KMMarkInputCell;
        cell->configMarkInputCell(model, path);
        return cell;
    }
    auto *cell = static_cast<KMCustomerInputCell *>(
        table->dequeueReusableCell(KMCustomerInputCell::kIdentifier));
    // The row-action signal is connected only when a cell is first created. A reused cell is
    // already connected, and connecting it again would deliver each tap twice.
    if (!cell) {
        cell = new KMCustomerInputCell;
        connect(cell, &KMCustomerInputCell::didClickActBtnBlock, this,
                &KMCheckTicketResultVC::didClickRowAction);
    }
    cell->configCustomerInputCell(model, path);
    return cell;
}

void KMCheckTicketResultVC::didClickRowAction(KMRowAction methodS, const ui::IndexPath &indexPath)
{
    // Saved first, because the pop-up anchors to this row and didSelectOption writes into it.
    m_operateIndexPath = indexPath;
    switch (methodS) {
    case KMRowAction::didClickTypeListBtn:
        didClickTypeListBtn();
        break;
    case KMRowAction::didClickVoteCountBtn:
        didClickVoteCountBtn();
        break;
    default:
        break;
    }
}

void KMCheckTicketResultVC::didClickTypeListBtn()
{
    // The category list comes from the server once and is then cached. If the request fails,
    // nothing is cached, so the next tap asks again.
    if (!m_typeList.isEmpty()) {
        showOptionView(kSelectTypes);
        return;
    }
    sv_showActivityMessage(view(), IDConstStringRequesting);
    KMBaseReq::checkTicketReqForBlackListFinishRequest(
        requestReceiver(), [this](const KMReply<QList<KMCheckTicketBlackListModel>> &reply) {
            if (!reply.ok) {
                // On failure the error replaces the activity HUD and no list is opened.
                sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            sv_hideHUD(view());
            m_typeList = reply.value;
            showOptionView(kSelectTypes);
        });
}

void KMCheckTicketResultVC::didClickVoteCountBtn()
{
    showOptionView(kSelectCounts);
}

void KMCheckTicketResultVC::showOptionView(uint type)
{
    // Set before the lists and before the view is shown, because the shared view's title and count
    // callbacks read m_selectViewType.
    m_selectViewType = type;
    // false turns the row's arrow into its open state. Dismissing the list or picking an entry
    // sets it back to normal.
    animateCellWithNormal(false);
    // Only the list for the current mode holds entries, so optionCount returns the size of the
    // list actually on show.
    m_optionTypes = type == kSelectTypes ? m_typeList : QList<KMCheckTicketBlackListModel>();
    m_optionCounts = type == kSelectCounts ? countList() : QList<KMCheckTicketCountModel>();
    makeOptionSelectView()->showAtFormRow(m_tableView->cellForRow(m_operateIndexPath),
                                          QVBOptionSelectView::Below);
}

QVBOptionSelectView *KMCheckTicketResultVC::makeOptionSelectView()
{
    // The view is built once and then reused for both lists. Its callbacks capture this and read
    // the current mode each time they run.
    if (m_optionSelectView)
        return m_optionSelectView.get();
    m_optionSelectView = QVBOptionSelectView::formRowList(
        [this](int row) {
            // value() gives a default-constructed model for a row out of range, so the title
            // callback never reads past the end.
            return m_selectViewType == kSelectTypes ? m_optionTypes.value(row).mName
                                                    : m_optionCounts.value(row).mCount;
        },
        [this] { return optionCount(); });
    QVBOptionSelectView *options = m_optionSelectView.get();
    connect(options, &QVBOptionSelectView::dismissAct, this,
            [this] { animateCellWithNormal(true); });
    connect(options, &QVBOptionSelectView::selectedOption, this,
            &KMCheckTicketResultVC::didSelectOption);
    return options;
}

int KMCheckTicketResultVC::optionCount() const
{
    return int(m_selectViewType == kSelectTypes ? m_optionTypes.size() : m_optionCounts.size());
}

void KMCheckTicketResultVC::didSelectOption(const ui::IndexPath &path)
{
    animateCellWithNormal(true);
    // Ignores rows outside the list now on show, for example a row index left over from the other
    // list.
    if (path.row < 0 || path.row >= optionCount())
        return;
    const KMCustomerInputModelPtr model = m_dataSource.value(m_operateIndexPath.row);
    if (!model)
        return;
    // One ticket and an ordinary ticket are the defaults: choosing one
    // empties the row, and nothing is sent for it.
    if (m_selectViewType == kSelectCounts) {
        // For example, picking the entry whose mId is 2 stores that entry and shows its mCount in
        // the row. Picking the entry whose mId is 1 clears both, so nothing is sent for the count.
        const KMCheckTicketCountModel count = m_optionCounts.at(path.row);
        const bool isDefault = kmIntegerValue(count.mId) == 1;
        model->setCk_countItem(isDefault ? std::nullopt : std::optional(count));
        model->setText(isDefault ? QString() : count.mCount);
    } else {
        const KMCheckTicketBlackListModel type = m_optionTypes.at(path.row);
        // A category whose mCode is 0 counts as the default, so it clears the row just as the
        // one-ticket count does.
        const bool isDefault = kmIntegerValue(type.mCode) == 0;
        model->setCk_blackItem(isDefault ? std::nullopt : std::optional(type));
        model->setText(isDefault ? QString() : type.mName);
    }
    // Reloads the table so the row's text shows the new choice.
    m_tableView->reloadData();
}

void KMCheckTicketResultVC::animateCellWithNormal(bool normal)
{
    // The cast fails, and nothing happens, when the cell at m_operateIndexPath is null or is the
    // note cell.
    if (auto *cell =
            qobject_cast<KMCustomerInputCell *>(m_tableView->cellForRow(m_operateIndexPath)))
        cell->animateActBtnWithNormal(normal);
}

void KMCheckTicketResultVC::showErrorAlertView()
{
    // The alert is built over the whole screen and shows the reason text for the ticket's state.
    auto *alert = new KMCheckTicketAlertView(
        QRectF(QPointF(), ui::Screen::size()),
        KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeText);
    alert->setTitleS(QStringLiteral("疑似问题票原因"));
    alert->setContentS(m_resultModel.ticket_state_note);
    alert->showAlertView();
}

void KMCheckTicketResultVC::showGiftListAlertView()
{
    auto *alert = new KMCheckTicketAlertView(
        QRectF(QPointF(), ui::Screen::size()),
        KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeGiftList);
    // Each ';'-separated piece of gift_name_str becomes one line of the list, so "A;B" shows two
    // gifts.
    alert->configAlertTableDataList(m_resultModel.gift_name_str.split(QLatin1Char(';')));
    alert->showAlertView();
}

void KMCheckTicketResultVC::didClickNextBnt()
{
    // A note still being typed goes into its row model first: it is sent, never dropped.
    view()->endEditing();
    // Each of the three inputs is read from its own row model. The count and category are set only
    // when a non-default entry was chosen.
    const std::optional<KMCheckTicketBlackListModel> type = m_kmTypeItem->ck_blackItem();
    const std::optional<KMCheckTicketCountModel> count = m_kmVoteCountItem->ck_countItem();
    const QString note = m_kmMarkItem->text();
    // If nothing was chosen or typed, the screen is left at once and no request is sent.
    if (!type && !count && note.isEmpty()) {
        goOnCheckTicket();
        return;
    }
    sv_showActivityMessage(view(), QStringLiteral("正在提交备注信息"));
    // Parts that were not set go as empty strings. An empty note is turned into a null QString
    // before it is sent.
    KMBaseReq::checkTicketReqForCategorizeWithTicket_num(
        m_resultModel.ticket_num, count ? count->mId : QString(), type ? type->mCode : QString(),
        note.isEmpty() ? QString() : note, requestReceiver(), [this](const KMReply<> &reply) {
            if (!reply.ok) {
                // On failure the screen stays open with the input kept, so the user can press the
                // button again.
                sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            sv_showSuccess(view(), QStringLiteral("提交备注信息成功!"), kToastSeconds);
            goOnCheckTicket();
        });
}

void KMCheckTicketResultVC::goOnCheckTicket()
{
    ui::NavigationController *navigation = navigationController();
    // The screen is popped only while it is still on top, so a reply arriving after the user has
    // already left cannot pop some other screen.
    if (navigation && navigation->topViewController() == this)
        navigation->popViewController(true);
}
