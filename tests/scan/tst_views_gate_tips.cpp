/*
 * Qt Test cases for two gate-screen views, each built in a fresh UiHarness window: the scan-answer
 * tip (KMCarmenTipView) and the deposit-refund card (KMRefundDepositTipView). The tip is given a
 * message and a ticket number. The tests then check the texts, colours, whether the number line
 * shows, and the frames it lays out. The card is filled from a ticket record and sized with
 * sizeThatFits at width 275. The tests then check its labels, its type picture, its row layout,
 * ellipsis cutting, and the opreateHandle signal its two buttons send. Each _data slot feeds rows
 * to the test slot of the same name.
 */
#include "KMCarmenTipView.h"
#include "KMRefundDepositTipView.h"

#include "UiHarness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// Expected colours: green for the exact success text, red for any other message, and grey for the
// number line whenever the message is not green.
const QColor kGreen(0x48, 0xBB, 0x7F);
const QColor kRed(0xFE, 0x45, 0x39);
const QColor kGrey(0x66, 0x66, 0x66);

// The tip as the scan screen places it on a 375-wide screen.
KMCarmenTipView *gateTip(UiHarness &ui)
{
    // A 275 x 70 frame puts the bounds' centre at x 137.5 and y 35, which the layout checks below
    // depend on; the harness window is the parent.
    return new KMCarmenTipView(QRectF(50, 100, 275, 70), ui.window());
}

// Fills every field the card shows, so each label can be checked; with price "50" the phone line
// reads "13800000000 票价50元".
KMCheckTicketResultModel record(const QString &ticket, const QString &name)
{
    KMCheckTicketResultModel model;
    model.ticket_num = ticket;
    model.contacts_name = name;
    model.contacts_mobile = QStringLiteral("13800000000");
    model.ticket_price = QStringLiteral("50");
    model.fair_name = QStringLiteral("春季家装展");
    model.fairtype_id = QStringLiteral("1");
    return model;
}

// One captured opreateHandle emission: the refund flag, the bar code and the ticket number of the
// model that was sent.
struct Choice
{
    bool refund = false;
    QString barCode;
    QString ticket;
};

} // namespace

class TestGateTips : public QObject
{
    Q_OBJECT

private slots:
    void tipShowsAnswer_data();
    void tipShowsAnswer();
    void tipRefillRestoresNumberLine();
    void tipCutsLongTextInsteadOfWrapping();

    void cardTicketTypeImage_data();
    void cardTicketTypeImage();
    void cardFillsTexts();
    void cardReportsChoiceWithLastRecord_data();
    void cardReportsChoiceWithLastRecord();
    void cardLayout();
    void cardCutsLongValuesWithEllipsis_data();
    void cardCutsLongValuesWithEllipsis();
};

// Only the exact text "没有该门票" hides the number line and centres the message (offset 0); a trailing
// blank is enough to be treated as any other message, because the rows show the match is not
// trimmed.
void TestGateTips::tipShowsAnswer_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QColor>("messageColor");
    QTest::addColumn<QColor>("numberColor");
    QTest::addColumn<bool>("numberShown");
    QTest::addColumn<qreal>("offset");

    QTest::newRow("success") << "扫描成功" << kGreen << kGreen << true << -10.0;
    QTest::newRow("no such ticket") << "没有该门票" << kRed << kGrey << false << 0.0;
    QTest::newRow("transport failure") << "请求超时，请稍后重试" << kRed << kGrey << true << -10.0;
    QTest::newRow("success with a trailing blank") << "扫描成功 " << kRed << kGrey << true << -10.0;
    QTest::newRow("no such ticket with a trailing blank")
        << "没有该门票 " << kRed << kGrey << true << -10.0;
}

void TestGateTips::tipShowsAnswer()
{
    QFETCH(QString, message);
    QFETCH(QColor, messageColor);
    QFETCH(QColor, numberColor);
    QFETCH(bool, numberShown);
    QFETCH(qreal, offset);

    UiHarness ui;
    KMCarmenTipView *tip = gateTip(ui);
    tip->setMessage(message, QStringLiteral("A123"));

    QCOMPARE(tip->messageLabel()->text(), message);
    QCOMPARE(tip->messageLabel()->textColor(), messageColor);
    QCOMPARE(tip->barcodeLabel()->textColor(), numberColor);
    QCOMPARE(tip->barcodeLabel()->isHidden(), !numberShown);
    // The number is filled in even while hidden.
    QCOMPARE(tip->barcodeLabel()->text(), QStringLiteral("票号 : A123"));
    // The message centre moves up by the offset: with -10 it sits at 35 - 10 = 25, and the number
    // line starts 10 below the message's bottom.
    QCOMPARE(tip->messageCenterYOffset(), offset);
    // Laid out at once, without waiting for the event loop.
    QCOMPARE(tip->messageLabel()->frame().center().y(), 35 + offset);
    QCOMPARE(tip->messageLabel()->frame().center().x(), 137.5);
    QCOMPARE(tip->barcodeLabel()->frame().top(), tip->messageLabel()->frame().bottom() + 10);
    QCOMPARE(tip->barcodeLabel()->frame().center().x(), 137.5);
}

void TestGateTips::tipRefillRestoresNumberLine()
{
    UiHarness ui;
    KMCarmenTipView *tip = gateTip(ui);
    // The first call hides the number line; the second must show it again and move the message
    // back up.
    tip->setMessage(QStringLiteral("没有该门票"), QStringLiteral("X9"));
    tip->setMessage(QStringLiteral("扫描成功"), QStringLiteral("A123"));

    QVERIFY(!tip->barcodeLabel()->isHidden());
    QCOMPARE(tip->barcodeLabel()->text(), QStringLiteral("票号 : A123"));
    // 35 + (-10): the success layout is restored in full, not only the visibility.
    QCOMPARE(tip->messageLabel()->frame().center().y(), 25.0);
    QCOMPARE(tip->messageLabel()->textColor(), kGreen);
}

void TestGateTips::tipCutsLongTextInsteadOfWrapping()
{
    UiHarness ui;
    KMCarmenTipView *tip = gateTip(ui);
    // Sixty wide characters are far wider than the 275-wide tip, so the one-line label overflows
    // its bounds, stays centred, and is clipped by the tip.
    const QString longText(60, QChar(u'错'));
    tip->setMessage(longText, QStringLiteral("A1"));

    QVERIFY(tip->clipsToBounds());
    QCOMPARE(tip->messageLabel()->numberOfLines(), 1);
    const QRectF frame = tip->messageLabel()->frame();
    QVERIFY(frame.width() > tip->bounds().width());
    QCOMPARE(frame.center().x(), 137.5);
}

void TestGateTips::cardTicketTypeImage_data()
{
    QTest::addColumn<QString>("fairtype");
    QTest::addColumn<QString>("image");

    // Only fairtype "1" gives the shopping picture; "2", an empty string and a null string all
    // give the other picture.
    QTest::newRow("shopping") << "1"
                              << "KM_CT_Ticket_Shopping";
    QTest::newRow("wedding") << "2"
                             << "KM_CT_Ticket_Widding";
    QTest::newRow("empty") << ""
                           << "KM_CT_Ticket_Widding";
    QTest::newRow("missing") << QString() << "KM_CT_Ticket_Widding";
}

void TestGateTips::cardTicketTypeImage()
{
    QFETCH(QString, fairtype);
    QFETCH(QString, image);

    UiHarness ui;
    auto *card = new KMRefundDepositTipView(QRectF(50, 150, 275, 300), ui.window());
    // Before any record, the card already shows the shopping picture.
    QCOMPARE(card->tipView()->imageName(), QStringLiteral("KM_CT_Ticket_Shopping"));
    KMCheckTicketResultModel model = record(QStringLiteral("T1"), QStringLiteral("王"));
    model.fairtype_id = fairtype;
    card->configTicket(model);
    QCOMPARE(card->tipView()->imageName(), image);
}

void TestGateTips::cardFillsTexts()
{
    UiHarness ui;
    auto *card = new KMRefundDepositTipView(QRectF(50, 150, 275, 300), ui.window());
    QCOMPARE(card->nameLabel()->text(), QString());
    QCOMPARE(card->phoneLabel()->text(), QString());

    card->configTicket(record(QStringLiteral("T1"), QStringLiteral("王先生")));
    QCOMPARE(card->nameLabel()->text(), QStringLiteral("王先生"));
    QCOMPARE(card->ticketLabel()->text(), QStringLiteral("T1"));
    QCOMPARE(card->phoneLabel()->text(), QStringLiteral("13800000000 票价50元"));
    QCOMPARE(card->activityLabel()->text(), QStringLiteral("春季家装展"));

    // A second record replaces every text of the first.
    KMCheckTicketResultModel other;
    other.ticket_num = QStringLiteral("T2");
    // A model with only a ticket number blanks every other label; the phone line keeps its fixed
    // words, " 票价" and "元", around the empty phone and price.
    card->configTicket(other);
    QCOMPARE(card->nameLabel()->text(), QString());
    QCOMPARE(card->ticketLabel()->text(), QStringLiteral("T2"));
    QCOMPARE(card->phoneLabel()->text(), QStringLiteral(" 票价元"));
    QCOMPARE(card->activityLabel()->text(), QString());
}

void TestGateTips::cardReportsChoiceWithLastRecord_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("refund");

    QTest::newRow("refund") << "退还押金" << true;
    QTest::newRow("keep") << "不退还" << false;
}

void TestGateTips::cardReportsChoiceWithLastRecord()
{
    QFETCH(QString, button);
    QFETCH(bool, refund);

    UiHarness ui;
    auto *card = new KMRefundDepositTipView(QRectF(50, 150, 275, 300), ui.window());
    // The card is given its fitted size first, so its buttons have a frame that can be tapped.
    card->setFrame(QRectF(QPointF(50, 150), card->sizeThatFits(QSizeF(275, 0))));
    QList<Choice> choices;
    connect(card, &KMRefundDepositTipView::opreateHandle, card,
            [&choices](bool r, const QString &code, const KMCheckTicketResultModel &model) {
                choices << Choice{r, code, model.ticket_num};
            });
    card->configTicket(record(QStringLiteral("T1"), QStringLiteral("甲")));
    card->setBarCode(QStringLiteral("CODE-1"));
    // The card holds only the latest record and code, so the emission must carry T2 and CODE-2,
    // not the first pair.
    card->configTicket(record(QStringLiteral("T2"), QStringLiteral("乙")));
    card->setBarCode(QStringLiteral("CODE-2"));
    settle();

    ui::Button *target = refund ? card->refundButton() : card->keepButton();
    QCOMPARE(target->currentTitle(), button);
    QVERIFY2(tap(target), qPrintable(lastError()));
    // One tap yields exactly one emission.
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices.first().refund, refund);
    QCOMPARE(choices.first().barCode, QStringLiteral("CODE-2"));
    QCOMPARE(choices.first().ticket, QStringLiteral("T2"));
    // The card leaves showing and hiding to the screen.
    QVERIFY(card->isShownOnScreen());
}

void TestGateTips::cardLayout()
{
    UiHarness ui;
    // Built with an empty frame and sized from its contents at width 275, as the scan screen does.
    auto *card = new KMRefundDepositTipView(QRectF(), ui.window());
    card->configTicket(record(QStringLiteral("T1"), QStringLiteral("王先生")));
    card->setFrame(QRectF(QPointF(50, 150), card->sizeThatFits(QSizeF(275, 0))));
    card->layoutIfNeeded();

    // The buttons share the 43-pt strip at the bottom, equal and gap-free.
    const QRectF refund = card->refundButton()->frame();
    const QRectF keep = card->keepButton()->frame();
    // Two equal buttons filling 275 are 137.5 wide each: refund spans 0 to 137.5 and keep spans
    // 137.5 to 275.
    QCOMPARE(refund.bottom(), card->bounds().height());
    QCOMPARE(refund.height(), 43.0);
    QCOMPARE(refund.left(), 0.0);
    QCOMPARE(refund.right(), keep.left());
    QCOMPARE(refund.width(), keep.width());
    QCOMPARE(keep.right(), 275.0);
    // Values follow their captions on the same line; the type picture sits
    // 2 pt after the ticket number.
    const QRectF ticket = card->ticketLabel()->frame();
    QVERIFY(ticket.left() > 8);
    QCOMPARE(card->tipView()->frame().left(), ticket.right() + 2);
    QCOMPARE(card->tipView()->frame().center().y(), ticket.center().y());
    // Rows run top to bottom, with the activity line 50 + 0.5 above the buttons.
    QVERIFY(card->nameLabel()->frame().bottom() < ticket.top());
    QVERIFY(ticket.bottom() < card->phoneLabel()->frame().top());
    QVERIFY(card->phoneLabel()->frame().bottom() < card->activityLabel()->frame().top());
    QCOMPARE(card->activityLabel()->frame().bottom() + 50.5, refund.top());
}

void TestGateTips::cardCutsLongValuesWithEllipsis_data()
{
    // The field picks both which model field gets the value and which label is checked.
    QTest::addColumn<QString>("field"); // "name", "ticket", "activity"
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("cut");

    QTest::newRow("short name") << "name"
                                << "王先生" << false;
    QTest::newRow("long name") << "name"
                               << "欧阳娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜" << true;
    QTest::newRow("long name without blanks")
        << "name" << QStringLiteral("Wolfeschlegelsteinhausenbergerdorff") << true;
    QTest::newRow("long activity") << "activity"
                                   << "2026春季杭州国际家居建材博览会暨家装节暨婚庆展" << true;
    QTest::newRow("long ticket number, picture after it")
        << "ticket" << QStringLiteral("KM2026032000000000000000000001") << true;
}

// The card is the scan screen's width less 100: a value longer than its row
// ends in "…" inside the card instead of being cut off at the card's edge.
void TestGateTips::cardCutsLongValuesWithEllipsis()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, cut);

    UiHarness ui;
    auto *card = new KMRefundDepositTipView(QRectF(), ui.window());
    KMCheckTicketResultModel model = record(QStringLiteral("T1"), QStringLiteral("王先生"));
    // The other fields keep the record's short values, so only the chosen row can be cut.
    if (field == u"name"_s)
        model.contacts_name = value;
    else if (field == u"ticket"_s)
        model.ticket_num = value;
    else
        model.fair_name = value;
    card->configTicket(model);
    card->setFrame(QRectF(QPointF(50, 150), card->sizeThatFits(QSizeF(275, 0))));
    card->layoutIfNeeded();

    ui::Label *label = field == u"name"_s     ? card->nameLabel()
                       : field == u"ticket"_s ? card->ticketLabel()
                                              : card->activityLabel();
    QCOMPARE(label->text(), value);
    const QString shown = label->displayedText();
    if (cut) {
        // A cut value shows a non-empty prefix of itself followed by a single "…".
        QVERIFY2(shown.endsWith(u'…'), qPrintable(shown));
        QVERIFY2(value.startsWith(shown.chopped(1)), qPrintable(shown));
        QVERIFY(shown.size() > 1);
    } else {
        QCOMPARE(shown, value);
    }
    // Every checked row must end at least 8 inside the card's right edge.
    const qreal right = card->bounds().width() - 8;
    QVERIFY2(label->frame().right() <= right,
             qPrintable(u"%1 ends at %2"_s.arg(value).arg(label->frame().right())));
    // Even when the ticket number is cut, the picture stays 2 after it, inside the margin and
    // centred on its line.
    QCOMPARE(card->tipView()->frame().left(), card->ticketLabel()->frame().right() + 2);
    QVERIFY(card->tipView()->frame().right() <= right);
    QCOMPARE(card->tipView()->frame().center().y(), card->ticketLabel()->frame().center().y());
}

// Runs every private slot under a test application; the .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestGateTips)
#include "tst_views_gate_tips.moc"
