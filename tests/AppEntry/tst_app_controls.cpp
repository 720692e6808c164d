/*
 * Drives real controls through the window with simulated fingers, keys and pastes. It checks three
 * things: which control a drag moves, that typing carries on through a list reload caused by an
 * ERP answer, and what a pasted value sends to the ERP. Each scenario is a free function that
 * builds its own fixture, opens one screen, acts and returns a short string. The data-driven slots
 * only compare that string with the expected text. Helpers open the owner record, new-owner form,
 * check result, location chooser, sign-in and gift screens with their ERP answers queued before
 * launch.
 */
#include "ScanScreenWorld.h"
#include "ShellFixture.h"

#include "ErpAnswers.h"

#include "IDDayTimePicker.h"
#include "KMAccountArchive.h"
#include "KMAssignOtherController.h"
#include "KMCheckTicketAlertView.h"
#include "KMCheckTicketResultVC.h"
#include "KMCustomerEditVC.h"
#include "KMCustomerInputCell.h"
#include "KMCustomerModels.h"
#include "KMGiftInputPhoneView.h"
#include "KMLocationChooseVC.h"
#include "KMMarkInputCell.h"
#include "KMNewCustomerVC.h"
#include "KMSecurityHelper.h"
#include "KMSinglePickerView.h"
#include "KMUserdefalutKeys.h"
#include "PlaceholderTextView.h"

#include "Button.h"
#include "MapView.h"
#include "NavigationController.h"
#include "Pickers.h"
#include "Screen.h"
#include "TableView.h"
#include "TextField.h"
#include "TextView.h"

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP method names and endpoint paths that the fake transport answers and records calls for.
const QString kOwnerGet = u"sorvan.erp.xiaoqu.get_owner_main_info"_s;
const QString kOwnerOptions = u"sorvan.erp.xiaoqu.get_pub_data"_s;
const QString kCategories = u"sorvan.erp.scene.blacklist_type"_s;
const QString kTicketInfo = u"sorvan.erp.appticket.ticket_fair_info"_s;
const QString kGeocoder = u"/geocoder/v2/"_s;
const QString kSendCode = u"/kmapi/send_login_smscode"_s;
const QString kSignIn = u"/kmapi/login"_s;
const QString kGiftCode = u"sorvan.erp.appgift.app_gift_code"_s;
const QString kGifts = u"sorvan.erp.appgift.getUserGifts"_s;
const QString kAssignList = u"sorvan.erp.appvisit.getlist_visit_userid"_s;
const QString kAssignAdd = u"sorvan.erp.appvisit.add_visit_userid"_s;

// A finger put down after a pause, moved by `by` in ten steps of 16 ms and
// lifted where it ended.
bool dragBy(const QPoint &from, const QPoint &by)
{
    // Held still for 600 ms before moving. Each move goes to from + by * step / 10, so by (0, -94)
    // reaches (0, -47) at step 5, and the release lands exactly on from + by.
    if (!pressAt(from, 600))
        return false;
    for (int step = 1; step <= 10; ++step) {
        if (!moveTo(from + by * step / 10, 16))
            return false;
    }
    return releaseAt(from + by, 16);
}

// The same drag from where a finger would touch the view.
bool dragOn(ui::View *view, const QPoint &by)
{
    // No drag when the view has no point a finger could touch.
    const std::optional<QPoint> at = fingerPoint(view);
    return at && dragBy(*at, by);
}

QPoint inWindow(const ui::View *view, const QPointF &point)
{
    // Converts a point in the view's own coordinates to window coordinates, where the finger
    // helpers work.
    return view->convertToWindow(point).toPoint();
}

// Keys a person goes on typing into the input already being edited, without
// tapping it again: characters other than ASCII come as input-method commits.
void keepTyping(ui::View *input, const QString &text)
{
    // A non-TextField input is taken to be a TextView; a null or other view is not handled.
    QWidget *editor = nullptr;
    if (auto *field = qobject_cast<ui::TextField *>(input))
        editor = field->editor();
    else
        editor = static_cast<ui::TextView *>(input)->editor();
    for (QChar c : text) {
        // ASCII goes in as key clicks; any other character is delivered as a committed
        // input-method string, so "三" arrives as a finished commit.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(editor, QString(c));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(editor, &commit);
    }
}

QString selectedText(ui::View *input)
{
    if (auto *field = qobject_cast<ui::TextField *>(input))
        return field->editor()->selectedText();
    // QLineEdit and QTextCursor report selections separately, so the two kinds of input are read
    // differently.
    return static_cast<ui::TextView *>(input)->editor()->textCursor().selectedText();
}

// How many lines a text view's content moved the way the finger went.
int linesFollowed(ui::TextView *text, int before, int dy)
{
    // QPlainTextEdit's vertical scroll bar counts lines. A drag up (dy < 0) that raises the value
    // from 0 to 3 gives moved -3, and the result 3.
    const int moved = before - text->editor()->verticalScrollBar()->value();
    return dy > 0 ? moved : -moved;
}

// ---- the owner screens ----

QJsonObject ownerRecord()
{
    // An owner record for contacts_id 1001; submit_house_time is the handover date that the
    // date-sheet row expects to move from.
    return QJsonObject{{u"contacts_id"_s, u"1001"_s},
                       {u"contacts_name"_s, u"张伟"_s},
                       {u"contacts_mobile"_s, u"13900000001"_s},
                       {u"sex"_s, u"2"_s},
                       {u"age"_s, 3},
                       {u"submit_house_time"_s, u"1759320000"_s}};
}

// The owner record form of owner 1001, with its option lists.
KMCustomerEditVC *openOwnerRecord(ShellFixture &f)
{
    // Both answers are queued before launch, so the form has its option lists when it loads the
    // record.
    f.world.erp.answerOk(kOwnerOptions,
                         QJsonObject{{u"age_group"_s, QJsonArray{u"10-20"_s, u"21-30"_s, u"31-40"_s,
                                                                 u"41-50"_s, u"50岁以上"_s}},
                                     {u"sex"_s, QJsonArray{u"男"_s, u"女"_s}}});
    f.world.erp.answerOk(kOwnerGet, ownerRecord());
    f.launch();
    auto *screen = new KMCustomerEditVC;
    screen->setCustomer_id(u"1001"_s);
    f.world.navigation()->pushViewController(screen, true);
    f.world.advance(400);
    return screen;
}

bool tapOwnerRow(ShellFixture &f, KMCustomerEditVC *screen, KMCustomerEditVC::EditType type)
{
    // Finds the first row of the wanted edit type, scrolls it to the middle and taps it; false
    // when no row has that type.
    const QList<KMCustomerEditCellModelPtr> rows = screen->dataSource();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i)->editType != type)
            continue;
        screen->mTableView()->scrollToRow({0, i}, ui::TableView::ScrollPosition::Middle, false);
        settle();
        const bool tapped = tap(screen->mTableView()->cellForRow({0, i}));
        f.world.advance(400);
        return tapped;
    }
    return false;
}

// The new-owner form, opened from the main screen with an archived expo.
KMNewCustomerVC *openNewOwnerForm(ShellFixture &f)
{
    f.launch();
    // Replaces the archived expo list with expo "301" and answers the fair list with the same
    // expo.
    QFile::remove(KMAccountArchive::kmPath_activityListPath());
    KMActivityListModel expo;
    expo.mId = u"301"_s;
    expo.fair_name = u"春季家博会"_s;
    KMActivityListModel::archiveList({expo}, KMAccountArchive::kmPath_activityListPath());
    f.world.erp.answerOk(u"sorvan.erp.appticket.get_fair"_s, activityListJson({expo}));
    f.world.erp.answerOk(u"sorvan.erp.super.get_channel"_s,
                         QJsonObject{{u"activity"_s, QJsonArray()}, {u"channel"_s, QJsonArray()}});
    f.world.erp.answerOk(kTicketInfo, QJsonObject{{u"fairtype_name"_s, u"家博会门票"_s}});
    // Null is returned when the form did not come on top.
    tap(findByText(u"  新增"_s));
    f.world.advance(400);
    return f.top<KMNewCustomerVC>();
}

// The input of a form row, scrolled into sight.
ui::View *formInput(ui::TableView *table, int section, int row)
{
    // Returns the row's text field or text view, or null when the cell is of neither kind.
    table->scrollToRow({section, row}, ui::TableView::ScrollPosition::None, false);
    settle();
    ui::TableViewCell *cell = table->cellForRow({section, row});
    if (auto *input = qobject_cast<KMCustomerInputCell *>(cell))
        return input->inputTextField();
    if (auto *note = qobject_cast<KMMarkInputCell *>(cell))
        return note->textView();
    return nullptr;
}

// The check result of a ticket the scanner found a problem with.
KMCheckTicketResultVC *openCheckResult(ShellFixture &f, const QString &reason)
{
    // Two categories, so a later pick can change the category row.
    f.world.erp.answerOk(kCategories, QJsonObject{{u"rows"_s, QJsonObject{{u"0"_s, u"正常"_s},
                                                                          {u"1"_s, u"黄牛票"_s}}}});
    f.launch();
    KMCheckTicketResultModel checked;
    checked.ticket_num = u"T20180803001"_s;
    // A ticket with a problem, described by the reason note passed in.
    checked.ticket_state = u"0"_s;
    checked.ticket_state_note = reason;
    checked.gift_num = u"0"_s;
    auto *screen = new KMCheckTicketResultVC;
    screen->setResultModel(checked);
    f.world.navigation()->pushViewController(screen, true);
    f.world.advance(400);
    return screen;
}

QString manyLines(const QString &what, int count)
{
    // For example, manyLines("备注", 2) gives "备注第1行\n备注第2行".
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << u"%1第%2行"_s.arg(what).arg(i);
    return lines.join(u'\n');
}

// The steps of a row: they open its screen, do what the row names and tell
// what came of it.
using Steps = QString (*)();

// ---- drags where a control lies ----

QString dragTheDateSheetsDayWheel()
{
    ShellFixture f;
    KMCustomerEditVC *screen = openOwnerRecord(f);
    if (!tapOwnerRow(f, screen, KMCustomerEditVC::SubmitHouseTime) || !screen->datePickerView())
        return u"no date sheet"_s;
    ui::DatePicker *picker = screen->datePickerView()->pickerView();
    // Column 2 is the day wheel; the expected date is the handover day moved three days on.
    ui::PickerView *days = picker->columns().at(2);
    // Up by 2.6 rows of 36 points: the wheel settles three days on.
    if (!dragOn(days, QPoint(0, -94)))
        return lastError();
    return picker->dateTime().toString(u"yyyy-MM-dd"_s);
}

QString dragTheOwnerRecordsOptionWheel()
{
    ShellFixture f;
    KMCustomerEditVC *screen = openOwnerRecord(f);
    if (!tapOwnerRow(f, screen, KMCustomerEditVC::Age) || !screen->singlePickerView())
        return u"no option wheel"_s;
    KMSinglePickerView *sheet = screen->singlePickerView();
    // From "31-40", up by 1.4 rows: the nearest row is the next one.
    if (!dragOn(sheet->pickerView(), QPoint(0, -50)))
        return lastError();
    // value() returns an empty string when currentIndex is out of range.
    return sheet->dataSource().value(int(sheet->currentIndex()));
}

QString dragTheProblemTicketReason()
{
    ShellFixture f;
    // Twelve lines, so the reason is longer than its view and can scroll.
    openCheckResult(f, manyLines(u"该票已在其他入口检过，"_s, 12));
    if (!tapText(u"查看原因"_s))
        return lastError();
    f.world.advance(400);
    auto *alert = findByType<KMCheckTicketAlertView>();
    ui::TextView *reason = alert ? alert->mTextContentView() : nullptr;
    if (!reason)
        return u"no reason shown"_s;
    // A drag of exactly three line spacings.
    const int line = reason->editor()->fontMetrics().lineSpacing();
    const int before = reason->editor()->verticalScrollBar()->value();
    if (!dragOn(reason, QPoint(0, -3 * line)))
        return lastError();
    return u"text followed %1 lines"_s.arg(linesFollowed(reason, before, -1));
}

QString dragTheResultScreensNote()
{
    ShellFixture f;
    KMCheckTicketResultVC *screen = openCheckResult(f, u"黄牛"_s);
    ui::TableView *table = screen->mTableView();
    // The cast assumes the row's cell is a note cell; a null input makes the check below return
    // "no note".
    auto *note = static_cast<ui::TextView *>(formInput(table, 0, 2));
    if (!note || !pasteText(note, manyLines(u"备注"_s, 12)))
        return u"no note"_s;
    // The note stops being edited, so a drag on it should scroll the text instead of selecting.
    screen->view()->endEditing();
    settle();
    // The caret was at its end: the note shows its last lines, and a drag
    // down brings earlier ones.
    const int line = note->editor()->fontMetrics().lineSpacing();
    const int before = note->editor()->verticalScrollBar()->value();
    // Recorded to show the list itself stays still.
    const qreal listBefore = table->contentOffset().y();
    if (!dragOn(note, QPoint(0, 3 * line)))
        return lastError();
    return u"text followed %1 lines, list moved %2"_s.arg(linesFollowed(note, before, 1))
        .arg(table->contentOffset().y() - listBefore);
}

QString dragAcross(ui::TableView *table, ui::View *input, const QPoint &from, const QPoint &by)
{
    const qreal listBefore = table->contentOffset().y();
    if (!dragBy(from, by))
        return lastError();
    // Reports both what the drag selected and how far the list moved, so one string shows which of
    // the two took the drag.
    return u"selected \"%1\", list moved %2"_s.arg(selectedText(input))
        .arg(table->contentOffset().y() - listBefore);
}

QString dragAcrossTheFieldBeingEdited()
{
    ShellFixture f;
    KMNewCustomerVC *form = openNewOwnerForm(f);
    auto *phone = formInput(form->mTableView(), 1, 1);
    if (!phone || !typeText(phone, u"13912345678"_s))
        return lastError();
    // The list scrolled a little, so that it could move either way.
    form->mTableView()->setContentOffset(QPointF(0, 60));
    settle();
    // From the text's start, right past its end and down out of the field,
    // which selects to its end.
    const QPoint start = inWindow(phone, QPointF(3, phone->frame().height() / 2));
    return dragAcross(form->mTableView(), phone, start, QPoint(300, 30));
}

QString dragAcrossTheNoteBeingEdited()
{
    ShellFixture f;
    KMNewCustomerVC *form = openNewOwnerForm(f);
    auto *note = static_cast<ui::TextView *>(formInput(form->mTableView(), 1, 3));
    if (!note || !typeText(note, u"门口有台阶"_s))
        return lastError();
    // From the start of its text, right past its end and a little down.
    QPlainTextEdit *editor = note->editor();
    // The caret rectangle at the start of the document, that is, at the first character.
    const QRect first = editor->cursorRect(QTextCursor(editor->document()));
    // From viewport coordinates to the window's, where the finger helpers work.
    const QPoint start = editor->viewport()->mapTo(editor->window(), first.center());
    return dragAcross(form->mTableView(), note, start, QPoint(300, 40));
}

QString dragOnAFieldNotBeingEdited()
{
    ShellFixture f;
    KMNewCustomerVC *form = openNewOwnerForm(f);
    ui::View *name = formInput(form->mTableView(), 1, 0);
    if (!name)
        return u"no name field"_s;
    // A point a finger can touch; a drag of 80 up should scroll the list by 80.
    const std::optional<QPoint> at = fingerPoint(name);
    if (!at)
        return lastError();
    return dragAcross(form->mTableView(), name, *at, QPoint(0, -80));
}

QString dragFromTheRelocateButton()
{
    ShellFixture f;
    // The stored city is Ningbo and the geocoded fix is in Hangzhou, so the chooser works with a
    // city that differs from the stored one.
    f.world.ui.settings().setValue(KMUserDefaultsKeyOfLocationCityS + u'_' + AppTestWorld::kAccount,
                                   u"宁波市"_s);
    f.world.erp.answerJson(kGeocoder, geocodeAnswer(u"奔竞大道353号"_s, u"杭州市"_s));
    f.launch();
    auto *chooser = new KMLocationChooseVC;
    f.world.navigation()->pushViewController(chooser, false);
    f.world.advance(400);
    f.world.ui.location().fix(30.2336, 120.2369);
    f.world.advance(0);
    f.world.advance(0);
    ui::MapView *map = chooser->mapView();
    // The map centre before the drag, used to measure how far the map panned.
    const double latitude = map->centerLatitude();
    const double longitude = map->centerLongitude();
    if (!dragOn(chooser->relocationBtn(), QPoint(-40, -60)))
        return lastError();
    // Where the old centre now lies relative to the view's centre: a map that followed the finger
    // moves it by the drag, (-40, -60).
    const QPoint moved =
        (map->pointForCoordinate(latitude, longitude) - map->bounds().center()).toPoint();
    return u"map moved (%1, %2), located again: %3"_s.arg(moved.x()).arg(moved.y()).arg(
        f.world.ui.location().isRunning() ? u"yes"_s : u"no"_s);
}

// ---- typing on while an answer reloads the list ----

// Each begins typing into a form, lets the answer that reloads its list
// come, types on without tapping again and tells what the input holds.

// The ticket number typed, then "手机号" tapped: leaving the ticket field
// starts the look-up, whose answer reloads the form.
QString phoneTypedWhileTheTicketIsLookedUp()
{
    ShellFixture f;
    KMNewCustomerVC *form = openNewOwnerForm(f);
    // The ticket look-up is answered 300 ms after it is sent, while the phone is being typed.
    f.world.erp.setDelay(kTicketInfo, 300);
    ui::TableView *table = form->mTableView();
    if (!typeText(formInput(table, 0, 1), u"KM26039901"_s))
        return lastError();
    ui::View *phone = formInput(table, 1, 1);
    // Moving into the phone field ends editing of the ticket number, which starts the look-up.
    if (!typeText(phone, u"139"_s))
        return lastError();
    // Delivers the look-up answer, then lets the reload it triggers run.
    f.world.advance(300);
    f.world.advance(0);
    // Typing continues without another tap; "139" + "00000001" should give the full number.
    keepTyping(phone, u"00000001"_s);
    return static_cast<ui::TextField *>(phone)->text() + u" / "_s +
           QString(findByText(u"家博会门票"_s) ? u"ticket type shown"_s : u"no ticket type"_s);
}

// The same with "姓名", the pinyin of the second character still being
// chosen when the answer comes.
QString nameComposedWhileTheTicketIsLookedUp()
{
    ShellFixture f;
    KMNewCustomerVC *form = openNewOwnerForm(f);
    f.world.erp.setDelay(kTicketInfo, 300);
    ui::TableView *table = form->mTableView();
    if (!typeText(formInput(table, 0, 1), u"KM26039901"_s))
        return lastError();
    ui::View *name = formInput(table, 1, 0);
    // "张" is committed, while "san" is left as uncommitted pre-edit text when the answer reloads
    // the form.
    if (!typeText(name, u"张"_s) || !composeText(name, u"san"_s))
        return lastError();
    f.world.advance(300);
    f.world.advance(0);
    // The pre-edit is then committed as "三", which should give "张三".
    keepTyping(name, u"三"_s);
    return static_cast<ui::TextField *>(name)->text() + u" / "_s +
           QString(findByText(u"家博会门票"_s) ? u"ticket type shown"_s : u"no ticket type"_s);
}

QString noteTypedWhileTheTicketIsLookedUp()
{
    ShellFixture f;
    KMNewCustomerVC *form = openNewOwnerForm(f);
    f.world.erp.setDelay(kTicketInfo, 300);
    ui::TableView *table = form->mTableView();
    if (!typeText(formInput(table, 0, 1), u"KM26039901"_s))
        return lastError();
    auto *note = static_cast<ui::TextView *>(formInput(table, 1, 3));
    if (!typeText(note, u"下午"_s))
        return lastError();
    f.world.advance(300);
    f.world.advance(0);
    keepTyping(note, u"再来"_s);
    return note->text() + u" / "_s +
           QString(findByText(u"家博会门票"_s) ? u"ticket type shown"_s : u"no ticket type"_s);
}

// The note of a check result being typed while a category is picked: the
// pick reloads the list.
QString resultNoteTypedWhileACategoryIsPicked()
{
    ShellFixture f;
    KMCheckTicketResultVC *screen = openCheckResult(f, u"黄牛"_s);
    ui::TableView *table = screen->mTableView();
    auto *note = static_cast<ui::TextView *>(formInput(table, 0, 2));
    if (!note || !typeText(note, u"二次"_s))
        return lastError();
    // Scrolls to the category row so its button can be tapped.
    table->scrollToRow({0, 0}, ui::TableView::ScrollPosition::None, false);
    settle();
    auto *category = qobject_cast<KMCustomerInputCell *>(table->cellForRow({0, 0}));
    if (!category || !tap(category->actBtn()))
        return lastError();
    f.world.advance(0);
    f.world.advance(0);
    if (!tapText(u"黄牛票"_s, f.world.app->window()))
        return lastError();
    // The pick reloads the list; typing then continues in the same note.
    f.world.advance(400);
    keepTyping(note, u"入场"_s);
    return note->text() + u" / "_s + screen->kmTypeItem()->text();
}

// ---- pastes: each pastes into its field, sends and tells what went out,
// or "nothing sent" ----

using PasteSteps = QString (*)(const QString &);

QString sentOrNothing(FakeErpTransport &erp, const QString &key, const QString &param)
{
    // The parameter of the last recorded call, or "nothing sent" when the method was never called.
    const QList<RecordedErpCall> calls = erp.callsTo(key);
    return calls.isEmpty() ? u"nothing sent"_s : calls.last().param(param);
}

QString pasteSignInAccount(const QString &pasted)
{
    AppTestWorld world;
    // The account and password are sent with the SMS-code request that "登录" triggers.
    world.erp.answerOk(kSendCode, QJsonObject{{u"life"_s, 300}});
    world.launch();
    if (!pasteText(findByName(u"accountField"_s), pasted) ||
        !typeText(findByName(u"passwordField"_s), AppTestWorld::kPassword) || !tapText(u"登录"_s))
        return lastError();
    world.advance();
    return sentOrNothing(world.erp, kSendCode, u"account"_s);
}

QString pasteSignInPassword(const QString &pasted)
{
    AppTestWorld world;
    world.erp.answerOk(kSendCode, QJsonObject{{u"life"_s, 300}});
    world.launch();
    if (!typeText(findByName(u"accountField"_s), AppTestWorld::kAccount) ||
        !pasteText(findByName(u"passwordField"_s), pasted) || !tapText(u"登录"_s))
        return lastError();
    world.advance();
    // The expected value is the MD5 of the password, not the typed text.
    return sentOrNothing(world.erp, kSendCode, u"password"_s);
}

QString pasteSignInCode(const QString &pasted)
{
    AppTestWorld world;
    world.erp.answerOk(kSendCode, QJsonObject{{u"life"_s, 300}});
    // The sign-in answer; the two answers below let the main screen load once signed in.
    world.erp.answerOk(kSignIn, AppTestWorld::signInAnswer(u"SID-PASTE"_s, u"0"_s));
    // What the main screen asks once signed in.
    world.erp.answerOk(u"sorvan.erp.scene.is_open"_s, QJsonObject{{u"is_open"_s, 1}});
    world.erp.answerOk(u"sorvan.erp.appticket.lastest_version"_s,
                       QJsonObject{{u"client_version"_s, u"0.9.0"_s}});
    world.launch();
    // Gets past the first step so the code field is shown.
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    if (!pasteText(findByName(u"codeTextField"_s), pasted) || !tapText(u"确认登录"_s))
        return lastError();
    world.advance();
    return sentOrNothing(world.erp, kSignIn, u"smscode"_s);
}

QString pasteGiftPhone(const QString &pasted)
{
    ScanScreenWorld f;
    KMCodeScanController *screen = f.open(KMCodeScanFromType::KMCodeScanFromTypeGift);
    // The gift code request is answered with a message only.
    f.world.erp.answerOk(kGiftCode, QJsonObject{}, u"验证码已发送"_s);
    KMGiftInputPhoneView *card = screen->giftInputView();
    if (!tap(screen->phoneButton()) || !pasteText(card->phoneField(), pasted) ||
        !tapText(u"发送验证码"_s, card))
        return lastError();
    f.world.advance(0);
    // The phone parameter of the code request.
    return sentOrNothing(f.world.erp, kGiftCode, u"send_phone"_s);
}

QString pasteGiftSmsCode(const QString &pasted)
{
    ScanScreenWorld f;
    KMCodeScanController *screen = f.open(KMCodeScanFromType::KMCodeScanFromTypeGift);
    f.world.erp.answerOk(kGiftCode, QJsonObject{}, u"验证码已发送"_s);
    f.world.erp.answerOk(kGifts, QJsonArray());
    KMGiftInputPhoneView *card = screen->giftInputView();
    if (!tap(screen->phoneButton()) || !typeText(card->phoneField(), u"13900000001"_s) ||
        !tapText(u"发送验证码"_s, card))
        return lastError();
    f.world.advance(0);
    f.world.advance(2500);
    if (!pasteText(card->codeField(), pasted) || !tapText(u"确定"_s, card))
        return lastError();
    f.world.advance(0);
    // The code parameter of the gifts request.
    return sentOrNothing(f.world.erp, kGifts, u"sms_code"_s);
}

QString pasteColleaguesIdNumber(const QString &pasted)
{
    ShellFixture f;
    f.world.erp.answerOk(kAssignList, QJsonObject{{u"rows"_s, QJsonArray()}});
    f.world.erp.answerOk(kAssignAdd, QJsonObject{});
    f.launch();
    // An empty colleague list, so adding is the only call that goes out.
    auto *screen = new KMAssignOtherController(u"301"_s);
    f.world.navigation()->pushViewController(screen, false);
    f.world.advance(400);
    if (!pasteText(screen->searchField(), pasted) || !tap(screen->addButton()))
        return lastError();
    f.world.advance(0);
    return sentOrNothing(f.world.erp, kAssignAdd, u"idno"_s);
}

} // namespace

// Lets QTest store both step function pointer types in data columns.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(PasteSteps)

// Controls through the window, on the screens that have them: what a drag
// does, typing while an answer reloads a list, and what a paste sends.
class TestAppControls : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, for each data row, so no screen state carries over into the
    // next row.
    void cleanup() { ui::Screen::reset(); }
    void dragStaysWithTheControlWhoseJobItIs_data();
    void dragStaysWithTheControlWhoseJobItIs();
    void typingGoesOnThroughAReload_data();
    void typingGoesOnThroughAReload();
    void pasteSendsWhatTheFieldTakes_data();
    void pasteSendsWhatTheFieldTakes();
};

void TestAppControls::dragStaysWithTheControlWhoseJobItIs_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("expected");

    // The record's house was handed over on 1 October 2025.
    QTest::newRow("date sheet: the day wheel follows and settles")
        << &dragTheDateSheetsDayWheel << u"2025-10-04"_s;
    QTest::newRow("owner record: the option wheel follows and settles")
        << &dragTheOwnerRecordsOptionWheel << u"41-50"_s;
    QTest::newRow("problem-ticket alert: the long reason scrolls")
        << &dragTheProblemTicketReason << u"text followed 3 lines"_s;
    QTest::newRow("result screen: the long note not being edited scrolls, not the list")
        << &dragTheResultScreensNote << u"text followed 3 lines, list moved 0"_s;
    QTest::newRow("new-owner form: a drag in the phone being edited selects")
        << &dragAcrossTheFieldBeingEdited << u"selected \"13912345678\", list moved 0"_s;
    QTest::newRow("new-owner form: a drag in the note being edited selects")
        << &dragAcrossTheNoteBeingEdited << u"selected \"门口有台阶\", list moved 0"_s;
    // The list moved by the full 80-point drag, and nothing was selected.
    QTest::newRow("new-owner form: a drag on a field not being edited moves the list")
        << &dragOnAFieldNotBeingEdited << u"selected \"\", list moved 80"_s;
    // The map panned by the drag's full offset, and the button did not start locating again.
    QTest::newRow("map chooser: a drag from the relocate button pans the map")
        << &dragFromTheRelocateButton << u"map moved (-40, -60), located again: no"_s;
}

void TestAppControls::dragStaysWithTheControlWhoseJobItIs()
{
    QFETCH(Steps, steps);
    QFETCH(QString, expected);
    QCOMPARE(steps(), expected);
}

void TestAppControls::typingGoesOnThroughAReload_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("new-owner form: 手机号 typed as the ticket look-up answers")
        << &phoneTypedWhileTheTicketIsLookedUp << u"13900000001 / ticket type shown"_s;
    QTest::newRow("new-owner form: 姓名 being composed as the ticket look-up answers")
        << &nameComposedWhileTheTicketIsLookedUp << u"张三 / ticket type shown"_s;
    QTest::newRow("new-owner form: 备注 typed as the ticket look-up answers")
        << &noteTypedWhileTheTicketIsLookedUp << u"下午再来 / ticket type shown"_s;
    QTest::newRow("check result: 备注 typed while a category is picked")
        << &resultNoteTypedWhileACategoryIsPicked << u"二次入场 / 黄牛票"_s;
}

void TestAppControls::typingGoesOnThroughAReload()
{
    QFETCH(Steps, steps);
    QFETCH(QString, expected);
    QCOMPARE(steps(), expected);
}

void TestAppControls::pasteSendsWhatTheFieldTakes_data()
{
    QTest::addColumn<PasteSteps>("steps");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");

    // The sign-in request carries the MD5 of the password, so the password rows expect that hash.
    const QString password = MD5Hash(AppTestWorld::kPassword);
    // A copied line comes with the line break that ended it.
    QTest::newRow("sign-in code") << &pasteSignInCode << u"482913"_s << u"482913"_s;
    QTest::newRow("sign-in code, LF") << &pasteSignInCode << u"482913\n"_s << u"482913"_s;
    QTest::newRow("sign-in code, CRLF") << &pasteSignInCode << u"482913\r\n"_s << u"482913"_s;
    QTest::newRow("sign-in code, grouped") << &pasteSignInCode << u"482 913"_s << u"482913"_s;
    // Spaces, dashes, tabs and line breaks are dropped; any other extra character, such as a
    // label, a letter or a full-width digit, stops the request and the row expects "nothing sent".
    QTest::newRow("sign-in code in a sentence")
        << &pasteSignInCode << u"验证码482913"_s << u"nothing sent"_s;
    QTest::newRow("gift SMS code, CR") << &pasteGiftSmsCode << u"654321\r"_s << u"654321"_s;
    QTest::newRow("gift SMS code, tab and CRLF")
        << &pasteGiftSmsCode << u"\t654321\r\n"_s << u"654321"_s;
    QTest::newRow("gift SMS code with a letter")
        << &pasteGiftSmsCode << u"65432l"_s << u"nothing sent"_s;
    QTest::newRow("password") << &pasteSignInPassword << AppTestWorld::kPassword << password;
    QTest::newRow("password, LF") << &pasteSignInPassword << AppTestWorld::kPassword + u'\n'
                                  << password;
    QTest::newRow("password, CRLF")
        << &pasteSignInPassword << AppTestWorld::kPassword + u"\r\n"_s << password;
    QTest::newRow("account in groups, CRLF")
        << &pasteSignInAccount << u"138 0000 0001\r\n"_s << u"13800000001"_s;
    QTest::newRow("phone number") << &pasteGiftPhone << u"13900000001"_s << u"13900000001"_s;
    QTest::newRow("phone number in groups")
        << &pasteGiftPhone << u"139 0000 0001"_s << u"13900000001"_s;
    QTest::newRow("phone number with dashes, LF")
        << &pasteGiftPhone << u"139-0000-0001\n"_s << u"13900000001"_s;
    QTest::newRow("phone number with a full-width digit")
        << &pasteGiftPhone << u"139 0000 000１"_s << u"nothing sent"_s;
    QTest::newRow("phone number after a label")
        << &pasteGiftPhone << u"tel:13900000001"_s << u"nothing sent"_s;
    QTest::newRow("ID number, CRLF") << &pasteColleaguesIdNumber << u"10086\r\n"_s << u"10086"_s;
    QTest::newRow("ID number, grouped") << &pasteColleaguesIdNumber << u"100 86"_s << u"10086"_s;
    QTest::newRow("ID number with a letter")
        << &pasteColleaguesIdNumber << u"10086X"_s << u"nothing sent"_s;
}

void TestAppControls::pasteSendsWhatTheFieldTakes()
{
    QFETCH(PasteSteps, steps);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QCOMPARE(steps(pasted), expected);
}

QTEST_MAIN(TestAppControls)
#include "tst_app_controls.moc"
