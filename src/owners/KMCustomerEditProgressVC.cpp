/*
 * Shows the renovation stages as a tickable list above a bottom bar that counts the ticked stages
 * against all of them, and saves the ticked keys to the server when "完成" is tapped. The form sets
 * the stages, the ids and the preset keys before the screen loads. viewDidLoad then builds the
 * table and the bar. Both configSelectedList and didSelectRow call showCount, so the bar follows
 * each of their changes to m_selectedList. Rows read a stage's key as the first key of its
 * one-entry object, and a tap toggles that key in the selection. The save joins the keys with
 * commas and sends them as one record change; on success it emits the text to the form and pops
 * the screen.
 */
#include "KMCustomerEditProgressVC.h"

#include "KMCustomerEditCells.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"

#include "KMChangeOutcome.h"
#include "KMCustomerReq.h"
#include "KMOwnerRecordChange.h"

#include "AppRequestReceiver.h"
#include "Font.h"
#include "NavigationController.h"
#include "Screen.h"
#include "WhileAlive.h"
#include "Window.h"

namespace {

// Height of the bottom bar; viewDidLayoutSubviews takes the same height off the table, so the bar
// sits below the table.
constexpr qreal kProgressBottomHeight = 50;
const QColor kProgressGrey(0x80, 0x80, 0x80);
const QColor kTrack(0xDE, 0xDF, 0xE1);
// The save, as its failure is told once the screen has gone.
const QString kProgressChangeName = QStringLiteral("装修进度修改失败");

// Key of a stage: the first key of its object, or a null string for an empty or non-object value.
// For example, {"3": "x"} gives "3".
QString stageKey(const QJsonValue &stage)
{
    const QJsonObject object = stage.toObject();
    return object.isEmpty() ? QString() : object.keys().constFirst();
}

} // namespace

// Cells start with the unticked image, and configProgressSelectCell sets the image on every reuse,
// so a reused cell never keeps an earlier row's tick.
KMCustomerEditProgressSelectCell::KMCustomerEditProgressSelectCell()
    : ui::TableViewCell(Style::Default, kIdentifier)
{
    setSelectionStyle(SelectionStyle::None);
    m_stateView = new ui::ImageView(QStringLiteral("KM_radio"), contentView());
    m_titleLabel = new ui::Label(QString(), contentView());
    m_titleLabel->setTextColor(kProgressGrey);
    m_titleLabel->setFont(ui::systemFont(15));
}

void KMCustomerEditProgressSelectCell::configProgressSelectCell(const QJsonObject &stage,
                                                                bool isSelect)
{
    m_stateView->setImageName(isSelect ? QStringLiteral("KM_radio_selected")
                                       : QStringLiteral("KM_radio"));
    // Same first-key rule as stageKey, so the title shows the same key the controller ticks by;
    // with no key both parts are empty and the label shows only the "、".
    const QString key = stage.isEmpty() ? QString() : stage.keys().constFirst();
    m_titleLabel->setText(
        QStringLiteral("%1、%2").arg(key, key.isEmpty() ? QString() : stage.value(key).toString()));
}

void KMCustomerEditProgressSelectCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const qreal middle = bounds.height() / 2;
    // The 10-point mark is centred vertically, 22 points in from the left.
    m_stateView->setFrame(QRectF(22, middle - 5, 10, 10));
    // The label starts 6 points right of the mark, is 25 tall and keeps a 15-point right margin;
    // on a very narrow cell its width is clamped to zero.
    const qreal left = m_stateView->frame().right() + 6;
    m_titleLabel->setFrame(
        QRectF(left, middle - 12.5, qMax<qreal>(0, bounds.width() - 15 - left), 25));
}

KMCustomerEditProgressVC::KMCustomerEditProgressVC(QObject *parent) : ui::ViewController(parent)
{}

void KMCustomerEditProgressVC::viewDidLoad()
{
    setTitle(QStringLiteral("装修进度"));
    view()->setBackgroundColor(Qt::white);
    navigationItem()->setRightItem(
        {.title = QStringLiteral("完成"), .action = [this] { doneHandle(); }, .receiver = this});

    m_listTabel = new ui::TableView(ui::TableView::Style::Plain, view());
    m_listTabel->setSeparatorInsets(ui::EdgeInsets());
    m_listTabel->setBackgroundColor(kTrack);
    m_listTabel->setRowHeight(38);
    m_listTabel->registerCell(KMCustomerEditProgressSelectCell::kIdentifier,
                              [] { return new KMCustomerEditProgressSelectCell; });
    // The controller is the table's source: rows come from m_dataSource and ticks from
    // m_selectedList.
    m_listTabel->setSource(this);
    createBottomView();
    // Lays out at once, so the frames exist before showCount draws the count for any keys preset
    // before loading.
    viewDidLayoutSubviews();
    showCount();
}

void KMCustomerEditProgressVC::createBottomView()
{
    // Guarded so a second call does not stack a second bar over the first.
    if (m_bottomView)
        return;
    const qreal width = ui::Screen::width();
    m_bottomView = new ui::View(QRectF(0, 0, width, kProgressBottomHeight), view());
    m_bottomView->setBackgroundColor(Qt::white);
    m_bottomView->addSubview(initLineViewWithFrame(QRectF(0, 0, width, 0.5)));
    const qreal middle = kProgressBottomHeight / 2;
    auto *title = new ui::Label(QStringLiteral("装修进度："), m_bottomView);
    title->setTextColor(kProgressGrey);
    title->setFont(ui::systemFont(15));
    title->setFrame(QRectF(15, middle - 12.5, 80, 25));

    m_progressLabel = new ui::Label(QString(), m_bottomView);
    m_progressLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_progressLabel->setTextColor(Qt::black);
    m_progressLabel->setFont(ui::systemFont(15));
    // The count sits in a 60-point box, right-aligned 15 points from the screen's edge.
    m_progressLabel->setFrame(QRectF(width - 15 - 60, middle - 12.5, 60, 25));

    // The bar runs on 5 points under the right-aligned count.
    m_progressView = new ui::ProgressView(m_bottomView);
    m_progressView->setProgressTintColor(colorWithHexString(QStringLiteral("FE6433")));
    m_progressView->setTrackTintColor(kTrack);
    const qreal left = title->frame().right() + 5;
    // On a 375-wide screen the title ends at 95, so the bar starts at 100; the count's box starts
    // at 300, so the bar is 300 + 5 - 100 = 205 wide.
    m_progressView->setFrame(
        QRectF(left, middle - 3, m_progressLabel->frame().left() + 5 - left, 6));
    // Starts empty; the real ratio comes from showCount once the view has loaded.
    m_progressView->setProgress(0);
}

void KMCustomerEditProgressVC::viewDidLayoutSubviews()
{
    // Layout can run before viewDidLoad has made the views; the table and the bar are made
    // together, so checking the table covers both.
    if (!m_listTabel)
        return;
    const QRectF bounds = view()->bounds();
    m_bottomView->setFrame(
        QRectF(0, bounds.height() - kProgressBottomHeight, bounds.width(), kProgressBottomHeight));
    m_listTabel->setFrame(QRectF(0, 0, bounds.width(), bounds.height() - kProgressBottomHeight));
}

// Adds to the ticked keys rather than replacing them, so keys from an earlier call stay.
void KMCustomerEditProgressVC::configSelectedList(const QStringList &keys)
{
    m_selectedList += keys;
    showCount();
}

void KMCustomerEditProgressVC::configProgressView(int ticked, int total)
{
    kmShowProgressCount(m_progressView, m_progressLabel, ticked, total);
}

// The form hands the selection over before the screen is shown; the count
// then shows once the bar exists.
void KMCustomerEditProgressVC::showCount()
{
    // Total is the number of stages offered and ticked is the size of the selection, for example 3
    // ticked of 8 stages.
    if (m_progressView)
        configProgressView(int(m_selectedList.size()), int(m_dataSource.size()));
}

int KMCustomerEditProgressVC::numberOfRows(ui::TableView *, int)
{
    return int(m_dataSource.size());
}

qreal KMCustomerEditProgressVC::heightForRow(ui::TableView *, const ui::IndexPath &)
{
    // Matches the table's row height set in viewDidLoad.
    return 38;
}

ui::TableViewCell *KMCustomerEditProgressVC::cellForRow(ui::TableView *table,
                                                        const ui::IndexPath &path)
{
    auto *cell = static_cast<KMCustomerEditProgressSelectCell *>(
        table->dequeueReusableCell(KMCustomerEditProgressSelectCell::kIdentifier, path));
    const QJsonValue stage = m_dataSource.at(path.row);
    // A row is ticked when its stage's key is among the selected keys.
    cell->configProgressSelectCell(stage.toObject(), m_selectedList.contains(stageKey(stage)));
    return cell;
}

void KMCustomerEditProgressVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    // Deselects at once: the tick mark, not the table's selection, shows the state.
    table->deselectRow(path, true);
    const QString key = stageKey(m_dataSource.at(path.row));
    // Toggles the key; removeAll drops every copy, so a preset key listed twice is unticked by a
    // single tap.
    if (m_selectedList.contains(key))
        m_selectedList.removeAll(key);
    else
        m_selectedList.append(key);
    // Reloads only this row to redraw its mark, then updates the count.
    table->reloadRows({path});
    showCount();
}

void KMCustomerEditProgressVC::doneHandle()
{
    // The action of the right bar button; saving is all that "完成" does.
    reqForSetCustomerInfo();
}

void KMCustomerEditProgressVC::reqForSetCustomerInfo()
{
    // The spinner goes on the key window rather than this screen's view.
    ui::Window *window = ui::Window::keyWindow();
    sv_showActivityMessage(window, QStringLiteral("正在请求，请稍后"));
    // Nothing ticked is sent as an empty text: a null one would leave the key out.
    QString progressStr = m_selectedList.join(QLatin1Char(','));
    if (progressStr.isNull())
        progressStr = QStringLiteral("");
    KMOwnerRecordChange change;
    // An owner without a community sends none.
    if (!m_xiaoqu_id.isEmpty())
        change.xiaoqu_id = m_xiaoqu_id;
    // Besides the community, only the customer id and the joined keys are set on the change.
    change.contacts_id = m_customer_id;
    change.progress_str = progressStr;
    // The answer belongs to the app, as the window's toasts do: the success
    // one stays over the form after this screen has gone, and the spinner
    // ends however the screen went. The form hears of the new progress while
    // this screen object is there; the screen goes back only while it is on
    // its stack, and once it has left, a failure is told by the change's name.
    auto tellForm = platform::whileAlive(
        this, [this, progressStr] { emit didUpdateProgressDoneBlock(progressStr); });
    auto goBack = platform::whileAlive(requestReceiver(), [this] {
        if (ui::NavigationController *navigation = navigationController())
            navigation->popViewController(true);
    });
    auto failed = platform::whileAlive(
        requestReceiver(),
        [](const QString &message) {
            sv_showError(ui::Window::keyWindow(), message, kToastSeconds);
        },
        [tell = kmreq::failureOnWindow(kProgressChangeName)](const QString &message) {
            // The spinner on the window is this save's: an outcome told on
            // the window would wait for it to go.
            sv_hideHUD(ui::Window::keyWindow());
            tell(message);
        });
    KMBaseReq::customerReqForUpdateUserInfo(change.params(), platform::appRequestReceiver(),
                                            [tellForm, goBack, failed](const KMReply<> &reply) {
                                                ui::Window *window = ui::Window::keyWindow();
                                                // A refusal only shows the error and keeps the
                                                // screen, so the ticks stay for another "完成".
                                                if (!reply.ok) {
                                                    failed(reply.message);
                                                    return;
                                                }
                                                // The form is told before the success toast and the
                                                // pop, so its row already holds the new text when it
                                                // shows again.
                                                tellForm();
                                                sv_showSuccess(window, QStringLiteral("请求成功"),
                                                               kToastSeconds);
                                                goBack();
                                            });
}
