/*
 * Shows and edits the colleagues assigned for one expo. viewDidLoad builds the search field, add
 * button, divider and table, then fetches the list. Every answer updates m_members, the table's
 * only source of rows, and the HUD opened before each request is hidden on success or replaced by
 * an error toast. Adding prepends the returned record as row 0. Deleting finds the tapped cell's
 * row among the visible ones, then removes every row with that member id once the server confirms.
 */
#include "KMAssignOtherController.h"

#include "KMAssignOtherCell.h"
#include "KMNumberField.h"
#include "KMPhoneCall.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "KMVisitReq.h"

#include "Label.h"

namespace {

const QString kLineColor = QStringLiteral("#F8F8F8");

} // namespace

KMAssignOtherController::KMAssignOtherController(const QString &fairId, QObject *parent)
    : ui::ViewController(parent), m_fairId(fairId)
{}

void KMAssignOtherController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setTitle(QStringLiteral("分配其他人"));
    // The views must exist before the request, since its reply ends refreshing and reloads
    // m_tableView.
    setupViews();
    requestForMembers();
}

void KMAssignOtherController::setupViews()
{
    m_searchField = new ui::TextField(view());
    m_searchField->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    km_setKeyboardType(m_searchField, ui::KeyboardType::NumberPad);
    m_searchField->setPlaceholder(QStringLiteral("请输入要搜索的ID号"));

    m_addButton = new ui::Button(ui::Button::Type::System, view());
    m_addButton->setBackgroundColor(colorWithHexString(QStringLiteral("#18b4ed")));
    m_addButton->setTitle(QStringLiteral("新增"));
    m_addButton->setTitleColor(Qt::white);
    m_addButton->setCornerRadius(4);
    m_addButton->setClipsToBounds(true);
    connect(m_addButton, &ui::View::tapped, this, &KMAssignOtherController::addMemberHandle);

    m_lineView = new ui::View(QRectF(), view());
    m_lineView->setBackgroundColor(colorWithHexString(kLineColor));

    m_tableView = new ui::TableView(ui::TableView::Style::Plain, view());
    m_tableView->setTableFooterView(new ui::View(QRectF()));
    m_tableView->setSeparatorColor(colorWithHexString(kLineColor));
    m_tableView->setRowHeight(38);
    // The factory connects each new cell's deleteHandle once, so a reused cell still reports to
    // deleteRowOfCell without a second connection.
    m_tableView->registerCell(KMAssignOtherCell::kIdentifier, [this] {
        auto *cell = new KMAssignOtherCell;
        connect(cell, &KMAssignOtherCell::deleteHandle, this,
                &KMAssignOtherController::deleteRowOfCell);
        return cell;
    });
    m_tableView->addRefreshHeader();
    connect(m_tableView, &ui::TableView::refreshTriggered, this,
            &KMAssignOtherController::requestForMembers);
    m_tableView->setSource(this);
    // Any layout pass before this point returned early at the m_tableView check, so the frames are
    // set here directly.
    viewDidLayoutSubviews();
}

void KMAssignOtherController::viewDidLayoutSubviews()
{
    if (!m_tableView)
        return;
    const QRectF bounds = view()->bounds();
    // For a 375 pt wide view the button is at x = 307, 60 wide; the field runs from 8 to 292 (284
    // wide); the line is at y = 58 and the table starts at y = 59.5.
    const QRectF button(bounds.width() - 8 - 60, 10, 60, 40);
    m_addButton->setFrame(button);
    m_searchField->setFrame(QRectF(8, 10, qMax<qreal>(0, button.left() - 15 - 8), 40));
    m_lineView->setFrame(QRectF(0, m_searchField->frame().bottom() + 8, bounds.width(), 0.5));
    const qreal top = m_lineView->frame().bottom() + 1;
    m_tableView->setFrame(QRectF(0, top, bounds.width(), qMax<qreal>(0, bounds.height() - top)));
}

void KMAssignOtherController::requestForMembers()
{
    sv_showActivityMessage(view(), QStringLiteral("获取已分配的人员"));
    // Pull-to-refresh and the re-fetch after an add both come here. Refreshing ends on success and
    // failure alike; on failure the old rows stay as they were.
    KMBaseReq::getOwnPatchedMembersWithFairId(
        m_fairId, m_membersRequest.next(requestReceiver()),
        [this](const KMReply<QList<KMAssignMember>> &reply) {
            m_tableView->endRefreshing();
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            m_members = reply.value;
            m_tableView->reloadData();
            sv_hideHUD(view());
        });
}

void KMAssignOtherController::addMemberHandle()
{
    const QString idno = m_searchField->text();
    // Only an empty text is refused; the number pad limits what can be typed.
    if (idno.isEmpty()) {
        sv_showError(view(), QStringLiteral("请输入要添加的ID号"), kToastSeconds);
        return;
    }
    sv_showActivityMessage(view(), QStringLiteral("提交中"));
    const QVariantMap params{{QStringLiteral("fair_id"), m_fairId}, {QStringLiteral("idno"), idno}};
    KMBaseReq::addPatchMemberWithParamer(
        params, requestReceiver(), [this](const KMReply<KMAssignMember> &reply) {
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            // The field is cleared only on success, so a refused ID stays there to be corrected.
            m_searchField->setText(QString());
            // An answer without the new record cannot make a row; the
            // server's list shows whether the colleague was added.
            if (reply.value.mermberId.isEmpty()) {
                requestForMembers();
                return;
            }
            m_members.prepend(reply.value);
            // The rows below slide down: none of them is where it was for a
            // second press of the tap that added.
            m_tableView->insertRows({{0, 0}}, true);
            sv_hideHUD(view());
        });
}

void KMAssignOtherController::deleteRowOfCell(KMAssignOtherCell *cell)
{
    // Only visible rows are searched, since a delete button can only be tapped on a visible cell.
    // The size check skips a row that m_members no longer holds.
    for (const ui::IndexPath &path : m_tableView->indexPathsForVisibleRows()) {
        if (m_tableView->cellForRow(path) == cell && path.row < m_members.size()) {
            deleteMember(m_members.at(path.row));
            return;
        }
    }
}

void KMAssignOtherController::deleteMember(const KMAssignMember &member)
{
    sv_showActivityMessage(view(), QStringLiteral("提交中"));
    // The id is copied into the reply handler because the referenced member may be gone from
    // m_members by then.
    const QString memberId = member.mermberId;
    KMBaseReq::deletePatchedMemberWithMemberId(
        memberId, requestReceiver(), [this, memberId](const KMReply<bool> &reply) {
            if (!reply.ok || !reply.value) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            // The list may have been reloaded meanwhile: the row to remove
            // is wherever that member is now. The rows after it slide up, so
            // a double click's second press on the icon that comes under the
            // finger removes no one else.
            QList<ui::IndexPath> removed;
            // Walking backwards keeps removeAt from shifting rows not yet checked. Each path is
            // the row's index before any removal.
            for (int row = int(m_members.size()) - 1; row >= 0; --row) {
                if (m_members.at(row).mermberId == memberId) {
                    m_members.removeAt(row);
                    removed.append({0, row});
                }
            }
            m_tableView->deleteRows(removed, true);
            sv_hideHUD(view());
        });
}

int KMAssignOtherController::numberOfRows(ui::TableView *, int)
{
    return int(m_members.size());
}

ui::TableViewCell *KMAssignOtherController::cellForRow(ui::TableView *table,
                                                       const ui::IndexPath &path)
{
    auto *cell = static_cast<KMAssignOtherCell *>(
        table->dequeueReusableCell(KMAssignOtherCell::kIdentifier, path));
    // value() gives a default member for a row out of range, so the cell shows an empty name
    // instead of failing.
    cell->textLabel()->setText(m_members.value(path.row).mermberName);
    return cell;
}
