/*
 * Tests the ticket-check result head: its state banner and tip, the optional gift banner, the four
 * detail rows with their pictures, the check-history box and its record cells, and how these lay
 * out across screen widths. Each test builds a result model from passedTicket, changes a few
 * fields, and wraps it in a Head, which sizes the view to the screen, adds it to the key window
 * and settles layout before any frame is read. Screen size is set before the AppTestWorld is made,
 * and cleanup resets it so no width leaks into the next test.
 */
#include "AppTestWorld.h"

#include "KMCheckTkDisplayCellView.h"
#include "KMCheckTkResultHead.h"
#include "KMCTRecordCell.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "Screen.h"
#include "Window.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Baseline model: ticket state "1" gives the success banner, contacts state "0" an ordinary owner,
// fair type "1" the shopping picture; no gift count or history is set.
KMCheckTicketResultModel passedTicket()
{
    KMCheckTicketResultModel m;
    m.ticket_state = u"1"_s;
    m.contacts_state = u"0"_s;
    m.contacts_name = u"张三"_s;
    m.ticket_num = u"T20180803001"_s;
    m.contacts_mobile = u"13800000002"_s;
    m.ticket_price = u"¥20"_s;
    m.fair_name = u"2018夏季家博会"_s;
    m.fairtype_id = u"1"_s;
    return m;
}

// Entry i is stamped 3600 s earlier than entry i-1, so entry 0 is the newest; each has
// refund_deposit "0", so no row shows the refund note.
QList<KMCheckTicketHistoryModel> history(int count)
{
    QList<KMCheckTicketHistoryModel> list;
    for (int i = 0; i < count; ++i) {
        KMCheckTicketHistoryModel entry;
        entry.c_time = QString::number(1533283200 - 3600 * i);
        entry.refund_deposit = u"0"_s;
        list << entry;
    }
    return list;
}

// The head as the result screen shows it: on the window, the screen's width.
struct Head
{
    // Owned here, so the view goes away with the Head; since a Head is declared after the test's
    // AppTestWorld, it is destroyed first.
    std::unique_ptr<KMCheckTkResultHead> view;
    explicit Head(const KMCheckTicketResultModel &model, qreal height = 600)
        : view(std::make_unique<KMCheckTkResultHead>(QRectF(0, 0, ui::Screen::width(), height),
                                                     model))
    {
        // Layout and the text and tap helpers below work on the view as placed on the key window,
        // so it is attached and settled before any assertion.
        ui::Window::keyWindow()->addSubview(view.get());
        settle();
    }
    KMCheckTkResultHead *operator->() const { return view.get(); }
};

// A missing picture gives a null string, so data rows can expect QString() for "no picture".
QString imageOf(ui::ImageView *view)
{
    return view ? view->imageName() : QString();
}

} // namespace

class TestCheckHead : public QObject
{
    Q_OBJECT

private slots:
    // Tests that call Screen::setSize would otherwise leave their width for the next test.
    void cleanup() { ui::Screen::reset(); }
    void stateBanner_data();
    void stateBanner();
    void giftBanner_data();
    void giftBanner();
    void nameRowPictures_data();
    void nameRowPictures();
    void priceSitsOnItsTag();
    void longValuesEndBeforeThePictures_data();
    void longValuesEndBeforeThePictures();
    void historyBox_data();
    void historyBox();
    void historyRowsCountDownAndScroll();
    void historyRow_data();
    void historyRow();
    void narrowScreen_data();
    void narrowScreen();
};

// A ticket state whose leading number is 1 picks the success or warning banner by contacts state;
// any other state, including empty or missing, picks the error banner whatever the contacts state.
void TestCheckHead::stateBanner_data()
{
    QTest::addColumn<QString>("ticketState");
    QTest::addColumn<QString>("contactsState");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("tip");

    const QString success = u"KM_CT_TopState_Success"_s;
    const QString warning = u"KM_CT_TopState_Warning"_s;
    const QString error = u"KM_CT_TopState_Error"_s;
    QTest::newRow("ordinary") << u"1"_s << u"0"_s << success << u"KM_CT_TopTip_Success"_s;
    QTest::newRow("no contacts state")
        << u"1"_s << QString() << success << u"KM_CT_TopTip_Success"_s;
    QTest::newRow("student") << u"1"_s << u"1001"_s << warning << u"KM_CT_TopTip_Student"_s;
    QTest::newRow("warning") << u"1"_s << u"1002"_s << warning << u"KM_CT_TopTip_Warning"_s;
    QTest::newRow("business") << u"1"_s << u"1003"_s << warning << u"KM_CT_TopTip_Businesse"_s;
    QTest::newRow("7 is black-listed") << u"1"_s << u"7"_s << warning << u"KM_CT_TopTip_Black"_s;
    QTest::newRow("1004 is black-listed")
        << u"1"_s << u"1004"_s << warning << u"KM_CT_TopTip_Black"_s;
    // Only the leading number is read: "1 passed" counts as 1 and "1001x" as 1001.
    QTest::newRow("leading number")
        << u"1 passed"_s << u"1001x"_s << warning << u"KM_CT_TopTip_Student"_s;
    QTest::newRow("failed, ordinary owner") << u"0"_s << u"0"_s << error << u"KM_CT_TopTip_Error"_s;
    QTest::newRow("failed, student") << u"2"_s << u"1001"_s << error << u"KM_CT_TopTip_Error"_s;
    QTest::newRow("empty state") << QString(u""_s) << u"0"_s << error << u"KM_CT_TopTip_Error"_s;
    QTest::newRow("missing state") << QString() << u"0"_s << error << u"KM_CT_TopTip_Error"_s;
}

void TestCheckHead::stateBanner()
{
    QFETCH(QString, ticketState);
    QFETCH(QString, contactsState);
    QFETCH(QString, banner);
    QFETCH(QString, tip);
    AppTestWorld world;
    KMCheckTicketResultModel model = passedTicket();
    model.ticket_state = ticketState;
    model.contacts_state = contactsState;
    Head head(model);

    QCOMPARE(imageOf(head->stateImageView()), banner);
    QCOMPARE(head->stateImageView()->frame(), QRectF(0, 0, 375, 62));
    QCOMPARE(imageOf(head->tipImageView()), tip);
    // At 375 pt the 216-pt tip is centred: (375 - 216) / 2 = 79.5.
    QCOMPARE(head->tipImageView()->frame(), QRectF(79.5, 3, 216, 56));

    const bool failed = banner == u"KM_CT_TopState_Error"_s;
    // The reason button is present exactly when the banner is the error one.
    QCOMPARE(findByText(u"查看原因"_s, head.view.get()) != nullptr, failed);
    if (!failed)
        return;
    QCOMPARE(head->errorBtn()->frame(), QRectF(290, 13, 55, 36));
    QSignalSpy reasons(head.view.get(), &KMCheckTkResultHead::didClickErrorBtnBlock);
    QVERIFY(tapText(u"查看原因"_s, head.view.get()));
    QCOMPARE(reasons.count(), 1);
}

// A gift count shows the banner only when its leading number is above zero; "无" and "0" give none.
void TestCheckHead::giftBanner_data()
{
    QTest::addColumn<QString>("giftNum");
    QTest::addColumn<QString>("countText"); // empty: no gift banner
    QTest::addColumn<qreal>("rowsTop");
    QTest::newRow("none") << u"0"_s << QString() << 74.0;
    QTest::newRow("missing") << QString() << QString() << 74.0;
    QTest::newRow("not a number") << u"无"_s << QString() << 74.0;
    QTest::newRow("three") << u"3"_s << u"(礼品3个，待领取)"_s << 152.0;
    QTest::newRow("leading number") << u"12件"_s << u"(礼品12个，待领取)"_s << 152.0;
}

// Without the banner, rows start at 74 (62-pt state banner plus 12); with it at 152 (62 + 90).
// Each row is 65 tall, so the history box starts 4 × 65 = 260 below the first row.
void TestCheckHead::giftBanner()
{
    QFETCH(QString, giftNum);
    QFETCH(QString, countText);
    QFETCH(qreal, rowsTop);
    AppTestWorld world;
    KMCheckTicketResultModel model = passedTicket();
    model.gift_num = giftNum;
    Head head(model);

    const QList<KMCheckTkDisplayCellView *> rows = head->displayRows();
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rows.at(i)->frame(), QRectF(0, rowsTop + 65 * i, 375, 65));
    QCOMPARE(head->historyBoxView()->frame().top(), rowsTop + 260);

    if (countText.isEmpty()) {
        QVERIFY(!head->giftBannerView());
        QVERIFY(!findByText(u"查看礼品"_s, head.view.get()));
        return;
    }
    QCOMPARE(head->giftBannerView()->frame(), QRectF(0, 62, 375, 90));
    QCOMPARE(head->giftCountLabel()->text(), countText);
    QCOMPARE(head->giftTitleLabel()->frame(), QRectF(105, 10, 235, 25));
    // The button 12 pt in from the ticket picture's right, 8 pt up from its bottom.
    QCOMPARE(head->getTicketBtn()->frame(), QRectF(345 - 12 - 70, 66 - 8 - 20, 70, 20));
    // The count label ends 5 pt before the 70-pt button: 235 - 70 - 5 = 160 wide.
    QCOMPARE(head->giftCountLabel()->frame(), QRectF(105, 38, 235 - 70 - 5, 20));
    QSignalSpy gifts(head.view.get(), &KMCheckTkResultHead::didClickGetTicketBlock);
    QVERIFY(tapText(u"查看礼品"_s, head.view.get()));
    QCOMPARE(gifts.count(), 1);
}

// Fair type "1" gives the shopping picture and any other value, empty or missing, the other one;
// refund values "1" to "3" each pick their own tip picture, and anything else shows none.
void TestCheckHead::nameRowPictures_data()
{
    QTest::addColumn<QString>("fairtypeId");
    QTest::addColumn<QString>("refundDeposit");
    QTest::addColumn<QString>("ticketImage");
    QTest::addColumn<QString>("refundImage");
    const QString shopping = u"KM_CT_Ticket_Shopping"_s;
    const QString wedding = u"KM_CT_Ticket_Widding"_s;
    QTest::newRow("shopping, refund 2") << u"1"_s << u"2"_s << shopping << u"icon_refund_tips2"_s;
    QTest::newRow("other, refund 1") << u"2"_s << u"1"_s << wedding << u"icon_refund_tips1"_s;
    QTest::newRow("empty type, refund 3") << u""_s << u"3"_s << wedding << u"icon_refund_tips3"_s;
    QTest::newRow("missing type, refund 0") << QString() << u"0"_s << wedding << QString();
    QTest::newRow("refund 4") << u"1"_s << u"4"_s << shopping << QString();
    QTest::newRow("refund missing") << u"1"_s << QString() << shopping << QString();
    // Compared as text, not read as a number.
    QTest::newRow("refund 02") << u"1"_s << u"02"_s << shopping << QString();
}

void TestCheckHead::nameRowPictures()
{
    QFETCH(QString, fairtypeId);
    QFETCH(QString, refundDeposit);
    QFETCH(QString, ticketImage);
    QFETCH(QString, refundImage);
    AppTestWorld world;
    KMCheckTicketResultModel model = passedTicket();
    model.fairtype_id = fairtypeId;
    model.refund_deposit = refundDeposit;
    Head head(model);

    KMCheckTkDisplayCellView *name = head->displayRows().at(0);
    QCOMPARE(name->leftTitleLabel()->text(), u"姓 名:"_s);
    QCOMPARE(name->leftContentLabel()->text(), u"张三"_s);
    QCOMPARE(imageOf(name->indicatorImage()), ticketImage);
    // The ticket picture follows the name 4 pt after its end.
    QCOMPARE(name->indicatorImage()->frame().left(), name->leftContentLabel()->frame().right() + 4);
    QCOMPARE(imageOf(name->rightImage()), refundImage);
    if (name->rightImage())
        QCOMPARE(name->rightImage()->frame().right(), 375.0 - 15);
    // No other row has a picture after its value.
    for (int i = 1; i < 4; ++i)
        QVERIFY(!head->displayRows().at(i)->indicatorImage());
}

// Checks the four rows' titles and values in order, the divider under all but the last, and the
// price label placed inside its tag picture on the phone row.
void TestCheckHead::priceSitsOnItsTag()
{
    AppTestWorld world;
    Head head(passedTicket());
    const QList<KMCheckTkDisplayCellView *> rows = head->displayRows();
    const QStringList titles{u"姓 名:"_s, u"票 号:"_s, u"手机号:"_s, u"活 动:"_s};
    const QStringList values{u"张三"_s, u"T20180803001"_s, u"13800000002"_s, u"2018夏季家博会"_s};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rows.at(i)->leftTitleLabel()->text(), titles.at(i));
        QCOMPARE(rows.at(i)->leftContentLabel()->text(), values.at(i));
        QCOMPARE(rows.at(i)->bottomLineView() != nullptr, i < 3);
    }

    KMCheckTkDisplayCellView *phone = rows.at(2);
    ui::ImageView *tag = phone->rightImage();
    QCOMPARE(imageOf(tag), u"KM_CT_TicketPriceBg"_s);
    QCOMPARE(tag->frame().right(), 375.0 - 15);
    // 32.5 is half the 65-pt row, so the tag is vertically centred in it.
    QCOMPARE(tag->frame().center().y(), 32.5);
    ui::Label *price = phone->rightContentLabel();
    // The price is a subview of the tag, so its frame is in the tag's coordinates.
    QCOMPARE(price->superview(), tag);
    QCOMPARE(price->text(), u"¥20"_s);
    QCOMPARE(price->frame().right(), tag->frame().width() - 25);
    QCOMPARE(price->frame().center().y(), tag->frame().height() / 2);
    QCOMPARE(price->textColor(), QColor(Qt::white));
}

// Rows 0 and 2 are the ones with pictures after the value; the narrow case checks the same room at
// 320 pt.
void TestCheckHead::longValuesEndBeforeThePictures_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("refundDeposit");
    QTest::addColumn<qreal>("width");
    const QString longName = u"欧阳诸葛司马上官慕容长孙宇文皇甫东方令狐独孤"_s;
    QTest::newRow("name, ticket and refund pictures") << 0 << u"2"_s << 375.0;
    QTest::newRow("name, ticket picture only") << 0 << u"0"_s << 375.0;
    QTest::newRow("name on a narrow screen") << 0 << u"1"_s << 320.0;
    QTest::newRow("phone and its price tag") << 2 << u"0"_s << 375.0;
}

// A long value is cut short with "…" in the room left of the pictures; it
// never runs under them.
void TestCheckHead::longValuesEndBeforeThePictures()
{
    QFETCH(int, row);
    QFETCH(QString, refundDeposit);
    QFETCH(qreal, width);
    // Must come before AppTestWorld and Head so the head is built at this width.
    ui::Screen::setSize(QSizeF(width, 568));
    AppTestWorld world;
    KMCheckTicketResultModel model = passedTicket();
    model.contacts_name = u"欧阳诸葛司马上官慕容长孙宇文皇甫东方令狐独孤"_s;
    model.contacts_mobile = u"13800000002 转 8001 转 8002 转 8003 转 8004"_s;
    model.refund_deposit = refundDeposit;
    Head head(model);

    KMCheckTkDisplayCellView *view = head->displayRows().at(row);
    ui::Label *value = view->leftContentLabel();
    // The value's width with no limit; a smaller frame proves it was cut.
    const qreal natural = value->sizeThatFits(QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).width();
    QVERIFY2(value->frame().width() < natural, "the value was not cut short");
    QCOMPARE(value->frame().left(), view->leftTitleLabel()->frame().right() + 4);
    qreal valueEnd = value->frame().right();
    // When there is a ticket picture, the room for the value ends at the picture's right edge
    // rather than the value's.
    if (ui::ImageView *ticket = view->indicatorImage()) {
        QCOMPARE(ticket->frame().left(), valueEnd + 4);
        valueEnd = ticket->frame().right();
    }
    // 4 pt before the right picture, or the row's 15-pt margin.
    const qreal rightEnd = view->rightImage() ? view->rightImage()->frame().left() - 4 : width - 15;
    QVERIFY2(valueEnd <= rightEnd,
             qPrintable(u"ends at %1, the room at %2"_s.arg(valueEnd).arg(rightEnd)));
    // The whole room is used.
    QVERIFY(valueEnd > rightEnd - 1);
}

// The box is a 33-pt header plus 25 pt per row, shown rows capped at four: 1 → 58, 3 → 33 + 75 =
// 108, 4 or more → 33 + 100 = 133. With no entries the 25-pt space holds the empty label instead.
void TestCheckHead::historyBox_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<qreal>("height");
    QTest::newRow("none") << 0 << 58.0;
    QTest::newRow("one") << 1 << 58.0;
    QTest::newRow("three") << 3 << 108.0;
    QTest::newRow("four") << 4 << 133.0;
    QTest::newRow("five") << 5 << 133.0;
    QTest::newRow("seven") << 7 << 133.0;
}

void TestCheckHead::historyBox()
{
    QFETCH(int, entries);
    QFETCH(qreal, height);
    AppTestWorld world;
    KMCheckTicketResultModel model = passedTicket();
    model.history_list = history(entries);
    Head head(model);

    // Top 334 is 74 + 260, the first row's top plus four rows, as no gift is set.
    QCOMPARE(head->historyBoxView()->frame(), QRectF(15, 334, 345, height));
    if (entries == 0) {
        QVERIFY(!head->historyTableView());
        QCOMPARE(head->noHistoryLabel()->text(), u"无检票记录"_s);
        QCOMPARE(head->noHistoryLabel()->frame(), QRectF(0, 33, 345, 25));
        return;
    }
    QVERIFY(!head->noHistoryLabel());
    // The table takes everything under the header; with 7 entries it is 100 tall but still holds
    // all 7 rows.
    QCOMPARE(head->historyTableView()->frame(), QRectF(0, 33, 345, height - 33));
    QCOMPARE(head->historyTableView()->numberOfRows(0), entries);
}

// Only four rows fit, so each row is scrolled into view before its cell is fetched; row n shows a
// count of 7 - n, so the first row, holding the newest entry, carries the highest count.
void TestCheckHead::historyRowsCountDownAndScroll()
{
    AppTestWorld world;
    KMCheckTicketResultModel model = passedTicket();
    model.history_list = history(7);
    Head head(model);
    ui::TableView *table = head->historyTableView();

    QStringList counts;
    for (int row = 0; row < 7; ++row) {
        table->scrollToRow({0, row}, ui::TableView::ScrollPosition::None, false);
        settle();
        auto *cell = qobject_cast<KMCTRecordCell *>(table->cellForRow({0, row}));
        QVERIFY2(cell, qPrintable(u"row %1 not shown"_s.arg(row)));
        counts << cell->ctCountLabel()->text();
    }
    QCOMPARE(counts, (QStringList{u"[已检7次]"_s, u"[已检6次]"_s, u"[已检5次]"_s, u"[已检4次]"_s,
                                  u"[已检3次]"_s, u"[已检2次]"_s, u"[已检1次]"_s}));
    // Four rows fill the box; the last ones were scrolled into it.
    QVERIFY(table->contentOffset().y() > 0);
}

// The refund note is hidden only for the exact text "0"; "00", empty and missing all show it.
void TestCheckHead::historyRow_data()
{
    QTest::addColumn<QString>("refundDeposit");
    QTest::addColumn<bool>("refundShown");
    QTest::newRow("0: none refunded") << u"0"_s << false;
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("missing") << QString() << true;
    QTest::newRow("empty") << u""_s << true;
    QTest::newRow("00") << u"00"_s << true;
}

void TestCheckHead::historyRow()
{
    QFETCH(QString, refundDeposit);
    QFETCH(bool, refundShown);
    AppTestWorld world;
    // Built alone, without a table, to check one record cell's text and spacing at the box's
    // 345-pt width.
    KMCTRecordCell cell(u"row"_s);
    cell.setFrame(QRectF(0, 0, 345, 25));
    KMCheckTicketHistoryModel entry;
    entry.refund_deposit = refundDeposit;
    entry.c_time = u"1533283200"_s;
    // The count passed here, 3, is what the count label shows.
    cell.configCTRecordCellWithModel(entry, 3);
    cell.layoutIfNeeded();

    QCOMPARE(cell.ctCountLabel()->text(), u"[已检3次]"_s);
    // The note's text is always set; only its hidden flag changes.
    QCOMPARE(cell.refundTipLabel()->isHidden(), !refundShown);
    QCOMPARE(cell.refundTipLabel()->text(), u"[同时押金已退]"_s);
    // Formatted in the zone fixed by main, so this text holds on any machine.
    QCOMPARE(cell.ctDateLabel()->text(), u"2018-08-03 16:00"_s);
    QCOMPARE(cell.ctDateLabel()->frame().right(), 345.0 - 12);
    QVERIFY(cell.ctDateLabel()->frame().left() >= cell.refundTipLabel()->frame().right() + 5);
    QCOMPARE(cell.refundTipLabel()->frame().left(), cell.ctCountLabel()->frame().right() + 4);
}

// Column values per width: tip and reason-button left edges, gift title frame, and font pixel
// sizes; 320 gets smaller fonts (15 and 13 against 17 and 15).
void TestCheckHead::narrowScreen_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("tipX");
    QTest::addColumn<qreal>("reasonX");
    QTest::addColumn<QRectF>("giftTitle");
    QTest::addColumn<int>("giftTitleSize");
    QTest::addColumn<int>("rowFontSize");
    QTest::newRow("320") << 320.0 << 32.0 << 250.0 << QRectF(80, 10, 200, 25) << 15 << 13;
    QTest::newRow("375") << 375.0 << 79.5 << 290.0 << QRectF(105, 10, 235, 25) << 17 << 15;
    QTest::newRow("414") << 414.0 << 99.0 << 329.0 << QRectF(105, 10, 274, 25) << 17 << 15;
}

void TestCheckHead::narrowScreen()
{
    QFETCH(qreal, width);
    QFETCH(qreal, tipX);
    QFETCH(qreal, reasonX);
    QFETCH(QRectF, giftTitle);
    QFETCH(int, giftTitleSize);
    QFETCH(int, rowFontSize);
    ui::Screen::setSize(QSizeF(width, 568));
    AppTestWorld world;
    KMCheckTicketResultModel model = passedTicket();
    // A failed ticket with one gift, so the reason button and gift banner both exist to be
    // measured.
    model.ticket_state = u"0"_s;
    model.gift_num = u"1"_s;
    Head head(model);

    QCOMPARE(head->tipImageView()->frame().left(), tipX);
    QCOMPARE(head->errorBtn()->frame().left(), reasonX);
    QCOMPARE(head->giftTitleLabel()->frame(), giftTitle);
    QCOMPARE(head->giftTitleLabel()->font().pixelSize(), giftTitleSize);
    QCOMPARE(head->giftTitleLabel()->font().bold(), true);
    for (KMCheckTkDisplayCellView *row : head->displayRows()) {
        QCOMPARE(row->frame().width(), width);
        QCOMPARE(row->leftTitleLabel()->font().pixelSize(), rowFontSize);
        QCOMPARE(row->leftContentLabel()->font().pixelSize(), rowFontSize);
    }
}

int main(int argc, char **argv)
{
    // History dates are shown in the device's zone: fix it before anything reads the time.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QApplication app(argc, argv);
    TestCheckHead test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_views_check_head.moc"
