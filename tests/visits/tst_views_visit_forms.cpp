/*
 * Checks the visit result views one at a time on a bare 375-point-wide window. The views are the
 * three-way result toggle, the visit header for each data type, an option row, and the attend,
 * not-sure and note forms. ViewWorld frames a view at y 80 with the given height, adds it to the
 * window, lays it out and settles it, so geometry can be compared in points right after placing.
 * The margin test pushes a survey or prize-winner screen through a ShellFixture. It compares where
 * that screen's note text is drawn with the new-owner form's note, which is measured in a separate
 * ViewWorld in the same font.
 */
#include "DrawnPixels.h"
#include "ShellFixture.h"

#include "KMMarkInputCell.h"
#include "KMVisitOptionView.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitSurveyController.h"
#include "KMVisitUserInfoView.h"
#include "KMVisitWinDataController.h"
#include "PlaceholderTextView.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "NavigationController.h"
#include "Window.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// A bare window to put one view on, 375 points wide.
struct ViewWorld
{
    // Returns the view it was given, so a test can construct and place a view in one expression.
    // Every placed view is 375 points wide, which the centring checks rely on.
    template <class V> V *place(V *view, qreal height)
    {
        view->setFrame(QRectF(0, 80, 375, height));
        ui.window()->addSubview(view);
        view->layoutIfNeeded();
        settle();
        return view;
    }
    UiHarness ui;
};

// Builds a visit item with a fixed mobile and the ticket type "VIP票"; only the send time, in
// seconds since the epoch, and the name vary.
KMVisitItemInfo item(double sendTime, const QString &name)
{
    KMVisitItemInfo info;
    info.contactName = name;
    info.contactMobile = u"13812345678"_s;
    info.ticketTypeName = u"VIP票"_s;
    info.sendTime = sendTime;
    return info;
}

// Where the new-owner form's note draws `text` in `font`, from its box's top
// left corner: its box keeps the text in from the border by the margin the
// follow-up notes keep too.
QPoint ownerFormNoteTextAt(const QString &text, const QFont &font)
{
    // A fresh world of its own, so the owner form's note is measured alone on a window after the
    // screen's fixture has been destroyed.
    ViewWorld w;
    auto *cell = w.place(new KMMarkInputCell, 100);
    // Font and text are set before settling, because the drawn area depends on both.
    cell->textView()->setFont(font);
    cell->textView()->setText(text);
    settle();
    return drawnTextArea(cell->boxView()).topLeft();
}

} // namespace

class TestVisitForms : public QObject
{
    Q_OBJECT

private slots:
    void toggleStartsOnAttend();
    void toggleReportsAtOnceAndRecoloursAfterTheSlide();
    void headerPerType_data();
    void headerPerType();
    void headerTexts_data();
    void headerTexts();
    void headerTitleStaysUntilGivenAgain();
    void headerLongTextsStopBeforeTheirNeighbours_data();
    void headerLongTextsStopBeforeTheirNeighbours();
    void optionRowAnnouncesEveryWrite();
    void attendFormBusRow();
    void notSureFormStartsOnNotAnswered();
    void noteViewGrowsWithTheSms();
    void noteTextKeepsTheOwnerFormsMargin_data();
    void noteTextKeepsTheOwnerFormsMargin();
};

void TestVisitForms::toggleStartsOnAttend()
{
    ViewWorld w;
    auto *toggle = w.place(new KMVisitResultToggleView, 50);
    QSignalSpy toggled(toggle, &KMVisitResultToggleView::toggled);
    // Index 0 starts selected, and the 60-point indicator is centred under its button.
    QCOMPARE(toggle->currentIndex(), 0);
    const QList<ui::Button *> buttons = toggle->typeButtons();
    QCOMPARE(buttons.size(), 3);
    QVERIFY(buttons.at(0)->isSelected());
    QCOMPARE(toggle->indicatorLine()->frame().center().x(), buttons.at(0)->frame().center().x());
    QCOMPARE(toggle->indicatorLine()->frame().width(), 60.0);
    // The chosen title again: nothing.
    QVERIFY(tap(buttons.at(0)));
    QCOMPARE(toggled.count(), 0);
}

void TestVisitForms::toggleReportsAtOnceAndRecoloursAfterTheSlide()
{
    ViewWorld w;
    auto *toggle = w.place(new KMVisitResultToggleView, 50);
    QSignalSpy toggled(toggle, &KMVisitResultToggleView::toggled);
    // With animation on, the index changes and toggled fires at the tap. The selection itself
    // moves only when the slide ends, so button 0 stays selected until then.
    ui::Animation::setEnabled(true);
    const QList<ui::Button *> buttons = toggle->typeButtons();
    QVERIFY(tap(buttons.at(2)));
    QCOMPARE(toggle->currentIndex(), 2);
    QCOMPARE(toggled.count(), 1);
    // toggled's second argument carries the new index.
    QCOMPARE(toggled.at(0).at(1).toLongLong(), 2);
    QVERIFY(buttons.at(0)->isSelected());
    // Tapped again before the slide ends: reported again.
    QVERIFY(tap(buttons.at(2)));
    QCOMPARE(toggled.count(), 2);
    // 450 ms finish the slide. Animation is switched off again, because setEnabled is a class-wide
    // switch on ui::Animation.
    w.ui.advance(450);
    ui::Animation::setEnabled(false);
    QVERIFY(buttons.at(2)->isSelected());
    QVERIFY(!buttons.at(0)->isSelected());
    QCOMPARE(toggle->indicatorLine()->frame().center().x(), buttons.at(2)->frame().center().x());
}

void TestVisitForms::headerPerType_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("dispatch");
    QTest::addColumn<bool>("typeLine");
    // Type 0 is the only one with a dispatch button. Types 1 and 7 share the generic title, and
    // type 2, the prize winner, also hides the ticket-type line.
    QTest::newRow("own") << qint64(0) << u"正在回访自己的数据"_s << true << true;
    QTest::newRow("colleague") << qint64(1) << u"正在回访数据"_s << false << true;
    QTest::newRow("prize winner") << qint64(2) << u"正在回访中奖数据"_s << false << false;
    QTest::newRow("unknown") << qint64(7) << u"正在回访数据"_s << false << true;
}

void TestVisitForms::headerPerType()
{
    QFETCH(qint64, type);
    QFETCH(QString, title);
    QFETCH(bool, dispatch);
    QFETCH(bool, typeLine);
    ViewWorld w;
    auto *header = w.place(new KMVisitUserInfoView(type), KMVisitUserInfoView::kHeight);
    QSignalSpy patch(header, &KMVisitUserInfoView::patchTapped);
    QSignalSpy call(header, &KMVisitUserInfoView::phoneCallTapped);
    // A type 2 header is filled from a KMWinInfo; every other type is filled from a visit item.
    if (type == 2) {
        KMWinInfo win;
        win.contactName = u"赵六"_s;
        header->configForWinInfo(win);
    } else {
        header->configForVisitItem(item(1714521600, u"赵六"_s));
    }
    header->layoutIfNeeded();
    QCOMPARE(header->titleLabel()->text(), title);
    QCOMPARE(header->dispatchButton()->isVisible(), dispatch);
    QCOMPARE(header->typeLabel()->isVisible(), typeLine);
    // tap reports whether the button could be tapped, so it must fail while dispatch is hidden;
    // patchTapped therefore fires only for own data.
    QCOMPARE(tap(header->dispatchButton()), dispatch);
    QCOMPARE(patch.count(), dispatch ? 1 : 0);
    QVERIFY(tap(header->callButton()));
    QCOMPARE(call.count(), 1);
    // The winner's date moves to the left margin, under the name.
    const qreal dateLeft = header->dateLabel()->frame().left();
    // The winner's date sits 15 points from the left edge. Otherwise it lines up with the phone
    // label, which is centred on the 375-point width.
    QCOMPARE(dateLeft, type == 2 ? 15.0 : header->phoneLabel()->frame().left());
    QCOMPARE(header->phoneLabel()->frame().center().x(), 375.0 / 2);
}

void TestVisitForms::headerTexts_data()
{
    QTest::addColumn<double>("sendTime");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nameText");
    QTest::addColumn<QString>("dateText");
    // Seconds for 10:00 local time on 2024-05-01; the header shows only the date part.
    const double seconds = QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toSecsSinceEpoch();
    QTest::newRow("known") << seconds << u"张三"_s << u"姓名：张三"_s << u"送票时间：2024-05-01"_s;
    // A zero or negative time leaves the date label as its bare prefix, and an empty name leaves
    // only the name prefix.
    QTest::newRow("no date, no name") << 0.0 << u""_s << u"姓名："_s << u"送票时间："_s;
    QTest::newRow("negative date") << -5.0 << u"张三"_s << u"姓名：张三"_s << u"送票时间："_s;
}

void TestVisitForms::headerTexts()
{
    QFETCH(double, sendTime);
    QFETCH(QString, name);
    QFETCH(QString, nameText);
    QFETCH(QString, dateText);
    ViewWorld w;
    auto *header = w.place(new KMVisitUserInfoView(0), KMVisitUserInfoView::kHeight);
    header->configForVisitItem(item(sendTime, name));
    QCOMPARE(header->nameLabel()->text(), nameText);
    QCOMPARE(header->dateLabel()->text(), dateText);
    QCOMPARE(header->typeLabel()->text(), u"票类型：VIP票"_s);

    // A winner header on the same window formats name and date the same way from KMWinInfo's time,
    // but hides the ticket-type line.
    auto *winHeader = w.place(new KMVisitUserInfoView(2), KMVisitUserInfoView::kHeight);
    KMWinInfo win;
    win.contactName = name;
    win.time = sendTime;
    winHeader->configForWinInfo(win);
    QCOMPARE(winHeader->nameLabel()->text(), nameText);
    QCOMPARE(winHeader->dateLabel()->text(), dateText);
    QVERIFY(!winHeader->typeLabel()->isVisible());
}

void TestVisitForms::headerTitleStaysUntilGivenAgain()
{
    ViewWorld w;
    auto *header = w.place(new KMVisitUserInfoView(1), KMVisitUserInfoView::kHeight);
    // A title given with one item stays when the next call gives none, while the name follows the
    // new item.
    header->configForVisitItem(item(0, u"张三"_s), u"正在回访 李四 的数据"_s);
    header->configForVisitItem(item(0, u"王五"_s));
    QCOMPARE(header->titleLabel()->text(), u"正在回访 李四 的数据"_s);
    QCOMPARE(header->nameLabel()->text(), u"姓名：王五"_s);
}

void TestVisitForms::headerLongTextsStopBeforeTheirNeighbours_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ticketType");
    QTest::addColumn<bool>("nameCut");
    QTest::addColumn<bool>("typeCut");
    const QString longType = u"2026春季家博会通用VIP贵宾票（含停车）"_s;
    QTest::newRow("own data, short texts")
        << qint64(0) << u"张三"_s << u"VIP票"_s << false << false;
    QTest::newRow("own data, long type") << qint64(0) << u"张三"_s << longType << false << true;
    QTest::newRow("a colleague's data, long type")
        << qint64(1) << u"张三"_s << longType << false << true;
    // A type with no blanks must be cut as well, so cutting is not limited to word breaks.
    QTest::newRow("long type without blanks")
        << qint64(0) << u"张三"_s << u"EXHIBITIONVIPTICKETWITHPARKING"_s << false << true;
    QTest::newRow("long name") << qint64(1) << u"欧阳娜娜娜娜娜娜娜娜娜"_s << u"VIP票"_s << true
                               << false;
}

// The name shares its line with the phone, the ticket type with the date: a
// long name or type ends in "…" before the line beside it, which shows whole.
void TestVisitForms::headerLongTextsStopBeforeTheirNeighbours()
{
    QFETCH(qint64, type);
    QFETCH(QString, name);
    QFETCH(QString, ticketType);
    QFETCH(bool, nameCut);
    QFETCH(bool, typeCut);
    ViewWorld w;
    auto *header = w.place(new KMVisitUserInfoView(type), KMVisitUserInfoView::kHeight);
    KMVisitItemInfo info =
        item(QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toSecsSinceEpoch(), name);
    info.ticketTypeName = ticketType;
    header->configForVisitItem(info);
    header->layoutIfNeeded();

    // Checks one pair of labels. The cut label must end before the whole one starts, and the whole
    // one must show its full text. The cut one must show a prefix of its text, ending in "…"
    // exactly when isCut.
    const auto besides = [](ui::Label *cut, ui::Label *whole, bool isCut) {
        QVERIFY2(cut->frame().right() < whole->frame().left(),
                 qPrintable(u"%1 ends at %2, %3 starts at %4"_s.arg(cut->text())
                                .arg(cut->frame().right())
                                .arg(whole->text())
                                .arg(whole->frame().left())));
        QCOMPARE(whole->displayedText(), whole->text());
        const QString shown = cut->displayedText();
        QCOMPARE(shown.endsWith(u'…'), isCut);
        QVERIFY2(cut->text().startsWith(shown.chopped(isCut ? 1 : 0)), qPrintable(shown));
        // When cut, the prefix plus "…" must still be shorter than the text plus one, so at least
        // one character was dropped; when not cut, the shown text must be no shorter than the
        // text.
        QCOMPARE(shown.size() < cut->text().size() + (isCut ? 1 : 0), isCut);
    };
    besides(header->nameLabel(), header->phoneLabel(), nameCut);
    besides(header->typeLabel(), header->dateLabel(), typeCut);
    QCOMPARE(header->typeLabel()->text(), u"票类型："_s + ticketType);
    QCOMPARE(header->dateLabel()->text(), u"送票时间：2024-05-01"_s);
    // The phone line stays centred, and the date under it.
    QCOMPARE(header->phoneLabel()->frame().center().x(), 375.0 / 2);
    QCOMPARE(header->dateLabel()->frame().left(), header->phoneLabel()->frame().left());
}

void TestVisitForms::optionRowAnnouncesEveryWrite()
{
    ViewWorld w;
    auto *row = w.place(new KMVisitOptionView, 50);
    row->setTitle(u"交通方式"_s);
    settle();
    // The spies attach after setTitle, so only the four option writes are counted; the repeated
    // value and the null one each emit too.
    QSignalSpy changes(row, &KMVisitOptionView::optionTitleChanged);
    QSignalSpy taps(row, &KMVisitOptionView::optionTapped);
    row->setOptionTitle(u"索凡大巴"_s);
    row->setOptionTitle(u"自己去"_s);
    row->setOptionTitle(u"自己去"_s);
    row->setOptionTitle(QString());
    QCOMPARE(changes.count(), 4);
    QVERIFY(row->optionTitle().isEmpty());
    // Only the box reacts.
    QVERIFY(tap(row->titleLabel()));
    QCOMPARE(taps.count(), 0);
    QVERIFY(tap(row->optionBox()));
    QCOMPARE(taps.count(), 1);
    // The option box keeps 15 points clear of the title and ends 15 points before the right edge.
    QVERIFY(row->optionBox()->frame().left() >= row->titleLabel()->frame().right() + 15);
    QCOMPARE(row->optionBox()->frame().right(), 375.0 - 15);
}

void TestVisitForms::attendFormBusRow()
{
    ViewWorld w;
    auto *form = w.place(new KMVisitAttendView, 500);
    const qreal trafficBottom = form->trafficView()->frame().bottom();
    // By default, the attend time sits 8 points from the top, the bus row is hidden, and the note
    // starts 15 points under the traffic row.
    QCOMPARE(form->attendTimeView()->frame().top(), 8.0);
    QVERIFY(!form->busLineView()->isVisible());
    QCOMPARE(form->noteView()->frame().top(), trafficBottom + 15);
    const qreal height = form->sizeThatFits(QSizeF(375, 0)).height();

    // Showing the bus line adds a full-width 50-point row right under the traffic row. The note
    // moves down by 50, and the fitting height grows by exactly 50.
    form->updateBusLineDisplay(true);
    QVERIFY(form->busLineView()->isVisible());
    QCOMPARE(form->busLineView()->frame(), QRectF(0, trafficBottom, 375, 50));
    QCOMPARE(form->noteView()->frame().top(), trafficBottom + 50 + 15);
    QCOMPARE(form->sizeThatFits(QSizeF(375, 0)).height(), height + 50);

    form->trafficView()->setOptionTitle(u"索凡大巴"_s);
    pasteText(form->noteView()->remarkView(), u"备注"_s);
    // resetDataDisplay clears the traffic choice and the remark, but leaves the bus row as it was.
    form->resetDataDisplay();
    QVERIFY(form->trafficView()->optionTitle().isEmpty());
    QVERIFY(form->noteView()->remark().isEmpty());
    // Hiding the row is left to whoever listens to the traffic row.
    QVERIFY(form->busLineView()->isVisible());
}

void TestVisitForms::notSureFormStartsOnNotAnswered()
{
    ViewWorld w;
    auto *form = w.place(new KMVisitNotSureView, 400);
    QCOMPARE(form->reasonOptionView()->title(), u"回访结果"_s);
    QCOMPARE(form->reasonOptionView()->optionTitle(), u"未接听"_s);
    form->reasonOptionView()->setOptionTitle(u"关机"_s);
    form->noteView()->setExtendInfo(u"短信"_s);
    // Resetting restores the default reason and clears the SMS label that setExtendInfo filled.
    form->resetDataDisplay();
    QCOMPARE(form->reasonOptionView()->optionTitle(), u"未接听"_s);
    QVERIFY(form->noteView()->smsLabel()->text().isEmpty());
}

void TestVisitForms::noteViewGrowsWithTheSms()
{
    ViewWorld w;
    auto *note = w.place(new KMVisitNoteView, 145);
    QCOMPARE(note->remarkView()->placeholder(), u"回访备注"_s);
    // With no SMS text, the note view fits in 145 points.
    QCOMPARE(note->sizeThatFits(QSizeF(375, 0)).height(), 145.0);
    QSignalSpy grew(note, &KMVisitNoteView::contentHeightChanged);
    // Six repeats of a long SMS emit contentHeightChanged once and add more than 60 points to the
    // fitting height.
    note->setExtendInfo(QString(u"尊敬的业主，您好，欢迎参加本周末的家装博览会，"_s).repeated(6));
    QCOMPARE(grew.count(), 1);
    const qreal tall = note->sizeThatFits(QSizeF(375, 0)).height();
    QVERIFY2(tall > 145 + 60, qPrintable(QString::number(tall)));
    note->setFrame(QRectF(0, 80, 375, tall));
    note->layoutIfNeeded();
    // The SMS box takes all but 115 points of the view's height. For example, a fitting height of
    // 300 leaves a 185-point box.
    QCOMPARE(note->smsBox()->frame().height(), tall - 115);
    // Clearing the extend info brings the fitting height back to 145, and the remark is still
    // empty.
    note->setExtendInfo(QString());
    QCOMPARE(note->sizeThatFits(QSizeF(375, 0)).height(), 145.0);
    QVERIFY(note->remark().isEmpty());
}

void TestVisitForms::noteTextKeepsTheOwnerFormsMargin_data()
{
    QTest::addColumn<bool>("winner");
    QTest::newRow("survey") << false;
    QTest::newRow("prize winner") << true;
}

// The follow-up notes draw their text as far in from their border as the
// new-owner form's note does from its box's, not a pixel off the border.
void TestVisitForms::noteTextKeepsTheOwnerFormsMargin()
{
    QFETCH(bool, winner);
    const QString text = u"下午回电"_s;
    // These are set inside the block below and read after it, so the fixture and screen are gone
    // before the owner form is measured.
    QPoint expected;
    QRect drawn;
    QFont font;
    {
        ShellFixture f;
        f.launch();
        ui::ViewController *screen = nullptr;
        // Both screens are built from minimal JSON sharing fair id F9; only the path to their note
        // differs.
        if (winner)
            screen =
                new KMVisitWinDataController(KMWinInfo::fromJson({{u"contacts_name"_s, u"张三"_s},
                                                                  {u"win_id"_s, u"W1"_s},
                                                                  {u"fair_id"_s, u"F9"_s}}));
        else
            screen = new KMVisitSurveyController(
                KMVisitItemInfo::fromJson({{u"id"_s, u"V1"_s}, {u"fair_id"_s, u"F9"_s}}), false);
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(400);
        // The winner screen exposes its remark view directly, while the survey reaches it through
        // the attend form's note view.
        PlaceholderTextView *note =
            winner ? static_cast<KMVisitWinDataController *>(screen)->remarkView()
                   : static_cast<KMVisitSurveyController *>(screen)
                         ->attendView()
                         ->noteView()
                         ->remarkView();
        note->setText(text);
        settle();
        drawn = drawnTextArea(note);
        // The note's font is carried over, so both measurements draw the same text in the same
        // font.
        font = note->font();
    }
    expected = ownerFormNoteTextAt(text, font);
    QVERIFY(!drawn.isEmpty());
    // The owner form's text sits at least 7 pixels in, so matching it rules out text drawn against
    // the border.
    QVERIFY2(expected.x() >= 7, qPrintable(u"the owner form's note: %1 px in"_s.arg(expected.x())));
    QCOMPARE(drawn.topLeft(), expected);
}

QTEST_MAIN(TestVisitForms)
#include "tst_views_visit_forms.moc"
