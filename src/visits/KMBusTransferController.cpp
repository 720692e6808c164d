#include "KMBusTransferController.h"

#include "IDConstStrings.h"
#include "KMBusTransferCell.h"
#include "KMChangeOutcome.h"
#include "KMPhoneCall.h"
#include "KMVisitReq.h"
#include "KMVisitStyle.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"
#include "UIView+ZRPlaceholderView.h"

#include "AppRequestReceiver.h"
#include "Font.h"
#include "ImageView.h"
#include "WhileAlive.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <cmath>
#include <utility>

namespace {

const QString kArrowImage = QStringLiteral("KM_MyCustomer_Arrow_Normal");
const QString kBusLinePrefix = QStringLiteral("您负责的大巴车：");
// The platform's light grey.
const QColor kFieldText(170, 170, 170);
constexpr qreal kBusFieldHeight = 44;
constexpr qreal kDateWidth = 120;
constexpr qreal kFieldGap = 10;
constexpr qreal kArrowBoxExtra = 15;
// A line edit draws its text this far inside its text margins, on either side.
constexpr qreal kLineEditTextInset = 2;

} // namespace

KMBusTransferController::KMBusTransferController(QObject *parent) : ui::ViewController(parent)
{}

KMBusTransferController::~KMBusTransferController() = default;

void KMBusTransferController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setTitle(QStringLiteral("我的业主管理"));
    setupViews();
    requestFairList();
}

ui::TextField *KMBusTransferController::makeDropDownField(ui::ImageView *&arrow)
{
    auto *field = new ui::TextField(view());
    field->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    field->setTextColor(kFieldText);
    arrow = new ui::ImageView(kArrowImage, field);
    arrow->setObjectName(QStringLiteral("arrow"));
    // Taps on the arrow open the list as taps on the text do.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    return field;
}

void KMBusTransferController::showChoice(ui::TextField *field, const QString &text)
{
    field->setText(text);
    // A line edit shows the part around its cursor, which setText() puts at
    // the end: a date wider than its field would lose its first letters.
    field->editor()->setCursorPosition(0);
}

void KMBusTransferController::setupViews()
{
    m_activityField = makeDropDownField(m_activityArrow);
    m_activityField->setShouldBeginEditingHook([this] {
        displayActivityListIfNeeded();
        return false;
    });
    m_dateField = makeDropDownField(m_dateArrow);
    m_dateField->setShouldBeginEditingHook([this] {
        displayDateListIfNeeded();
        return false;
    });

    m_tipLabel = new ui::Label(kBusLinePrefix, view());
    m_tipLabel->setFont(ui::boldSystemFont(17));

    m_aTableView = new ui::TableView(ui::TableView::Style::Plain, view());
    m_aTableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_aTableView->setTableFooterView(new ui::View(QRectF()));
    m_aTableView->registerCell(KMBusTransferCell::kIdentifier, [this] {
        auto *cell = new KMBusTransferCell;
        connect(cell, &KMBusTransferCell::callHandle, this, &KMBusTransferController::callCustomer);
        return cell;
    });
    m_aTableView->setRowHeight(ui::TableView::kAutomaticHeight);
    m_aTableView->setEstimatedRowHeight(120);
    m_aTableView->addRefreshHeader();
    m_pager.setTableView(m_aTableView);
    connect(m_aTableView, &ui::TableView::refreshTriggered, this,
            &KMBusTransferController::loadData);
    connect(m_aTableView, &ui::TableView::loadMoreTriggered, this,
            &KMBusTransferController::loadMoreData);
    m_aTableView->setSource(this);

    // The overlays shown while loading take the size their view has then.
    viewDidLayoutSubviews();
}

qreal KMBusTransferController::dateFieldWidth(qreal rowWidth) const
{
    // The dates carry their weekday ("3月20日（周五）"), too wide at the
    // field's font for the 120 pt the field starts from. It grows to show the
    // widest date of all the expos whole (so it does not jump on a choice),
    // while the expo field keeps at least those 120 pt.
    const QFontMetricsF metrics(m_dateField->font());
    qreal widest = 0;
    for (const KMFairItem &fair : m_fairItems) {
        for (const KMFairDateItem &date : fair.dateItems)
            widest = qMax(widest, metrics.horizontalAdvance(date.key));
    }
    const qreal arrowBox = m_dateArrow->sizeThatFits({}).width() + kArrowBoxExtra;
    // The border's inner margin at the left, the arrow's box at the right.
    const qreal needed = std::ceil(widest) + m_dateField->editor()->textMargins().left() +
                         2 * kLineEditTextInset + arrowBox;
    return qBound(kDateWidth, needed, qMax(kDateWidth, rowWidth - kFieldGap - kDateWidth));
}

void KMBusTransferController::viewDidLayoutSubviews()
{
    const QRectF bounds = view()->bounds();
    const qreal width = bounds.width();
    const qreal dateWidth = dateFieldWidth(width - 2 * kVisitMargin);
    const qreal dateLeft = width - kVisitMargin - dateWidth;
    m_activityField->setFrame(QRectF(kVisitMargin, kVisitMargin,
                                     qMax<qreal>(0, dateLeft - kFieldGap - kVisitMargin),
                                     kBusFieldHeight));
    m_dateField->setFrame(QRectF(dateLeft, kVisitMargin, dateWidth, kBusFieldHeight));
    for (const auto &[field, arrow] :
         {std::pair(m_activityField, m_activityArrow), std::pair(m_dateField, m_dateArrow)}) {
        const QSizeF image = arrow->sizeThatFits(QSizeF());
        // The picture sits at the left of a box 15 pt wider than itself.
        const QRectF frame = field->bounds();
        arrow->setFrame(QRectF(frame.width() - image.width() - kArrowBoxExtra,
                               (frame.height() - image.height()) / 2, image.width(),
                               image.height()));
        // The arrow's box is the field's right view: the text (its editor
        // spans the field) stops before it.
        const QMargins margins = field->editor()->textMargins();
        field->editor()->setTextMargins(margins.left(), margins.top(),
                                        int(std::ceil(frame.width() - arrow->frame().left())),
                                        margins.bottom());
    }
    const qreal tipTop = m_activityField->frame().bottom() + kVisitMargin;
    const qreal tipHeight = m_tipLabel->sizeThatFits(QSizeF()).height();
    m_tipLabel->setFrame(
        QRectF(kVisitMargin, tipTop, qMax<qreal>(0, width - 2 * kVisitMargin), tipHeight));
    const qreal listTop = m_tipLabel->frame().bottom() + kVisitMargin;
    m_aTableView->setFrame(QRectF(0, listTop, width, qMax<qreal>(0, bounds.height() - listTop)));
}

void KMBusTransferController::requestFairList()
{
    if (m_fairsLoading)
        return;
    m_fairsLoading = true;
    sv_showActivityMessage(view(), QStringLiteral("获取数据……"));
    KMBaseReq::getPickCarFairListWithParamer(
        {}, requestReceiver(), [this](const KMReply<QList<KMFairItem>> &reply) {
            m_fairsLoading = false;
            m_aTableView->endRefreshing();
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                zr_showPlaceholderViewWithType(
                    m_aTableView, ZRPlaceholderType::ZRPlaceholderTypeFail,
                    kmFailureText(reply.message), [this] { requestFairList(); });
                return;
            }
            m_fairItems = reply.value;
            // The date field is sized for the expos' dates.
            viewDidLayoutSubviews();
            if (m_fairItems.isEmpty()) {
                sv_hideHUD(view());
                zr_showPlaceholderViewWithType(m_aTableView,
                                               ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                               IDConstStringNoData, [this] { requestFairList(); });
                return;
            }
            zr_removePlaceholderView(m_aTableView);
            m_selectedFairItem = m_fairItems.first();
            m_selectedDateItem = m_selectedFairItem.dateItems.value(0);
            showChoice(m_activityField, m_selectedFairItem.fairName);
            showChoice(m_dateField, m_selectedDateItem.key);
            // The HUD stays up until the first page is in.
            loadData();
        });
}

void KMBusTransferController::loadData()
{
    // Without an expo there is no bus to list: the expos are asked for again
    // when none came; an expo without an id has nothing to ask for.
    if (m_selectedFairItem.fairId.isEmpty()) {
        m_aTableView->endRefreshing();
        if (m_fairItems.isEmpty())
            requestFairList();
        else
            sv_hideHUD(view());
        return;
    }
    requestPage(m_pager.reload());
}

void KMBusTransferController::loadMoreData()
{
    if (m_selectedFairItem.fairId.isEmpty()) {
        m_aTableView->endLoadingMore();
        return;
    }
    if (QObject *receiver = m_pager.loadMore())
        requestPage(receiver);
}

void KMBusTransferController::requestPage(QObject *receiver)
{
    const int page = m_pager.page();
    QVariantMap params{{QStringLiteral("current"), QString::number(page)},
                       {QStringLiteral("rowCount"), QString::number(m_pager.pageSize())},
                       {QStringLiteral("fair_id"), m_selectedFairItem.fairId}};
    if (!m_selectedDateItem.value.isEmpty())
        params.insert(QStringLiteral("time"), m_selectedDateItem.value);
    KMBaseReq::getBusCustomersWithParamer(
        params, receiver,
        [this, page](const KMReply<std::pair<QList<KMBusCustomer>, QString>> &reply) {
            if (reply.ok)
                pageArrived(page, reply.value.first, reply.value.second);
            else
                pageFailed(page, kmFailureText(reply.message));
        });
}

void KMBusTransferController::pageArrived(int page, const QList<KMBusCustomer> &rows,
                                          const QString &pickName)
{
    sv_hideHUD(view());
    m_pager.arrived(m_customers, rows);
    if (page != 1)
        return;
    m_customersKey = selectionKey();
    m_tipLabel->setText(kBusLinePrefix + pickName);
    if (m_customers.isEmpty())
        showNoData(true);
    else
        zr_removePlaceholderView(m_aTableView);
}

void KMBusTransferController::pageFailed(int page, const QString &message)
{
    m_pager.failed();
    if (page == 1) {
        // Owners of another expo or date must not stay under this one's name.
        if (!m_customers.isEmpty() && m_customersKey != selectionKey()) {
            m_pager.clear(m_customers);
            m_tipLabel->setText(kBusLinePrefix);
        }
        if (m_customers.isEmpty())
            showNoData(false);
        else
            zr_removePlaceholderView(m_aTableView);
    }
    sv_showError(view(), message, kToastSeconds);
}

QString KMBusTransferController::selectionKey() const
{
    return m_selectedFairItem.fairId + QLatin1Char('\n') + m_selectedDateItem.value;
}

void KMBusTransferController::showNoData(bool withInset)
{
    if (!withInset) {
        // Not pullable: a new choice of expo or date loads again.
        zr_showPlaceholderViewWithType(m_aTableView, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                       IDConstStringNoData, {});
        return;
    }
    zr_showPlaceholderViewWithType(m_aTableView, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                   IDConstStringNoData, ui::EdgeInsets(0, 40, 0, 0), {});
    // The overlay stopped the list; it stays pullable to ask again.
    m_aTableView->setScrollEnabled(true);
}

QVBOptionSelectView *KMBusTransferController::makeOptionView(std::function<QString(int)> title,
                                                             std::function<int()> count)
{
    auto *options = new QVBOptionSelectView;
    options->setSeparatorStyle(ui::TableView::SeparatorStyle::SingleLine);
    options->setSeparatorColor(km_lineColor());
    options->canEdit = false;
    options->setRowTexts(std::move(title));
    options->rowNumber = std::move(count);
    options->optionCellHeight = [] { return 40.f; };
    return options;
}

void KMBusTransferController::displayActivityListIfNeeded()
{
    if (m_fairItems.isEmpty())
        return;
    if (!m_activityListView) {
        m_activityListView.reset(
            makeOptionView([this](int row) { return m_fairItems.value(row).fairName; },
                           [this] { return int(m_fairItems.size()); }));
        connect(m_activityListView.get(), &QVBOptionSelectView::selectedOption, this,
                [this](const ui::IndexPath &path) { chooseFair(path.row); });
    }
    QStringList names;
    for (const KMFairItem &fair : std::as_const(m_fairItems))
        names << fair.fairName;
    showBelow(m_activityListView.get(), m_activityField, names);
}

void KMBusTransferController::displayDateListIfNeeded()
{
    if (m_selectedFairItem.dateItems.isEmpty())
        return;
    if (!m_dateListView) {
        m_dateListView.reset(
            makeOptionView([this](int row) { return m_selectedFairItem.dateItems.value(row).key; },
                           [this] { return int(m_selectedFairItem.dateItems.size()); }));
        connect(m_dateListView.get(), &QVBOptionSelectView::selectedOption, this,
                [this](const ui::IndexPath &path) { chooseDate(path.row); });
    }
    QStringList dates;
    for (const KMFairDateItem &date : std::as_const(m_selectedFairItem.dateItems))
        dates << date.key;
    showBelow(m_dateListView.get(), m_dateField, dates);
}

void KMBusTransferController::showBelow(QVBOptionSelectView *list, ui::TextField *field,
                                        const QStringList &texts)
{
    list->optionType = 0;
    list->edgeInsets = ui::EdgeInsets();
    list->reloadData();
    // Expo names often differ only at their end ("2026春季杭州家博会",
    // "2026春季杭州婚博会"): the list is wide enough to show every choice
    // whole, and no narrower than its field; the list itself keeps to the
    // screen, cutting only what is wider than that.
    const double width =
        qMax<double>(field->frame().width(), QVBOptionSelectView::rowTextsWidth(texts));
    list->showOffSetScale(0.5, width, field, QVBOptionSelectView::Below);
}

void KMBusTransferController::chooseFair(int row)
{
    if (row < 0 || row >= m_fairItems.size())
        return;
    const KMFairItem fair = m_fairItems.at(row);
    showChoice(m_activityField, fair.fairName);
    if (fair.fairId == m_selectedFairItem.fairId)
        return;
    m_selectedFairItem = fair;
    m_selectedDateItem = fair.dateItems.value(0);
    showChoice(m_dateField, m_selectedDateItem.key);
    sv_showActivity(view());
    loadData();
}

void KMBusTransferController::chooseDate(int row)
{
    if (row < 0 || row >= m_selectedFairItem.dateItems.size())
        return;
    const KMFairDateItem date = m_selectedFairItem.dateItems.at(row);
    showChoice(m_dateField, date.key);
    if (date.key == m_selectedDateItem.key && date.value == m_selectedDateItem.value)
        return;
    m_selectedDateItem = date;
    sv_showActivity(view());
    loadData();
}

void KMBusTransferController::callCustomer(const KMBusCustomer &customer)
{
    // The call is still offered when the staff member has left the screen
    // meanwhile; why there is none is told on the screen, or on the window by
    // the call's name once the screen has gone.
    auto tell = platform::whileAlive(
        requestReceiver(),
        [this](const QString &message) { sv_showError(view(), message, kToastSeconds); },
        kmreq::failureOnWindow(QStringLiteral("呼叫业主失败")));
    KMBaseReq::getCustomerVirtualNumWithParamer(
        {{QStringLiteral("contacts_id"), customer.contactsId}}, platform::appRequestReceiver(),
        [tell](const KMReply<QString> &reply) {
            const QString number = reply.value.trimmed();
            if (!reply.ok || number.isEmpty()) {
                // No number to dial: the server says why.
                tell(kmFailureText(reply.message));
                return;
            }
            if (!km_callNumber(nullptr, number))
                tell(kmCannotDialText());
        });
}

int KMBusTransferController::numberOfRows(ui::TableView *, int)
{
    return int(m_customers.size());
}

ui::TableViewCell *KMBusTransferController::cellForRow(ui::TableView *table,
                                                       const ui::IndexPath &path)
{
    auto *cell = static_cast<KMBusTransferCell *>(
        table->dequeueReusableCell(KMBusTransferCell::kIdentifier, path));
    const KMBusCustomer customer = m_customers.value(path.row);
    cell->configForCustomer(customer);
    return cell;
}
