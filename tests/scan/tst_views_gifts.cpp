/*
 * Qt Test cases for the gift hand-out views at the scan screen: the multi-gift list and its rows,
 * the hand-out confirmation controller, the phone-and-code input card, and the one-gift tip card.
 * AppTestWorld provides the UI root, a scripted image loader and a scripted ERP backend, and
 * advance() moves its clock so delays and timed dismissals can be stepped. The GiftList fixture
 * puts a list over a root screen, and TipCard sizes and centres the tip card. The tests check how
 * each gift status is drawn and offered, list height and scrolling, cell reuse with late pictures,
 * which picture addresses load, phone input filtering, and the ERP parameters and HUD sequence of
 * a hand-out.
 */
#include "AppTestWorld.h"

#include "KMGiftDistributionController.h"
#include "KMGiftDistributionTipView.h"
#include "KMGiftInputPhoneView.h"
#include "KMGiftItemCell.h"
#include "KMGiftMultiSelectView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "TextField.h"
#include "TextInput.h"
#include "ViewController.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

// Lets KMGiftItem be a QTest column and be read out of QSignalSpy arguments with
// value<KMGiftItem>().
Q_DECLARE_METATYPE(KMGiftItem)

namespace {

// The ERP method the hand-out calls; tests script its answer and count calls to it by this name.
const QString kGrant = u"sorvan.erp.appgift.grant_gifts"_s;

// A gift with name "礼品" plus its id, a count of "1" (shown as "X1"), and an https picture address
// unique to the id, so image requests can be matched to their gift. As the tables below use them,
// status 0 means to hand out, 1 handed out, 2 to be mailed, and 3 expired.
KMGiftItem gift(const QString &prizeId, qint64 status, const QString &getTime = {},
                const QString &endTime = {})
{
    KMGiftItem g;
    g.prizeId = prizeId;
    g.giftName = u"礼品"_s + prizeId;
    g.giftNum = u"1"_s;
    g.giftImg = u"https://127.0.0.1/gifts/"_s + prizeId + u".png"_s;
    g.status = status;
    g.getTime = getTime;
    g.endTime = endTime;
    return g;
}

// A small solid picture used both to answer image requests and as the expected image.
QImage picture()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// A screen of its own with the gift list over it, as the scan screen has it.
struct GiftList
{
    AppTestWorld world;
    ui::ViewController *screen = new ui::ViewController;
    KMGiftMultiSelectView *list = nullptr;

    // The list fills the root screen; settle() runs pending layout so rows exist before a test
    // reads them.
    explicit GiftList(const QList<KMGiftItem> &gifts, const QString &code = u"KM26030001"_s)
    {
        world.ui.setRoot(screen);
        list = new KMGiftMultiSelectView(screen->view()->bounds(), screen->view());
        list->setCurrentCode(code);
        list->setGiftItems(gifts);
        settle();
    }
    KMGiftItemCell *cell(int row) const
    {
        // Scrolls the row into view without animation and settles before asking for its cell.
        list->tableView()->scrollToRow({0, row}, ui::TableView::ScrollPosition::None, false);
        settle();
        return qobject_cast<KMGiftItemCell *>(list->tableView()->cellForRow({0, row}));
    }
};

} // namespace

class TestGiftViews : public QObject
{
    Q_OBJECT

private slots:
    // Phone tests change the input language for the whole process, so each test restores English
    // afterwards.
    void cleanup() { ui::InputMethod::setPrimaryLanguage(u"en-US"_s); }

    void rowShowsItsGiftsStateAndOnlyOpenGiftsAreOffered_data();
    void rowShowsItsGiftsStateAndOnlyOpenGiftsAreOffered();
    void closeReportsNoGift();
    void listHeightFollowsTheGifts_data();
    void listHeightFollowsTheGifts();
    void sameGiftsChangeNothingAndStateShowsAfterReload();
    void nextOwnersListShowsItsTop_data();
    void nextOwnersListShowsItsTop();
    void recycledRowShowsOnlyItsOwnGift();
    void pictureOnlyFromWebAddresses_data();
    void pictureOnlyFromWebAddresses();
    void longHintEndsBeforeTheCount_data();
    void longHintEndsBeforeTheCount();

    void handOut_data();
    void handOut();
    void cancelHandsNothingOut();

    void phoneIsCutToElevenCharacters_data();
    void phoneIsCutToElevenCharacters();
    void cardReportsOnlyCompleteInput_data();
    void cardReportsOnlyCompleteInput();
    void closingKeepsTextsAndResetClearsThem();

    void tipCardShowsTheGift();
    void tipCardReportsTheChoice_data();
    void tipCardReportsTheChoice();
    void tipCardShowsOnlyTheLastGift();
};

// Status 0 and 2 are offered when tapped; 1, 3 and the unknown 7 are not, even though 7 looks like
// an open gift. A time hint shows only when the matching time is present: the hand-out time for
// status 1 and the end time for status 3.
void TestGiftViews::rowShowsItsGiftsStateAndOnlyOpenGiftsAreOffered_data()
{
    QTest::addColumn<KMGiftItem>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("titleColor");
    QTest::addColumn<QString>("tip"); // empty: no hint shows
    QTest::addColumn<QString>("tipColor");
    QTest::addColumn<bool>("offered");

    QTest::newRow("to hand out") << gift(u"8001"_s, 0, u"2026-03-20 10:05"_s, u"2026-03-22"_s)
                                 << u"发放"_s << u"06b2fc"_s << u"ffffff"_s << QString()
                                 << QString() << true;
    QTest::newRow("handed out with time")
        << gift(u"8003"_s, 1, u"2026-03-20 10:05"_s) << u"已发放"_s << u"ff7800"_s << u"ffffff"_s
        << u"发放时间2026-03-20 10:05"_s << u"06b2fc"_s << false;
    QTest::newRow("handed out without time") << gift(u"8003"_s, 1) << u"已发放"_s << u"ff7800"_s
                                             << u"ffffff"_s << QString() << QString() << false;
    QTest::newRow("to be mailed") << gift(u"8004"_s, 2) << u"发放"_s << u"06b2fc"_s << u"ffffff"_s
                                  << u"待邮寄"_s << u"ef001d"_s << true;
    QTest::newRow("expired") << gift(u"8005"_s, 3, {}, u"2025-10-10 18:00"_s) << u"已失效"_s
                             << u"cccccc"_s << u"808080"_s << u"失效时间2025-10-10 18:00"_s
                             << u"000000"_s << false;
    QTest::newRow("unknown state")
        << gift(u"8009"_s, 7, u"2026-03-20"_s, u"2026-03-22"_s) << u"发放"_s << u"06b2fc"_s
        << u"ffffff"_s << QString() << QString() << false;
}

void TestGiftViews::rowShowsItsGiftsStateAndOnlyOpenGiftsAreOffered()
{
    QFETCH(KMGiftItem, item);
    QFETCH(QString, title);
    QFETCH(QString, background);
    QFETCH(QString, titleColor);
    QFETCH(QString, tip);
    QFETCH(QString, tipColor);
    QFETCH(bool, offered);

    // The gift under test in the second row, after an open gift: a tap must
    // report this row's gift, not the first one.
    GiftList f({gift(u"7000"_s, 0), item}, u"13900000010"_s);
    QSignalSpy spy(f.list, &KMGiftMultiSelectView::opreateHandle);
    KMGiftItemCell *cell = f.cell(1);
    QVERIFY(cell);

    QCOMPARE(cell->titleLabel()->text(), item.giftName);
    QCOMPARE(cell->countLabel()->text(), u"X1"_s);
    QCOMPARE(cell->operateBtn()->currentTitle(), title);
    QCOMPARE(cell->operateBtn()->backgroundColor(), colorWithHexString(background));
    QCOMPARE(cell->operateBtn()->titleColor(), colorWithHexString(titleColor));
    QCOMPARE(cell->tipLabel()->isHidden(), tip.isEmpty());
    if (!tip.isEmpty()) {
        QCOMPARE(cell->tipLabel()->text(), tip);
        QCOMPARE(cell->tipLabel()->textColor(), colorWithHexString(tipColor));
    }

    QVERIFY2(tap(cell->operateBtn()), qPrintable(lastError()));
    QCOMPARE(spy.size(), offered ? 1 : 0);
    if (offered) {
        // An offered tap reports true, this row's gift, and the list's current code.
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(0).at(1).value<KMGiftItem>(), item);
        QCOMPARE(spy.at(0).at(2).toString(), u"13900000010"_s);
    }
    // Tapping the row beside its button does nothing.
    QVERIFY2(tap(cell->picView()), qPrintable(lastError()));
    QCOMPARE(spy.size(), offered ? 1 : 0);
}

void TestGiftViews::closeReportsNoGift()
{
    GiftList f({gift(u"8001"_s, 0)});
    QSignalSpy spy(f.list, &KMGiftMultiSelectView::opreateHandle);
    // Closing reports false, a default-constructed gift and an empty code.
    QVERIFY(tap(f.list->closeButton()));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(0).at(1).value<KMGiftItem>(), KMGiftItem());
    QVERIFY(spy.at(0).at(2).toString().isEmpty());
}

void TestGiftViews::listHeightFollowsTheGifts_data()
{
    QTest::addColumn<int>("gifts");
    QTest::addColumn<qreal>("height");
    // Each row takes 90, and the table grows up to four rows (360); with more rows it stays at 360
    // and scrolls, so 3 gifts give 270 and 7 gifts give 360.
    QTest::newRow("none") << 0 << 0.0;
    QTest::newRow("one") << 1 << 90.0;
    QTest::newRow("three") << 3 << 270.0;
    QTest::newRow("four scroll") << 4 << 360.0;
    QTest::newRow("seven scroll") << 7 << 360.0;
}

void TestGiftViews::listHeightFollowsTheGifts()
{
    QFETCH(int, gifts);
    QFETCH(qreal, height);
    QList<KMGiftItem> items;
    for (int i = 0; i < gifts; ++i)
        items << gift(QString::number(8000 + i), 0);
    GiftList f(items);
    ui::TableView *table = f.list->tableView();
    QCOMPARE(table->frame().height(), height);
    // The card ends with the list, and the close button sits 29 below it.
    QCOMPARE(f.list->cardView()->frame().bottom(),
             f.list->cardView()->frame().top() + table->frame().bottom());
    QCOMPARE(f.list->closeButton()->frame().top(), f.list->cardView()->frame().bottom() + 29);
    QCOMPARE(table->numberOfRows(0), gifts);
}

void TestGiftViews::sameGiftsChangeNothingAndStateShowsAfterReload()
{
    GiftList f({gift(u"8001"_s, 0), gift(u"8004"_s, 2)});
    QSignalSpy spy(f.list, &KMGiftMultiSelectView::opreateHandle);

    // The owner marks the second gift handed out: its row keeps the old look
    // until the list is reloaded, and giving the same gifts again is no reload.
    f.list->setGiftStatus(u"8004"_s, 1);
    f.list->setGiftItems(f.list->giftItems());
    QCOMPARE(f.cell(1)->tipLabel()->text(), u"待邮寄"_s);
    // ...but the gift is no longer offered, even from its stale row.
    QVERIFY(tap(f.cell(1)->operateBtn()));
    QCOMPARE(spy.size(), 0);

    // Only an explicit reload redraws the row with status 1.
    f.list->reloadData();
    settle();
    KMGiftItemCell *cell = f.cell(1);
    QCOMPARE(cell->operateBtn()->currentTitle(), u"已发放"_s);
    QCOMPARE(cell->operateBtn()->backgroundColor(), colorWithHexString(u"ff7800"_s));
    QVERIFY(cell->tipLabel()->isHidden());
}

void TestGiftViews::nextOwnersListShowsItsTop_data()
{
    QTest::addColumn<int>("next"); // the next owner's number of gifts
    QTest::newRow("a list that scrolls too") << 8;
    QTest::newRow("a list without scrolling") << 2;
}

// One list serves every owner at the gate: the next owner's list starts at
// its header whatever the previous one was scrolled to, while a reload of the
// same owner's list (after a hand-out) stays where the person is.
void TestGiftViews::nextOwnersListShowsItsTop()
{
    QFETCH(int, next);
    const auto gifts = [](int count, int firstId) {
        QList<KMGiftItem> items;
        for (int i = 0; i < count; ++i)
            items << gift(QString::number(firstId + i), 0);
        return items;
    };
    GiftList f(gifts(12, 8100));
    ui::TableView *table = f.list->tableView();
    // The header counts as showing only if it exists and its top is not above the table's top.
    const auto headerShows = [table] {
        ui::View *header = findByText(u"待发放礼品："_s, table);
        return header && header->mapTo(table, QPoint(0, 0)).y() >= 0;
    };
    QVERIFY(headerShows());
    // A 500 drag upward must scroll past 100, taking the header out of view.
    QVERIFY(dragScroll(table, -500));
    const qreal scrolled = table->contentOffset().y();
    QVERIFY(scrolled > 100);
    QVERIFY(!headerShows());

    // A status change, a reload and an equal list together must leave the scroll offset unchanged.
    f.list->setGiftStatus(u"8105"_s, 1);
    f.list->reloadData();
    f.list->setGiftItems(f.list->giftItems());
    settle();
    QCOMPARE(table->contentOffset().y(), scrolled);

    // A different list, of 8 or of 2 gifts, resets the offset to 0, so the header and the first
    // new gift show.
    f.list->setGiftItems(gifts(next, 8200));
    settle();
    QCOMPARE(table->contentOffset().y(), 0.0);
    QVERIFY(headerShows());
    QVERIFY(findByText(u"礼品8200"_s, table));
}

void TestGiftViews::recycledRowShowsOnlyItsOwnGift()
{
    QList<KMGiftItem> items;
    // Statuses cycle 2, 3, 1, 0 down the rows, so a reused cell always meets a gift in a different
    // state.
    const qint64 states[] = {2, 3, 1, 0};
    for (int i = 0; i < 12; ++i)
        items << gift(QString::number(8100 + i), states[i % 4], u"2026-03-20 10:05"_s,
                      u"2026-03-22 18:00"_s);
    GiftList f(items);
    KMGiftItemCell *first = f.cell(0);
    QVERIFY(first);
    const QUrl firstUrl(items.at(0).giftImg);
    // The first row asked for its picture exactly once.
    QCOMPARE(f.world.ui.images().waiting().count(firstUrl), 1);

    // Scrolled to the end, the cells of the first rows serve later gifts.
    KMGiftItemCell *last = f.cell(11);
    QVERIFY(last);
    bool reused = false;
    // Each visible cell is compared with a fresh cell configured with the same gift, which gives
    // the look expected without any reuse.
    for (ui::TableViewCell *visible : f.list->tableView()->visibleCells()) {
        auto *cell = qobject_cast<KMGiftItemCell *>(visible);
        // The row comes from the same position in indexPathsForVisibleRows as the cell has in
        // visibleCells.
        const int row = f.list->tableView()
                            ->indexPathsForVisibleRows()
                            .at(f.list->tableView()->visibleCells().indexOf(visible))
                            .row;
        reused = reused || cell == first;
        // The row shows its own gift's state whatever the cell showed before.
        auto *fresh = new KMGiftItemCell;
        fresh->configGift(items.at(row));
        QCOMPARE(cell->titleLabel()->text(), items.at(row).giftName);
        QCOMPARE(cell->operateBtn()->currentTitle(), fresh->operateBtn()->currentTitle());
        QCOMPARE(cell->operateBtn()->backgroundColor(), fresh->operateBtn()->backgroundColor());
        QCOMPARE(cell->operateBtn()->titleColor(), fresh->operateBtn()->titleColor());
        QCOMPARE(cell->tipLabel()->isHidden(), fresh->tipLabel()->isHidden());
        QCOMPARE(cell->tipLabel()->text(), fresh->tipLabel()->text());
        QCOMPARE(cell->tipLabel()->textColor(), fresh->tipLabel()->textColor());
        delete fresh;
    }
    QVERIFY(reused);

    // The first gift's picture comes late: no row gets it, and the recycled
    // cell shows its placeholder until its own gift's picture comes.
    QCOMPARE(f.world.ui.images().answer(firstUrl, picture()), 0);
    QVERIFY(f.world.ui.images().cancelled().contains(firstUrl));
    QCOMPARE(first->picView()->imageName(), KMGiftItemCell::kPlaceholderImage);
    QCOMPARE(f.world.ui.images().answer(first->picView()->imageURL(), picture()), 1);
    QVERIFY(first->picView()->imageName().isEmpty());
    QCOMPARE(first->picView()->image(), picture());
}

void TestGiftViews::pictureOnlyFromWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loads");
    // Only the https row sends a request; every other address leaves the placeholder in place with
    // no request made.
    QTest::newRow("https") << u"https://127.0.0.1:8443/gifts/1.png"_s << true;
    // A gift is chosen by its picture: never one anybody on the way could swap.
    QTest::newRow("http") << u"http://localhost/gifts/2.png"_s << false;
    QTest::newRow("file") << u"file:///etc/hostname"_s << false;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/gift.png"_s << false;
    QTest::newRow("relative") << u"gifts/1.png"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestGiftViews::pictureOnlyFromWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, loads);
    KMGiftItem item = gift(u"8001"_s, 0);
    item.giftImg = address;
    GiftList f({item});
    KMGiftItemCell *cell = f.cell(0);
    QCOMPARE(cell->picView()->imageName(), KMGiftItemCell::kPlaceholderImage);
    QVERIFY(!cell->picView()->image().isNull());
    QCOMPARE(f.world.ui.images().requested().size(), loads ? 1 : 0);
    if (loads) {
        QCOMPARE(f.world.ui.images().answer(QUrl(address), picture()), 1);
        QCOMPARE(cell->picView()->image(), picture());
    }
}

void TestGiftViews::longHintEndsBeforeTheCount_data()
{
    QTest::addColumn<KMGiftItem>("item");
    QTest::addColumn<bool>("cut");
    // Times given to the second and a count of 1200 all make the hint too long; "3-20" and "待邮寄"
    // fit.
    QTest::newRow("hand-out time to the second")
        << gift(u"8003"_s, 1, u"2026-03-20 10:05:33"_s) << true;
    QTest::newRow("expiry time to the second")
        << gift(u"8005"_s, 3, {}, u"2025-10-10 18:00:00"_s) << true;
    KMGiftItem many = gift(u"8006"_s, 1, u"2026-03-20 10:05:33"_s);
    many.giftNum = u"1200"_s;
    QTest::newRow("a long count too") << many << true;
    QTest::newRow("a short hint") << gift(u"8003"_s, 1, u"3-20"_s) << false;
    QTest::newRow("to be mailed") << gift(u"8004"_s, 2) << false;
}

// The hint sits on the count's line at the right: a long one is cut short
// ("…") before the count, which always shows whole.
void TestGiftViews::longHintEndsBeforeTheCount()
{
    QFETCH(KMGiftItem, item);
    QFETCH(bool, cut);
    GiftList f({item});
    KMGiftItemCell *cell = f.cell(0);
    QVERIFY(cell);
    cell->layoutIfNeeded();
    ui::Label *count = cell->countLabel();
    ui::Label *tip = cell->tipLabel();
    QCOMPARE(count->text(), u"X"_s + item.giftNum);
    QVERIFY(!tip->isHidden());
    // The count is never narrower than its natural width, so it is never the part that gets cut.
    QVERIFY(count->frame().width() >= count->sizeThatFits(QSizeF()).width());
    QVERIFY2(!tip->frame().intersects(count->frame()),
             qPrintable(u"tip %1..%2, count %3..%4"_s.arg(tip->frame().left())
                            .arg(tip->frame().right())
                            .arg(count->frame().left())
                            .arg(count->frame().right())));
    // The hint is right-aligned 15 inside the cell's content, and it is cut exactly when its frame
    // is narrower than its natural width.
    QCOMPARE(tip->frame().right(), cell->contentView()->bounds().width() - 15);
    QCOMPARE(tip->frame().width() < tip->sizeThatFits(QSizeF()).width(), cut);
}

void TestGiftViews::handOut_data()
{
    // The answer column scripts the fake ERP: success, a refusal with code 1 and a message, or a
    // transport failure. The expected HUD text is the server's message or the timeout text.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("answer"); // "ok", "refused" or "timeout"
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("hud");

    QTest::newRow("scanned code") << u"KM26030001"_s << u"ok"_s << true << u"发放成功"_s;
    QTest::newRow("phone road") << u"13900000010"_s << u"ok"_s << true << u"发放成功"_s;
    QTest::newRow("refused") << u"KM26030001"_s << u"refused"_s << false
                             << u"礼品已领取或不可领取"_s;
    QTest::newRow("transport failure")
        << u"KM26030001"_s << u"timeout"_s << false << u"请求超时，请稍后重试"_s;
}

void TestGiftViews::handOut()
{
    QFETCH(QString, code);
    QFETCH(QString, answer);
    QFETCH(bool, ok);
    QFETCH(QString, hud);

    AppTestWorld world;
    if (answer == u"ok"_s)
        world.erp.answerOk(kGrant, {}, u"发放成功"_s);
    else if (answer == u"refused"_s)
        world.erp.refuse(kGrant, 1, u"礼品已领取或不可领取"_s);
    else
        world.erp.failTransport(kGrant);
    // A 300 delay keeps the request pending, so the in-progress HUD and a refused second tap can
    // be observed.
    world.erp.setDelay(kGrant, 300);
    auto *screen = new ui::ViewController;
    world.ui.setRoot(screen);
    QPointer<KMGiftDistributionController> handOut =
        new KMGiftDistributionController(gift(u"8004"_s, 2));
    handOut->setSourceBarCode(code);
    QSignalSpy spy(handOut.get(), &KMGiftDistributionController::distributeResultHandle);
    QVERIFY(screen->presentViewController(handOut, false));
    // Lets the presentation take place before the question label is read.
    world.advance(0);
    QCOMPARE(handOut->questionLabel()->text(), u"确认发放当前礼品吗？"_s);

    QVERIFY2(tap(handOut->sureButton()), qPrintable(lastError()));
    QCOMPARE(world.hudText(handOut->view()), u"礼品发放中"_s);
    // While the hand-out runs the HUD takes the taps.
    QVERIFY(!tap(handOut->sureButton()));
    world.advance(300);
    // One call that sends the gift's prize id and the source code unchanged, whether that is a
    // scanned code or a phone number.
    QCOMPARE(world.erp.callCount(kGrant), 1);
    const RecordedErpCall call = world.erp.callsTo(kGrant).constFirst();
    QCOMPARE(call.param(u"prizes_id_str"_s), u"8004"_s);
    QCOMPARE(call.param(u"gift_code"_s), code);

    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), ok);
    QCOMPARE(world.hudText(handOut->view()), hud);
    QCOMPARE(world.hudImage(handOut->view()), ok ? u"icon_hud_success"_s : u"icon_hud_failed"_s);

    if (ok) {
        // The success toast takes the taps, so the gift cannot go twice.
        QVERIFY(!tap(handOut->sureButton()));
        // On success the controller is still presented at 999 and has been dismissed and deleted
        // by 1599 (999 + 600); the null QPointer shows the deletion.
        world.advance(999);
        QCOMPARE(screen->presentedViewController(), handOut.get());
        world.advance(600);
        QVERIFY(!screen->presentedViewController());
        QVERIFY(!handOut);
        QCOMPARE(world.erp.callCount(kGrant), 1);
        return;
    }
    // A failure leaves the question open for another try.
    world.advance(1500);
    QCOMPARE(screen->presentedViewController(), handOut.get());
    QVERIFY(world.hudText(handOut->view()).isEmpty());
    QVERIFY(tap(handOut->sureButton()));
    world.advance(300);
    QCOMPARE(world.erp.callCount(kGrant), 2);
    QCOMPARE(spy.size(), 2);
}

void TestGiftViews::cancelHandsNothingOut()
{
    AppTestWorld world;
    auto *screen = new ui::ViewController;
    world.ui.setRoot(screen);
    QPointer<KMGiftDistributionController> handOut =
        new KMGiftDistributionController(gift(u"8001"_s, 0));
    QSignalSpy spy(handOut.get(), &KMGiftDistributionController::distributeResultHandle);
    QVERIFY(screen->presentViewController(handOut, false));
    world.advance(0);
    // Cancelling dismisses and deletes the controller within 100, with no call and no report.
    QVERIFY(tap(handOut->cancelButton()));
    world.advance(100);
    QVERIFY(!handOut);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(world.erp.callCount(kGrant), 0);
}

void TestGiftViews::phoneIsCutToElevenCharacters_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("before"); // the text set before, the cursor at its end
    QTest::addColumn<QString>("action"); // "type", "paste" or "compose"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown"); // the field's text after the change

    // The field keeps at most eleven digits. For example, "1380000123" (10) plus a committed "456"
    // makes 13 characters, which are cut to "13800001234".
    QTest::newRow("twelve typed") << u"en-US"_s << QString() << u"type"_s << u"138000012345"_s
                                  << u"13800001234"_s;
    QTest::newRow("eleven typed") << u"en-US"_s << QString() << u"type"_s << u"13800001234"_s
                                  << u"13800001234"_s;
    QTest::newRow("thirteen pasted")
        << u"en-US"_s << QString() << u"paste"_s << u"1380000123456"_s << u"13800001234"_s;
    QTest::newRow("pasted with Chinese keyboard")
        << u"zh-Hans"_s << QString() << u"paste"_s << u"1380000123456"_s << u"13800001234"_s;
    // A composition counts once committed, whatever the keyboard.
    QTest::newRow("composing with Chinese keyboard")
        << u"zh-Hans"_s << u"1380000123"_s << u"compose"_s << u"456"_s << u"13800001234"_s;
    QTest::newRow("composing with another keyboard")
        << u"en-US"_s << u"1380000123"_s << u"compose"_s << u"456"_s << u"13800001234"_s;
    // A phone number is digits only.
    QTest::newRow("letters typed among digits")
        << u"en-US"_s << QString() << u"type"_s << u"13a8b0000c1234"_s << u"13800001234"_s;
    QTest::newRow("Chinese typed") << u"zh-Hans"_s << u"138"_s << u"type"_s << u"一"_s << u"138"_s;
    QTest::newRow("paste with a letter")
        << u"en-US"_s << u"138"_s << u"paste"_s << u"0000123x"_s << u"138"_s;
    // Copied in groups, a number keeps its digits.
    QTest::newRow("paste with blanks")
        << u"en-US"_s << QString() << u"paste"_s << u"138 0000 1234"_s << u"13800001234"_s;
}

void TestGiftViews::phoneIsCutToElevenCharacters()
{
    QFETCH(QString, language);
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, shown);

    AppTestWorld world;
    auto *screen = new ui::ViewController;
    world.ui.setRoot(screen);
    auto *card = new KMGiftInputPhoneView(QRectF(57, 100, 260, 220), screen->view());
    settle();
    ui::InputMethod::setPrimaryLanguage(language);
    ui::TextField *phone = card->phoneField();
    phone->setText(before);
    if (action == u"type"_s) {
        QVERIFY2(typeText(phone, input), qPrintable(lastError()));
    } else if (action == u"paste"_s) {
        QVERIFY(pasteText(phone, input));
    } else {
        // While "yi" is still being composed the field shows only the earlier text; the limit and
        // filter apply to the text that is committed.
        QVERIFY(composeText(phone, u"yi"_s));
        QCOMPARE(phone->text(), before);
        QVERIFY(commitText(phone, input));
    }
    QCOMPARE(phone->text(), shown);
}

void TestGiftViews::cardReportsOnlyCompleteInput_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<bool>("looksUp");

    // Send reports only an eleven-digit phone, so ten digits or an empty field are refused. In
    // these rows, sure reports whenever both fields are non-empty, even with ten digits.
    QTest::newRow("complete") << u"13900000010"_s << u"482913"_s << true << true;
    QTest::newRow("ten digits") << u"1390000001"_s << u"482913"_s << false << true;
    QTest::newRow("no code yet") << u"13900000010"_s << QString() << true << false;
    QTest::newRow("no phone") << QString() << u"482913"_s << false << false;
    QTest::newRow("nothing") << QString() << QString() << false << false;
}

void TestGiftViews::cardReportsOnlyCompleteInput()
{
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(bool, sends);
    QFETCH(bool, looksUp);

    AppTestWorld world;
    auto *screen = new ui::ViewController;
    world.ui.setRoot(screen);
    auto *card = new KMGiftInputPhoneView(QRectF(), screen->view());
    card->setFrame(QRectF(QPointF(57, 100), card->sizeThatFits(QSizeF(260, 0))));
    card->resetToDefault();
    settle();
    QSignalSpy sent(card, &KMGiftInputPhoneView::sendHandle);
    QSignalSpy sure(card, &KMGiftInputPhoneView::sureHandle);

    // The staff member types both: the code comes from the owner's phone.
    if (!phone.isEmpty())
        QVERIFY(typeText(card->phoneField(), phone));
    if (!code.isEmpty())
        QVERIFY2(typeText(card->codeField(), code), qPrintable(lastError()));
    // Both buttons are tapped in every row; the two spies show which taps were accepted.
    QVERIFY(tap(card->sendBtn()));
    QVERIFY(tap(card->sureButton()));

    QCOMPARE(sent.size(), sends ? 1 : 0);
    if (sends)
        QCOMPARE(sent.at(0).at(0).toString(), phone);
    QCOMPARE(sure.size(), looksUp ? 1 : 0);
    if (looksUp)
        QCOMPARE(sure.at(0), (QVariantList{phone, code}));
    // Incomplete input is refused without a word.
    QVERIFY(!currentHUD(screen->view()));
    QVERIFY(!currentAlert());
    QVERIFY(card->isVisible());
}

void TestGiftViews::closingKeepsTextsAndResetClearsThem()
{
    AppTestWorld world;
    auto *screen = new ui::ViewController;
    world.ui.setRoot(screen);
    // A sibling added before the card, so the child order shows where closing puts the card.
    auto *other = new ui::View(QRectF(0, 0, 10, 10), screen->view());
    auto *card = new KMGiftInputPhoneView(QRectF(), screen->view());
    card->setFrame(QRectF(QPointF(57, 100), card->sizeThatFits(QSizeF(260, 0))));
    settle();
    QVERIFY(typeText(card->phoneField(), u"13900000010"_s));
    QVERIFY(typeText(card->codeField(), u"4829"_s));
    // The send button is disabled here so the test can check that reset enables it again.
    card->sendBtn()->setEnabled(false); // as the owner does once a code went out
    QVERIFY(card->codeField()->isEditing());

    // Closing hides the card, ends editing and moves it before the sibling among the screen's
    // children, which in Qt stacking places it behind; it keeps both texts until resetToDefault
    // clears them.
    QVERIFY(tap(card->closeButton()));
    QVERIFY(card->isHidden());
    QVERIFY(!card->codeField()->isEditing());
    const auto views = screen->view()->findChildren<ui::View *>(Qt::FindDirectChildrenOnly);
    QVERIFY(views.indexOf(card) < views.indexOf(other));
    QCOMPARE(card->phoneField()->text(), u"13900000010"_s);
    QCOMPARE(card->codeField()->text(), u"4829"_s);

    card->resetToDefault();
    card->setHidden(false);
    QVERIFY(card->phoneField()->text().isEmpty());
    QVERIFY(card->codeField()->text().isEmpty());
    QVERIFY(card->sendBtn()->isEnabled());
}

namespace {

// The one-gift card, laid out as a scan screen would centre it.
struct TipCard
{
    UiHarness ui;
    KMGiftDistributionTipView *card = new KMGiftDistributionTipView(QRectF(), ui.window());

    void fill(const KMGiftItem &item)
    {
        card->configGift(item);
        const QSizeF size = card->sizeThatFits(QSizeF(275, 0));
        // Placed at x 50 and centred on a 667-high screen; for example, a height of 400 gives y =
        // 133.5.
        card->setFrame(QRectF(QPointF(50, (667 - size.height()) / 2), size));
        card->layoutIfNeeded();
    }
};

} // namespace

void TestGiftViews::tipCardShowsTheGift()
{
    TipCard t;
    KMGiftItem item = gift(u"8001"_s, 0);
    item.giftName = u"定制保温杯"_s;
    t.fill(item);
    KMGiftDistributionTipView *card = t.card;

    QCOMPARE(card->backgroundColor(), QColor(Qt::white));
    QCOMPARE(card->titleLabel()->text(), u"礼品发放"_s);
    QCOMPARE(card->nameLabel()->text(), u"定制保温杯"_s);
    QCOMPARE(card->countLabel()->text(), u"x1"_s);
    QCOMPARE(card->countLabel()->textColor(), colorWithHexString(u"#e25454"_s));
    QCOMPARE(card->refuseButton()->currentTitle(), u"暂不发放"_s);
    QCOMPARE(card->grantButton()->currentTitle(), u"确认发放"_s);
    QCOMPARE(card->grantButton()->titleColor(), QColor(Qt::white));
    QCOMPARE(card->grantButton()->backgroundColor(), colorWithHexString(u"#e25454"_s));

    // The picture comes through the image loader, into a 180 x 180 view.
    QCOMPARE(card->picView()->frame().size(), QSizeF(180, 180));
    // The image loader gets exactly one request, for the gift's address.
    QCOMPARE(t.ui.images().requested(), QList<QUrl>{QUrl(item.giftImg)});
    QCOMPARE(t.ui.images().answer(QUrl(item.giftImg), picture()), 1);
    QCOMPARE(card->picView()->image(), picture());

    // Top to bottom, centred, nothing over anything else; the buttons share
    // the card's foot.
    const qreal width = card->bounds().width();
    const QList<ui::View *> column{card->titleLabel(), card->picView(), card->nameLabel(),
                                   card->countLabel()};
    // Each column view is centred, lies inside the card, and starts no higher than the previous
    // view ends.
    for (int i = 0; i < column.size(); ++i) {
        QCOMPARE(column.at(i)->frame().center().x(), width / 2);
        QVERIFY(card->bounds().contains(column.at(i)->frame()));
        if (i > 0)
            QVERIFY(column.at(i)->frame().top() >= column.at(i - 1)->frame().bottom());
    }
    QVERIFY(card->refuseButton()->frame().top() >= card->countLabel()->frame().bottom());
    QCOMPARE(card->refuseButton()->frame().bottom(), card->bounds().bottom());
    QCOMPARE(card->grantButton()->frame().bottom(), card->bounds().bottom());
    QCOMPARE(card->refuseButton()->frame().left(), 0.0);
    QCOMPARE(card->grantButton()->frame().left(), card->refuseButton()->frame().right());
    QCOMPARE(card->grantButton()->frame().right(), width);
    // What a person sees at the picture is the card.
    const QPointF middle = card->picView()->convertToWindow(card->picView()->bounds().center());
    QWidget *hit = card->window()->childAt(middle.toPoint());
    QVERIFY(hit == card || card->isAncestorOf(hit));
}

void TestGiftViews::tipCardReportsTheChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("grant");
    // The second argument reports the code exactly as set, or an empty string when none was set;
    // the third is always the prize id.
    QTest::newRow("grant") << "确认发放"
                           << "KM26030010" << true;
    QTest::newRow("refuse") << "暂不发放"
                            << "KM26030010" << false;
    QTest::newRow("grant on the phone road") << "确认发放"
                                             << "13900000010" << true;
    QTest::newRow("no code given") << "确认发放"
                                   << "" << true;
}

void TestGiftViews::tipCardReportsTheChoice()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    QFETCH(bool, grant);
    TipCard t;
    t.fill(gift(u"8001"_s, 0));
    if (!code.isEmpty())
        t.card->setCurrentCode(code);
    QSignalSpy spy(t.card, &KMGiftDistributionTipView::opreateHandle);
    QVERIFY2(tapText(button, t.card), qPrintable(lastError()));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), grant);
    QCOMPARE(spy.at(0).at(1).toString(), code);
    QCOMPARE(spy.at(0).at(2).toString(), u"8001"_s);
    // The card reports only: it stays, and a second tap reports again.
    QVERIFY(t.card->isVisible());
    QVERIFY(tapText(button, t.card));
    QCOMPARE(spy.size(), 2);
}

void TestGiftViews::tipCardShowsOnlyTheLastGift()
{
    TipCard t;
    KMGiftItem first = gift(u"8001"_s, 0);
    first.giftName = u"一个名字很长很长很长很长很长很长很长很长很长很长很长的礼品"_s;
    t.fill(first);
    const KMGiftItem second = gift(u"8002"_s, 0);
    // A second fill replaces the long-named first gift entirely: its name, its picture address and
    // the gift reported on grant.
    t.fill(second);
    t.card->setCurrentCode(u"KM1"_s);
    QCOMPARE(t.card->giftItem(), second);
    QCOMPARE(t.card->nameLabel()->text(), second.giftName);
    QCOMPARE(t.card->picView()->imageURL(), QUrl(second.giftImg));
    // The first picture comes late and lands nowhere.
    QCOMPARE(t.ui.images().answer(QUrl(first.giftImg), picture()), 0);
    QVERIFY(t.card->picView()->image() != picture());
    QSignalSpy spy(t.card, &KMGiftDistributionTipView::opreateHandle);
    QVERIFY(tapText(u"确认发放"_s, t.card));
    QCOMPARE(spy.at(0).at(2).toString(), u"8002"_s);
}

QTEST_MAIN(TestGiftViews)
#include "tst_views_gifts.moc"
