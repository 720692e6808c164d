/*
 * Drives the virtual-call screen through a launched shell fixture that has a virtual clock and a
 * scripted ERP, and checks the screen's layout, the length rule of its number field and the
 * bind/release cycle behind the call button. CallWorld opens the screen from the main screen's
 * quick button. Each test scripts the ERP answer before the tap that sends the request. After each
 * tap the test advances the fixture clock so that answers and toasts have landed before it
 * asserts. The tests then read back the recorded ERP parameters, the URLs the screen asked to
 * open, the HUD text and image, and the call button's colour, which is green while nothing is
 * bound.
 */
#include "DrawnPixels.h"
#include "ShellFixture.h"

#include "KMVirtualCallController.h"
#include "UIView+KMHUD.h"

#include "Button.h"
#include "TextField.h"
#include "UrlOpener.h"

#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// These are the ERP method names for binding and releasing a virtual number, and sent() and
// callCount() look calls up by them.
const QString kBind = u"sorvan.erp.super.getVirtualNum"_s;
const QString kUnbind = u"sorvan.erp.super.delVirtualNum"_s;
// This is the unbound colour of the call button; red() treats any other background as bound.
const QColor kGreen(0x2c, 0xcf, 0x83);

// The main screen's quick button opens the screen, as a promoter would.
struct CallWorld
{
    // Launches the shell and taps the quick button by its exact text, two leading spaces included.
    // It then advances the virtual clock 400 ms before capturing the screen from the top of the
    // navigation stack.
    CallWorld()
    {
        f.launch();
        tap(findByText(u"  虚拟拨号"_s));
        f.world.advance(400);
        screen = f.top<KMVirtualCallController>();
    }
    // Scripts one successful bind answer carrying the number, the bind id and platform "ax". It
    // must run before the tap that sends the bind, and with the default the screen's
    // currentBindId() reads back "B1".
    void answerBind(const QString &number, const QString &bindId = u"B1"_s)
    {
        f.world.erp.answerOk(kBind, QJsonObject{{u"virtualNum"_s, number},
                                                {u"bindId"_s, bindId},
                                                {u"platform"_s, u"ax"_s}});
    }
    // Empties the field first so the typed number replaces the old one instead of being cut by the
    // 11-character limit that lengthRule checks.
    void type(const QString &text)
    {
        screen->textField()->setText(QString());
        QVERIFY(typeText(screen->textField(), text));
    }
    // Taps the call button, then lets 100 ms of virtual time pass so that the scripted answer, any
    // toast and any dial have happened before the caller asserts.
    void tapCall()
    {
        QVERIFY(tap(screen->callBtn()));
        f.world.advance(100);
    }
    // Every parameter but the method, in sent order.
    QStringList sent(const QString &method) const
    {
        // Each recorded call becomes one string. For example, one bind of 13812345678 gives
        // {"phone=13812345678"}, and several parameters of one call are joined with '&' in the
        // order they were sent.
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(method)) {
            QStringList keys;
            for (const auto &[key, value] : call.params.pairs) {
                // The method parameter only names the method already filtered on, so leaving it
                // out keeps the expected strings short.
                if (key != u"method"_s)
                    keys << key + u'=' + value;
            }
            calls << keys.join(u'&');
        }
        return calls;
    }
    // Lists every URL the screen asked the opener for, in order, so a dial shows up here as a tel:
    // URL.
    QList<QUrl> dialled() { return f.world.ui.urls().requested(); }
    QString hud() const { return f.world.hudText(screen->view()); }
    QString hudImage() const { return f.world.hudImage(screen->view()); }
    // Returns true for any background other than the unbound green, whatever that colour is.
    bool red() const { return screen->callBtn()->backgroundColor() != kGreen; }

    ShellFixture f;
    // This guarded pointer turns null once the popped screen is destroyed, which
    // answersAfterLeavingChangeNothing relies on.
    QPointer<KMVirtualCallController> screen;
};

} // namespace

class TestVirtualCall : public QObject
{
    Q_OBJECT

private slots:
    void opensUnbound();
    void lengthRule_data();
    void lengthRule();
    void bindDials_data();
    void bindDials();
    void emptyFieldAsksNothing();
    void tapWhileBoundReleasesThenBindsTheNewText();
    void failedBind_data();
    void failedBind();
    void failedReleaseKeepsTheBinding_data();
    void failedReleaseKeepsTheBinding();
    void clearKeepsTheBinding();
    void answersAfterLeavingChangeNothing_data();
    void answersAfterLeavingChangeNothing();
};

void TestVirtualCall::opensUnbound()
{
    CallWorld w;
    QVERIFY(w.screen);
    QCOMPARE(w.screen->title(), u"虚拟拨号"_s);
    ui::TextField *field = w.screen->textField();
    QCOMPARE(field->placeholder(), u"请输入业主真实号码"_s);
    QCOMPARE(field->keyboardType(), ui::KeyboardType::PhonePad);
    const qreal width = w.screen->view()->bounds().width();
    // The field is inset 15 on each side, and the buttons sit about the view's centre. On a
    // 375-wide view that puts the call button at x 57.5 to 177.5 and the clear button at 197.5 to
    // 262.5.
    QCOMPARE(field->frame(), QRectF(15, 20, width - 30, 40));
    // The placeholder keeps the inner margin of the field's rounded border.
    const int textLeft = drawnTextLeft(field);
    // The check accepts any left edge from 7 to 12 pixels inside the field and prints the measured
    // value when it fails.
    QVERIFY2(textLeft >= 7 && textLeft <= 12, qPrintable(u"drawn %1 px in"_s.arg(textLeft)));
    QCOMPARE(w.screen->callBtn()->frame(), QRectF(width / 2 - 130, 80, 120, 40));
    QCOMPARE(w.screen->clearBtn()->frame(), QRectF(width / 2 + 10, 85, 65, 30));
    QCOMPARE(w.screen->callBtn()->backgroundColor(), kGreen);
    QVERIFY(w.screen->currentBindId().isEmpty());
}

// Each row sets the text, places a cursor or a selection, applies one edit and gives the expected
// text. The field never goes past 11 characters, and an edit that would overflow keeps only as
// many leading characters of the new text as fit, which may be none.
void TestVirtualCall::lengthRule_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("location");   // the cursor, or the selection's start
    QTest::addColumn<int>("length");     // the selection
    QTest::addColumn<QString>("action"); // "type", "paste" or "backspace"
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::newRow("twelfth digit typed") << "13812345678" << 11 << 0 << "type"
                                         << "9"
                                         << "13812345678";
    QTest::newRow("digit typed at the start of a full number") << "13912345678" << 0 << 0 << "type"
                                                               << "9"
                                                               << "13912345678";
    QTest::newRow("digit typed inside a full number") << "13912345678" << 5 << 0 << "type"
                                                      << "0"
                                                      << "13912345678";
    // Only the first 11 of the 15 pasted digits are kept.
    QTest::newRow("15 pasted into empty") << "" << 0 << 0 << "paste"
                                          << "139000000021234"
                                          << "13900000002";
    QTest::newRow("new number over the selected old one") << "13812345678" << 0 << 11 << "paste"
                                                          << "13900000002"
                                                          << "13900000002";
    // Selecting "1234" from index 3 frees 4 places, so only four of the six zeros go in, giving
    // 138 + 0000 + 5678.
    QTest::newRow("selection replaced by a longer paste") << "13812345678" << 3 << 4 << "paste"
                                                          << "000000"
                                                          << "13800005678";
    QTest::newRow("digit typed over a selected one") << "13812345678" << 10 << 1 << "type"
                                                     << "9"
                                                     << "13812345679";
    // Ten digits leave room for one more, so only the first 9 is inserted at index 3.
    QTest::newRow("overflow inside the number") << "1381234567" << 3 << 0 << "paste"
                                                << "99"
                                                << "13891234567";
    QTest::newRow("eleventh digit") << "1381234567" << 10 << 0 << "type"
                                    << "8"
                                    << "13812345678";
    QTest::newRow("digit deleted") << "13812345678" << 11 << 0 << "backspace"
                                   << ""
                                   << "1381234567";
}

void TestVirtualCall::lengthRule()
{
    QFETCH(QString, before);
    QFETCH(int, location);
    QFETCH(int, length);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, after);
    CallWorld w;
    ui::TextField *field = w.screen->textField();
    field->setText(before);
    // The field is tapped before the cursor is placed, so the edit below goes through the focused
    // editor.
    QVERIFY(tap(field));
    // A zero length means a bare cursor at location. Otherwise the range from location to
    // location+length is selected and replaced by the edit.
    if (length > 0)
        field->editor()->setSelection(location, length);
    else
        field->editor()->setCursorPosition(location);
    if (action == u"type"_s)
        QVERIFY(typeText(field, text));
    else if (action == u"paste"_s)
        QVERIFY(pasteText(field, text));
    else
        QVERIFY(pressBackspace(field));
    QCOMPARE(field->text(), after);
}

// The number that the bind answer returns decides the dial. Surrounding whitespace is trimmed and
// a leading + is kept. A comma, star, hash, inner space or host part is not dialled and shows the
// toast instead. An empty number dials nothing and shows no toast.
void TestVirtualCall::bindDials_data()
{
    QTest::addColumn<QString>("virtualNum");
    QTest::addColumn<QString>("url"); // empty: nothing dialled
    QTest::addColumn<QString>("toast");
    QTest::newRow("plain") << "17000005678"
                           << "tel:17000005678"
                           << "";
    QTest::newRow("spaces around") << " 17000005678\n"
                                   << "tel:17000005678"
                                   << "";
    QTest::newRow("country code") << "+8617000005678"
                                  << "tel:+8617000005678"
                                  << "";
    QTest::newRow("extension code") << "17000005678,123"
                                    << ""
                                    << "无法拨打该号码";
    QTest::newRow("dial code") << "*21#"
                               << ""
                               << "无法拨打该号码";
    QTest::newRow("space inside") << "170 0000 5678"
                                  << ""
                                  << "无法拨打该号码";
    QTest::newRow("a host") << "//127.0.0.1/x"
                            << ""
                            << "无法拨打该号码";
    QTest::newRow("no number") << ""
                               << ""
                               << "";
}

void TestVirtualCall::bindDials()
{
    QFETCH(QString, virtualNum);
    QFETCH(QString, url);
    QFETCH(QString, toast);
    CallWorld w;
    w.answerBind(virtualNum, u"B7"_s);
    w.type(u"13812345678"_s);
    w.tapCall();

    // Whatever number comes back, the bind is sent once with the typed phone, and the id, the
    // platform and the bound colour are kept even when nothing is dialled.
    QCOMPARE(w.sent(kBind), QStringList{u"phone=13812345678"_s});
    QCOMPARE(w.screen->currentBindId(), u"B7"_s);
    QCOMPARE(w.screen->bindPlatform(), u"ax"_s);
    QVERIFY(w.red());
    QCOMPARE(w.hud(), toast);
    if (url.isEmpty())
        QVERIFY(w.dialled().isEmpty());
    else
        QCOMPARE(w.dialled(), QList<QUrl>{QUrl(url)});
}

void TestVirtualCall::emptyFieldAsksNothing()
{
    CallWorld w;
    w.tapCall();
    // With an empty field the tap only shows a prompt toast and never reaches the ERP.
    QCOMPARE(w.hud(), u"请输入业主真实手机号"_s);
    QCOMPARE(w.f.world.erp.callCount(kBind), 0);
}

void TestVirtualCall::tapWhileBoundReleasesThenBindsTheNewText()
{
    CallWorld w;
    w.answerBind(u"17000005678"_s, u"B1"_s);
    // The release answer carries a message, yet the HUD is expected to stay empty after the
    // release.
    w.f.world.erp.answerOk(kUnbind, {}, u"已解绑"_s);
    w.type(u"13812345678"_s);
    w.tapCall();
    QCOMPARE(w.dialled().size(), 1);

    // Edited while bound: the release does not dial, the next tap binds the new text.
    w.type(u"13900000002"_s);
    w.tapCall();
    // The second tap sends the release with the held id and no bind, dials nothing more and
    // returns the button to green.
    QCOMPARE(w.sent(kUnbind), QStringList{u"bindId=B1"_s});
    QCOMPARE(w.f.world.erp.callCount(kBind), 1);
    QCOMPARE(w.dialled().size(), 1);
    QVERIFY(w.screen->currentBindId().isEmpty());
    QVERIFY(!w.red());
    QCOMPARE(w.hud(), QString());

    // The second bind needs its own answer scripted before the tap that sends it.
    w.answerBind(u"17000000002"_s, u"B2"_s);
    w.tapCall();
    QCOMPARE(w.sent(kBind), (QStringList{u"phone=13812345678"_s, u"phone=13900000002"_s}));
    QCOMPARE(w.dialled().last(), QUrl(u"tel:17000000002"_s));
    QCOMPARE(w.screen->currentBindId(), u"B2"_s);
}

// A refused bind shows the server's message, while a transport failure shows the timeout toast.
void TestVirtualCall::failedBind_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << false << "手机号格式错误";
    QTest::newRow("no answer") << true << "请求超时，请稍后重试";
}

void TestVirtualCall::failedBind()
{
    QFETCH(bool, transport);
    QFETCH(QString, toast);
    CallWorld w;
    if (transport)
        w.f.world.erp.failTransport(kBind);
    else
        w.f.world.erp.refuse(kBind, 1, u"手机号格式错误"_s);
    // Three digits are enough for a bind to go out, because the refused row's toast is the
    // server's message.
    w.type(u"138"_s);
    w.tapCall();
    QCOMPARE(w.hud(), toast);
    // Both failures show the failed icon and leave the screen unbound with nothing dialled.
    QCOMPARE(w.hudImage(), u"icon_hud_failed"_s);
    QVERIFY(w.screen->currentBindId().isEmpty());
    QVERIFY(!w.red());
    QVERIFY(w.dialled().isEmpty());
}

void TestVirtualCall::failedReleaseKeepsTheBinding_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << false << "绑定不存在";
    QTest::newRow("no answer") << true << "请求超时，请稍后重试";
}

void TestVirtualCall::failedReleaseKeepsTheBinding()
{
    QFETCH(bool, transport);
    QFETCH(QString, toast);
    CallWorld w;
    w.answerBind(u"17000005678"_s, u"B1"_s);
    w.type(u"13812345678"_s);
    w.tapCall();
    if (transport)
        w.f.world.erp.failTransport(kUnbind);
    else
        w.f.world.erp.refuse(kUnbind, 1, u"绑定不存在"_s);
    w.tapCall();
    QCOMPARE(w.hud(), toast);
    QCOMPARE(w.screen->currentBindId(), u"B1"_s);
    QVERIFY(w.red());

    // The next tap, once the toast is gone, tries the release again and dials nothing.
    w.f.world.advance(1500);
    w.f.world.erp.answerOk(kUnbind);
    w.tapCall();
    // Both releases carry the id from the single bind, the bind count stays at 1, and only the
    // first tap dialled.
    QCOMPARE(w.sent(kUnbind), (QStringList{u"bindId=B1"_s, u"bindId=B1"_s}));
    QVERIFY(!w.red());
    QCOMPARE(w.f.world.erp.callCount(kBind), 1);
    QCOMPARE(w.dialled().size(), 1);
}

void TestVirtualCall::clearKeepsTheBinding()
{
    CallWorld w;
    w.answerBind(u"17000005678"_s);
    w.type(u"13812345678"_s);
    w.tapCall();
    // Clear empties the field but sends no release, so the id and the bound colour stay.
    QVERIFY(tap(w.screen->clearBtn()));
    QCOMPARE(w.screen->textField()->text(), QString());
    QVERIFY(w.red());
    QCOMPARE(w.screen->currentBindId(), u"B1"_s);
}

// Each row leaves the screen while one request is in flight: a bind from an unbound screen, or a
// release from a bound one.
void TestVirtualCall::answersAfterLeavingChangeNothing_data()
{
    QTest::addColumn<bool>("release");
    QTest::newRow("bind") << false;
    QTest::newRow("release") << true;
}

void TestVirtualCall::answersAfterLeavingChangeNothing()
{
    QFETCH(bool, release);
    CallWorld w;
    w.answerBind(u"17000005678"_s);
    w.f.world.erp.answerOk(kUnbind);
    w.type(u"13812345678"_s);
    // In the release row, a first tap binds so that the delayed tap below sends the release.
    if (release)
        w.tapCall();
    // The count is taken after the first bind's dial, so the final check shows that the late
    // answer dials nothing more.
    const qsizetype dialledBefore = w.dialled().size();
    // The answer is held for 2000 ms, and the pop followed by a 3000 ms advance makes it arrive
    // after the screen is gone.
    w.f.world.erp.setDelay(release ? kUnbind : kBind, 2000);
    QVERIFY(tap(w.screen->callBtn()));
    w.f.world.navigation()->popViewController(true);
    w.f.world.advance(3000);
    // The screen is destroyed, not only hidden, so the guarded pointer is null.
    QVERIFY(!w.screen);
    QCOMPARE(w.f.world.erp.callCount(release ? kUnbind : kBind), 1);
    // A binding is a change: leaving lets it run to its end.
    QCOMPARE(w.f.world.erp.abortCount(release ? kUnbind : kBind), 0);
    QCOMPARE(w.dialled().size(), dialledBefore);
    // The late answer pushes nothing either, so the main screen is still on top.
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
}

QTEST_MAIN(TestVirtualCall)
#include "tst_views_virtual_call.moc"
