/*
 * Searches communities by the typed text and lists the results page by page. Choosing a row emits
 * didChooseGarden and pops the screen. A search passes a check, stores the key and shows a loading
 * placeholder. reqForGardenSearch then gets a receiver and a page number from m_pager, and the
 * reply is merged into m_searchResultList through m_pager.arrived. An empty first page shows a "no
 * result" label and a "新增小区" button. The button opens KMLocationChooseVC and passes its created
 * community out through the same didChooseGarden signal.
 */
#include "KMGardenSearchVC.h"

#include "IDConstStrings.h"
#include "KMCustomerReq.h"
#include "KMGardenSearchCell.h"
#include "KMLocationChooseVC.h"
#include "KMSecurityHelper.h"
#include "KMTopSearchView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"
#include "UIView+ZRPlaceholderView.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "NavigationController.h"
#include "TextField.h"

KMGardenSearchVC::KMGardenSearchVC(QObject *parent) : ui::ViewController(parent)
{}

void KMGardenSearchVC::viewDidLoad()
{
    setTitle(QStringLiteral("交房小区"));
    view()->setBackgroundColor(Qt::white);
    m_topSearchView = new KMTopSearchView(QRectF(0, 0, view()->bounds().width(), 50), view());
    connect(m_topSearchView, &KMTopSearchView::searchBarSearchClickBlock, this,
            &KMGardenSearchVC::search);

    m_searchResultTable = new ui::TableView(ui::TableView::Style::Plain, view());
    m_searchResultTable->setSeparatorColor(km_lineColor());
    m_searchResultTable->setSeparatorInsets(ui::EdgeInsets());
    m_searchResultTable->setBackgroundColor(colorWithHexString(QStringLiteral("F8F8F8")));
    m_searchResultTable->setTableFooterView(new ui::View(QRectF()));
    m_searchResultTable->setRowHeight(40);
    m_searchResultTable->registerCell(KMGardenSearchCell::kIdentifier,
                                      [] { return new KMGardenSearchCell; });
    m_searchResultTable->setSource(this);
    // The pager drives the table's paging, and its page number goes into each request.
    m_pager.setTableView(m_searchResultTable);
    connect(m_searchResultTable, &ui::TableView::loadMoreTriggered, this,
            [this] { reqForGardenSearch(m_searchKeyS, true); });
    // Run once here so the views have frames before the first layout pass.
    viewDidLayoutSubviews();
}

void KMGardenSearchVC::viewDidLayoutSubviews()
{
    // The views do not exist before viewDidLoad.
    if (!m_topSearchView)
        return;
    const QRectF bounds = view()->bounds();
    m_topSearchView->setFrame(QRectF(0, 0, bounds.width(), 50));
    m_searchResultTable->setFrame(
        QRectF(0, 50, bounds.width(), qMax<qreal>(0, bounds.height() - 50)));
    // The add button exists only after the first empty result.
    if (m_addGardenBtn)
        m_addGardenBtn->setFrame(QRectF(15, 125, bounds.width() - 30, 44));
}

void KMGardenSearchVC::viewDidAppear(bool)
{
    m_topSearchView->searchBar()->textField()->becomeFirstResponder();
}

void KMGardenSearchVC::search(const QString &text)
{
    // The request layer would refuse the text without sending it; say so
    // where the text was typed and keep the list and its next page as they are.
    if (KMSecurityHelper::hasUnsafeValue({{QStringLiteral("jp"), text}})) {
        sv_showError(view(), IDConstStringIllegalParameter, kToastSeconds);
        return;
    }
    // The key is stored before the empty check, so an empty search replaces the key used by later
    // load-more requests without sending anything or changing the list.
    m_searchKeyS = text;
    if (text.isEmpty())
        return;
    zr_showPlaceholderViewWithType(view(), ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                   QStringLiteral("正在请求，请稍后"), nullptr);
    reqForGardenSearch(text, false);
}

void KMGardenSearchVC::reqForGardenSearch(const QString &text, bool isAdd)
{
    // With no receiver from the pager, nothing is sent.
    QObject *receiver = isAdd ? m_pager.loadMore() : m_pager.reload();
    if (!receiver)
        return;
    KMBaseReq::customerReqForGardenSearch(
        text, m_pager.page(), receiver, [this](const KMReply<QList<KMGardenModel>> &reply) {
            if (!reply.ok) {
                // On failure the pager is told and the placeholder shows the reply's message.
                m_pager.failed();
                zr_showPlaceholderViewWithType(view(), ZRPlaceholderType::ZRPlaceholderTypeFail,
                                               reply.message, nullptr);
                return;
            }
            // Read before arrived() is called, so the check uses the page this reply answers.
            const bool firstPage = m_pager.page() == 1;
            // A search without results leaves nothing to load more of.
            m_pager.arrived(m_searchResultList, reply.value);
            // A non-empty page hides the no-result views; an empty later page leaves the view as
            // it is.
            if (!reply.value.isEmpty())
                showNoResult(false);
            else if (firstPage)
                showNoResult(true);
            zr_removePlaceholderView(view());
        });
}

void KMGardenSearchVC::showNoResult(bool show)
{
    // The label and the button are created together on the first call, even when that call hides
    // them; later calls only switch their visibility.
    if (!m_noResultLable) {
        m_noResultLable = new ui::Label(QStringLiteral("暂时没有搜索到结果"), view());
        m_noResultLable->setFrame(QRectF(15, 70, 200, 35));
        m_noResultLable->setTextColor(Qt::black);
        m_noResultLable->setFont(ui::systemFont(18));
        m_addGardenBtn = new ui::Button(ui::Button::Type::System, view());
        m_addGardenBtn->setBackgroundColor(QColor(24, 180, 237));
        m_addGardenBtn->setTitle(QStringLiteral("新增小区"));
        m_addGardenBtn->setTitleFont(ui::systemFont(17));
        addCornerWithCornerRadius(m_addGardenBtn, 5, Qt::transparent);
        connect(m_addGardenBtn, &ui::View::tapped, this, &KMGardenSearchVC::didClickAddBtn);
        // Run again to give the new button its frame at 125.
        viewDidLayoutSubviews();
    }
    // The table and the no-result views are shown in turn, never together.
    m_searchResultTable->setHidden(show);
    m_noResultLable->setHidden(!show);
    m_addGardenBtn->setHidden(!show);
}

int KMGardenSearchVC::numberOfRows(ui::TableView *, int)
{
    return int(m_searchResultList.size());
}

ui::TableViewCell *KMGardenSearchVC::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    auto *cell = static_cast<KMGardenSearchCell *>(
        table->dequeueReusableCell(KMGardenSearchCell::kIdentifier, path));
    // value() gives a default model for a row outside the list.
    cell->configGardenSearchCell(m_searchResultList.value(path.row));
    return cell;
}

void KMGardenSearchVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
    if (path.row < 0 || path.row >= m_searchResultList.size())
        return;
    emit didChooseGarden(m_searchResultList.at(path.row));
    // Pops only when the screen is inside a navigation stack.
    if (ui::NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}

void KMGardenSearchVC::didClickAddBtn()
{
    auto *chooser = new KMLocationChooseVC;
    chooser->setChooseType(1);
    connect(chooser, &KMLocationChooseVC::didFinishCreateGardenBlock, this,
            &KMGardenSearchVC::didChooseGarden);
    if (ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(chooser, true);
    else
        chooser->deleteLater();
}
