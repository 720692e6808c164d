#include "ScanScreenWorld.h"

#include "KMGiftDistributionController.h"
#include "KMGiftMultiSelectView.h"
#include "KMMainVC.h"

#include "NavigationController.h"
#include "Screen.h"
#include "TextField.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kGifts = u"sorvan.erp.appgift.getUserGifts"_s;
const QString kGrant = u"sorvan.erp.appgift.grant_gifts"_s;

QJsonObject waitingGift(const QString &prizeId, const QString &name)
{
    return QJsonObject{{u"prizes_id"_s, prizeId},
                       {u"gifts_name"_s, name},
                       {u"gifts_num"_s, u"1"_s},
                       {u"gifts_img"_s, QString()},
                       {u"status"_s, 0},
                       {u"get_time"_s, QString()},
                       {u"end_time"_s, u"2026-03-22 18:00"_s}};
}

} // namespace

// A hurried double click through the window, where a person's finger lands:
// the second press never answers what the first one opened.
class TestAppDoubleClick : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ui::Screen::reset(); }
    void handOutNeverConfirmsItself_data();
    void handOutNeverConfirmsItself();
    void signInOpensOnlyTheMainScreen_data();
    void signInOpensOnlyTheMainScreen();
};

void TestAppDoubleClick::handOutNeverConfirmsItself_data()
{
    QTest::addColumn<int>("gifts");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("gesture");

    QTest::newRow("the only gift, double click") << 1 << 0 << u"double click"_s;
    QTest::newRow("the middle of three, double click") << 3 << 1 << u"double click"_s;
    // The confirmation came with the release: it has been up for 120 ms.
    QTest::newRow("the only gift, held 300 ms, pressed again 120 ms after")
        << 1 << 0 << u"slow double click"_s;
    QTest::newRow("the only gift, a second tap after the interval") << 1 << 0 << u"two taps"_s;
}

void TestAppDoubleClick::handOutNeverConfirmsItself()
{
    QFETCH(int, gifts);
    QFETCH(int, row);
    QFETCH(QString, gesture);
    const bool doubleClicked = gesture != u"two taps"_s;

    ScanScreenWorld f;
    f.open(KMCodeScanFromType::KMCodeScanFromTypeGift);
    QJsonArray list;
    for (int i = 0; i < gifts; ++i)
        list.append(waitingGift(QString::number(8001 + i), u"礼品%1"_s.arg(i + 1)));
    f.world.erp.answerOk(kGifts, list);
    f.world.erp.answerOk(kGrant);
    QVERIFY(f.scan(u"KM26030002"_s));
    KMGiftMultiSelectView *giftList = f.screen->multiSelectView();
    QVERIFY(giftList->isShownOnScreen());
    const QList<ui::View *> buttons = findAllByText(u"发放"_s, giftList);
    QCOMPARE(buttons.size(), gifts);
    // Topmost first is not top to bottom: order them as they show.
    QList<ui::View *> ordered = buttons;
    std::sort(ordered.begin(), ordered.end(), [](ui::View *a, ui::View *b) {
        return a->convertToWindow(QPointF()).y() < b->convertToWindow(QPointF()).y();
    });
    ui::View *handOut = ordered.at(row);
    const QPoint at = handOut->convertToWindow(handOut->bounds().center()).toPoint();

    if (gesture == u"double click"_s) {
        QVERIFY2(doubleClick(handOut), qPrintable(lastError()));
    } else if (gesture == u"slow double click"_s) {
        QVERIFY(clickAt(at, 500, 300));
        QVERIFY(clickAt(at, 120, 40));
    } else {
        QVERIFY2(tap(handOut), qPrintable(lastError()));
        f.world.advance(0);
        QVERIFY(tapAt(at));
    }
    f.world.advance(0);
    f.world.advance(0);

    auto *confirmation =
        qobject_cast<KMGiftDistributionController *>(f.screen->presentedViewController());
    if (doubleClicked) {
        // The confirmation's "确定" was under the pointer for the second press.
        QVERIFY(confirmation);
        ui::View *sure = findByText(u"确定"_s, confirmation->view());
        QVERIFY(sure);
        QVERIFY(sure->convertToWindow(sure->bounds()).contains(at));
        QCOMPARE(confirmation->giftItem().prizeId, QString::number(8001 + row));
        QCOMPARE(f.world.erp.callCount(kGrant), 0);
    } else {
        QCOMPARE(f.world.erp.callCount(kGrant), 1);
        QCOMPARE(f.world.erp.lastCall().param(u"prizes_id_str"_s), QString::number(8001 + row));
    }
}

void TestAppDoubleClick::signInOpensOnlyTheMainScreen_data()
{
    QTest::addColumn<bool>("doubleClicked");
    QTest::newRow("double click") << true;
    QTest::newRow("a second tap after the interval") << false;
}

void TestAppDoubleClick::signInOpensOnlyTheMainScreen()
{
    QFETCH(bool, doubleClicked);

    AppTestWorld world;
    world.launch();
    world.advance(0);
    world.erp.answerOk(u"/kmapi/send_login_smscode"_s, QJsonObject{{u"life"_s, 300}});
    world.erp.answerOk(u"/kmapi/login"_s, AppTestWorld::signInAnswer(u"SID-DBL"_s, u"0"_s));
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    auto *code = qobject_cast<ui::TextField *>(findByName(u"codeTextField"_s));
    QVERIFY(code);
    QVERIFY(typeText(code, u"482913"_s));
    ui::View *signIn = findByText(u"确认登录"_s);
    QVERIFY(signIn);
    const QPoint at = signIn->convertToWindow(signIn->bounds().center()).toPoint();

    if (doubleClicked) {
        QVERIFY2(doubleClick(signIn), qPrintable(lastError()));
    } else {
        QVERIFY2(tap(signIn), qPrintable(lastError()));
        world.advance(0);
        QVERIFY(tapAt(at));
    }
    world.advance(0);
    world.advance(400);

    // The main screen is up either way; only a deliberate tap reaches what it
    // shows where "确认登录" was.
    QVERIFY(qobject_cast<KMMainVC *>(world.navigation()->viewControllers().value(0)));
    QCOMPARE(world.navigation()->viewControllers().size(), doubleClicked ? 1 : 2);
}

QTEST_MAIN(TestAppDoubleClick)
#include "tst_app_double_click.moc"
