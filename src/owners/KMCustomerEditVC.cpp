/*
 * Shows an owner's record as a table of rows and lets each row be changed through its own editor,
 * sending each change to the server on its own. A static table of RowKind entries, indexed by row
 * type, ties each row to its title, its cell, its editor, the record field it shows, the change
 * field it sends and the codes between server values and shown texts. viewDidLoad builds the rows,
 * fills the picker texts from an archive and then from the server, and fetches the record, which
 * fills every row and the footer. A tap opens the row's editor, and its result goes through
 * reqForSetCustomerInfo. Only an accepted answer writes the row; a refused one shows the error
 * and, for the community and residence rows, offers to send again.
 */
#include "KMCustomerEditVC.h"

#include "IDDayTimePicker.h"
#include "KMAlertView.h"
#include "KMCustomerEditCells.h"
#include "KMCustomerEditInputView.h"
#include "KMCustomerEditProgressVC.h"
#include "KMGardenSearchVC.h"
#include "KMLocationChooseVC.h"
#include "KMSinglePickerView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+ZRPlaceholderView.h"

#include "KMAccountArchive.h"
#include "KMChangeOutcome.h"
#include "KMCustomerReq.h"
#include "KMDateHelper.h"
#include "KMJsonText.h"
#include "KMOwnerRecordChange.h"
#include "KMRecordValues.h"

#include "AppRequestReceiver.h"
#include "Font.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"
#include "WhileAlive.h"
#include "Window.h"

#include <QJsonObject>

#include <functional>
#include <utility>

namespace {

// Shown for a code or a date the form can't name; it is also the first entry of the four fixed
// picker lists built in initData.
const QString kUnknown = QStringLiteral("未知");
const QString kRequesting = QStringLiteral("正在请求，请稍后");
// A change of the record, as a failure is told once the form has gone.
const QString kRecordChangeName = QStringLiteral("业主信息修改失败");

// The server's codes: code n is entry n - 1; anything else reads "未知".
const QStringList kSexCodes = {QStringLiteral("男"), QStringLiteral("女")};
const QStringList kAgeCodes = {QStringLiteral("10-20"), QStringLiteral("21-30"),
                               QStringLiteral("31-40"), QStringLiteral("41-50"),
                               QStringLiteral("50岁以上")};
const QStringList kMarryCodes = {QStringLiteral("已婚"), QStringLiteral("未婚")};
const QStringList kYesNoCodes = {QStringLiteral("有"), QStringLiteral("无")};
const QStringList kGetHouseCodes = {QStringLiteral("已交房"), QStringLiteral("未交房")};
const QStringList kStageCodes = {
    QStringLiteral("一期"), QStringLiteral("二期"), QStringLiteral("三期"), QStringLiteral("四期"),
    QStringLiteral("五期"), QStringLiteral("六期"), QStringLiteral("七期"), QStringLiteral("八期")};
const QStringList kUrgentCodes = {QStringLiteral("不急"), QStringLiteral("一般"),
                                  QStringLiteral("紧急"), QStringLiteral("非常紧急")};

// Maps a server code to its text: "3" in kAgeCodes gives "31-40", while "0" or "6" give "未知".
QString textForCode(const QStringList &codes, const QString &code)
{
    const qint64 value = kmIntegerValue(code);
    return value >= 1 && value <= codes.size() ? codes.at(int(value - 1)) : kUnknown;
}

// The reverse of textForCode: the picker's text back to its 1-based code, so "女" gives "2"; a text
// not in the list, such as "未知", gives "0".
QString codeForText(const QStringList &codes, const QString &text)
{
    const qsizetype index = codes.indexOf(text);
    return index < 0 ? QStringLiteral("0") : QString::number(index + 1);
}

// Values below 1 show "未知" instead of a date; others are formatted by KMDateHelper with the same
// mode that dayPicked uses to build the day it sends.
QString dateText(const QString &seconds)
{
    return kmIntegerValue(seconds) < 1
               ? kUnknown
               : KMDateHelper::helperForcalculateDateWithTimestamp(seconds, 1);
}

// Each array entry becomes its text through kmFieldText, in the server's order, so a picker lists
// them as they were sent.
QStringList texts(const QJsonArray &array)
{
    QStringList list;
    for (const QJsonValue &value : array)
        list << kmFieldText(value);
    return list;
}

// Used by the request callbacks, which hold no pointer to the form.
ui::View *keyWindow()
{
    return ui::Window::keyWindow();
}

} // namespace

// What the form knows of each kind of row, in `editType` order: its title
// and cell, how it is changed, the record field it shows, where a change of
// it goes, the server's codes of its value and the picker's entries.
struct KMCustomerEditVC::RowKind
{
    // How a row is changed.
    enum class Editor {
        None,      // read-only
        EditBox,   // typed into the edit box
        Picker,    // picked from a list of texts, sent as their codes
        DayPicker, // a day, sent as "yyyy-MM-dd"
        Community, // the community search; the row keeps the chosen one until accepted
        Residence, // the map chooser: a place's name and its point
        Progress,  // the renovation progress screen, which saves it itself
    };

    // Shown as the row's title, read as UTF-8.
    const char *title;
    // Chooses the cell in cellForRow: 1 is the sub-text cell, 3 the progress cell, and any other
    // value the text cell.
    quint64 cellType;
    Editor editor;
    // The record's member whose value the row shows when the record is loaded.
    QString KMCustomerEditModel::*shown;
    QString KMOwnerRecordChange::*sent; // null: the form sends no change of it
    const QStringList *codes;           // null: the value is shown as it is
    // The form's list that the picker offers; every Picker row sets it and its codes, and
    // pickerDone relies on both.
    QStringList KMCustomerEditVC::*options;
    // Copied into each row's model; it is 0 on every row except the name, which has 10.
    qint64 maxCount;
};

// Looks up a row's description by its type. The entries must stay in the order of the row types,
// since initData and refreshCustomerInfoData index m_items by type. A type out of range falls back
// to the phone row, which has no editor and sends nothing.
const KMCustomerEditVC::RowKind &KMCustomerEditVC::rowKind(quint64 editType)
{
    using M = KMCustomerEditModel;
    using C = KMOwnerRecordChange;
    using V = KMCustomerEditVC;
    // Built on the first call; the member pointers let a single loop read and write each field
    // without a case for each row.
    static const RowKind kRows[RowCount] = {
        {"业主姓名：", 0, RowKind::Editor::EditBox, &M::contacts_name, &C::contacts_name, nullptr,
         nullptr, 10},
        {"电话：", 0, RowKind::Editor::None, &M::contacts_mobile, nullptr, nullptr, nullptr, 0},
        {"性别：", 0, RowKind::Editor::Picker, &M::sex, &C::sex, &kSexCodes, &V::m_sexList, 0},
        {"年龄：", 0, RowKind::Editor::Picker, &M::age, &C::age, &kAgeCodes, &V::m_ageList, 0},
        {"是否结婚", 0, RowKind::Editor::Picker, &M::marry, &C::marry, &kMarryCodes,
         &V::m_marryList, 0},
        {"有无对象", 0, RowKind::Editor::Picker, &M::lover, &C::lover, &kYesNoCodes,
         &V::m_loverList, 0},
        {"是否交房", 0, RowKind::Editor::Picker, &M::get_house, &C::get_house, &kGetHouseCodes,
         &V::m_subHouseList, 0},
        {"是否有车", 0, RowKind::Editor::Picker, &M::car, &C::car, &kYesNoCodes, &V::m_carList, 0},
        {"交房小区：", 1, RowKind::Editor::Community, &M::xiaoqu_name, &C::xiaoqu_id, nullptr,
         nullptr, 0},
        {"交房楼号：", 0, RowKind::Editor::EditBox, &M::floor, &C::floor, nullptr, nullptr, 0},
        {"交房期数：", 0, RowKind::Editor::Picker, &M::stage, &C::stage, &kStageCodes,
         &V::m_houseTermList, 0},
        {"现居住地：", 0, RowKind::Editor::Residence, &M::residence, &C::residence, nullptr,
         nullptr, 0},
        {"交房时间：", 0, RowKind::Editor::DayPicker, &M::submit_house_time, &C::submit_house_time,
         nullptr, nullptr, 0},
        {"入住紧急程度：", 0, RowKind::Editor::Picker, &M::urgent, &C::urgent, &kUrgentCodes,
         &V::m_urgentList, 0},
        {"计划装修时间：", 0, RowKind::Editor::DayPicker, &M::plan_time, &C::plan_time, nullptr,
         nullptr, 0},
        {"预计入住时间：", 0, RowKind::Editor::DayPicker, &M::zhu_time, &C::zhu_time, nullptr,
         nullptr, 0},
        {"收件地址：", 0, RowKind::Editor::EditBox, &M::mail_addr, &C::mail_addr, nullptr, nullptr,
         0},
        {"装修进度：", 3, RowKind::Editor::Progress, &M::progress_str, nullptr, nullptr, nullptr,
         0},
    };
    return kRows[editType < RowCount ? editType : Phone];
}

KMCustomerEditVC::KMCustomerEditVC(QObject *parent) : ui::ViewController(parent)
{}

KMCustomerEditVC::~KMCustomerEditVC() = default;

void KMCustomerEditVC::viewDidLoad()
{
    setTitle(QStringLiteral("业主信息维护"));
    view()->setBackgroundColor(Qt::white);
    createUI();
    initData();
    // The loading placeholder covers the table until the record's answer replaces or removes it.
    zr_showPlaceholderViewWithType(view(), ZRPlaceholderType::ZRPlaceholderTypeLoading, kRequesting,
                                   {});
    // Both requests are sent together, and neither waits for the other.
    reqForInfoConfig();
    reqForCustoemrInfo();
}

void KMCustomerEditVC::createUI()
{
    m_tableView = new ui::TableView(ui::TableView::Style::Plain, view());
    m_tableView->setSeparatorInsets(ui::EdgeInsets());
    m_tableView->setBackgroundColor(QColor(222, 223, 225));
    m_tableView->setRowHeight(45);
    m_tableView->registerCell(KMCustomerEditTextCell::kIdentifier,
                              [] { return new KMCustomerEditTextCell; });
    m_tableView->registerCell(KMCustomerEditSubTextCell::kIdentifier,
                              [] { return new KMCustomerEditSubTextCell; });
    m_tableView->registerCell(KMCustomerEditProgressCell::kIdentifier,
                              [] { return new KMCustomerEditProgressCell; });
    m_tableView->setSource(this);
    // Gives the table a frame before the first layout pass.
    viewDidLayoutSubviews();
}

void KMCustomerEditVC::viewDidLayoutSubviews()
{
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
    // The edit box covers the whole view, so it is resized with it.
    if (m_editInputView)
        m_editInputView->setFrame(view()->bounds());
}

void KMCustomerEditVC::initData()
{
    // These four pickers have fixed entries with "未知" first; the age, stage, urgency and sex lists
    // come from the config instead.
    m_marryList = {kUnknown, QStringLiteral("已婚"), QStringLiteral("未婚")};
    m_loverList = {kUnknown, QStringLiteral("有"), QStringLiteral("无")};
    m_subHouseList = {kUnknown, QStringLiteral("已交房"), QStringLiteral("未交房")};
    m_carList = {kUnknown, QStringLiteral("有"), QStringLiteral("无")};
    m_items.clear();
    // One model per row type, in type order, so m_items.at(type) is always that type's row.
    for (quint64 type = 0; type < RowCount; ++type) {
        const RowKind &kind = rowKind(type);
        m_items << KMCustomerEditCellModel::factoryCellModel(
            QString::fromUtf8(kind.title), QString(), QString(), kind.cellType, type);
        m_items.last()->maxCount = kind.maxCount;
    }
    // The table's rows start as every row and share the same model objects as m_items, so a change
    // to an item shows in both; only applyLoverRowRule later removes a row or puts one back.
    m_dataSource = m_items;
}

void KMCustomerEditVC::reqForInfoConfig()
{
    const std::optional<QJsonObject> archive =
        KMAccountArchive::readArchive(KMAccountArchive::kmPath_CustomerDetailConfigPath());
    // Cached lists from the archive fill the pickers first, so they have entries while the request
    // is out.
    if (archive && !archive->isEmpty()) {
        m_ageList = texts(archive->value(QLatin1String("ageList")).toArray());
        m_houseTermList = texts(archive->value(QLatin1String("houseTermList")).toArray());
        m_urgentList = texts(archive->value(QLatin1String("urgentList")).toArray());
        m_sexList = texts(archive->value(QLatin1String("sexList")).toArray());
        // Kept as a JSON array and handed whole to the progress screen.
        m_progressList = archive->value(QLatin1String("progressDic")).toArray();
    }
    KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(
        requestReceiver(), [this](const KMReply<KMPublicConfig> &reply) {
            // A failed answer keeps whatever the archive gave.
            if (!reply.ok)
                return;
            const KMPublicConfig &config = reply.value;
            m_ageList = texts(config.ageGroup);
            m_houseTermList = texts(config.houseTerm);
            m_urgentList = texts(config.urgent);
            m_sexList = texts(config.sex);
            m_progressList = config.progress;
            // A successful answer replaces the lists and rewrites the archive for the next
            // opening.
            KMAccountArchive::writeArchive(
                KMAccountArchive::kmPath_CustomerDetailConfigPath(),
                QJsonObject{{QStringLiteral("ageList"), config.ageGroup},
                            {QStringLiteral("houseTermList"), config.houseTerm},
                            {QStringLiteral("urgentList"), config.urgent},
                            {QStringLiteral("sexList"), config.sex},
                            {QStringLiteral("progressDic"), config.progress}});
        });
}

void KMCustomerEditVC::reqForCustoemrInfo()
{
    KMBaseReq::customerReqForGetUserInfo(
        m_customer_id, requestReceiver(),
        [this](const KMReply<std::optional<KMCustomerEditModel>> &reply) {
            // Any failure, including an answer with no record, swaps the loading placeholder for
            // the failure one with the server's message, and the rows stay empty.
            if (!reply.ok || !reply.value) {
                zr_showPlaceholderViewWithType(view(), ZRPlaceholderType::ZRPlaceholderTypeFail,
                                               reply.message, {});
                return;
            }
            refreshCustomerInfoData(*reply.value);
            zr_removePlaceholderView(view());
        });
}

void KMCustomerEditVC::refreshCustomerInfoData(const KMCustomerEditModel &info)
{
    m_customerInfo = info;
    // Each row takes its value by its kind. Day rows keep the raw seconds in mId and show a date,
    // coded rows keep the code in mId and show its text, and the rest show the value as it is. For
    // example, age "2" gives mId "2" and the text "21-30".
    for (quint64 type = 0; type < RowCount; ++type) {
        const RowKind &kind = rowKind(type);
        const KMCustomerEditCellModelPtr &item = m_items.at(type);
        const QString value = info.*(kind.shown);
        if (kind.editor == RowKind::Editor::DayPicker) {
            item->mId = value;
            item->contentS = dateText(value);
        } else if (kind.codes) {
            item->mId = value;
            item->contentS = textForCode(*kind.codes, value);
        } else {
            item->contentS = value;
        }
    }
    // The community and residence rows also show a second line, and the community's row keeps the
    // record's id next to its name.
    m_items.at(Garden)->subContentS = info.xiaoqu_addr;
    m_items.at(Garden)->mId = info.xiaoqu_id;
    m_items.at(Residence)->subContentS = info.custom_location;
    // Runs after the marriage code has been set, since it reads Marry's mId.
    applyLoverRowRule();
    m_tableView->reloadData();
    // The footer reads m_customerInfo, which is set at the top of this method.
    refreshFooter();
}

// A married owner has no "有无对象" row; it comes back right after "是否结婚"
// as soon as the marriage is anything else.
void KMCustomerEditVC::applyLoverRowRule()
{
    const KMCustomerEditCellModelPtr lover = m_items.at(Lover);
    m_dataSource.removeAll(lover);
    // Removing first and then inserting at the lover row's own type index keeps the row from being
    // added twice when the rule runs again. Code 1 is "已婚" in kMarryCodes.
    if (kmIntegerValue(m_items.at(Marry)->mId) != 1)
        m_dataSource.insert(Lover, lover);
}

void KMCustomerEditVC::refreshFooter()
{
    const qreal width = ui::Screen::width();
    // A new footer is built on each refresh and replaces the table's footer.
    auto *footer = new ui::View(QRectF(0, 0, width, 50));
    footer->setBackgroundColor(colorWithHexString(QStringLiteral("F8F8F8")));
    auto *label = new ui::Label(QString(), footer);
    label->setFrame(QRectF(15, 10, width - 30, 30));
    label->setTextAlignment(Qt::AlignCenter);
    label->setTextColor(QColor(128, 128, 128));
    label->setFont(ui::systemFont(14));
    // Only reached after refreshCustomerInfoData has set the record.
    const KMCustomerEditModel &info = *m_customerInfo;
    // A record without an update time carries 0: no date rather than 1970.
    const QString updated =
        kmIntegerValue(info.update_time) < 1
            ? QString()
            : KMDateHelper::helperForcalculateDateWithTimestamp(info.update_time, 0);
    if (info.employee_name.isEmpty())
        label->setText(QStringLiteral("暂无更新维护记录"));
    else if (updated.isEmpty())
        label->setText(QStringLiteral("%1 最后一次更新维护").arg(info.employee_name));
    else
        label->setText(
            QStringLiteral("%1 于 %2 最后一次更新维护").arg(info.employee_name, updated));
    m_tableView->setTableFooterView(footer);
}

int KMCustomerEditVC::numberOfRows(ui::TableView *, int)
{
    return int(m_dataSource.size());
}

qreal KMCustomerEditVC::heightForRow(ui::TableView *, const ui::IndexPath &)
{
    return 45;
}

ui::TableViewCell *KMCustomerEditVC::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    // value() rather than at(): a row past the list gives a null model, which is read as cellType
    // 0.
    const KMCustomerEditCellModelPtr model = m_dataSource.value(path.row);
    const quint64 cellType = model ? model->cellType : 0;
    if (cellType == 3) {
        auto *cell = static_cast<KMCustomerEditProgressCell *>(
            table->dequeueReusableCell(KMCustomerEditProgressCell::kIdentifier, path));
        // The progress cell is given the number of stages from the config as well as the row.
        cell->configCustomerEditProgressCell(model, m_progressList.size());
        return cell;
    }
    if (cellType == 1) {
        auto *cell = static_cast<KMCustomerEditSubTextCell *>(
            table->dequeueReusableCell(KMCustomerEditSubTextCell::kIdentifier, path));
        cell->configCustomerEditSubTextCell(model);
        return cell;
    }
    auto *cell = static_cast<KMCustomerEditTextCell *>(
        table->dequeueReusableCell(KMCustomerEditTextCell::kIdentifier, path));
    cell->configCustomerEditTextCell(model);
    return cell;
}

void KMCustomerEditVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
    // The model, not the row's index, picks the editor, because a missing lover row shifts every
    // row after it.
    const KMCustomerEditCellModelPtr item = m_dataSource.value(path.row);
    if (!item)
        return;
    switch (rowKind(item->editType).editor) {
    case RowKind::Editor::EditBox:
        openEditBox(item);
        break;
    case RowKind::Editor::Picker:
        openPicker(item);
        break;
    case RowKind::Editor::Community:
        openGardenSearch();
        break;
    case RowKind::Editor::Residence:
        openLocationChooser();
        break;
    case RowKind::Editor::DayPicker:
        openDayPicker(item);
        break;
    case RowKind::Editor::Progress:
        openProgress();
        break;
    case RowKind::Editor::None:
        break;
    }
}

void KMCustomerEditVC::openEditBox(const KMCustomerEditCellModelPtr &item)
{
    // The edit box is made once and reused. Its Done sends the typed text as the row's value, and
    // Cancel only hides it. An empty text is ignored and leaves the box open; the box hides only
    // when a change is accepted.
    if (!m_editInputView) {
        m_editInputView = new KMCustomerEditInputView;
        view()->addSubview(m_editInputView);
        m_editInputView->setFrame(view()->bounds());
        m_editInputView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
        connect(m_editInputView, &KMCustomerEditInputView::didClickCancelBtnBlock, this, [this] {
            m_editInputView->hideKeyboard();
            m_editInputView->setVisible(false);
        });
        connect(m_editInputView, &KMCustomerEditInputView::didClickDoneBtnBlock, this,
                [this](const KMCustomerEditCellModelPtr &model, const QString &text) {
                    if (text.isEmpty() || !model)
                        return;
                    m_editInputView->hideKeyboard();
                    reqForSetCustomerInfo(model, text, QString());
                });
    }
    m_editInputView->setVisible(true);
    m_editInputView->setEditModel(item);
    m_editInputView->showKeyboard();
}

void KMCustomerEditVC::openPicker(const KMCustomerEditCellModelPtr &item)
{
    // The picker is made once; its confirmation goes through pickerDone with the row it was opened
    // for.
    if (!m_singlePickerView) {
        const qreal bar = ui::Screen::topBarHeight();
        m_singlePickerView = new KMSinglePickerView(
            QRectF(0, 0, ui::Screen::width(), ui::Screen::height() - bar), {});
        view()->addSubview(m_singlePickerView);
        connect(m_singlePickerView, &KMSinglePickerView::didClickDoneBlock, this,
                [this](qint64, const QString &text, const KMCustomerEditCellModelPtr &editItem) {
                    pickerDone(text, editItem);
                });
    }
    // The picker offers the row's options with the current text preselected; a text not in the
    // list gives index -1.
    const QStringList list = this->*(rowKind(item->editType).options);
    m_singlePickerView->setVisible(true);
    m_singlePickerView->configDataSource(list);
    m_singlePickerView->positeSelectWithIndex(list.indexOf(item->contentS));
    m_singlePickerView->setEditItem(item);
    m_singlePickerView->showPickerView();
}

void KMCustomerEditVC::pickerDone(const QString &text, const KMCustomerEditCellModelPtr &item)
{
    if (!item)
        return;
    const RowKind &kind = rowKind(item->editType);
    if (kind.editor != RowKind::Editor::Picker)
        return;
    // Sends the code of the picked text and keeps the text to show on success; for example,
    // picking "未婚" on the marriage row sends "2".
    reqForSetCustomerInfo(item, codeForText(*kind.codes, text), text);
}

void KMCustomerEditVC::openDayPicker(const KMCustomerEditCellModelPtr &item)
{
    // The day picker is made once and reused, like the other pickers.
    if (!m_datePickerView) {
        const qreal bar = ui::Screen::topBarHeight();
        m_datePickerView =
            new IDDayTimePicker(QRectF(0, 0, ui::Screen::width(), ui::Screen::height() - bar),
                                IDDayTimePicker::PickerType::Date, QString());
        view()->addSubview(m_datePickerView);
        connect(m_datePickerView, &IDDayTimePicker::didSelectDateDoneBlock, this,
                [this](IDDayTimePicker::PickerType, const QString &, const QString &seconds,
                       const KMCustomerEditCellModelPtr &model) { dayPicked(seconds, model); });
    }
    m_datePickerView->setVisible(true);
    // The picker opens on the row's stored seconds, kept in mId.
    m_datePickerView->refreshDefaultTime(item->mId);
    m_datePickerView->setEditModel(item);
    m_datePickerView->showDayPickerView(true);
}

// The picker's text collects every confirmation until it is hidden, which a
// refused change does not do; the day is taken from the picked moment alone.
void KMCustomerEditVC::dayPicked(const QString &seconds, const KMCustomerEditCellModelPtr &item)
{
    if (!item)
        return;
    if (rowKind(item->editType).editor != RowKind::Editor::DayPicker)
        return;
    // The formatted day is the value sent; the seconds are kept so they can be stored in mId on
    // success.
    reqForSetCustomerInfo(item, KMDateHelper::helperForcalculateDateWithTimestamp(seconds, 1),
                          seconds);
}

void KMCustomerEditVC::openGardenSearch()
{
    // A new search screen is made each time, and its choice comes back through didChooseGarden.
    auto *search = new KMGardenSearchVC;
    connect(search, &KMGardenSearchVC::didChooseGarden, this, &KMCustomerEditVC::didChooseGarden);
    navigationController()->pushViewController(search, true);
}

// The row keeps the community it showed until the server accepts the new one.
void KMCustomerEditVC::didChooseGarden(const KMGardenModel &garden)
{
    // The whole model is held so that its name and address can be shown once its id is accepted.
    const std::optional<KMGardenModel> earlier = std::exchange(m_pendingGarden, garden);
    // Refused unsent: an earlier choice still on its way stays the one pending.
    if (!reqForSetCustomerInfo(m_items.at(Garden), garden.mId, QString()))
        m_pendingGarden = earlier;
}

void KMCustomerEditVC::openLocationChooser()
{
    auto *chooser = new KMLocationChooseVC;
    chooser->setChooseType(0);
    connect(chooser, &KMLocationChooseVC::didFinishChooseLocationBlock, this,
            [this](const QString &name, const KMCoordinate &point) {
                const QString location =
                    QString::asprintf("%f,%f", point.longitude, point.latitude);
                reqForSetCustomerInfo(m_items.at(Residence), name, location);
            });
    navigationController()->pushViewController(chooser, true);
}

void KMCustomerEditVC::openProgress()
{
    // A new screen is made each time. It saves to the server itself, so the form only copies the
    // saved text into the row.
    auto *progress = new KMCustomerEditProgressVC;
    progress->setDataSource(m_progressList);
    progress->setCustomer_id(m_customer_id);
    progress->setXiaoqu_id(m_items.at(Garden)->mId);
    const QString current = m_items.at(Progress)->contentS;
    // An empty text gives no keys rather than one empty key, which splitting "" would produce.
    progress->configSelectedList(current.isEmpty() ? QStringList()
                                                   : current.split(QLatin1Char(',')));
    connect(progress, &KMCustomerEditProgressVC::didUpdateProgressDoneBlock, this,
            [this](const QString &progressStr) {
                m_items.at(Progress)->contentS = progressStr;
                m_tableView->reloadData();
            });
    navigationController()->pushViewController(progress, true);
}

// Returns whether a request went out; didChooseGarden uses false to restore its earlier pending
// choice.
bool KMCustomerEditVC::reqForSetCustomerInfo(const KMCustomerEditCellModelPtr &item,
                                             const QString &valueS, const QString &contentS)
{
    const RowKind &kind = rowKind(item->editType);
    // Nothing of the change could go: a row the form sends no change of, or
    // an empty value (a community listed without an id), which the server
    // would take as a blank field. Refused as an empty edit box is: nothing
    // sent, nothing shown.
    if (!kind.sent || valueS.isEmpty())
        return false;
    sv_showActivityMessage(keyWindow(), kRequesting);
    // Each request carries only the change at hand.
    KMOwnerRecordChange change;
    change.contacts_id = m_customer_id;
    // The row's change field takes the value through its member pointer.
    change.*(kind.sent) = valueS;
    // Only the residence sends a second field: for it, contentS holds the point, while for other
    // rows contentS is only kept to show.
    if (kind.editor == RowKind::Editor::Residence)
        change.custom_location = contentS;
    // The answer is the app's: its toast shows on the window even when the
    // form has been left meanwhile. The form takes an accepted change while
    // it is there, and offers to send a refused one again while it is on its
    // stack; once it has left, a failure is told by the change's name.
    auto accept = platform::whileAlive(
        this, [this, item, valueS, contentS] { changeAccepted(item, valueS, contentS); });
    auto refused = refusalHandler(item, valueS, contentS);
    KMBaseReq::customerReqForUpdateUserInfo(
        change.params(), platform::appRequestReceiver(), [accept, refused](const KMReply<> &reply) {
            if (!reply.ok) {
                refused(reply.message);
                return;
            }
            accept();
            sv_showSuccess(keyWindow(), QStringLiteral("请求成功"), kToastSeconds);
        });
    return true;
}

std::function<void(const QString &)>
KMCustomerEditVC::refusalHandler(const KMCustomerEditCellModelPtr &item, const QString &valueS,
                                 const QString &contentS)
{
    std::function<void(const QString &)> offer;
    // Only community and residence refusals offer a resend, and only while the form's receiver is
    // alive; other rows show the error alone.
    if (item->editType == Garden || item->editType == Residence) {
        offer = platform::whileAlive(requestReceiver(),
                                     [this, item, valueS, contentS](const QString &refusal) {
                                         offerResend(refusal, item, valueS, contentS);
                                     });
    }
    return platform::whileAlive(
        requestReceiver(),
        [offer](const QString &refusal) {
            // The offer to send again opens once the error has been shown:
            // the alert would cover the toast.
            std::function<void()> afterToast;
            if (offer)
                afterToast = [offer, refusal] { offer(refusal); };
            sv_showError(keyWindow(), refusal, kToastSeconds, afterToast);
        },
        [tell = kmreq::failureOnWindow(kRecordChangeName)](const QString &refusal) {
            // The spinner on the window is this change's: an outcome told
            // on the window would wait for it to go.
            sv_hideHUD(keyWindow());
            tell(refusal);
        });
}

void KMCustomerEditVC::changeAccepted(const KMCustomerEditCellModelPtr &item, const QString &valueS,
                                      const QString &contentS)
{
    // The edit box is hidden on every accepted change, whichever editor sent it.
    if (m_editInputView)
        m_editInputView->setVisible(false);
    switch (rowKind(item->editType).editor) {
    case RowKind::Editor::EditBox:
        item->contentS = valueS;
        break;
    case RowKind::Editor::Picker:
        if (m_singlePickerView)
            m_singlePickerView->hidePickerView();
        // mId keeps the code and contentS the text, as refreshCustomerInfoData fills coded rows.
        item->mId = valueS;
        item->contentS = contentS;
        // Marrying removes the lover row, and any other marriage answer brings it back.
        if (item->editType == Marry)
            applyLoverRowRule();
        break;
    case RowKind::Editor::Community:
        // Only the community this answer is for; a later choice would
        // overwrite the pending one and is answered by its own request.
        if (m_pendingGarden && m_pendingGarden->mId == valueS) {
            item->contentS = m_pendingGarden->name;
            item->subContentS = m_pendingGarden->addr;
            item->mId = m_pendingGarden->mId;
            m_pendingGarden.reset();
        }
        break;
    case RowKind::Editor::Residence:
        // The row shows the place's name, with its point as the second line.
        item->contentS = valueS;
        item->subContentS = contentS;
        break;
    case RowKind::Editor::DayPicker:
        if (m_datePickerView)
            m_datePickerView->hideDayPickerView(true);
        // The row shows the sent day, and mId keeps the seconds for the next time the picker
        // opens.
        item->contentS = valueS;
        item->mId = contentS;
        break;
    case RowKind::Editor::None:
    case RowKind::Editor::Progress:
        break;
    }
    // Reloads every row, since a marriage change can add or remove the lover row.
    m_tableView->reloadData();
}

void KMCustomerEditVC::offerResend(const QString &message, const KMCustomerEditCellModelPtr &item,
                                   const QString &valueS, const QString &contentS)
{
    auto *alert =
        new KMAlertView(message, QString(), this,
                        [this, item, valueS, contentS](KMAlertView *, bool isCancel, int) {
                            // For the community, a resend uses the choice pending now, which may
                            // be newer than the refused one, and Cancel drops it. For the
                            // residence, the refused name and point are sent again.
                            if (item->editType == Garden) {
                                if (isCancel)
                                    m_pendingGarden.reset();
                                else if (m_pendingGarden)
                                    reqForSetCustomerInfo(item, m_pendingGarden->mId, QString());
                                return;
                            }
                            if (!isCancel)
                                reqForSetCustomerInfo(item, valueS, contentS);
                        },
                        QStringLiteral("取消"), {QStringLiteral("重新提交")});
    alert->show();
}
