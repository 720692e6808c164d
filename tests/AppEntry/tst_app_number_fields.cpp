/*
 * Checks that every field taking a string of digits filters typed and pasted input the same way,
 * and that its screen sends exactly what the field then shows. Each opener function builds a fake
 * app world, drives it to one field and returns a NumberField. That NumberField keeps the world
 * alive and knows how to trigger the screen's send. The send reads the last recorded ERP call
 * through sentOrNothing. The data function crosses nine openers with ten edits and cuts each
 * edit's expected digits to the field's length limit; the test replays the edit, compares text and
 * display, then compares what was sent with what the field's Takes rule allows.
 */
#include "ScanScreenWorld.h"
#include "ShellFixture.h"

#include "ErpAnswers.h"

#include "KMAccountArchive.h"
#include "KMAssignOtherController.h"
#include "KMCustomerInputCell.h"
#include "KMCustomerModels.h"
#include "KMCustomerSearchCell.h"
#include "KMGiftInputPhoneView.h"
#include "KMLocationChooseVC.h"
#include "KMMyCustomerVC.h"
#include "KMNewCustomerVC.h"
#include "KMVirtualCallController.h"

#include "Button.h"
#include "NavigationController.h"
#include "Screen.h"
#include "TableView.h"
#include "TextField.h"

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The test compares a send's result with this text directly, so a number a screen must not send
// has to show up as this, not as an empty parameter.
const QString kNothingSent = u"nothing sent"_s;
// Keys the fake transport records calls under: two sign-in paths, the rest ERP method names.
const QString kSendCode = u"/kmapi/send_login_smscode"_s;
const QString kSignIn = u"/kmapi/login"_s;
const QString kGiftCode = u"sorvan.erp.appgift.app_gift_code"_s;
const QString kGifts = u"sorvan.erp.appgift.getUserGifts"_s;
const QString kActivities = u"sorvan.erp.appticket.get_fair"_s;
const QString kChannels = u"sorvan.erp.super.get_channel"_s;
const QString kTicketInfo = u"sorvan.erp.appticket.ticket_fair_info"_s;
const QString kMember = u"sorvan.erp.appticket.get_member"_s;
const QString kRegister = u"sorvan.erp.super.add_super_ticket"_s;
const QString kOwners = u"sorvan.erp.appticket.my_ticket_list"_s;
const QString kBind = u"sorvan.erp.super.getVirtualNum"_s;
const QString kAssignList = u"sorvan.erp.appvisit.getlist_visit_userid"_s;
const QString kAssignAdd = u"sorvan.erp.appvisit.add_visit_userid"_s;

// Only the most recent call to the key is read, whichever step made it, so an earlier call from
// screen set-up counts unless the record is cleared first, as myOwnersTicket does.
QString sentOrNothing(const FakeErpTransport &erp, const QString &key, const QString &param)
{
    const QList<RecordedErpCall> calls = erp.callsTo(key);
    if (calls.isEmpty() || !calls.last().hasParam(param))
        return kNothingSent;
    return calls.last().param(param);
}

// A field for a string of digits on its screen, as a person reaches it, with
// the screen's way of sending what the field holds.
struct NumberField
{
    // The app the screen runs in; it goes with the field.
    std::shared_ptr<void> app;
    // A QPointer reads as null if the screen deletes the field, and the test checks it before any
    // edit.
    QPointer<ui::TextField> field;
    // Taps what sends the field's number and tells what went out, or
    // kNothingSent.
    std::function<QString()> send;
};

// What a screen sends from a number it takes: every screen takes any number
// but an empty one, the gift card only a whole mobile number.
enum class Takes { AnyNumber, ElevenDigits };

using OpenField = NumberField (*)();

// The send-code answer is registered before launch so the request made by the sign-in tap finds
// one; the password is typed only inside send, after the edit under test.
NumberField signInAccount()
{
    auto world = std::make_shared<AppTestWorld>();
    world->erp.answerOk(kSendCode, QJsonObject{{u"life"_s, 300}});
    world->launch();
    auto *field = static_cast<ui::TextField *>(findByName(u"accountField"_s));
    // A raw pointer is captured because the lambda lives in the NumberField whose app member owns
    // this world.
    AppTestWorld *w = world.get();
    return {world, field, [w] {
                // On a failed step the helper's error text is returned, which can equal neither an
                // expected number nor kNothingSent, so the row fails.
                if (!typeText(findByName(u"passwordField"_s), AppTestWorld::kPassword) ||
                    !tapText(u"登录"_s))
                    return lastError();
                w->advance();
                return sentOrNothing(w->erp, kSendCode, u"account"_s);
            }};
}

// submitSignIn with the fixed account and password moves on to the code screen; the sign-in answer
// and the two main-screen answers let the code confirmation complete.
NumberField signInCode()
{
    auto world = std::make_shared<AppTestWorld>();
    world->erp.answerOk(kSendCode, QJsonObject{{u"life"_s, 300}});
    world->erp.answerOk(kSignIn, AppTestWorld::signInAnswer(u"SID-DIGITS"_s, u"0"_s));
    // What the main screen asks once signed in.
    world->erp.answerOk(u"sorvan.erp.scene.is_open"_s, QJsonObject{{u"is_open"_s, 1}});
    world->erp.answerOk(u"sorvan.erp.appticket.lastest_version"_s,
                        QJsonObject{{u"client_version"_s, u"0.9.0"_s}});
    world->launch();
    world->submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    auto *field = static_cast<ui::TextField *>(findByName(u"codeTextField"_s));
    AppTestWorld *w = world.get();
    return {world, field, [w] {
                if (!tapText(u"确认登录"_s))
                    return lastError();
                w->advance();
                // smscode is read from the last sign-in call, the one the confirmation tap makes.
                return sentOrNothing(w->erp, kSignIn, u"smscode"_s);
            }};
}

// The gift card of the scan screen in gift mode, shown by its button.
std::shared_ptr<ScanScreenWorld> giftCardShown()
{
    auto scan = std::make_shared<ScanScreenWorld>();
    // Gift mode gives the phone button that shows the card; the answers are set after open and
    // before the tap that can ask for them.
    KMCodeScanController *screen = scan->open(KMCodeScanFromType::KMCodeScanFromTypeGift);
    // The answer carries no code: the code field stays the staff member's.
    scan->world.erp.answerOk(kGiftCode, QJsonObject{}, u"验证码已发送"_s);
    scan->world.erp.answerOk(kGifts, QJsonArray());
    tap(screen->phoneButton());
    return scan;
}

NumberField giftPhone()
{
    std::shared_ptr<ScanScreenWorld> scan = giftCardShown();
    KMGiftInputPhoneView *card = scan->screen->giftInputView();
    ScanScreenWorld *s = scan.get();
    return {scan, card->phoneField(), [s, card] {
                if (!tapText(u"发送验证码"_s, card))
                    return lastError();
                s->world.advance(0);
                return sentOrNothing(s->world.erp, kGiftCode, u"send_phone"_s);
            }};
}

NumberField giftSmsCode()
{
    std::shared_ptr<ScanScreenWorld> scan = giftCardShown();
    KMGiftInputPhoneView *card = scan->screen->giftInputView();
    // A phone is typed and its code requested first so the code card is in use; the results of
    // these steps are not checked here.
    typeText(card->phoneField(), u"13900000001"_s);
    tapText(u"发送验证码"_s, card);
    scan->world.advance(0);
    // The toast of the issued code goes.
    scan->world.advance(2500);
    ScanScreenWorld *s = scan.get();
    return {scan, card->codeField(), [s, card] {
                if (!tapText(u"确定"_s, card))
                    return lastError();
                s->world.advance(0);
                return sentOrNothing(s->world.erp, kGifts, u"sms_code"_s);
            }};
}

// The new-owner form from the main screen's add button, an expo archived
// from an earlier visit.
struct NewOwnerForm
{
    NewOwnerForm()
    {
        f.launch();
        // The documents folder is looked up once per process: an archive of
        // an earlier case is still there.
        QFile::remove(KMAccountArchive::kmPath_activityListPath());
        // The same single expo, id 301, is archived locally and returned by the activity answer.
        KMActivityListModel expo;
        expo.mId = u"301"_s;
        expo.fair_name = u"春季家博会"_s;
        KMActivityListModel::archiveList({expo}, KMAccountArchive::kmPath_activityListPath());
        f.world.erp.answerOk(kActivities, activityListJson({expo}));
        f.world.erp.answerOk(
            kChannels, QJsonObject{{u"activity"_s, QJsonArray()}, {u"channel"_s, QJsonArray()}});
        f.world.erp.answerOk(kTicketInfo, QJsonObject{{u"fairtype_name"_s, u"家博会门票"_s}});
        f.world.erp.answerOk(kMember, QJsonObject{{u"state"_s, 0}});
        // The answer to the registration that registered() triggers; its sent parameters are what
        // the rows read.
        f.world.erp.answerOk(kRegister, QJsonObject{{u"super_id"_s, 88},
                                                    {u"fair_id"_s, u"301"_s},
                                                    {u"ticket_num"_s, u"1"_s},
                                                    {u"ticket_price"_s, 0}});
        // The button text carries two leading spaces and must match exactly; the form is taken as
        // the top screen after 400 more of app time.
        tap(findByText(u"  新增"_s));
        f.world.advance(400);
        form = f.top<KMNewCustomerVC>();
    }
    // Scrolls the row into place without animation and settles before asking for its cell; returns
    // null when the row has no cell or it is not a KMCustomerInputCell.
    KMCustomerInputCell *cell(int section, int row)
    {
        ui::TableView *table = form->mTableView();
        table->scrollToRow({section, row}, ui::TableView::ScrollPosition::None, false);
        settle();
        return qobject_cast<KMCustomerInputCell *>(table->cellForRow({section, row}));
    }
    ui::TextField *input(int section, int row)
    {
        KMCustomerInputCell *found = cell(section, row);
        return found ? found->inputTextField() : nullptr;
    }
    // Editing is ended on the form's view and the world advanced after each row, before the next
    // row is touched.
    void type(int section, int row, const QString &text)
    {
        typeText(input(section, row), text);
        form->view()->endEditing();
        f.world.advance(0);
    }
    // Every row the registration needs but the one under test.
    void fillBut(int section, int row)
    {
        // The ticket row is (0,1) and the phone row (1,1); each is skipped only when it is the row
        // under test, e.g. fillBut(1,1) fills ticket, name and address and leaves the phone empty
        // for the edit.
        if (section != 0 || row != 1)
            type(0, 1, u"20260301"_s);
        type(1, 0, u"张三"_s);
        if (section != 1 || row != 1)
            type(1, 1, u"13700000001"_s);
        // The address comes from the map chooser alone.
        if (KMCustomerInputCell *address = cell(1, 2))
            tap(address->actBtn());
        f.world.advance(400);
        // The chooser's finish signal is emitted directly with a place name and a coordinate; if
        // the chooser is still on top afterwards it is popped without animation.
        if (auto *chooser = f.top<KMLocationChooseVC>()) {
            emit chooser->didFinishChooseLocationBlock(u"幸福小区"_s, KMCoordinate{30.5, 114.3});
            if (f.top<KMLocationChooseVC>())
                f.world.navigation()->popViewController(false);
            f.world.advance(400);
        }
    }
    // "完成", then the confirmation answered with its go-on button.
    QString registered(const QString &param)
    {
        // Returns the error text if the button is missing; a confirmation alert, if shown, is
        // answered with its last button before the register call is read.
        if (!tapText(u"完成"_s))
            return lastError();
        f.world.advance(100);
        if (ui::SystemAlert *alert = currentAlert()) {
            answerAlert(alert->buttonTitles().last());
            f.world.advance(100);
        }
        return sentOrNothing(f.world.erp, kRegister, param);
    }

    // Declared before form, and the constructor fills form through f.
    ShellFixture f;
    QPointer<KMNewCustomerVC> form;
};

// The other rows are filled before the field is looked up, so the edit starts on an otherwise
// complete form and send only has to press 完成.
NumberField newOwnerRow(int section, int row, const QString &param)
{
    auto owner = std::make_shared<NewOwnerForm>();
    owner->fillBut(section, row);
    NewOwnerForm *o = owner.get();
    return {owner, owner->input(section, row), [o, param] { return o->registered(param); }};
}

NumberField newOwnerTicket()
{
    return newOwnerRow(0, 1, u"ticket_no"_s);
}

NumberField newOwnerPhone()
{
    return newOwnerRow(1, 1, u"owner_phone"_s);
}

// Archives one expo to the limited-activity path, answers an empty owner list and pushes the
// owners screen directly.
NumberField myOwnersTicket()
{
    auto f = std::make_shared<ShellFixture>();
    f->launch();
    QFile::remove(KMAccountArchive::kmPath_activityLimitListPath());
    KMActivityListModel expo;
    expo.mId = u"301"_s;
    expo.fair_name = u"春季家博会"_s;
    KMActivityListModel::archiveList({expo}, KMAccountArchive::kmPath_activityLimitListPath());
    f->world.erp.answerOk(kActivities, activityListJson({expo}));
    f->world.erp.answerOk(
        kOwners, QJsonObject{{u"rows"_s, QJsonArray()}, {u"total"_s, 0}, {u"pagesize"_s, 8}});
    auto *screen = new KMMyCustomerVC;
    f->world.navigation()->pushViewController(screen, true);
    f->world.advance(400);
    // Drops the owner-list call made by the screen's first load, so send reports kNothingSent
    // unless the search tap makes a new one.
    f->world.erp.clearCalls();
    ui::TableView *top = screen->topTableView();
    // Row (0,0) of the top table holds the ticket input; row (0,1) holds the search cell whose
    // right button sends it.
    auto *ticket = qobject_cast<KMCustomerInputCell *>(top->cellForRow({0, 0}));
    ShellFixture *s = f.get();
    return {f, ticket ? ticket->inputTextField() : nullptr, [s, top] {
                auto *activity = qobject_cast<KMCustomerSearchCell *>(top->cellForRow({0, 1}));
                if (!activity || !tap(activity->rightBtn()))
                    return lastError();
                s->world.advance(0);
                return sentOrNothing(s->world.erp, kOwners, u"ticket_no"_s);
            }};
}

// The field comes from the screen reached through the space-prefixed menu text, or is null if that
// screen never appears, which the test reports before send could use the screen.
NumberField virtualCall()
{
    auto f = std::make_shared<ShellFixture>();
    f->launch();
    f->world.erp.answerOk(kBind, QJsonObject{{u"virtualNum"_s, u"17000005678"_s},
                                             {u"bindId"_s, u"B1"_s},
                                             {u"platform"_s, u"ax"_s}});
    tap(findByText(u"  虚拟拨号"_s));
    f->world.advance(400);
    auto *screen = f->top<KMVirtualCallController>();
    ShellFixture *s = f.get();
    return {f, screen ? screen->textField() : nullptr, [s, screen] {
                if (!tap(screen->callBtn()))
                    return lastError();
                s->world.advance(100);
                return sentOrNothing(s->world.erp, kBind, u"phone"_s);
            }};
}

// The list and add answers are set before launch; the assign screen is pushed for expo 301, and
// its search field's number is read as idno from the add call.
NumberField colleaguesIdNumber()
{
    auto f = std::make_shared<ShellFixture>();
    f->world.erp.answerOk(kAssignList, QJsonObject{{u"rows"_s, QJsonArray()}});
    f->world.erp.answerOk(kAssignAdd, QJsonObject{});
    f->launch();
    auto *screen = new KMAssignOtherController(u"301"_s);
    f->world.navigation()->pushViewController(screen, false);
    f->world.advance(400);
    ShellFixture *s = f.get();
    return {f, screen->searchField(), [s, screen] {
                if (!tap(screen->addButton()))
                    return lastError();
                s->world.advance(0);
                return sentOrNothing(s->world.erp, kAssignAdd, u"idno"_s);
            }};
}

// One person's edit of a number field: the digits typed first, the part of
// them selected, then the paste or the typing.
struct Edit
{
    const char *name;
    QString before;
    int selectFrom = -1; // -1: the caret at the end
    int selectLength = 0;
    // false types the input key by key instead of pasting it in one go.
    bool paste = true;
    QString input;
    // The digits the field ends with, before its own length limit holds them.
    QString digits;
};

// Spaces, dashes, tab, CR and LF are stripped from a paste, but a paste with a letter, a plus sign
// or a full-width digit is rejected whole, leaving what was there; typing drops just the letter.
// 1390000 with four digits selected from index 3, pasted over with 1234 0202, gives 139 plus
// 12340202, i.e. 13912340202. 139 plus 1234 0202 5555 gives 15 digits before any limit.
const QList<Edit> &edits()
{
    static const QList<Edit> all{
        {"paste grouped by spaces", {}, -1, 0, true, u"139 1234 0202"_s, u"13912340202"_s},
        {"paste grouped by dashes, LF", {}, -1, 0, true, u"139-1234-0202\n"_s, u"13912340202"_s},
        {"paste with a tab and CRLF", {}, -1, 0, true, u"139\t1234\r\n0202"_s, u"13912340202"_s},
        {"paste with a letter", {}, -1, 0, true, u"139a1234"_s, {}},
        {"paste with the country code", {}, -1, 0, true, u"+86 139 1234 0202"_s, {}},
        {"paste with a full-width digit", u"1391234"_s, -1, 0, true, u"0202 020２"_s, u"1391234"_s},
        {"type with a letter", {}, -1, 0, false, u"139a1234"_s, u"1391234"_s},
        {"type a letter", {}, -1, 0, false, u"a"_s, {}},
        {"paste over a selection", u"1390000"_s, 3, 4, true, u"1234 0202"_s, u"13912340202"_s},
        {"paste past the length", u"139"_s, -1, 0, true, u"1234 0202 5555"_s, u"139123402025555"_s},
    };
    return all;
}

} // namespace

// Registers both types with Qt's metatype system so QTest::addColumn and QFETCH can carry them in
// QVariant.
Q_DECLARE_METATYPE(OpenField)
Q_DECLARE_METATYPE(Takes)

// Every field that takes a phone number, a code, an ID or a ticket number, on
// every screen that has one, takes a number the same way, and its screen
// sends the number the field shows.
class TestAppNumberFields : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row, so each row's opener starts from a reset screen.
    void cleanup() { ui::Screen::reset(); }
    void takesANumberAsShownAndSendsIt_data();
    void takesANumberAsShownAndSendsIt();
};

// Nine fields times ten edits give 90 rows, each named "field: edit".
void TestAppNumberFields::takesANumberAsShownAndSendsIt_data()
{
    QTest::addColumn<OpenField>("open");
    QTest::addColumn<int>("maxLength"); // 0: none
    QTest::addColumn<Takes>("takes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    struct Field
    {
        const char *name;
        OpenField open;
        int maxLength;
        Takes takes;
    };
    // maxLength is both the limit the field must report (0 for none) and the cut applied to the
    // expected digits.
    const QList<Field> fields{
        {"sign-in 帐号", &signInAccount, 11, Takes::AnyNumber},
        {"code entry 验证码", &signInCode, 8, Takes::AnyNumber},
        {"gift card 手机号", &giftPhone, 11, Takes::ElevenDigits},
        {"gift card 验证码", &giftSmsCode, 0, Takes::AnyNumber},
        {"new-owner form 输入票号", &newOwnerTicket, 0, Takes::AnyNumber},
        {"new-owner form 手机号", &newOwnerPhone, 11, Takes::AnyNumber},
        {"my owners 输入票号", &myOwnersTicket, 0, Takes::AnyNumber},
        {"虚拟拨号", &virtualCall, 11, Takes::AnyNumber},
        {"assigning colleagues ID", &colleaguesIdNumber, 0, Takes::AnyNumber},
    };
    for (const Field &field : fields) {
        for (const Edit &edit : edits()) {
            // E.g. the paste past the length on the sign-in account (limit 11) expects the first
            // 11 of its 15 digits; a ticket field with no limit expects all 15.
            const QString expected =
                field.maxLength > 0 ? edit.digits.left(field.maxLength) : edit.digits;
            QTest::addRow("%s: %s", field.name, edit.name)
                << field.open << field.maxLength << field.takes << edit.before << edit.selectFrom
                << edit.selectLength << edit.paste << edit.input << expected;
        }
    }
}

void TestAppNumberFields::takesANumberAsShownAndSendsIt()
{
    QFETCH(OpenField, open);
    QFETCH(int, maxLength);
    QFETCH(Takes, takes);
    QFETCH(QString, before);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    // The NumberField stays in scope to the end so its app member keeps the world, and with it the
    // field and send's captures, alive.
    const NumberField number = open();
    ui::TextField *field = number.field;
    QVERIFY2(field, "the field is not on its screen");
    // The limit is checked before any edit, so a field with the wrong limit fails before its
    // digits are compared.
    QCOMPARE(field->maximumLength(), maxLength);
    if (!before.isEmpty())
        QVERIFY2(typeText(field, before), qPrintable(lastError()));
    // With -1 nothing is selected and the input goes in at the caret typing left.
    if (selectFrom >= 0)
        field->editor()->setSelection(selectFrom, selectLength);
    QVERIFY2(paste ? pasteText(field, input) : typeText(field, input), qPrintable(lastError()));
    // Both the stored text and what is drawn must equal the expected digits, so a field cannot
    // filter one and not the other.
    QCOMPARE(field->text(), expected);
    QCOMPARE(field->displayedText(), expected);

    // The gift phone is sent only with exactly 11 digits: the 7 left by typing with a letter give
    // kNothingSent there but are sent by the other fields. No field sends an empty result.
    const bool taken = takes == Takes::ElevenDigits ? expected.size() == 11 : !expected.isEmpty();
    QCOMPARE(number.send(), taken ? expected : kNothingSent);
}

QTEST_MAIN(TestAppNumberFields)
#include "tst_app_number_fields.moc"
