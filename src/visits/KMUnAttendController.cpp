/*
 * Shows a paged, pull-to-refresh list of the customers of one fair, fetched from the server, with
 * a call action on each row. viewDidLoad builds the table and starts the first load. The table's
 * refresh and load-more signals go through the shared pager, which hands back the receiver for
 * each request and then takes in each answer together with m_customers. The controller is the
 * table's data source, so rows are read straight from m_customers.
 */
#include "KMUnAttendController.h"

#include "KMPhoneCall.h"
#include "KMUnAttendCell.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "KMVisitReq.h"

#include "NavigationController.h"

namespace {

// Height of the empty strip left above the table.
constexpr qreal kTopBand = 10;

} // namespace

KMUnAttendController::KMUnAttendController(const QString &fairId, QObject *parent)
    : ui::ViewController(parent), m_fairId(fairId)
{}

void KMUnAttendController::viewDidLoad()
{
    view()->setBackgroundColor(colorWithHexString(QStringLiteral("#F8F8F8")));
    setTitle(QStringLiteral("不参加业主"));
    setupViews();
    loadData();
}

void KMUnAttendController::setupViews()
{
    m_tableView = new ui::TableView(ui::TableView::Style::Plain, view());
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setRowHeight(70);
    m_tableView->setTableFooterView(new ui::View(QRectF()));
    // Each cell the table creates forwards its call tap to callCustomer, so cellForRow needs no
    // per-row wiring.
    m_tableView->registerCell(KMUnAttendCell::kIdentifier, [this] {
        auto *cell = new KMUnAttendCell;
        connect(cell, &KMUnAttendCell::phonecallHandle, this, &KMUnAttendController::callCustomer);
        return cell;
    });
    m_tableView->addRefreshHeader();
    m_pager.setTableView(m_tableView);
    connect(m_tableView, &ui::TableView::refreshTriggered, this, &KMUnAttendController::loadData);
    connect(m_tableView, &ui::TableView::loadMoreTriggered, this,
            &KMUnAttendController::loadMoreData);
    m_tableView->setSource(this);
    // Called once by hand so the table has a frame before any layout pass arrives.
    viewDidLayoutSubviews();
}

void KMUnAttendController::viewDidLayoutSubviews()
{
    // Layout can run before setupViews has made the table.
    if (!m_tableView)
        return;
    const QRectF bounds = view()->bounds();
    // For bounds of 375×667 the table gets (0, 10, 375, 657); a view shorter than the band gives a
    // height of 0, never a negative one.
    m_tableView->setFrame(
        QRectF(0, kTopBand, bounds.width(), qMax<qreal>(0, bounds.height() - kTopBand)));
}

void KMUnAttendController::loadData()
{
    requestPage(m_pager.reload());
}

void KMUnAttendController::loadMoreData()
{
    // When the pager returns a null receiver, no request goes out.
    if (QObject *receiver = m_pager.loadMore())
        requestPage(receiver);
}

void KMUnAttendController::requestPage(QObject *receiver)
{
    // This runs after reload or loadMore, so the page sent is the one the pager has just set.
    const QVariantMap params{{QStringLiteral("current"), QString::number(m_pager.page())},
                             {QStringLiteral("rowCount"), QString::number(kPageSize)},
                             {QStringLiteral("fair_id"), m_fairId}};
    KMBaseReq::getUnAttendCustomersWithParamer(
        params, receiver, [this](const KMReply<QList<KMCustomerModel>> &reply) {
            if (!reply.ok) {
                m_pager.failed();
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            // The pager receives the list and the new rows together.
            m_pager.arrived(m_customers, reply.value);
        });
}

void KMUnAttendController::callCustomer(const KMCustomerModel &customer)
{
    if (customer.contacts_mobile.isEmpty())
        return;
    km_callNumber(view(), customer.contacts_mobile, kToastSeconds);
}

int KMUnAttendController::numberOfRows(ui::TableView *, int)
{
    return int(m_customers.size());
}

ui::TableViewCell *KMUnAttendController::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    auto *cell = static_cast<KMUnAttendCell *>(
        table->dequeueReusableCell(KMUnAttendCell::kIdentifier, path));
    // QList::value gives a default-constructed customer for a row outside the list rather than
    // failing.
    const KMCustomerModel customer = m_customers.value(path.row);
    cell->configForCustomer(customer);
    return cell;
}
