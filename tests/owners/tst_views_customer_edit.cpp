/*
 * Tests the owner-record edit form against a scripted ERP transport, from loading the record to
 * sending single-field changes. Each case builds an EditWorld, which launches a signed-in shell,
 * scripts the option-list and owner-record answers, and then pushes the form for owner 1001. Rows
 * are checked both in the screen's data source and in the rendered table cells. Edits go through
 * the form's real editors via EditWorld::change, and the parameters that reached the server are
 * read back from the recorded calls with EditWorld::sent. An answer for a method must be scripted
 * before its call goes out: kPub and kGet are scripted in the constructor before open(), and kSet
 * before each change.
 */
#include "ShellFixture.h"

#include "KMAlertView.h"
#include "KMCustomerEditCells.h"
#include "KMCustomerEditInputView.h"
#include "KMCustomerEditVC.h"
#include "KMGardenSearchVC.h"
#include "KMLocationChooseVC.h"
#include "KMSinglePickerView.h"
#include "KMTopSearchView.h"
#include "UIView+KMHUD.h"
#include "UIView+ZRPlaceholderView.h"

#include "KMAccountArchive.h"
#include "KMCheckTicketReq.h"

#include "Button.h"
#include "Label.h"
#include "Pickers.h"
#include "Screen.h"
#include "TextField.h"
#include "Window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

using Row = KMCustomerEditVC::EditType;

// Method names that the fake transport uses to key both its scripted answers and its recorded
// calls: the owner read, the owner write, the shared option lists and the community search.
const QString kGet = u"sorvan.erp.xiaoqu.get_owner_main_info"_s;
const QString kSet = u"sorvan.erp.xiaoqu.set_owner_info"_s;
const QString kPub = u"sorvan.erp.xiaoqu.get_pub_data"_s;
const QString kGardens = u"sorvan.erp.xiaoqu.get_sel_list"_s;

// Option lists answered for kPub. The record's codes act as 1-based positions into these arrays:
// age 3 shows "31-40", the third entry, and sex "2" shows the second. The progress object is keyed
// out of numeric order so that the archive test can check how the form orders it.
QJsonObject pubData()
{
    return QJsonObject{
        {u"age_group"_s, QJsonArray{u"10-20"_s, u"21-30"_s, u"31-40"_s, u"41-50"_s, u"50岁以上"_s}},
        {u"house_term"_s, QJsonArray{u"一期"_s, u"二期"_s, u"三期"_s}},
        {u"progress"_s,
         QJsonObject{{u"10"_s, u"完工"_s}, {u"2"_s, u"水电"_s}, {u"1"_s, u"设计"_s}}},
        {u"urgent"_s, QJsonArray{u"不急"_s, u"一般"_s, u"紧急"_s, u"非常紧急"_s}},
        {u"sex"_s, QJsonArray{u"男"_s, u"女"_s}}};
}

// Baseline record for owner 1001. marry "2" makes the lover row present, giving 18 rows. The dates
// are epoch seconds held as strings. progress_str "1,2" marks two of the three stages, which the
// progress cell shows as 2/3.
QJsonObject record()
{
    return QJsonObject{{u"contacts_id"_s, u"1001"_s},
                       {u"contacts_name"_s, u"张伟"_s},
                       {u"contacts_mobile"_s, u"13900000001"_s},
                       {u"sex"_s, u"2"_s},
                       {u"age"_s, 3},
                       {u"marry"_s, u"2"_s},
                       {u"lover"_s, u"1"_s},
                       {u"get_house"_s, u"2"_s},
                       {u"car"_s, u"1"_s},
                       {u"xiaoqu_id"_s, u"501"_s},
                       {u"xiaoqu_name"_s, u"翠苑一区"_s},
                       {u"xiaoqu_addr"_s, u"文二西路"_s},
                       {u"floor"_s, u"3幢"_s},
                       {u"stage"_s, u"2"_s},
                       {u"residence"_s, u"古墩路"_s},
                       {u"custom_location"_s, u"120.1,30.2"_s},
                       {u"submit_house_time"_s, u"1759320000"_s},
                       {u"urgent"_s, u"3"_s},
                       {u"plan_time"_s, u"1775044800"_s},
                       {u"zhu_time"_s, u"1790856000"_s},
                       {u"mail_addr"_s, u"文二西路1幢"_s},
                       {u"progress_str"_s, u"1,2"_s},
                       {u"employee_name"_s, u"王小明"_s},
                       {u"update_time"_s, u"1767579600"_s}};
}

// Local-time day of an epoch-seconds value, used to build the expected text of the three date
// rows.
QString day(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(u"yyyy-MM-dd"_s);
}

// A signed-in app with the form pushed for owner 1001, as the owner list does.
struct EditWorld
{
    // Launches first, then scripts the answers the form will request when it is pushed, so nothing
    // is sent until open(). When withOptions is false, the option request is refused with code 1,
    // which leaves the form to fall back on any archived lists.
    explicit EditWorld(const QJsonObject &owner = record(), bool withOptions = true)
    {
        f.launch();
        if (withOptions)
            f.world.erp.answerOk(kPub, pubData());
        else
            f.world.erp.refuse(kPub, 1, u"无数据"_s);
        f.world.erp.answerOk(kGet, owner);
    }
    // Pushes with animation and then advances 400 so that the push finishes and the undelayed
    // answers are handled. The QPointer goes null once the form is destroyed, which
    // answerAfterLeavingStillToasts relies on after popping.
    void open()
    {
        screen = new KMCustomerEditVC;
        screen->setCustomer_id(u"1001"_s);
        f.world.navigation()->pushViewController(screen, true);
        f.world.advance(400);
    }
    // Finds the current position of a row type, or -1 when the row is absent. Positions shift
    // because the lover row is left out for a married owner, so tests look rows up by type and not
    // by fixed index.
    int indexOf(quint64 type) const
    {
        const QList<KMCustomerEditCellModelPtr> rows = screen->dataSource();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i)->editType == type)
                return i;
        }
        return -1;
    }
    // Returns false without tapping when the row type is absent, e.g. Lover for a married owner.
    // Scrolling the row to the middle without animation gives cellForRow a cell to tap. The final
    // 400 lets an editor animate in or a pushed screen appear.
    bool tapRow(quint64 type)
    {
        const int index = indexOf(type);
        if (index < 0)
            return false;
        ui::TableView *table = screen->mTableView();
        table->scrollToRow({0, index}, ui::TableView::ScrollPosition::Middle, false);
        settle();
        const bool tapped = tap(table->cellForRow({0, index}));
        f.world.advance(400);
        return tapped;
    }
    // Reads the model's text, not the cell's label.
    QString content(Row type) const { return screen->item(type)->contentS; }
    // Every parameter but the method, sorted, one text per call.
    QStringList sent() const
    {
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kSet)) {
            QStringList keys;
            for (const auto &[key, value] : call.params.pairs) {
                if (key != u"method"_s)
                    keys << key + u'=' + value;
            }
            keys.sort();
            calls << keys.join(u'&');
        }
        return calls;
    }
    // Reads the HUD on the key window rather than on the form's view, so a toast is still visible
    // after the form has been popped.
    QString windowHud() const { return f.world.hudText(ui::Window::keyWindow()); }

    // Changes a row through its editor as a promoter would; `input` is the
    // typed text, the picked entry, the day "yyyy-MM-dd", the community id or
    // the place name.
    void change(Row type, const QString &input)
    {
        switch (type) {
        case Row::Name:
        case Row::Floor:
        case Row::MailAddr: {
            if (!screen->editInputView() || !screen->editInputView()->isVisible())
                QVERIFY(tapRow(type));
            ui::TextField *field = screen->editInputView()->textField();
            field->setText(QString());
            QVERIFY(typeText(field, input));
            QVERIFY(tap(screen->editInputView()->doneBtn()));
            break;
        }
        case Row::SubmitHouseTime:
        case Row::PlanTime:
        // The day picker is reused only if it is bound to this row's model. Otherwise the row is
        // tapped to rebind it.
        case Row::ZhuTime: {
            if (!screen->datePickerView() ||
                screen->datePickerView()->editModel() != screen->item(type))
                QVERIFY(tapRow(type));
            const QDate date = QDate::fromString(input, u"yyyy-MM-dd"_s);
            // Noon of the chosen day, matching the seconds that the data rows expect in mId.
            screen->datePickerView()->pickerView()->turnTo(QDateTime(date, QTime(12, 0)));
            QVERIFY(tap(screen->datePickerView()->rightBtn()));
            break;
        }
        case Row::Garden:
            QVERIFY(tapRow(type));
            QVERIFY(f.top<KMGardenSearchVC>());
            // Emits the search screen's choice directly. The model's name and address are derived
            // from the input: "502" gives "小区502" and "地址502", which is what the community rows
            // expect.
            emit f.top<KMGardenSearchVC>()->didChooseGarden(
                KMGardenModel{input, u"小区"_s + input, u"地址"_s + input, {}, {}});
            break;
        case Row::Residence:
            QVERIFY(tapRow(type));
            QVERIFY(f.top<KMLocationChooseVC>());
            // Type 0 is the chooser mode the residence row is expected to open.
            QCOMPARE(f.top<KMLocationChooseVC>()->chooseType(), 0u);
            emit f.top<KMLocationChooseVC>()->didFinishChooseLocationBlock(
                input, KMCoordinate{30.25, 120.125});
            break;
        default: {
            // The single picker is shared between rows, so it is reopened unless it is already
            // shown for this row's model.
            if (!screen->singlePickerView() ||
                screen->singlePickerView()->editItem() != screen->item(type) ||
                !screen->singlePickerView()->isPickerShown())
                QVERIFY(tapRow(type));
            KMSinglePickerView *picker = screen->singlePickerView();
            // The picker's list is looked up by label. A label missing from the current options
            // fails with that label printed.
            const int row = int(picker->dataSource().indexOf(input));
            QVERIFY2(row >= 0, qPrintable(input));
            picker->pickerView()->turnToRow(row);
            QVERIFY(tap(picker->doneBtn()));
            break;
        }
        }
        // Lets the request go out and, when kSet has no delay, its answer arrive.
        f.world.advance(100);
    }

    ShellFixture f;
    // Becomes null when the form is destroyed, e.g. after popToRootViewController.
    QPointer<KMCustomerEditVC> screen;
};

} // namespace

// Each slot checks one behaviour of the form. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestCustomerEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rowsShowTheRecord();
    void codesDatesAndMissingValues_data();
    void codesDatesAndMissingValues();
    void loverRowFollowsMarriage_data();
    void loverRowFollowsMarriage();
    void footer_data();
    void footer();
    void ownerRecordFailureStaysOnTheOverlay_data();
    void ownerRecordFailureStaysOnTheOverlay();
    void changeSendsExactKeysAndShowsOnlyOnceAccepted_data();
    void changeSendsExactKeysAndShowsOnlyOnceAccepted();
    void refusedChangeKeepsTheRowAndTheEditor_data();
    void refusedChangeKeepsTheRowAndTheEditor();
    void secondDayAfterARefusalIsSentAlone();
    void marriageChangeMovesTheLoverRow();
    void placeResend_data();
    void placeResend();
    void sessionEndingMeanwhileTellsNothing_data();
    void sessionEndingMeanwhileTellsNothing();
    void communityWithoutIdIsNotSent();
    void emptyNameSendsNothingAndPhoneIsReadOnly();
    void nameKeepsWholeCharacters_data();
    void nameKeepsWholeCharacters();
    void pickerOpensOnTheRowsValue();
    void optionsArchivePerAccount_data();
    void optionsArchivePerAccount();
    void answerAfterLeavingStillToasts_data();
    void answerAfterLeavingStillToasts();
};

// Runs before every test function, so typing and pasting in the helpers are handled with the same
// input language whatever the machine's setting.
void TestCustomerEdit::init()
{
    ui::InputMethod::setPrimaryLanguage(u"en-US"_s);
}

// A successful load leaves no placeholder overlay. With an unmarried owner, all 18 rows are
// present and each row's editType equals its position.
void TestCustomerEdit::rowsShowTheRecord()
{
    EditWorld w;
    w.open();
    QVERIFY(w.screen);
    QCOMPARE(w.screen->title(), u"业主信息维护"_s);
    QVERIFY(!zr_placeholderContainer(w.screen->view()));
    const QStringList titles = {u"业主姓名："_s,     u"电话："_s,         u"性别："_s,
                                u"年龄："_s,         u"是否结婚"_s,       u"有无对象"_s,
                                u"是否交房"_s,       u"是否有车"_s,       u"交房小区："_s,
                                u"交房楼号："_s,     u"交房期数："_s,     u"现居住地："_s,
                                u"交房时间："_s,     u"入住紧急程度："_s, u"计划装修时间："_s,
                                u"预计入住时间："_s, u"收件地址："_s,     u"装修进度："_s};
    const QStringList contents = {
        u"张伟"_s,       u"13900000001"_s, u"女"_s,         u"31-40"_s,    u"未婚"_s,
        u"有"_s,         u"未交房"_s,      u"有"_s,         u"翠苑一区"_s, u"3幢"_s,
        u"二期"_s,       u"古墩路"_s,      day(1759320000), u"紧急"_s,     day(1775044800),
        day(1790856000), u"文二西路1幢"_s, u"1,2"_s};
    const QList<KMCustomerEditCellModelPtr> rows = w.screen->dataSource();
    QCOMPARE(rows.size(), 18);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i)->editType, quint64(i));
        QCOMPARE(rows.at(i)->titleS, titles.at(i));
        QCOMPARE(rows.at(i)->contentS, contents.at(i));
    }
    QCOMPARE(w.screen->item(Row::Garden)->subContentS, u"文二西路"_s);
    QCOMPARE(w.screen->item(Row::Garden)->mId, u"501"_s);
    QCOMPARE(w.screen->item(Row::Residence)->subContentS, u"120.1,30.2"_s);
    // The plan row keeps the raw epoch seconds in mId while its content shows the formatted day.
    QCOMPARE(w.screen->item(Row::PlanTime)->mId, u"1775044800"_s);

    // What the cells show: the community on two lines, the progress as a count.
    ui::TableView *table = w.screen->mTableView();
    // One scroll to the last row must leave cells for rows 8, 16 and 17, since all three are read
    // afterwards.
    table->scrollToRow({0, 17}, ui::TableView::ScrollPosition::Bottom, false);
    settle();
    auto *garden = qobject_cast<KMCustomerEditSubTextCell *>(table->cellForRow({0, 8}));
    QVERIFY(garden);
    QCOMPARE(garden->contentLabel()->text(), u"翠苑一区"_s);
    QCOMPARE(garden->subContentLabel()->text(), u"文二西路"_s);
    auto *progress = qobject_cast<KMCustomerEditProgressCell *>(table->cellForRow({0, 17}));
    QVERIFY(progress);
    QCOMPARE(progress->progressLabel()->text(), u"2/3"_s);
    QCOMPARE(progress->progressView()->progress(), 2.0 / 3.0);
    auto *mail = qobject_cast<KMCustomerEditTextCell *>(table->cellForRow({0, 16}));
    QVERIFY(mail);
    QCOMPARE(mail->titleLabel()->text(), u"收件地址："_s);
    QCOMPARE(mail->contentLabel()->text(), u"文二西路1幢"_s);
    // The mail content label starts 5 points to the right of its title label.
    QCOMPARE(mail->contentLabel()->frame().left(), mail->titleLabel()->frame().right() + 5);
}

// Each case either replaces one field or removes it from the record. Coded and date rows show "未知"
// for unknown codes, zero, negative or missing values. Free-text rows show empty text instead.
void TestCustomerEdit::codesDatesAndMissingValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value"); // undefined: left out of the record
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("subContent");

    // Marks a case whose field is removed from the record instead of replaced.
    const QJsonValue missing(QJsonValue::Undefined);
    QTest::newRow("sex 1") << "sex" << QJsonValue(u"1"_s) << int(Row::Sex) << "男"
                           << "";
    QTest::newRow("sex 3") << "sex" << QJsonValue(u"3"_s) << int(Row::Sex) << "未知"
                           << "";
    QTest::newRow("sex missing") << "sex" << missing << int(Row::Sex) << "未知"
                                 << "";
    QTest::newRow("age 0") << "age" << QJsonValue(0) << int(Row::Age) << "未知"
                           << "";
    QTest::newRow("age 5 as a number") << "age" << QJsonValue(5) << int(Row::Age) << "50岁以上"
                                       << "";
    QTest::newRow("stage empty") << "stage" << QJsonValue(u""_s) << int(Row::Stage) << "未知"
                                 << "";
    // Stage 8 expects "八期" even though the house_term list has only three entries.
    QTest::newRow("stage 8") << "stage" << QJsonValue(u"8"_s) << int(Row::Stage) << "八期"
                             << "";
    QTest::newRow("urgent 4") << "urgent" << QJsonValue(u"4"_s) << int(Row::Urgent) << "非常紧急"
                              << "";
    QTest::newRow("get_house 1") << "get_house" << QJsonValue(u"1"_s) << int(Row::GetHouse)
                                 << "已交房"
                                 << "";
    QTest::newRow("car 2") << "car" << QJsonValue(u"2"_s) << int(Row::Car) << "无"
                           << "";
    QTest::newRow("plan_time 0") << "plan_time" << QJsonValue(u"0"_s) << int(Row::PlanTime)
                                 << "未知"
                                 << "";
    QTest::newRow("zhu_time negative")
        << "zhu_time" << QJsonValue(-86400) << int(Row::ZhuTime) << "未知"
        << "";
    QTest::newRow("submit time missing")
        << "submit_house_time" << missing << int(Row::SubmitHouseTime) << "未知"
        << "";
    QTest::newRow("name missing") << "contacts_name" << missing << int(Row::Name) << ""
                                  << "";
    QTest::newRow("name null") << "contacts_name" << QJsonValue(QJsonValue::Null) << int(Row::Name)
                               << ""
                               << "";
    QTest::newRow("mail missing") << "mail_addr" << missing << int(Row::MailAddr) << ""
                                  << "";
    // Without a community name, the row still carries the community address in its sub-content.
    QTest::newRow("community missing") << "xiaoqu_name" << missing << int(Row::Garden) << ""
                                       << "文二西路";
    QTest::newRow("location missing")
        << "custom_location" << missing << int(Row::Residence) << "古墩路"
        << "";
    QTest::newRow("floor as a number") << "floor" << QJsonValue(12) << int(Row::Floor) << "12"
                                       << "";
}

void TestCustomerEdit::codesDatesAndMissingValues()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(int, row);
    QFETCH(QString, content);
    QFETCH(QString, subContent);
    QJsonObject owner = record();
    if (value.isUndefined())
        owner.remove(field);
    else
        owner.insert(field, value);
    EditWorld w(owner);
    w.open();
    const KMCustomerEditCellModelPtr item = w.screen->item(Row(row));
    QCOMPARE(item->contentS, content);
    QCOMPARE(item->subContentS, subContent);

    // And the cell shows just that.
    ui::TableView *table = w.screen->mTableView();
    const int index = w.indexOf(row);
    table->scrollToRow({0, index}, ui::TableView::ScrollPosition::Middle, false);
    settle();
    // The Garden case requires the sub-text cell to cast to KMCustomerEditTextCell as well, or
    // this check fails.
    auto *cell = qobject_cast<KMCustomerEditTextCell *>(table->cellForRow({0, index}));
    QVERIFY(cell);
    QCOMPARE(cell->contentLabel()->text(), content);
}

// Only "1", whether string or number, counts as married and removes the lover row, giving 17 rows.
// "2", "0" and null keep it, giving 18.
void TestCustomerEdit::loverRowFollowsMarriage_data()
{
    QTest::addColumn<QJsonValue>("marry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("rows");
    QTest::newRow("married") << QJsonValue(u"1"_s) << "已婚" << 17;
    QTest::newRow("married as a number") << QJsonValue(1) << "已婚" << 17;
    QTest::newRow("unmarried") << QJsonValue(u"2"_s) << "未婚" << 18;
    QTest::newRow("unknown") << QJsonValue(u"0"_s) << "未知" << 18;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Null) << "未知" << 18;
}

void TestCustomerEdit::loverRowFollowsMarriage()
{
    QFETCH(QJsonValue, marry);
    QFETCH(QString, shown);
    QFETCH(int, rows);
    QJsonObject owner = record();
    owner.insert(u"marry"_s, marry);
    EditWorld w(owner);
    w.open();
    QCOMPARE(w.content(Row::Marry), shown);
    QCOMPARE(w.screen->dataSource().size(), rows);
    // When present, the lover row sits at index 5, directly after the marriage row.
    QCOMPARE(w.indexOf(Row::Lover), rows == 18 ? 5 : -1);
    QCOMPARE(w.screen->mTableView()->numberOfRows(0), rows);
}

// The footer names the last maintainer and the update time. An empty or null employee name shows
// the no-record text regardless of the time.
void TestCustomerEdit::footer_data()
{
    QTest::addColumn<QJsonValue>("employee");
    QTest::addColumn<QJsonValue>("updated");
    QTest::addColumn<QString>("text");
    const qint64 updated = 1767579600;
    const QJsonValue time(u"1767579600"_s);
    QTest::newRow("maintained") << QJsonValue(u"王小明"_s) << time
                                << u"王小明 于 "_s +
                                       QDateTime::fromSecsSinceEpoch(updated).toString(
                                           u"yyyy-MM-dd HH:mm"_s) +
                                       u" 最后一次更新维护"_s;
    QTest::newRow("nobody yet") << QJsonValue(u""_s) << time << "暂无更新维护记录";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Null) << time << "暂无更新维护记录";
    // No update time: no date (and no "于" before it), never the start of 1970.
    for (const QJsonValue &none :
         {QJsonValue(0), QJsonValue(u"0"_s), QJsonValue(-28800), QJsonValue(QJsonValue::Null)}) {
        // Row names use the compact JSON of a one-element array, e.g. "update time [0]", because
        // QJsonDocument cannot serialise a bare scalar.
        QTest::addRow("update time %s",
                      QJsonDocument(QJsonArray{none}).toJson(QJsonDocument::Compact).constData())
            << QJsonValue(u"王小明"_s) << none << u"王小明 最后一次更新维护"_s;
    }
}

void TestCustomerEdit::footer()
{
    QFETCH(QJsonValue, employee);
    QFETCH(QJsonValue, updated);
    QFETCH(QString, text);
    QJsonObject owner = record();
    owner.insert(u"employee_name"_s, employee);
    owner.insert(u"update_time"_s, updated);
    EditWorld w(owner);
    w.open();
    ui::View *footer = w.screen->mTableView()->tableFooterView();
    QVERIFY(footer);
    QCOMPARE(footer->frame().height(), 50.0);
    auto *label = footer->findChild<ui::Label *>();
    QVERIFY(label);
    QCOMPARE(label->text(), text);
}

void TestCustomerEdit::ownerRecordFailureStaysOnTheOverlay_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("title");
    QTest::newRow("refused") << false << "业主不存在";
    QTest::newRow("no answer") << true << "请求超时，请稍后重试";
}

// A 1000 delay on the read keeps the loading overlay observable after open(), which only advances
// 400. Advancing 1500 more delivers the failure.
void TestCustomerEdit::ownerRecordFailureStaysOnTheOverlay()
{
    QFETCH(bool, transport);
    QFETCH(QString, title);
    EditWorld w;
    w.f.world.erp.setDelay(kGet, 1000);
    if (transport)
        w.f.world.erp.failTransport(kGet);
    else
        w.f.world.erp.refuse(kGet, 1, title);
    w.open();
    ZRPlaceholderContainer *overlay = zr_placeholderContainer(w.screen->view());
    QVERIFY(overlay);
    auto *content = qobject_cast<ZRPlaceholderView *>(overlay->placeHolderView());
    QVERIFY(content);
    QCOMPARE(content->placeholderType(), ZRPlaceholderType::ZRPlaceholderTypeLoading);
    QCOMPARE(content->titleLabel()->text(), u"正在请求，请稍后"_s);
    // The read carries the id that open() set with setCustomer_id.
    QCOMPARE(w.f.world.erp.callsTo(kGet).constFirst().param(u"contacts_id"_s), u"1001"_s);

    w.f.world.advance(1500);
    // The same overlay container stays in place and switches to the failure type. No footer is
    // built for a record that never loaded.
    QCOMPARE(zr_placeholderContainer(w.screen->view()), overlay);
    content = qobject_cast<ZRPlaceholderView *>(overlay->placeHolderView());
    QVERIFY(content);
    QCOMPARE(content->placeholderType(), ZRPlaceholderType::ZRPlaceholderTypeFail);
    QCOMPARE(content->titleLabel()->text(), title);
    QVERIFY(!w.screen->mTableView()->tableFooterView());
}

// keys holds the expected sorted parameters. Picker rows send 1-based positions: "男" is first, so
// sex=1; "50岁以上" is fifth, so age=5; and "未知" sends 0. Date rows send yyyy-MM-dd text while mId
// stores the noon epoch seconds. The community row sends only xiaoqu_id. The residence row sends
// the place name with its coordinates.
void TestCustomerEdit::changeSendsExactKeysAndShowsOnlyOnceAccepted_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("mId");        // empty: not checked
    QTest::addColumn<QString>("subContent"); // empty: not checked

    QTest::newRow("name") << int(Row::Name) << "李四"
                          << "contacts_id=1001&contacts_name=李四"
                          << "李四"
                          << ""
                          << "";
    QTest::newRow("floor") << int(Row::Floor) << "7"
                           << "contacts_id=1001&floor=7"
                           << "7"
                           << ""
                           << "";
    QTest::newRow("mail") << int(Row::MailAddr) << "古墩路=2号"
                          << "contacts_id=1001&mail_addr=古墩路=2号"
                          << "古墩路=2号"
                          << ""
                          << "";
    QTest::newRow("sex") << int(Row::Sex) << "男"
                         << "contacts_id=1001&sex=1"
                         << "男"
                         << "1"
                         << "";
    QTest::newRow("age") << int(Row::Age) << "50岁以上"
                         << "age=5&contacts_id=1001"
                         << "50岁以上"
                         << "5"
                         << "";
    QTest::newRow("marriage unknown") << int(Row::Marry) << "未知"
                                      << "contacts_id=1001&marry=0"
                                      << "未知"
                                      << "0"
                                      << "";
    QTest::newRow("lover") << int(Row::Lover) << "无"
                           << "contacts_id=1001&lover=2"
                           << "无"
                           << "2"
                           << "";
    QTest::newRow("hand-over") << int(Row::GetHouse) << "已交房"
                               << "contacts_id=1001&get_house=1"
                               << "已交房"
                               << "1"
                               << "";
    QTest::newRow("car unknown") << int(Row::Car) << "未知"
                                 << "car=0&contacts_id=1001"
                                 << "未知"
                                 << "0"
                                 << "";
    QTest::newRow("phase") << int(Row::Stage) << "三期"
                           << "contacts_id=1001&stage=3"
                           << "三期"
                           << "3"
                           << "";
    QTest::newRow("urgency") << int(Row::Urgent) << "不急"
                             << "contacts_id=1001&urgent=1"
                             << "不急"
                             << "1"
                             << "";
    // Seconds at local noon, the time that change() turns the day picker to.
    const auto seconds = [](int y, int m, int d) {
        return QString::number(QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch());
    };
    QTest::newRow("hand-over day") << int(Row::SubmitHouseTime) << "2026-05-01"
                                   << "contacts_id=1001&submit_house_time=2026-05-01"
                                   << "2026-05-01" << seconds(2026, 5, 1) << "";
    QTest::newRow("plan day") << int(Row::PlanTime) << "2027-01-31"
                              << "contacts_id=1001&plan_time=2027-01-31"
                              << "2027-01-31" << seconds(2027, 1, 31) << "";
    QTest::newRow("move-in day") << int(Row::ZhuTime) << "2026-12-24"
                                 << "contacts_id=1001&zhu_time=2026-12-24"
                                 << "2026-12-24" << seconds(2026, 12, 24) << "";
    QTest::newRow("community") << int(Row::Garden) << "502"
                               << "contacts_id=1001&xiaoqu_id=502"
                               << "小区502"
                               << "502"
                               << "地址502";
    QTest::newRow("residence") << int(Row::Residence) << "西溪湿地"
                               << "contacts_id=1001&custom_location=120.125000,30.250000&"
                                  "residence=西溪湿地"
                               << "西溪湿地"
                               << ""
                               << "120.125000,30.250000";
}

// A 500 delay keeps the write in flight after change(). Meanwhile the row must keep its old values
// and the window shows the loading HUD. After 600 more, the answer has arrived and the row shows
// the change.
void TestCustomerEdit::changeSendsExactKeysAndShowsOnlyOnceAccepted()
{
    QFETCH(int, row);
    QFETCH(QString, input);
    QFETCH(QString, keys);
    QFETCH(QString, content);
    QFETCH(QString, mId);
    QFETCH(QString, subContent);
    EditWorld w;
    w.open();
    // Copied by value because the item pointer fetched below is the same model that gets updated,
    // so its old fields would otherwise be lost.
    const KMCustomerEditCellModel before = *w.screen->item(Row(row));
    w.f.world.erp.answerOk(kSet, {}, u"保存成功"_s);
    w.f.world.erp.setDelay(kSet, 500);
    w.change(Row(row), input);
    QCOMPARE(w.sent(), QStringList{keys});
    QCOMPARE(w.windowHud(), u"正在请求，请稍后"_s);
    const KMCustomerEditCellModelPtr item = w.screen->item(Row(row));
    QCOMPARE(item->contentS, before.contentS);
    QCOMPARE(item->mId, before.mId);
    QCOMPARE(item->subContentS, before.subContentS);

    w.f.world.advance(600);
    QCOMPARE(item->contentS, content);
    if (!mId.isEmpty())
        QCOMPARE(item->mId, mId);
    if (!subContent.isEmpty())
        QCOMPARE(item->subContentS, subContent);
    QCOMPARE(w.windowHud(), u"请求成功"_s);
    // No community choice is left pending after an accepted change.
    QVERIFY(!w.screen->pendingGarden());
    // The accepted change closes its editor.
    if (KMCustomerEditInputView *box = w.screen->editInputView())
        QVERIFY(!box->isVisible());
    // Closed editors are checked after 400 more for the hide animations to finish. The day picker
    // rests with its top at the bottom edge of the view.
    if (KMSinglePickerView *picker = w.screen->singlePickerView()) {
        w.f.world.advance(400);
        QVERIFY(!picker->isPickerShown());
    }
    if (IDDayTimePicker *dayPicker = w.screen->datePickerView()) {
        w.f.world.advance(400);
        QCOMPARE(dayPicker->frame().top(), w.screen->view()->bounds().height());
    }
}

// Each case has one row refused, then changes a different row, whose request must carry only its
// own keys.
void TestCustomerEdit::refusedChangeKeepsTheRowAndTheEditor_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("retry");
    QTest::addColumn<QString>("retryKeys");
    QTest::newRow("name, then sex") << int(Row::Name) << "李四"
                                    << "男"
                                    << "contacts_id=1001&sex=1";
    QTest::newRow("phase, then name") << int(Row::Stage) << "三期"
                                      << "王五"
                                      << "contacts_id=1001&contacts_name=王五";
    QTest::newRow("day, then urgency") << int(Row::PlanTime) << "2026-05-01"
                                       << "一般"
                                       << "contacts_id=1001&urgent=2";
}

// A refusal with code 1 shows its message with the failed icon and raises no alert. The row keeps
// its old content and mId.
void TestCustomerEdit::refusedChangeKeepsTheRowAndTheEditor()
{
    QFETCH(int, row);
    QFETCH(QString, input);
    QFETCH(QString, retry);
    QFETCH(QString, retryKeys);
    EditWorld w;
    w.open();
    const KMCustomerEditCellModel before = *w.screen->item(Row(row));
    w.f.world.erp.refuse(kSet, 1, u"保存失败"_s);
    w.change(Row(row), input);
    w.f.world.advance(100);
    QCOMPARE(w.windowHud(), u"保存失败"_s);
    QCOMPARE(w.f.world.hudImage(ui::Window::keyWindow()), u"icon_hud_failed"_s);
    QCOMPARE(w.screen->item(Row(row))->contentS, before.contentS);
    QCOMPARE(w.screen->item(Row(row))->mId, before.mId);
    QVERIFY(!currentAlert());
    // The editor stays open for the same choice.
    switch (row) {
    case Row::Name:
        QVERIFY(w.screen->editInputView()->isVisible());
        QCOMPARE(w.screen->editInputView()->textField()->text(), input);
        break;
    case Row::Stage:
        QVERIFY(w.screen->singlePickerView()->isPickerShown());
        break;
    default:
        // The day picker still being shown is detected by its frame top being 0.
        QCOMPARE(w.screen->datePickerView()->frame().top(), 0.0);
        break;
    }

    // The next change, on another row, carries only its own keys.
    w.f.world.advance(1500);
    // Each editor is closed in its own way before the next change, so change() opens the editor of
    // the next row fresh.
    if (row == Row::Name)
        QVERIFY(tap(w.screen->editInputView()->cancelBtn()));
    else if (row == Row::Stage)
        w.screen->singlePickerView()->hidePickerView();
    else
        w.screen->datePickerView()->hideDayPickerView(true);
    w.f.world.advance(400);
    w.f.world.erp.answerOk(kSet);
    // Name is followed by Sex, Stage by Name, and a date by Urgent, matching the retry column.
    const Row next = row == Row::Name ? Row::Sex : row == Row::Stage ? Row::Name : Row::Urgent;
    w.change(next, retry);
    QCOMPARE(w.sent().size(), 2);
    QCOMPARE(w.sent().last(), retryKeys);
    // The refused row is still unchanged after the later accepted change.
    QCOMPARE(w.screen->item(Row(row))->contentS, before.contentS);
    QCOMPARE(w.content(next), retry);
}

// The day picker collects its texts until it is hidden, and a refusal leaves
// it up: the next confirmation still sends one day.
void TestCustomerEdit::secondDayAfterARefusalIsSentAlone()
{
    EditWorld w;
    w.open();
    // once() answers only the first write, with code 1. answerOk then serves every later write.
    // Because the refused day picker stays bound to ZhuTime, the second change() reuses it.
    w.f.world.erp.once(
        kSet, FakeErpTransport::json(QJsonObject{{u"code"_s, 1}, {u"msg"_s, u"保存失败"_s}}));
    w.f.world.erp.answerOk(kSet);
    w.change(Row::ZhuTime, u"2026-05-01"_s);
    w.f.world.advance(1500);
    w.change(Row::ZhuTime, u"2026-06-02"_s);
    QCOMPARE(w.sent(), (QStringList{u"contacts_id=1001&zhu_time=2026-05-01"_s,
                                    u"contacts_id=1001&zhu_time=2026-06-02"_s}));
    QCOMPARE(w.content(Row::ZhuTime), u"2026-06-02"_s);
}

// The lover row is inserted or removed only after an accepted marriage change: unmarried (2) and
// unknown (0) put it back at index 5, married (1) takes it out. The table's row count follows the
// model.
void TestCustomerEdit::marriageChangeMovesTheLoverRow()
{
    QJsonObject owner = record();
    owner.insert(u"marry"_s, u"1"_s);
    EditWorld w(owner);
    w.open();
    w.f.world.erp.answerOk(kSet);
    QCOMPARE(w.indexOf(Row::Lover), -1);
    w.change(Row::Marry, u"未婚"_s);
    QCOMPARE(w.indexOf(Row::Lover), 5);
    QCOMPARE(w.screen->dataSource().size(), 18);
    w.f.world.advance(1500);
    w.change(Row::Marry, u"已婚"_s);
    QCOMPARE(w.indexOf(Row::Lover), -1);
    QCOMPARE(w.screen->mTableView()->numberOfRows(0), 17);
    w.f.world.advance(1500);
    w.change(Row::Marry, u"未知"_s);
    QCOMPARE(w.indexOf(Row::Lover), 5);
    QCOMPARE(w.sent(), (QStringList{u"contacts_id=1001&marry=2"_s, u"contacts_id=1001&marry=1"_s,
                                    u"contacts_id=1001&marry=0"_s}));
}

// resend picks "重新提交" in the alert, otherwise "取消". content is the row text after that answer: the
// new value when resent, the old one when dropped.
void TestCustomerEdit::placeResend_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("resend");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("content"); // after the resend, or after "取消"
    QTest::newRow("community resent")
        << int(Row::Garden) << "502" << true << "contacts_id=1001&xiaoqu_id=502"
        << "小区502";
    QTest::newRow("community dropped")
        << int(Row::Garden) << "502" << false << "contacts_id=1001&xiaoqu_id=502"
        << "翠苑一区";
    QTest::newRow("residence resent") << int(Row::Residence) << "西溪湿地" << true
                                      << "contacts_id=1001&custom_location=120.125000,30.250000&"
                                         "residence=西溪湿地"
                                      << "西溪湿地";
    QTest::newRow("residence dropped") << int(Row::Residence) << "西溪湿地" << false
                                       << "contacts_id=1001&custom_location=120.125000,30.250000&"
                                          "residence=西溪湿地"
                                       << "古墩路";
}

// A refusal with code 3 for a place row first shows its message as a HUD, and then, after the HUD,
// an alert with the same title offering to send again. Both are centred on the screen.
void TestCustomerEdit::placeResend()
{
    QFETCH(int, row);
    QFETCH(QString, input);
    QFETCH(bool, resend);
    QFETCH(QString, keys);
    QFETCH(QString, content);
    EditWorld w;
    w.open();
    w.f.world.erp.refuse(kSet, 3, u"小区不存在"_s);
    w.change(Row(row), input);
    w.f.world.advance(100);
    QCOMPARE(w.sent(), QStringList{keys});
    // The error is seen first; the offer to send again follows it.
    QCOMPARE(w.windowHud(), u"小区不存在"_s);
    QVERIFY(showsAtScreenCentre(currentHUD(ui::Window::keyWindow())));
    w.f.world.advance(1500);
    QVERIFY(currentAlert());
    QCOMPARE(currentAlert()->title(), u"小区不存在"_s);
    QVERIFY(showsAtScreenCentre(currentAlert()));
    const QString old = row == Row::Garden ? u"翠苑一区"_s : u"古墩路"_s;
    QCOMPARE(w.screen->item(Row(row))->contentS, old);
    // While the alert is up, the community row keeps id 501 and the choice is held as pending.
    if (row == Row::Garden) {
        QCOMPARE(w.screen->item(Row::Garden)->mId, u"501"_s);
        QVERIFY(w.screen->pendingGarden());
    }

    // Scripted before answering, so a resend is accepted. A resend repeats exactly the same keys.
    w.f.world.erp.answerOk(kSet);
    QVERIFY(answerAlert(resend ? u"重新提交"_s : u"取消"_s));
    w.f.world.advance(100);
    QCOMPARE(w.sent(), (resend ? QStringList{keys, keys} : QStringList{keys}));
    QCOMPARE(w.screen->item(Row(row))->contentS, content);
    QVERIFY(!w.screen->pendingGarden());
}

void TestCustomerEdit::sessionEndingMeanwhileTellsNothing_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("input");
    QTest::newRow("community, whose refusal offers to send it again") << int(Row::Garden) << "502";
    QTest::newRow("marriage") << int(Row::Marry) << "未婚";
}

// The ERP ends the session while a change of the record is out: the sign-in
// screen shows the session-end alert alone, nothing of the change it cut off.
void TestCustomerEdit::sessionEndingMeanwhileTellsNothing()
{
    // The write is refused with code 3 and delayed 5000, so it is still out when the session ends.
    // The Garden case would otherwise raise the send-again alert.
    QFETCH(int, row);
    QFETCH(QString, input);
    const QString blacklist = u"sorvan.erp.scene.blacklist_type"_s;
    EditWorld w;
    w.open();
    w.f.world.erp.refuse(kSet, 3, u"小区不存在"_s);
    w.f.world.erp.setDelay(kSet, 5000);
    w.f.world.erp.endSession(blacklist, 1005, u"登录已过期，请重新登录"_s);
    w.change(Row(row), input);
    // Exactly one write has been sent before the session ends.
    QCOMPARE(w.sent().size(), 1);
    // Another request of the form learns that the session has ended.
    KMBaseReq::checkTicketReqForBlackListFinishRequest(
        w.screen->requestReceiver(), [](const KMReply<QList<KMCheckTicketBlackListModel>> &) {});
    // Sampled every 500 up to 8000, well past the write's 5000 delay: the sign-in screen stays on
    // top, no HUD appears, and only the session-end alert is shown.
    for (int waited = 0; waited < 8000; waited += 500) {
        w.f.world.advance(500);
        QCOMPARE(w.f.topClass(), u"KMLoginVC"_s);
        QCOMPARE(w.windowHud(), QString());
        QCOMPARE(ui::SystemAlert::visibleAlerts().size(), 1);
        QCOMPARE(currentAlert()->title(), u"登录已过期，请重新登录"_s);
    }
}

// A community the search lists without an id would reach the server as an
// empty one, taken as "no community": nothing is sent, nothing shows.
void TestCustomerEdit::communityWithoutIdIsNotSent()
{
    // The search answers with a single row that has a name and address but no id.
    EditWorld w;
    w.f.world.erp.answerOk(
        kGardens, QJsonObject{{u"rows"_s, QJsonArray{QJsonObject{{u"name"_s, u"无编号小区"_s},
                                                                 {u"addr"_s, u"文三路"_s}}}}});
    w.f.world.erp.answerOk(kSet);
    w.open();
    QVERIFY(w.tapRow(Row::Garden));
    auto *search = w.f.top<KMGardenSearchVC>();
    QVERIFY(search);
    ui::TextField *field = search->topSearchView()->searchBar()->textField();
    QVERIFY(typeText(field, u"wbh"_s));
    QVERIFY(pressReturn(field));
    // Advancing 0 delivers the undelayed search answer so that the result row exists.
    w.f.world.advance(0);
    QVERIFY(tap(search->searchResultTable()->cellForRow({0, 0})));
    w.f.world.advance(400);

    // The choice returns to the form but sends nothing, shows nothing, and keeps community 501
    // without leaving a pending choice.
    QCOMPARE(w.f.topClass(), u"KMCustomerEditVC"_s);
    QCOMPARE(w.f.world.erp.callCount(kSet), 0);
    QCOMPARE(w.windowHud(), QString());
    QCOMPARE(w.content(Row::Garden), u"翠苑一区"_s);
    QCOMPARE(w.screen->item(Row::Garden)->mId, u"501"_s);
    QVERIFY(!w.screen->pendingGarden());
}

void TestCustomerEdit::emptyNameSendsNothingAndPhoneIsReadOnly()
{
    EditWorld w;
    w.open();
    // Tapping the phone row opens no editor and pushes no screen.
    QVERIFY(w.tapRow(Row::Phone));
    QVERIFY(!w.screen->editInputView());
    QVERIFY(!w.screen->singlePickerView());
    QCOMPARE(w.f.topClass(), u"KMCustomerEditVC"_s);

    QVERIFY(w.tapRow(Row::Name));
    // The name box opens focused, filled with the current name, with the row title as its
    // placeholder.
    KMCustomerEditInputView *box = w.screen->editInputView();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->textField()->text(), u"张伟"_s);
    QCOMPARE(box->textField()->placeholder(), u"业主姓名："_s);
    QVERIFY(box->textField()->isFirstResponder());
    // Confirming an empty name keeps the box open, sends nothing and shows no HUD.
    box->textField()->setText(QString());
    QVERIFY(tap(box->doneBtn()));
    w.f.world.advance(100);
    QVERIFY(box->isVisible());
    QCOMPARE(w.f.world.erp.callCount(kSet), 0);
    QCOMPARE(w.windowHud(), QString());

    // Taps around the box and the return key do nothing; "取消" closes it.
    QVERIFY(tap(box));
    QVERIFY(pressReturn(box->textField()));
    QVERIFY(box->isVisible());
    QVERIFY(tap(box->cancelBtn()));
    QVERIFY(!box->isVisible());
    QVERIFY(!box->textField()->isFirstResponder());
    QCOMPARE(w.f.world.erp.callCount(kSet), 0);
}

void TestCustomerEdit::nameKeepsWholeCharacters_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("name"); // shown, sent and stored
    QTest::newRow("emoji as the tenth character pasted")
        << true << u"一二三四五六七八九😀"_s << u"一二三四五六七八九😀"_s;
    QTest::newRow("emoji as the eleventh character pasted")
        << true << u"一二三四五六七八九十😀"_s << u"一二三四五六七八九十"_s;
    QTest::newRow("emoji typed as the tenth character")
        << false << u"一二三四五六七八九😀十"_s << u"一二三四五六七八九😀"_s;
    QTest::newRow("accented tenth letter typed")
        << false << u"Chloe Rene\u0301x"_s << u"Chloe Rene\u0301"_s;
    // The one-line box shows a line break as a space.
    QTest::newRow("line break pasted") << true << u"张\n三"_s << u"张 三"_s;
    QTest::newRow("CR LF pasted") << true << u"张\r\n三"_s << u"张  三"_s;
    // And a tab or another control character likewise.
    QTest::newRow("tab pasted") << true << u"张\t三"_s << u"张 三"_s;
    QTest::newRow("C1 control pasted") << true << u"张\u0085三"_s << u"张 三"_s;
}

// The name row allows ten characters: what a person sees as one character is
// kept or left out whole, and what is kept is what the server gets.
void TestCustomerEdit::nameKeepsWholeCharacters()
{
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, name);
    EditWorld w;
    w.open();
    w.f.world.erp.answerOk(kSet, {}, u"保存成功"_s);
    QVERIFY(w.tapRow(Row::Name));
    KMCustomerEditInputView *box = w.screen->editInputView();
    QVERIFY(box && box->isVisible());
    ui::TextField *field = box->textField();
    field->setText(QString());
    // Field text and displayed text must both equal the kept name.
    QVERIFY(paste ? pasteText(field, input) : typeText(field, input));
    QCOMPARE(field->text(), name);
    QCOMPARE(textOf(field), name);
    QVERIFY(tap(box->doneBtn()));
    w.f.world.advance(100);
    // The kept name is also exactly what is sent and stored.
    QCOMPARE(w.sent(), QStringList{u"contacts_id=1001&contacts_name="_s + name});
    QCOMPARE(w.content(Row::Name), name);
    QCOMPARE(w.windowHud(), u"请求成功"_s);
}

// Sex "2" opens the picker on index 1. The picker covers the full screen width and the screen
// height less 64.
void TestCustomerEdit::pickerOpensOnTheRowsValue()
{
    EditWorld w;
    w.open();
    QVERIFY(w.tapRow(Row::Sex));
    KMSinglePickerView *picker = w.screen->singlePickerView();
    QVERIFY(picker);
    QCOMPARE(picker->dataSource(), (QStringList{u"男"_s, u"女"_s}));
    QCOMPARE(picker->currentIndex(), 1);
    QCOMPARE(picker->pickerView()->selectedRow(), 1);
    QCOMPARE(picker->frame(), QRectF(0, 0, ui::Screen::width(), ui::Screen::height() - 64));

    // The age list has five entries; "31-40" is the third.
    picker->hidePickerView();
    w.f.world.advance(400);
    // The same picker object is reopened for the age row, on index 2 for age code 3.
    QVERIFY(w.tapRow(Row::Age));
    QCOMPARE(picker->currentIndex(), 2);
    QVERIFY(picker->isPickerShown());
    // A tap on the dimmed area closes it without a change.
    QVERIFY(tap(picker));
    w.f.world.advance(400);
    QVERIFY(!picker->isPickerShown());
    QCOMPARE(w.f.world.erp.callCount(kSet), 0);
}

// archive is "own" for this account's file, "other" for a file in another account's folder,
// "broken" for unreadable bytes, and "" for no file. stages is the size of the progress list: 3
// from the server, 1 from the archive, 0 when neither applies.
void TestCustomerEdit::optionsArchivePerAccount_data()
{
    QTest::addColumn<QString>("archive"); // "own", "other", "broken", "" (none)
    QTest::addColumn<bool>("serverAnswers");
    QTest::addColumn<QStringList>("sexRows");
    QTest::addColumn<int>("stages");
    const QStringList server = {u"男"_s, u"女"_s};
    const QStringList archived = {u"先生"_s, u"女士"_s, u"保密"_s};
    QTest::newRow("server replaces the archive") << "own" << true << server << 3;
    QTest::newRow("archive while the server fails") << "own" << false << archived << 1;
    QTest::newRow("another account's archive") << "other" << false << QStringList() << 0;
    QTest::newRow("unreadable archive") << "broken" << false << QStringList() << 0;
    QTest::newRow("no archive, no server") << "" << false << QStringList() << 0;
}

void TestCustomerEdit::optionsArchivePerAccount()
{
    QFETCH(QString, archive);
    QFETCH(bool, serverAnswers);
    QFETCH(QStringList, sexRows);
    QFETCH(int, stages);
    EditWorld w(record(), serverAnswers);
    // The path is this account's archive file. The other account's folder lies two directories up,
    // beside it.
    const QString own = KMAccountArchive::kmPath_CustomerDetailConfigPath();
    QVERIFY(!own.isEmpty());
    const QString other =
        QFileInfo(own).dir().absoluteFilePath(u"../../someone_else/ArchiverPath"_s);
    QDir().mkpath(other);
    // The test program keeps one home: start without archives.
    QFile::remove(own);
    QFile::remove(other + u"/CustomerDetailConfig"_s);
    const QJsonObject lists{{u"ageList"_s, QJsonArray{u"老"_s}},
                            {u"houseTermList"_s, QJsonArray{u"一期"_s}},
                            {u"urgentList"_s, QJsonArray{u"急"_s}},
                            {u"sexList"_s, QJsonArray{u"先生"_s, u"女士"_s, u"保密"_s}},
                            {u"progressDic"_s, QJsonArray{QJsonObject{{u"1"_s, u"开工"_s}}}}};
    // All archived lists differ from the server's, so the sex rows show which source was used.
    if (archive == u"own"_s)
        QVERIFY(KMAccountArchive::writeArchive(own, lists));
    else if (archive == u"other"_s)
        QVERIFY(KMAccountArchive::writeArchive(other + u"/CustomerDetailConfig"_s, lists));
    else if (archive == u"broken"_s) {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an archive");
    }
    w.open();
    // Opening the form requests the option lists exactly once.
    QCOMPARE(w.f.world.erp.callCount(kPub), 1);
    QCOMPARE(w.screen->progressList().size(), stages);
    QVERIFY(w.tapRow(Row::Sex));
    QCOMPARE(w.screen->singlePickerView()->dataSource(), sexRows);

    // Read through KMAccountArchive so that the file format is compared as data. The stages are
    // saved in numeric key order 1, 2, 10, not in the text order 1, 10, 2.
    if (serverAnswers) {
        // Rewritten whole, the stages in key order as a list.
        const std::optional<QJsonObject> saved = KMAccountArchive::readArchive(own);
        QVERIFY(saved);
        const QJsonObject expected{
            {u"ageList"_s, pubData().value(u"age_group"_s)},
            {u"houseTermList"_s, pubData().value(u"house_term"_s)},
            {u"urgentList"_s, pubData().value(u"urgent"_s)},
            {u"sexList"_s, pubData().value(u"sex"_s)},
            {u"progressDic"_s,
             QJsonArray{QJsonObject{{u"1"_s, u"设计"_s}}, QJsonObject{{u"2"_s, u"水电"_s}},
                        QJsonObject{{u"10"_s, u"完工"_s}}}}};
        QCOMPARE(*saved, expected);
    } else {
        // Nothing to pick: "确定" reports nothing and sends nothing.
        if (sexRows.isEmpty()) {
            QVERIFY(tap(w.screen->singlePickerView()->doneBtn()));
            w.f.world.advance(100);
            QCOMPARE(w.f.world.erp.callCount(kSet), 0);
        }
        // A failed option request creates no archive for this account. The file exists only when
        // the case itself wrote it.
        QVERIFY(!QFileInfo::exists(own) || archive == u"own"_s || archive == u"broken"_s);
    }
}

// answer is "ok", "timeout" or "refused: MSG". The text after ": " is used as the refusal message.
void TestCustomerEdit::answerAfterLeavingStillToasts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("answer"); // "ok", "refused: MSG" or "timeout"
    QTest::addColumn<QString>("toast");
    QTest::newRow("accepted") << int(Row::Sex) << "男"
                              << "ok"
                              << "请求成功";
    QTest::newRow("refused") << int(Row::Sex) << "男"
                             << "refused: 性别无效"
                             << "业主信息修改失败：性别无效";
    QTest::newRow("community refused, no offer to send it again") << int(Row::Garden) << "502"
                                                                  << "refused: 小区不存在"
                                                                  << "业主信息修改失败：小区不存在";
    QTest::newRow("no answer") << int(Row::Marry) << "未婚"
                               << "timeout"
                               << "业主信息修改失败：请求超时，请稍后重试";
}

// The form left while its change is out: the answer is still told on the
// window, a failure by the change's name, since the form that would have
// said which change it was has gone.
void TestCustomerEdit::answerAfterLeavingStillToasts()
{
    QFETCH(int, row);
    QFETCH(QString, input);
    QFETCH(QString, answer);
    QFETCH(QString, toast);
    EditWorld w;
    w.open();
    if (answer == u"ok"_s)
        w.f.world.erp.answerOk(kSet);
    else if (answer == u"timeout"_s)
        w.f.world.erp.failTransport(kSet);
    else
        w.f.world.erp.refuse(kSet, 3, answer.section(u": "_s, 1));
    // The 1000 delay keeps the write in flight while the navigation pops back to the root.
    w.f.world.erp.setDelay(kSet, 1000);
    w.change(Row(row), input);
    w.f.world.navigation()->popToRootViewController(true);
    w.f.world.advance(1500);
    // After 1500 the form has been destroyed, and the toast is on the key window with the main
    // screen on top.
    QVERIFY(!w.screen);
    QCOMPARE(w.windowHud(), toast);
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    // After 2000 more the toast has gone and no alert has appeared, not even the community
    // send-again offer.
    w.f.world.advance(2000);
    QCOMPARE(w.windowHud(), QString());
    QVERIFY(!currentAlert());
}

// QTEST_MAIN supplies main(). The .moc include is required because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestCustomerEdit)
#include "tst_views_customer_edit.moc"
