/*
 * Drives the new-ticket form (KMNewCustomerVC) through a shell fixture and a fake ERP transport,
 * then checks what the promoter sees and what each ERP method was sent. Each case builds a
 * FormWorld. FormWorld may archive two expos, scripts default answers for the channel,
 * ticket-info, member and add calls, and opens the form by tapping the main screen's add button.
 * Its helpers type into table cells, pick list entries, switch gifts, choose an address or channel
 * and press "完成". A case then compares toasts, alerts, sorted call parameters and the top screen.
 * Answers a case scripts after construction are relied on to take over from FormWorld's defaults,
 * so they must be set before the action that triggers the call.
 */
#include "DrawnPixels.h"
#include "ShellFixture.h"

#include "KMCodeScanController.h"
#include "KMCustomerInputCell.h"
#include "KMLocationChooseVC.h"
#include "KMNewCustomerVC.h"
#include "KMPayTicketMoneyVC.h"
#include "QVBOptionSelectView.h"
#include "SVCustomSourceListController.h"
#include "UIView+KMHUD.h"

#include "ErpAnswers.h"
#include "ScanTestRig.h"

#include "KMAccountArchive.h"
#include "KMCustomerModels.h"

#include "Animation.h"
#include "Button.h"
#include "Controls.h"
#include "TextField.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The member check that runs after "完成", before any registration is sent.
const QString kMember = u"sorvan.erp.appticket.get_member"_s;
// The registration call itself; its answer decides between the deposit screen, a success alert and
// going back.
const QString kAdd = u"sorvan.erp.super.add_super_ticket"_s;
// The ticket look-up fired when a ticket number is typed or scanned; its fairtype_name becomes the
// form's ticket_name.
const QString kTicketInfo = u"sorvan.erp.appticket.ticket_fair_info"_s;
// Used both as the typed phone and inside the expected parameters and the electronic-ticket
// confirmation message.
const QString kPhone = u"13712345678"_s;

// Builds the add call's answer data: id 88, expo 301, ticket KM1 and a price, 30 by default.
// Passing QJsonValue::Undefined leaves ticket_price out entirely, which is how the "price missing"
// cases are built. A string such as "1" is stored as text, so the form must read prices given
// either way.
QJsonObject registered(const QJsonValue &price = 30)
{
    QJsonObject data{{u"super_id"_s, 88}, {u"fair_id"_s, u"301"_s}, {u"ticket_num"_s, u"KM1"_s}};
    if (!price.isUndefined())
        data.insert(u"ticket_price"_s, price);
    return data;
}

// Two gift activities, G2 then G3. Switching gifts on selects the first one (G2, "抱枕"), as
// registrationKeys and giftPicker expect; picking "雨伞" selects G3.
QJsonArray defaultGifts()
{
    return {QJsonObject{{u"id"_s, u"G2"_s}, {u"activity_name"_s, u"抱枕"_s}},
            QJsonObject{{u"id"_s, u"G3"_s}, {u"activity_name"_s, u"雨伞"_s}}};
}

// The main screen's add button opens the form, as a promoter would. Two
// expos are archived from an earlier visit, so the first one is preset.
struct FormWorld
{
    // `script` answers what the form asks while it loads.
    explicit FormWorld(bool archived = true, const QJsonArray &gifts = defaultGifts(),
                       const std::function<void(testsupport::FakeErpTransport &)> &script = {})
    {
        f.launch();
        // The documents folder is looked up once per process: an archive of
        // an earlier case is still there.
        QFile::remove(KMAccountArchive::kmPath_activityListPath());
        // Without the archive the activity row opens empty, which the "no activity" check and
        // activityPicker rely on.
        if (archived) {
            KMActivityListModel first;
            first.mId = u"301"_s;
            first.fair_name = u"春季家博会"_s;
            KMActivityListModel second;
            second.mId = u"302"_s;
            second.fair_name = u"秋季家博会"_s;
            // Written before the add button is tapped, so the form reads both expos at load and
            // presets the first (301), as opensWithArchivedActivity asserts.
            KMActivityListModel::archiveList({first, second},
                                             KMAccountArchive::kmPath_activityListPath());
        }
        // The gifts go under "activity"; giftPicker passes its own list or scripts a refusal to
        // test the empty and failing cases.
        f.world.erp.answerOk(u"sorvan.erp.super.get_channel"_s,
                             QJsonObject{{u"activity"_s, gifts}, {u"channel"_s, QJsonArray()}});
        // This name shows once a ticket is looked up, and the paper-ticket confirmation quotes it
        // in its message.
        f.world.erp.answerOk(kTicketInfo, QJsonObject{{u"fairtype_name"_s, u"家博会门票"_s}});
        // State 0 means an ordinary owner: "完成" leads to the plain confirmation alert rather than
        // the suspect-owner one.
        f.world.erp.answerOk(kMember, QJsonObject{{u"state"_s, 0}});
        // With super_id 88 and price 30, an unpaid registration ends on the deposit screen unless
        // a case scripts another answer.
        f.world.erp.answerOk(kAdd, registered());
        // Runs after the defaults so a case can override answers needed while the form loads, such
        // as the get_fair or get_channel request.
        if (script)
            script(f.world.erp);
        // The add button's title carries two leading spaces, so the exact text is matched.
        tap(findByText(u"  新增"_s));
        // 400 ms lets the push and the form's load requests finish before the form is read from
        // the top of the stack.
        f.world.advance(400);
        // Stays null if the form did not open; opensWithArchivedActivity checks this before using
        // it.
        form = f.top<KMNewCustomerVC>();
    }

    // Rows are scrolled to first without animation so the row has a cell to return. Sections and
    // rows used here: (0,0) expo, (0,1) ticket, (1,0) name, (1,1) phone, (1,2) address, (1,3)
    // note, (2,0) pay state, (3,0) gift, (4,0) channel. A cell of another class yields null
    // through qobject_cast.
    KMCustomerInputCell *cell(int section, int row)
    {
        form->mTableView()->scrollToRow({section, row}, ui::TableView::ScrollPosition::None, false);
        settle();
        return qobject_cast<KMCustomerInputCell *>(form->mTableView()->cellForRow({section, row}));
    }
    // Clears the field first so repeated typing replaces rather than appends, as
    // onlyLatestLookupNamesTicket needs. endEditing commits the text to the form. A failed QVERIFY
    // here returns from this helper only; QtTest still records the failure for the case.
    void type(int section, int row, const QString &text)
    {
        KMCustomerInputCell *input = cell(section, row);
        QVERIFY(input);
        input->inputTextField()->setText(QString());
        QVERIFY2(typeText(input->inputTextField(), text), qPrintable(lastError()));
        form->view()->endEditing();
    }
    // The address comes back through the chooser's finish signal with a fixed coordinate, not
    // through typing.
    void chooseAddress(const QString &name)
    {
        QVERIFY(tap(cell(1, 2)->actBtn()));
        f.world.advance(400);
        auto *chooser = f.top<KMLocationChooseVC>();
        QVERIFY(chooser);
        emit chooser->didFinishChooseLocationBlock(name, KMCoordinate{30.5, 114.3});
        // The chooser closes itself once it is built out; until then, here.
        if (f.top<KMLocationChooseVC>())
            f.world.navigation()->popViewController(false);
        f.world.advance(400);
    }
    // Everything a paper ticket needs to pass the form's checks; the expo comes from the archive,
    // so this assumes FormWorld was built with archived set.
    void fill()
    {
        type(0, 1, u"26030001"_s);
        type(1, 0, u"张三"_s);
        type(1, 1, kPhone);
        chooseAddress(u"幸福小区"_s);
    }
    // Segment 0 is paper and is chosen when the form opens; segment 1 is electronic, which removes
    // the ticket row from section 0.
    void electronic() { QVERIFY(tap(form->segmentCtl()->segments().at(1))); }
    // Opens the row's option list with its action button and taps an entry by its visible text.
    void pick(int section, const QString &entry)
    {
        QVERIFY(tap(cell(section, 0)->actBtn()));
        f.world.advance(400);
        QVERIFY2(tapText(entry), qPrintable(lastError()));
        f.world.advance(400);
    }
    // cell() is called only to bring the gift row on screen; findByType then takes the switch
    // found, so each call toggles the gift once.
    void giftSwitch()
    {
        cell(3, 0);
        QVERIFY(tap(findByType<ui::Switch>()));
        f.world.advance(100);
    }
    // The channel row is opened by tapping its label, and the list controller's selection signal
    // is emitted directly. The row's text then joins the label, source name and channel name,
    // giving "客户来源-线下-地推".
    void chooseChannel()
    {
        form->mTableView()->scrollToRow({4, 0}, ui::TableView::ScrollPosition::None, false);
        settle();
        QVERIFY(tapText(u"客户来源"_s));
        f.world.advance(400);
        auto *sources = f.top<SVCustomSourceListController>();
        QVERIFY(sources);
        SVChannelItem channel;
        channel.typeId = u"T1"_s;
        channel.channelCode = u"C9"_s;
        channel.name = u"地推"_s;
        channel.sourceName = u"线下"_s;
        emit sources->customSourceChannelSelect(channel);
        if (f.top<SVCustomSourceListController>())
            f.world.navigation()->popViewController(false);
        f.world.advance(400);
        QVERIFY(findByText(u"客户来源-线下-地推"_s));
    }
    // 100 ms is enough for the undelayed member check to answer and raise its alert or toast.
    void done()
    {
        QVERIFY(tapText(u"完成"_s));
        f.world.advance(100);
    }
    // Done, then the confirmation answered with its go-on button.
    void register_()
    {
        done();
        QVERIFY(currentAlert());
        QVERIFY(answerAlert(currentAlert()->buttonTitles().last()));
        f.world.advance(100);
    }
    // Every parameter but the method, sorted, of each call.
    QList<QStringList> sent(const QString &method) const
    {
        QList<QStringList> calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(method)) {
            QStringList keys;
            for (const auto &[key, value] : call.params.pairs) {
                if (key != u"method"_s)
                    keys << key + u'=' + value;
            }
            keys.sort();
            calls << keys;
        }
        return calls;
    }
    // Toasts of the form's own checks show on its view; windowHud reads the separate window-wide
    // one.
    QString hud() const { return f.world.hudText(form->view()); }
    // The registration's spinner and outcome cover the whole window.
    QString windowHud() const { return f.world.hudText(f.world.app->window()); }

    ShellFixture f;
    // A QPointer, so it reads as null once the form is destroyed after being popped.
    QPointer<KMNewCustomerVC> form;
};

} // namespace

// Each slot with a _data twin runs once per row that the twin adds, fetching that row's columns
// with QFETCH.
class TestNewOwner : public QObject
{
    Q_OBJECT

private slots:
    void opensWithArchivedActivity();
    void ticketKindTitles_data();
    void ticketKindTitles();
    void checks_data();
    void checks();
    void registrationKeys_data();
    void registrationKeys();
    void giftRuleAfterConfirmation();
    void memberCheck_data();
    void memberCheck();
    void outcomes_data();
    void outcomes();
    void failedRegistration_data();
    void failedRegistration();
    void registeredWithoutId_data();
    void registeredWithoutId();
    void doneTwiceSendsOnce();
    void scannedCodeFillsTicketRow();
    void codeReadDuringTheScannersSlideLeavesTheFormLive();
    void onlyLatestLookupNamesTicket();
    void arrowsStayOnTheirRowsAcrossAReload_data();
    void arrowsStayOnTheirRowsAcrossAReload();
    void activityPicker_data();
    void activityPicker();
    void giftPicker_data();
    void giftPicker();
    void answersAfterLeavingDoNothing_data();
    void answersAfterLeavingDoNothing();
};

void TestNewOwner::opensWithArchivedActivity()
{
    FormWorld w;
    QVERIFY(w.form);
    QCOMPARE(w.form->title(), u"新增外推票"_s);
    QCOMPARE(w.form->kmTicketListItem()->text(), u"春季家博会"_s);
    QCOMPARE(w.form->kmTicketListItem()->activityItem().mId, u"301"_s);
    // "未支付" is the pay state preset when the form opens; registrationKeys shows it maps to
    // pay_state=0.
    QCOMPARE(w.form->kmPayTypeItem()->text(), u"未支付"_s);
    // Paper shows the expo and ticket rows; electronic drops the ticket row, leaving one.
    QCOMPARE(w.form->mTableView()->numberOfRows(0), 2);
    w.electronic();
    QCOMPARE(w.form->mTableView()->numberOfRows(0), 1);
    // Nothing typed: no look-up.
    QCOMPARE(w.f.world.erp.callCount(kTicketInfo), 0);
}

void TestNewOwner::ticketKindTitles_data()
{
    QTest::addColumn<bool>("electronic");
    QTest::newRow("paper, as the form opens") << false;
    QTest::newRow("electronic chosen") << true;
}

// 16-pt titles, white on the chosen kind's tint and black on white beside it.
void TestNewOwner::ticketKindTitles()
{
    QFETCH(bool, electronic);
    FormWorld w;
    if (electronic)
        w.electronic();
    const QList<ui::Button *> segments = w.form->segmentCtl()->segments();
    QCOMPARE(segments.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ui::Button *segment = segments.at(i);
        // Example: with electronic true, segment 1 gives true == true and is chosen, while segment
        // 0 gives false == true and is not.
        const bool chosen = (i == 1) == electronic;
        QCOMPARE(textOf(segment), i == 0 ? u"纸质票"_s : u"电子票"_s);
        // QFontInfo resolves the font actually used, so a point size that maps to another pixel
        // size would fail here.
        QCOMPARE(QFontInfo(segment->titleFont()).pixelSize(), 16);
        QCOMPARE(segment->titleColor(segment->state()),
                 chosen ? QColor(Qt::white) : QColor(Qt::black));
        // As drawn beside the chosen one: black, where the tint's own grey is 140.
        if (!chosen)
            QVERIFY2(darkestGrey(segment) < 64, qPrintable(QString::number(darkestGrey(segment))));
    }
}

void TestNewOwner::checks_data()
{
    QTest::addColumn<bool>("archived");
    QTest::addColumn<bool>("paper");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("toast");

    // Each row leaves one field out and names the toast it should give. "everything missing"
    // expects the expo toast, so the expo is checked before any other field.
    QTest::newRow("no activity") << false << true << "26030001"
                                 << "张三"
                                 << "13712345678"
                                 << "幸福小区"
                                 << "请选择活动名称";
    QTest::newRow("paper without ticket") << true << true << ""
                                          << "张三"
                                          << "13712345678"
                                          << "幸福小区"
                                          << "请输入票号";
    QTest::newRow("no name") << true << true << "26030001"
                             << ""
                             << "13712345678"
                             << "幸福小区"
                             << "请输入姓名";
    // Electronic with no ticket typed: the ticket is not required for electronic tickets, so the
    // missing phone is what is reported.
    QTest::newRow("no phone") << true << false << ""
                              << "张三"
                              << ""
                              << "幸福小区"
                              << "请输入手机号";
    QTest::newRow("no address") << true << true << "26030001"
                                << "张三"
                                << "13712345678"
                                << ""
                                << "请输入地址";
    QTest::newRow("everything missing") << false << true << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "请选择活动名称";
}

void TestNewOwner::checks()
{
    QFETCH(bool, archived);
    QFETCH(bool, paper);
    QFETCH(QString, ticket);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, address);
    QFETCH(QString, toast);

    // archived false leaves the expo row empty for the rows that test it.
    FormWorld w(archived);
    // Empty columns mean "leave this field untouched"; the ticket is typed before the kind is
    // chosen.
    if (!ticket.isEmpty())
        w.type(0, 1, ticket);
    if (!paper)
        w.electronic();
    if (!name.isEmpty())
        w.type(1, 0, name);
    if (!phone.isEmpty())
        w.type(1, 1, phone);
    if (!address.isEmpty())
        w.chooseAddress(address);
    w.done();
    // A failed check shows a toast with the failure icon on the form view, raises no alert and
    // sends neither the member check nor the registration.
    QCOMPARE(w.hud(), toast);
    QCOMPARE(w.f.world.hudImage(w.form->view()), u"icon_hud_failed"_s);
    QVERIFY(!currentAlert());
    QCOMPARE(w.f.world.erp.callCount(kMember), 0);
    QCOMPARE(w.f.world.erp.callCount(kAdd), 0);
}

void TestNewOwner::registrationKeys_data()
{
    QTest::addColumn<bool>("paper");
    QTest::addColumn<QString>("ticket"); // typed before the kind is chosen
    QTest::addColumn<QString>("gift");   // "", "on", "on then off", "chosen"
    QTest::addColumn<bool>("channel");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("payState");
    QTest::addColumn<QStringList>("extra");

    const QStringList none;
    // Each row lists only the keys beyond the four always sent (fair_id, owner_name, owner_phone,
    // ticket_address). Paper sends paper=1 with the ticket; electronic sends paper=2 and still
    // sends a ticket typed before switching.
    QTest::newRow("paper") << true << "26030001"
                           << "" << false << ""
                           << ""
                           << QStringList{u"paper=1"_s, u"pay_state=0"_s, u"ticket_no=26030001"_s};
    QTest::newRow("electronic, no ticket typed")
        << false << ""
        << "" << false << ""
        << "" << QStringList{u"paper=2"_s, u"pay_state=0"_s};
    QTest::newRow("electronic keeps the typed ticket")
        << false << "26030007"
        << "" << false << ""
        << "" << QStringList{u"paper=2"_s, u"pay_state=0"_s, u"ticket_no=26030007"_s};
    // Switching gifts on without choosing sends the first gift's id, G2; switching off again drops
    // channel_activity_id.
    QTest::newRow("gift on: the first gift")
        << true << "26030001"
        << "on" << false << ""
        << ""
        << QStringList{u"channel_activity_id=G2"_s, u"paper=1"_s, u"pay_state=0"_s,
                       u"ticket_no=26030001"_s};
    QTest::newRow("gift chosen from the list")
        << true << "26030001"
        << "chosen" << false << ""
        << ""
        << QStringList{u"channel_activity_id=G3"_s, u"paper=1"_s, u"pay_state=0"_s,
                       u"ticket_no=26030001"_s};
    QTest::newRow("gift switched off again")
        << true << "26030001"
        << "on then off" << false << ""
        << "" << QStringList{u"paper=1"_s, u"pay_state=0"_s, u"ticket_no=26030001"_s};
    QTest::newRow("channel chosen")
        << true << "26030001"
        << "" << true << ""
        << ""
        << QStringList{u"channel_code=C9"_s, u"channel_type=T1"_s, u"paper=1"_s, u"pay_state=0"_s,
                       u"ticket_no=26030001"_s};
    // Choosing "线下红包转帐支付" sends pay_state=2, and a typed note goes out as ticket_note.
    QTest::newRow("note and pay state")
        << true << "26030001"
        << "" << false << "下午三点后联系"
        << "线下红包转帐支付"
        << QStringList{u"paper=1"_s, u"pay_state=2"_s, u"ticket_no=26030001"_s,
                       u"ticket_note=下午三点后联系"_s};
}

void TestNewOwner::registrationKeys()
{
    QFETCH(bool, paper);
    QFETCH(QString, ticket);
    QFETCH(QString, gift);
    QFETCH(bool, channel);
    QFETCH(QString, note);
    QFETCH(QString, payState);
    QFETCH(QStringList, extra);

    FormWorld w;
    if (!ticket.isEmpty())
        w.type(0, 1, ticket);
    if (!paper)
        w.electronic();
    w.type(1, 0, u"张三"_s);
    w.type(1, 1, kPhone);
    w.chooseAddress(u"幸福小区"_s);
    // The note row is reached by scrolling to (1,3) and found by its text rather than through
    // cell().
    if (!note.isEmpty()) {
        w.form->mTableView()->scrollToRow({1, 3}, ui::TableView::ScrollPosition::None, false);
        settle();
        auto *field = findByText(u"备注"_s);
        QVERIFY(field);
        QVERIFY(typeText(field, note));
        w.form->view()->endEditing();
    }
    if (!payState.isEmpty())
        w.pick(2, payState);
    if (!gift.isEmpty())
        w.giftSwitch();
    // "chosen" switches gifts on and then picks the second gift; "on then off" toggles twice,
    // ending with no gift.
    if (gift == u"chosen"_s)
        w.pick(3, u"雨伞"_s);
    if (gift == u"on then off"_s)
        w.giftSwitch();
    if (channel)
        w.chooseChannel();
    w.register_();

    // The keys every registration carries, merged with the row's extras and sorted to match
    // sent()'s order.
    QStringList expected{u"fair_id=301"_s, u"owner_name=张三"_s, u"owner_phone=13712345678"_s,
                         u"ticket_address=幸福小区"_s};
    expected << extra;
    expected.sort();
    QCOMPARE(w.sent(kAdd), QList<QStringList>{expected});
    // sent() strips the method parameter, so the method is checked separately on the recorded
    // call.
    QCOMPARE(w.f.world.erp.callsTo(kAdd).first().method(), kAdd);
    // The member check sends only the phone.
    QCOMPARE(w.sent(kMember), QList<QStringList>{{u"phone=13712345678"_s}});
}

void TestNewOwner::giftRuleAfterConfirmation()
{
    // An empty gift list: switching gifts on leaves nothing selected.
    FormWorld w(true, QJsonArray());
    w.fill();
    w.giftSwitch();
    QCOMPARE(w.form->kmGiftItem()->text(), QString());
    // The missing gift is only caught after the member check and its confirmation: one member
    // call, no registration.
    w.register_();
    QCOMPARE(w.hud(), u"请选择赠送礼品"_s);
    QCOMPARE(w.f.world.erp.callCount(kMember), 1);
    QCOMPARE(w.f.world.erp.callCount(kAdd), 0);
    // "完成" works again.
    w.done();
    QCOMPARE(w.f.world.erp.callCount(kMember), 2);
}

void TestNewOwner::memberCheck_data()
{
    QTest::addColumn<QString>("answer"); // "state N", "refused", "timeout"
    QTest::addColumn<bool>("paper");
    QTest::addColumn<QString>("message"); // of the alert; empty: a toast instead
    QTest::addColumn<QString>("goOn");
    QTest::addColumn<QString>("toast");

    // The paper confirmation quotes the looked-up ticket name, while the electronic one quotes the
    // phone instead.
    QTest::newRow("ordinary owner, paper")
        << "state 0" << true << "请再次确认该【家博会门票】与业主手里的是否一致"
        << "确认"
        << "";
    QTest::newRow("ordinary owner, electronic")
        << "state 0" << false << "请再次确认该【13712345678】与业主的手机号是否一致"
        << "确认"
        << "";
    // State "1" given as text, and a missing state, both lead to the suspect-owner alert with its
    // own go-on button.
    QTest::newRow("suspect owner")
        << "state 1" << true << "该业主疑似为：商家/礼品团/学习\n继续添加"
        << "继续添加"
        << "";
    QTest::newRow("state not given")
        << "no state" << true << "该业主疑似为：商家/礼品团/学习\n继续添加"
        << "继续添加"
        << "";
    // A refusal shows the server's message as a toast; a transport failure shows the generic
    // timeout text. Neither raises an alert.
    QTest::newRow("refused") << "refused" << true << ""
                             << ""
                             << "手机号格式错误";
    QTest::newRow("no answer") << "timeout" << true << ""
                               << ""
                               << "请求超时，请稍后重试";
}

void TestNewOwner::memberCheck()
{
    QFETCH(QString, answer);
    QFETCH(bool, paper);
    QFETCH(QString, message);
    QFETCH(QString, goOn);
    QFETCH(QString, toast);

    FormWorld w;
    // Set after FormWorld so they take over from its default state 0; the form does not call the
    // member check while loading.
    if (answer == u"state 1"_s)
        w.f.world.erp.answerOk(kMember, QJsonObject{{u"state"_s, u"1"_s}});
    else if (answer == u"no state"_s)
        w.f.world.erp.answerOk(kMember, QJsonObject());
    else if (answer == u"refused"_s)
        w.f.world.erp.refuse(kMember, 1, u"手机号格式错误"_s);
    else if (answer == u"timeout"_s)
        w.f.world.erp.failTransport(kMember);
    w.fill();
    if (!paper)
        w.electronic();
    w.done();
    QCOMPARE(w.f.world.erp.callCount(kMember), 1);
    if (message.isEmpty()) {
        QVERIFY(!currentAlert());
        QCOMPARE(w.hud(), toast);
        QCOMPARE(w.f.world.erp.callCount(kAdd), 0);
        return;
    }
    QVERIFY(currentAlert());
    QCOMPARE(currentAlert()->title(), u"提示"_s);
    QCOMPARE(currentAlert()->message(), message);
    QVERIFY(currentAlert()->buttonTitles().contains(goOn));
    // Cancelling sends nothing; the following "完成" repeats the member check, so it is counted
    // twice by the end.
    QVERIFY(answerAlert(u"取消"_s));
    w.f.world.advance(100);
    QCOMPARE(w.f.world.erp.callCount(kAdd), 0);
    // Cancelled: the next "完成" checks again, and the go-on button registers.
    w.done();
    QVERIFY(answerAlert(goOn));
    w.f.world.advance(100);
    QCOMPARE(w.f.world.erp.callCount(kMember), 2);
    QCOMPARE(w.f.world.erp.callCount(kAdd), 1);
}

void TestNewOwner::outcomes_data()
{
    QTest::addColumn<QString>("payState");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("outcome");     // "back", "alert", "deposit"
    QTest::addColumn<QStringList>("deposit"); // ticket_id, fair_id, ticket_price, ticket_num

    const QStringList none;
    // Deposit needs a price of at least 1 and a pay state of unpaid or "线下红包转帐支付". Prices of 0,
    // 0.5, missing or non-numeric text give the success alert instead; "官网在线支付" and "换票" go
    // straight back to the main screen.
    QTest::newRow("unpaid with a price")
        << "" << registered(30) << "deposit" << QStringList{u"88"_s, u"301"_s, u"30"_s, u"KM1"_s};
    QTest::newRow("red packet, price 1 as text")
        << "线下红包转帐支付" << registered(u"1"_s) << "deposit"
        << QStringList{u"88"_s, u"301"_s, u"1"_s, u"KM1"_s};
    // Price as text "25.00" with fair_id and ticket_num removed: the deposit screen gets empty
    // strings for both, never a "null" text.
    QJsonObject bare = registered(u"25.00"_s);
    bare.remove(u"fair_id"_s);
    bare.remove(u"ticket_num"_s);
    QTest::newRow("missing texts stay empty")
        << "" << bare << "deposit" << QStringList{u"88"_s, u""_s, u"25.00"_s, u""_s};
    QTest::newRow("price 0") << "" << registered(0) << "alert" << none;
    QTest::newRow("price missing") << "" << registered(QJsonValue::Undefined) << "alert" << none;
    QTest::newRow("price below 1") << "线下红包转帐支付" << registered(u"0.5"_s) << "alert" << none;
    QTest::newRow("price not a number") << "" << registered(u"免费"_s) << "alert" << none;
    QTest::newRow("paid online") << "官网在线支付" << registered(30) << "back" << none;
    QTest::newRow("exchanged") << "换票" << registered(30) << "back" << none;
}

void TestNewOwner::outcomes()
{
    QFETCH(QString, payState);
    QFETCH(QJsonObject, data);
    QFETCH(QString, outcome);
    QFETCH(QStringList, deposit);

    FormWorld w;
    // Replaces FormWorld's default registration answer with this row's data.
    w.f.world.erp.answerOk(kAdd, data);
    w.fill();
    if (!payState.isEmpty())
        w.pick(2, payState);
    w.register_();
    // 500 ms covers the registration's answer and the following push, pop or alert.
    w.f.world.advance(500);
    QCOMPARE(w.f.world.erp.callCount(kAdd), 1);
    if (outcome == u"back"_s) {
        QVERIFY(!currentAlert());
        QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
        QCOMPARE(w.f.world.navigation()->viewControllers().size(), 1);
    } else if (outcome == u"alert"_s) {
        QCOMPARE(w.hud(), QString());
        QVERIFY(currentAlert());
        QCOMPARE(currentAlert()->title(), u"新增外推票成功！"_s);
        QCOMPARE(currentAlert()->message(), QString());
        QCOMPARE(currentAlert()->buttonTitles(), QStringList{u"确定"_s});
        QCOMPARE(w.f.topClass(), u"KMNewCustomerVC"_s);
        QVERIFY(answerAlert(u"确定"_s));
        w.f.world.advance(500);
        QCOMPARE(w.f.world.navigation()->viewControllers().size(), 1);
        QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    } else {
        QCOMPARE(w.hud(), QString());
        auto *screen = w.f.top<KMPayTicketMoneyVC>();
        QVERIFY(screen);
        QCOMPARE((QStringList{screen->ticket_id(), screen->fair_id(), screen->ticket_price(),
                              screen->ticket_num()}),
                 deposit);
        QVERIFY(!screen->fair_id().contains(u"null"_s));
        // The form stays below, with its entries.
        const QList<ui::ViewController *> stack = w.f.world.navigation()->viewControllers();
        // Three controllers: the main screen, the form kept below with its entries, and the
        // deposit screen on top.
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack.at(1), w.form.data());
        QCOMPARE(w.form->kmNameItem()->text(), u"张三"_s);
    }
}

void TestNewOwner::failedRegistration_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("toast");

    // A refusal shows the server message; a transport failure shows the timeout text. A super_id
    // that is absent, null or an empty string counts as a failed request.
    QTest::newRow("refused") << "refused"
                             << "该票号已登记";
    QTest::newRow("no answer") << "timeout"
                               << "请求超时，请稍后重试";
    QTest::newRow("no super_id") << "no id"
                                 << "请求失败，请稍后重试";
    QTest::newRow("null super_id") << "null id"
                                   << "请求失败，请稍后重试";
    QTest::newRow("empty super_id") << "empty id"
                                    << "请求失败，请稍后重试";
}

void TestNewOwner::failedRegistration()
{
    QFETCH(QString, answer);
    QFETCH(QString, toast);

    FormWorld w;
    QJsonObject data = registered(30);
    if (answer == u"refused"_s)
        w.f.world.erp.refuse(kAdd, 1, u"该票号已登记"_s);
    else if (answer == u"timeout"_s)
        w.f.world.erp.failTransport(kAdd);
    else if (answer == u"no id"_s)
        data.remove(u"super_id"_s);
    else if (answer == u"null id"_s)
        data.insert(u"super_id"_s, QJsonValue::Null);
    else
        data.insert(u"super_id"_s, u""_s);
    // Only the three " id" rows need the edited data answered; refused and timeout were scripted
    // above.
    if (answer.endsWith(u" id"_s))
        w.f.world.erp.answerOk(kAdd, data);
    w.fill();
    w.register_();
    w.f.world.advance(500);
    // The failure toast covers the whole window, as the registration's spinner did, and carries
    // the failure icon.
    QCOMPARE(w.windowHud(), toast);
    QCOMPARE(w.f.world.hudImage(w.f.world.app->window()), u"icon_hud_failed"_s);
    QVERIFY(!currentAlert());
    QCOMPARE(w.f.topClass(), u"KMNewCustomerVC"_s);
    // The typed ticket and chosen address survive, so the promoter can press "完成" again without
    // re-entering anything.
    QCOMPARE(w.form->kmTicketItem()->text(), u"26030001"_s);
    QCOMPARE(w.form->kmLocItem()->text(), u"幸福小区"_s);
    // The promoter may try again.
    QVERIFY(!w.form->isRegistering());
}

// Only the deposit screen needs the registration's id: without it every
// other outcome of an accepted registration still stands.
void TestNewOwner::registeredWithoutId_data()
{
    QTest::addColumn<QString>("payState");
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<QString>("outcome"); // "back", "alert", "failed"

    // Without an id only the deposit outcome turns into a failure. The alert and back outcomes
    // come out as in outcomes().
    QTest::newRow("unpaid, price 30") << "未支付" << QJsonValue(30) << "failed";
    QTest::newRow("unpaid, price 0") << "未支付" << QJsonValue(0) << "alert";
    QTest::newRow("paid online, price 30") << "官网在线支付" << QJsonValue(30) << "back";
    QTest::newRow("paid online, price 0") << "官网在线支付" << QJsonValue(0) << "back";
    QTest::newRow("red packet, price 30") << "线下红包转帐支付" << QJsonValue(30) << "failed";
    QTest::newRow("red packet, price 0.5") << "线下红包转帐支付" << QJsonValue(u"0.5"_s) << "alert";
    QTest::newRow("exchanged, price 30") << "换票" << QJsonValue(30) << "back";
    QTest::newRow("exchanged, no price") << "换票" << QJsonValue(QJsonValue::Undefined) << "back";
}

void TestNewOwner::registeredWithoutId()
{
    QFETCH(QString, payState);
    QFETCH(QJsonValue, price);
    QFETCH(QString, outcome);

    FormWorld w;
    QJsonObject data = registered(price);
    data.remove(u"super_id"_s);
    w.f.world.erp.answerOk(kAdd, data);
    w.fill();
    // "未支付" is already chosen when the form opens, so only other pay states are picked.
    if (payState != u"未支付"_s)
        w.pick(2, payState);
    w.register_();
    w.f.world.advance(500);
    QCOMPARE(w.f.world.erp.callCount(kAdd), 1);
    if (outcome == u"failed"_s) {
        QCOMPARE(w.windowHud(), u"请求失败，请稍后重试"_s);
        QCOMPARE(w.f.world.hudImage(w.f.world.app->window()), u"icon_hud_failed"_s);
        QCOMPARE(w.f.topClass(), u"KMNewCustomerVC"_s);
        QVERIFY(!w.f.top<KMPayTicketMoneyVC>());
        return;
    }
    if (outcome == u"back"_s) {
        QVERIFY(!currentAlert());
        QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
        return;
    }
    QCOMPARE(w.windowHud(), QString());
    QVERIFY(currentAlert());
    QCOMPARE(currentAlert()->title(), u"新增外推票成功！"_s);
    QVERIFY(answerAlert(u"确定"_s));
    w.f.world.advance(500);
    QCOMPARE(w.f.world.navigation()->viewControllers().size(), 1);
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
}

void TestNewOwner::doneTwiceSendsOnce()
{
    FormWorld w;
    // Both calls answer after 500 ms, so the second "完成" tap lands while the first member check is
    // still pending.
    w.f.world.erp.setDelay(kMember, 500);
    w.f.world.erp.setDelay(kAdd, 500);
    w.fill();
    QVERIFY(tapText(u"完成"_s));
    QVERIFY(tapText(u"完成"_s));
    w.f.world.advance(600);
    // Two taps, one member check.
    QCOMPARE(w.f.world.erp.callCount(kMember), 1);
    // Confirming sends the registration, which is still waiting on its 500 ms delay.
    QVERIFY(answerAlert(u"确认"_s));
    w.f.world.advance(100);
    QVERIFY(!currentAlert());
    // The registration's spinner covers the whole window, bar included.
    QVERIFY(!tapText(u"完成"_s));
    w.f.world.advance(100);
    QVERIFY(!currentAlert());
    w.f.world.advance(600);
    QCOMPARE(w.f.world.erp.callCount(kMember), 1);
    QCOMPARE(w.f.world.erp.callCount(kAdd), 1);
    // The single registration's price 30 and unpaid state lead on to the deposit screen.
    QCOMPARE(w.f.topClass(), u"KMPayTicketMoneyVC"_s);
}

void TestNewOwner::scannedCodeFillsTicketRow()
{
    FormWorld w;
    QVERIFY(tap(w.cell(0, 1)->actBtn()));
    w.f.world.advance(400);
    auto *scanner = w.f.top<KMCodeScanController>();
    QVERIFY(scanner);
    // The scanner is opened in the mode that hands the code back to the form rather than acting on
    // it itself.
    QCOMPARE(scanner->codeScanFromType(), KMCodeScanFromType::KMCodeScanFromTypeReturnCode);
    // The scan result is emitted directly, and the scanner is popped by hand, as the chooser
    // helpers do.
    emit scanner->scannedHandle(u"KM26030001"_s);
    w.f.world.navigation()->popViewController(false);
    w.f.world.advance(400);
    QCOMPARE(w.form->kmTicketItem()->text(), u"KM26030001"_s);
    // Filling the ticket from a scan fires the same look-up as typing, with the scanned code as
    // ticket_no.
    QCOMPARE(w.sent(kTicketInfo), QList<QStringList>{{u"ticket_no=KM26030001"_s}});
    QCOMPARE(w.form->ticket_name(), u"家博会门票"_s);
    QVERIFY(findByText(u"家博会门票"_s));
}

void TestNewOwner::codeReadDuringTheScannersSlideLeavesTheFormLive()
{
    FormWorld w;
    // With animations on, the scanner's push is still under way when the code is shown 100 ms
    // later.
    ui::Animation::setEnabled(true);
    QVERIFY(tap(w.cell(0, 1)->actBtn()));
    auto *scanner = w.f.top<KMCodeScanController>();
    QVERIFY(scanner);
    // A code already before the camera is read while the scanner still
    // slides in, and the scanner goes back at once.
    w.f.world.advance(100);
    testsupport::ScanTestRig rig;
    QVERIFY(rig.showCode(scanner, u"KM26030001"_s));
    w.f.world.advance(1000);

    // After the read the form must be back on top, visible and centred, not left half off screen
    // by the interrupted slide.
    QCOMPARE(w.f.top<KMNewCustomerVC>(), w.form);
    QVERIFY(w.form->view()->isShownOnScreen());
    QVERIFY(showsAtScreenCentre(w.form->view()));
    QCOMPARE(w.form->kmTicketItem()->text(), u"KM26030001"_s);
    QVERIFY(findByText(u"家博会门票"_s));
}

void TestNewOwner::onlyLatestLookupNamesTicket()
{
    FormWorld w;
    // Two one-off replies for the look-up: the first a success naming "旧票" after 800 ms, the
    // second a refusal with an empty message after 100 ms.
    w.f.world.erp.once(kTicketInfo,
                       testsupport::FakeErpTransport::json(
                           QJsonObject{{u"code"_s, 0},
                                       {u"msg"_s, u"成功"_s},
                                       {u"data"_s, QJsonObject{{u"fairtype_name"_s, u"旧票"_s}}}},
                           800));
    w.f.world.erp.once(kTicketInfo, testsupport::FakeErpTransport::json(
                                        QJsonObject{{u"code"_s, 1}, {u"msg"_s, u""_s}}, 100));
    // Typing twice starts two look-ups.
    w.type(0, 1, u"26030005"_s);
    w.type(0, 1, u"26030006"_s);
    // The earlier look-up is stopped, not left to run.
    QCOMPARE(w.f.world.erp.pendingReplies(), 1);
    // 1000 ms passes the 800 ms delay, so the stopped look-up's "旧票" would have landed by now had
    // it still been running.
    w.f.world.advance(1000);
    QCOMPARE(w.f.world.erp.callCount(kTicketInfo), 2);
    // The second answer is a refusal without a message.
    QCOMPARE(w.form->ticket_name(), u"未知"_s);
}

void TestNewOwner::arrowsStayOnTheirRowsAcrossAReload_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("entry"); // empty: the list is closed by a tap beside it
    QTest::newRow("expo list") << 0 << "秋季家博会";
    QTest::newRow("pay states") << 2 << "官网在线支付";
    QTest::newRow("expo list closed beside it") << 0 << QString();
    QTest::newRow("pay states closed beside it") << 2 << QString();
}

// The ticket look-up answers while a list is open and the table reloads:
// the rows' cells are handed out again in another order. The open list's row
// keeps its arrow up until the list closes; no other row's arrow turns.
void TestNewOwner::arrowsStayOnTheirRowsAcrossAReload()
{
    QFETCH(int, section);
    QFETCH(QString, entry);
    FormWorld w;
    // The look-up answers 500 ms after typing, while the list opened below is still showing, so
    // its table reload happens under the open list.
    w.f.world.erp.setDelay(kTicketInfo, 500);
    w.type(0, 1, u"26030007"_s);
    QVERIFY(tap(w.cell(section, 0)->actBtn()));
    w.f.world.advance(100);
    QVERIFY(w.form->optionSelectView()->isShowing());

    // Lists every visible cell in sections 0 to 3 whose action button carries a transform, as
    // "section,row"; only the open list's row should appear.
    const auto turnedRows = [&w] {
        QStringList turned;
        for (int s = 0; s < 4; ++s) {
            for (int r = 0; r < w.form->mTableView()->numberOfRows(s); ++r) {
                auto *cell =
                    qobject_cast<KMCustomerInputCell *>(w.form->mTableView()->cellForRow({s, r}));
                if (cell && !cell->isHidden() && !cell->actBtn()->transform().isIdentity())
                    turned << u"%1,%2"_s.arg(s).arg(r);
            }
        }
        return turned;
    };
    const QStringList open{u"%1,0"_s.arg(section)};
    QCOMPARE(turnedRows(), open);
    w.f.world.advance(600);
    QCOMPARE(w.form->ticket_name(), u"家博会门票"_s);
    QVERIFY(w.form->optionSelectView()->isShowing());
    QCOMPARE(turnedRows(), open);
    // Half a turn, not a turn under way cut short.
    const QPointF down = w.cell(section, 0)->actBtn()->transform().map(QPointF(0, 1));
    QCOMPARE(down.y(), -1.0);

    // An empty entry closes the list by tapping its cover; otherwise an entry is chosen and must
    // appear in the row.
    if (entry.isEmpty())
        QVERIFY2(tap(w.form->optionSelectView()->cover()), qPrintable(lastError()));
    else
        QVERIFY2(tapText(entry), qPrintable(lastError()));
    w.f.world.advance(400);
    QVERIFY(!w.form->optionSelectView()->isShowing());
    if (!entry.isEmpty())
        QCOMPARE(w.cell(section, 0)->inputTextField()->text(), entry);
    // Once the list is closed, every arrow is back to the identity transform.
    QCOMPARE(turnedRows(), QStringList());
}

void TestNewOwner::activityPicker_data()
{
    QTest::addColumn<QString>("answer"); // "list", "empty", "refused"
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("chosen"); // the row's text after picking the second expo

    // With no archive, the load's quiet get_fair request writes one. On "list" the tap reads it
    // and sends no new request; on "empty" or "refused" the tap requests again and shows the
    // toast.
    QTest::newRow("first use: the quiet request's archive") << "list"
                                                            << ""
                                                            << "秋季家博会";
    QTest::newRow("no expo") << "empty"
                             << "暂无活动"
                             << "";
    QTest::newRow("refused") << "refused"
                             << "没有权限"
                             << "";
}

void TestNewOwner::activityPicker()
{
    QFETCH(QString, answer);
    QFETCH(QString, toast);
    QFETCH(QString, chosen);

    const QString fairMethod = u"sorvan.erp.appticket.get_fair"_s;
    const QJsonArray fairs{activityJson(301, u"春季家博会"_s), activityJson(302, u"秋季家博会"_s)};
    // No archive yet: the quiet request at load gets the same answer as the tap's.
    FormWorld w(false, defaultGifts(), [&](testsupport::FakeErpTransport &erp) {
        if (answer == u"refused"_s)
            erp.refuse(fairMethod, 1, u"没有权限"_s);
        else
            erp.answerOk(fairMethod, answer == u"list"_s ? fairs : QJsonArray());
    });
    w.f.world.advance(100);
    QCOMPARE(w.f.world.erp.callCount(fairMethod), 1);
    // Whatever came, the row stays empty and the quiet request shows nothing.
    QCOMPARE(w.form->kmTicketListItem()->text(), QString());
    QCOMPARE(w.hud(), QString());
    // Counted here so that only the tap's own request, if any, is measured below.
    const int before = w.f.world.erp.callCount(fairMethod);
    QVERIFY(tap(w.cell(0, 0)->actBtn()));
    w.f.world.advance(400);
    QCOMPARE(w.hud(), toast);
    if (chosen.isEmpty()) {
        QCOMPARE(w.f.world.erp.callCount(fairMethod), before + 1);
        QCOMPARE(w.form->kmTicketListItem()->activityItem().mId, QString());
        return;
    }
    // The list comes from the archive the quiet request wrote.
    QCOMPARE(w.f.world.erp.callCount(fairMethod), before);
    QVERIFY(w.form->optionSelectView() && w.form->optionSelectView()->isShowing());
    QVERIFY2(tapText(chosen), qPrintable(lastError()));
    w.f.world.advance(400);
    QCOMPARE(w.form->kmTicketListItem()->text(), chosen);
    QCOMPARE(w.form->kmTicketListItem()->activityItem().mId, u"302"_s);
}

void TestNewOwner::giftPicker_data()
{
    QTest::addColumn<QString>("answer"); // of the tap's request: "list", "empty", "refused"
    QTest::addColumn<QString>("toast");

    // After a failed load the tap requests the gifts again. A list opens the picker; an empty list
    // or a refusal shows a toast and leaves the picker closed.
    QTest::newRow("loaded on the tap, then listed") << "list"
                                                    << "";
    QTest::newRow("no gift activity") << "empty"
                                      << "暂无数据";
    QTest::newRow("refused") << "refused"
                             << "没有权限";
}

void TestNewOwner::giftPicker()
{
    QFETCH(QString, answer);
    QFETCH(QString, toast);

    const QString channels = u"sorvan.erp.super.get_channel"_s;
    // The quiet request at load fails: nothing is known of the gifts yet.
    FormWorld w(true, defaultGifts(), [&](testsupport::FakeErpTransport &erp) {
        // The load's get_channel request is refused, so the form has no gift list and the switch
        // has nothing to preselect.
        erp.refuse(channels, 1, u"没有权限"_s);
    });
    w.f.world.advance(100);
    QVERIFY(!w.form->gifActivityList());
    QCOMPARE(w.hud(), QString());
    w.giftSwitch();
    QCOMPARE(w.form->kmGiftItem()->text(), QString());
    // For "refused", the script's refusal still answers the tap, and its message becomes the
    // toast.
    if (answer != u"refused"_s)
        w.f.world.erp.answerOk(
            channels,
            QJsonObject{{u"activity"_s, answer == u"list"_s ? defaultGifts() : QJsonArray()}});
    const int before = w.f.world.erp.callCount(channels);
    QVERIFY(tap(w.cell(3, 0)->actBtn()));
    w.f.world.advance(400);
    // The tap sends exactly one more channel request.
    QCOMPARE(w.f.world.erp.callCount(channels), before + 1);
    QCOMPARE(w.hud(), toast);
    if (answer != u"list"_s) {
        QVERIFY(!w.form->optionSelectView() || !w.form->optionSelectView()->isShowing());
        return;
    }
    QVERIFY2(tapText(u"雨伞"_s), qPrintable(lastError()));
    w.f.world.advance(400);
    QCOMPARE(w.form->kmGiftItem()->text(), u"雨伞"_s);
    QCOMPARE(w.form->kmGiftItem()->giftItem()->mId, u"G3"_s);
    // Off and on again: the first gift, whatever was chosen.
    w.giftSwitch();
    w.giftSwitch();
    QCOMPARE(w.form->kmGiftItem()->text(), u"抱枕"_s);
}

void TestNewOwner::answersAfterLeavingDoNothing_data()
{
    QTest::addColumn<bool>("duringRegistration"); // else during the member check
    QTest::newRow("member check") << false;
    QTest::newRow("registration") << true;
}

// The member check may be left; the registration holds the promoter on the
// form until it has answered, so the ticket it registers always reaches its
// deposit screen.
void TestNewOwner::answersAfterLeavingDoNothing()
{
    QFETCH(bool, duringRegistration);

    FormWorld w;
    // Delays whichever call the row leaves the form during, so it is still pending when "取消" is
    // tapped.
    w.f.world.erp.setDelay(duringRegistration ? kAdd : kMember, 500);
    w.fill();
    // register_ confirms the member check so the delayed registration is in flight; done stops at
    // the pending member check.
    if (duringRegistration)
        w.register_();
    else
        w.done();
    QCOMPARE(w.f.world.erp.callCount(kAdd), duringRegistration ? 1 : 0);
    // "取消" can be tapped only while the member check is pending; during the registration the
    // window-wide spinner blocks it and tapText returns false.
    QCOMPARE(tapText(u"取消"_s), !duringRegistration);
    w.f.world.advance(600);
    // The member check's late answer raises no alert, because the form has already been left.
    QVERIFY(!currentAlert());
    QCOMPARE(w.f.world.erp.callCount(kAdd), duringRegistration ? 1 : 0);
    if (duringRegistration) {
        // The registration that could not be left ends on its deposit screen.
        QCOMPARE(w.f.topClass(), u"KMPayTicketMoneyVC"_s);
        return;
    }
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    QCOMPARE(w.f.world.navigation()->viewControllers().size(), 1);
}

// Generates main() to run every slot; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestNewOwner)
#include "tst_views_new_owner.moc"
