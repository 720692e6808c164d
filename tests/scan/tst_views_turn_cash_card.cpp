/*
 * Tests the turn-to-cash confirmation card on its own in a UiHarness window. card() pins it over
 * the full screen as the scan screen does, and fill() feeds it one query answer before laying it
 * out. Each test then checks texts, layout, fonts, the button signals, or that the card blocks
 * taps meant for views beneath it.
 */
#include "KMTurnCashTipView.h"

#include "UiDriver.h"
#include "UiHarness.h"

#include "Font.h"
#include "Window.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The card as the scan screen pins it: over the whole 375 x 667 screen.
KMTurnCashTipView *card(UiHarness &ui)
{
    // Built with an empty frame and then resized, so every layout check runs on the 375 × 667
    // frame set here.
    auto *view = new KMTurnCashTipView(QRectF(), ui.window());
    view->setFrame(QRectF(0, 0, 375, 667));
    view->layoutIfNeeded();
    return view;
}

// The answer of a turn-to-cash query, as the scan screen passes it on.
void fill(KMTurnCashTipView *view, const QString &title = u"2026春季杭州家博会"_s,
          const QString &ticketNum = u"KM26030010"_s)
{
    // configTitle takes the title, phone, amount, description and ticket number in that order;
    // layoutIfNeeded then applies sizes that depend on the new text.
    view->configTitle(title, u"13900000010"_s, u"50"_s, u"押金余额可转为现金，请核对后发放"_s,
                      ticketNum);
    view->layoutIfNeeded();
}

} // namespace

class TestTurnCashCard : public QObject
{
    Q_OBJECT

private slots:
    void showsTheAnswer();
    void amountSignIsSmallAndBold();
    void buttonsReportTheConfirmedNumber_data();
    void buttonsReportTheConfirmedNumber();
    void longNameStaysOneLineAndIsCut();
    void serverTextIsPlain();
    void nothingBehindTakesTaps();
};

void TestTurnCashCard::showsTheAnswer()
{
    UiHarness ui;
    KMTurnCashTipView *view = card(ui);
    fill(view);

    QCOMPARE(view->titleLabel()->text(), u"2026春季杭州家博会"_s);
    QCOMPARE(view->phoneLabel()->text(), u"13900000010"_s);
    QCOMPARE(view->phoneLabel()->textColor(), QColor(0xC0, 0x16, 0x3D));
    QCOMPARE(view->moneyLabel()->text(), u"¥50"_s);
    QCOMPARE(view->descLabel()->text(), u"押金余额可转为现金，请核对后发放"_s);
    QCOMPARE(view->cancelBtn()->currentTitle(), u"取消"_s);
    QCOMPARE(view->finishBtn()->currentTitle(), u"转现金"_s);

    // A centred card 28 in from each side; the buttons share its foot.
    const QRectF box = view->containerView()->frame();
    // The container is 319 wide (375 - 2 × 28) and 266 high, centred at top (667 - 266) / 2 =
    // 200.5. Its two buttons split 319 into 159.5-wide halves at y 221 = 266 - 45, under a
    // half-point line.
    QCOMPARE(box, QRectF(28, (667 - 266) / 2.0, 319, 266));
    QCOMPARE(view->cancelBtn()->frame(), QRectF(0, 221, 159.5, 45));
    QCOMPARE(view->finishBtn()->frame(), QRectF(159.5, 221, 159.5, 45));
    QCOMPARE(view->lineView()->frame(), QRectF(0, 221, 319, 0.5));
    QCOMPARE(view->titleLabel()->frame().top(), 33.0);
    QCOMPARE(view->phoneLabel()->frame().top(), 59.0);
    QCOMPARE(view->moneyLabel()->frame().top(), 105.0);
    QCOMPARE(view->descLabel()->frame().top(), 151.0);
    // Every label is centred on the container's middle x whatever its width.
    for (ui::Label *label : {view->titleLabel(), view->phoneLabel(),
                             static_cast<ui::Label *>(view->moneyLabel()), view->descLabel()})
        QCOMPARE(label->frame().center().x(), box.width() / 2);
}

void TestTurnCashCard::amountSignIsSmallAndBold()
{
    UiHarness ui;
    KMTurnCashTipView *view = card(ui);
    fill(view);

    const KMMoneyLabel *money = view->moneyLabel();
    QCOMPARE(money->signFont(), ui::boldSystemFont(21));
    QCOMPARE(money->font(), ui::boldSystemFont(49));
    // The label is as wide as the small sign and the large figure together.
    const qreal expected = QFontMetricsF(money->signFont()).horizontalAdvance(u"¥"_s) +
                           QFontMetricsF(money->font()).horizontalAdvance(u"50"_s);
    // The label's width is the summed advance of the small sign and the large figure, rounded up
    // with ceil.
    QCOMPARE(money->frame().width(), std::ceil(expected));
}

void TestTurnCashCard::buttonsReportTheConfirmedNumber_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("cancels");
    QTest::addColumn<QStringList>("finishes");

    // The number handed back is the answer's, whatever code was scanned.
    QTest::newRow("turn") << u"转现金"_s << 0 << QStringList{u"KM26030010"_s};
    QTest::newRow("cancel") << u"取消"_s << 1 << QStringList{};
}

void TestTurnCashCard::buttonsReportTheConfirmedNumber()
{
    QFETCH(QString, button);
    QFETCH(int, cancels);
    QFETCH(QStringList, finishes);

    UiHarness ui;
    KMTurnCashTipView *view = card(ui);
    fill(view);
    QSignalSpy cancelled(view, &KMTurnCashTipView::didClickCancelBtnBlock);
    QSignalSpy finished(view, &KMTurnCashTipView::didClickFinishBtnBlock);

    // Only the finish button emits a number, the ticket number given to configTitle; cancel emits
    // only its own signal.
    QVERIFY(tapText(button, view));
    QCOMPARE(cancelled.size(), cancels);
    QStringList numbers;
    for (const QList<QVariant> &args : finished)
        numbers << args.at(0).toString();
    QCOMPARE(numbers, finishes);
}

// A name wider than the card stays on one 20-point line and overflows both sides evenly around the
// centre, so its left edge goes negative and the container clips what sticks out.
void TestTurnCashCard::longNameStaysOneLineAndIsCut()
{
    UiHarness ui;
    KMTurnCashTipView *view = card(ui);
    const QString name = u"2026年春季杭州国际家居装饰建材博览会暨绿色智能家居展"_s;
    fill(view, name);

    const QRectF title = view->titleLabel()->frame();
    QCOMPARE(view->titleLabel()->numberOfLines(), 1);
    QCOMPARE(title.height(), 20.0);
    QVERIFY(title.width() > view->containerView()->frame().width());
    QVERIFY(title.left() < 0);
    QCOMPARE(title.center().x(), view->containerView()->frame().width() / 2);
    QVERIFY(view->containerView()->clipsToBounds());
}

// Markup in server text is shown as typed: the label's width equals the measured advance of the
// raw text, tags included.
void TestTurnCashCard::serverTextIsPlain()
{
    UiHarness ui;
    KMTurnCashTipView *view = card(ui);
    fill(view, u"<b>展会</b>"_s);
    QCOMPARE(view->titleLabel()->text(), u"<b>展会</b>"_s);
    QCOMPARE(
        view->titleLabel()->frame().width(),
        std::ceil(QFontMetricsF(view->titleLabel()->font()).horizontalAdvance(u"<b>展会</b>"_s)));
}

// While the full-screen card is up, a tap on a button behind it must not reach that button; once
// the card is removed and deleted, the same tap counts.
void TestTurnCashCard::nothingBehindTakesTaps()
{
    UiHarness ui;
    auto *behind = new ui::Button(ui::Button::Type::System, ui.window());
    behind->setTitle(u"开灯"_s);
    behind->setFrame(QRectF(0, 0, 375, 60));
    int taps = 0;
    connect(behind, &ui::View::tapped, behind, [&taps] { ++taps; });
    KMTurnCashTipView *view = card(ui);
    fill(view);

    // The return value of this tap is deliberately not asserted; only the tap counter matters.
    tap(behind);
    QCOMPARE(taps, 0);
    view->removeFromSuperview();
    delete view;
    QVERIFY(tap(behind));
    QCOMPARE(taps, 1);
}

QTEST_MAIN(TestTurnCashCard)
#include "tst_views_turn_cash_card.moc"
