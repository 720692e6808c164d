/*
 * Qt Test cases for the decoration-progress screen and for its row in the customer record form.
 * They run inside a ShellFixture that launches the app shell with a scripted ERP backend.
 * ProgressWorld pushes a KMCustomerEditProgressVC over the main screen, collects each text the
 * screen hands back through didUpdateProgressDoneBlock, and reads the calls made to the
 * set-owner-info method. Tests tick rows and script the backend's answer (answerOk, refuse,
 * failTransport, setDelay) before triggering done, since done sends the request at once. They then
 * check the sent parameters, the window HUD, the handed-back text and whether the screen was
 * popped.
 */
#include "ShellFixture.h"

#include "KMCustomerEditCells.h"
#include "KMCustomerEditProgressVC.h"
#include "KMCustomerEditVC.h"

#include "ImageView.h"
#include "Label.h"
#include "Window.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The ERP method that saves the progress; sent() and the backend scripting are keyed on it.
const QString kSet = u"sorvan.erp.xiaoqu.set_owner_info"_s;

// Builds stages as single-key objects keyed "1".."count" in order, e.g. stages(2) gives
// [{"1":"阶段1"},{"2":"阶段2"}]; count 0 gives an empty array. Row n therefore holds key n+1.
QJsonArray stages(int count)
{
    QJsonArray list;
    for (int key = 1; key <= count; ++key)
        list.append(QJsonObject{{QString::number(key), u"阶段%1"_s.arg(key)}});
    return list;
}

// The progress screen pushed over the main screen, as the record form opens it.
struct ProgressWorld
{
    // Launches the shell so a navigation stack exists before open pushes onto it.
    ProgressWorld() { f.launch(); }
    // All data, ids and the preset are set before the push, so the first layout already shows
    // them; community defaults to "501".
    void open(const QJsonArray &list, const QStringList &preset,
              const QString &community = u"501"_s)
    {
        screen = new KMCustomerEditProgressVC;
        screen->setDataSource(list);
        screen->setCustomer_id(u"1001"_s);
        screen->setXiaoqu_id(community);
        screen->configSelectedList(preset);
        // Appends every handed-back text, so tests can demand exactly one hand-back or none.
        QObject::connect(screen, &KMCustomerEditProgressVC::didUpdateProgressDoneBlock,
                         [this](const QString &text) { handedBack << text; });
        // Animated push; advancing 400 ms finishes the transition before tests read frames.
        f.world.navigation()->pushViewController(screen, true);
        f.world.advance(400);
    }
    void tapStage(int row)
    {
        // Rows live in section 0; the 100 ms advance lets the screen apply the tick before the
        // next step.
        QVERIFY(tap(screen->listTabel()->cellForRow({0, row})));
        f.world.advance(100);
    }
    // A row counts as ticked only when its cell exists and shows the selected radio image; a
    // missing cell reads as unticked.
    bool ticked(int row) const
    {
        auto *cell = qobject_cast<KMCustomerEditProgressSelectCell *>(
            screen->listTabel()->cellForRow({0, row}));
        return cell && cell->stateView()->imageName() == u"KM_radio_selected"_s;
    }
    // Takes the first right bar item, checks its title, and calls its action directly instead of
    // tapping the bar.
    void done()
    {
        const ui::BarButtonItem item = screen->navigationItem()->rightItems().constFirst();
        QCOMPARE(item.title, u"完成"_s);
        item.action();
        f.world.advance(100);
    }
    // One map per call to kSet, with the "method" key dropped, so comparisons cover only the
    // payload keys.
    QList<QMap<QString, QString>> sent() const
    {
        QList<QMap<QString, QString>> calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kSet)) {
            QMap<QString, QString> keys;
            for (const auto &[key, value] : call.params.pairs) {
                if (key != u"method"_s)
                    keys.insert(key, value);
            }
            calls << keys;
        }
        return calls;
    }
    // Reads the HUD from the key window rather than the screen, so it can still be read after the
    // screen is gone.
    QString windowHud() const { return f.world.hudText(ui::Window::keyWindow()); }

    ShellFixture f;
    // A QPointer, so it turns null once the popped screen is deleted; tests check that with
    // !w.screen.
    QPointer<KMCustomerEditProgressVC> screen;
    QStringList handedBack;
};

} // namespace

class TestCustomerProgress : public QObject
{
    Q_OBJECT

private slots:
    void presetShowsFromTheStart();
    void countDisplay_data();
    void countDisplay();
    void saveSendsTheTicksInOrder_data();
    void saveSendsTheTicksInOrder();
    void refusedSaveKeepsTheScreen_data();
    void refusedSaveKeepsTheScreen();
    void failureAfterLeavingNamesTheChange_data();
    void failureAfterLeavingNamesTheChange();
    void formOpensProgressAndTakesTheSavedText();
    void rowCellCount_data();
    void rowCellCount();
};

// Keys "1" and "3" of six give 2/6 and a bar at one third, with rows 0 and 2 ticked. Cell titles
// prefix the key ("2、阶段2"). The 50-high bottom bar ends at the view's bottom and the list ends
// where the bar starts.
void TestCustomerProgress::presetShowsFromTheStart()
{
    ProgressWorld w;
    w.open(stages(6), {u"1"_s, u"3"_s});
    QCOMPARE(w.screen->title(), u"装修进度"_s);
    QCOMPARE(w.screen->progressLabel()->text(), u"2/6"_s);
    QCOMPARE(w.screen->progressView()->progress(), 2.0 / 6.0);
    QCOMPARE(w.screen->listTabel()->numberOfRows(0), 6);
    const QList<bool> ticks = {true, false, true, false, false, false};
    for (int row = 0; row < 6; ++row)
        QCOMPARE(w.ticked(row), ticks.at(row));
    auto *cell =
        qobject_cast<KMCustomerEditProgressSelectCell *>(w.screen->listTabel()->cellForRow({0, 1}));
    QCOMPARE(cell->titleLabel()->text(), u"2、阶段2"_s);
    const QRectF bar = w.screen->bottomView()->frame();
    QCOMPARE(bar.height(), 50.0);
    QCOMPARE(bar.bottom(), w.screen->view()->bounds().bottom());
    QCOMPARE(w.screen->listTabel()->frame().bottom(), bar.top());
}

// The numerator counts preset keys whether or not they match a stage. With no stages the
// denominator shows "?" and the bar stays 0. With seven keys over six stages the label reads 7/6
// and the bar stops at 1.0.
void TestCustomerProgress::countDisplay_data()
{
    QTest::addColumn<int>("stageCount");
    QTest::addColumn<QStringList>("preset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("bar");
    QTest::newRow("none ticked") << 6 << QStringList() << "0/6" << 0.0;
    QTest::newRow("no stages") << 0 << QStringList() << "0/?" << 0.0;
    QTest::newRow("no stages, two preset") << 0 << QStringList{u"1"_s, u"2"_s} << "2/?" << 0.0;
    QTest::newRow("all") << 2 << QStringList{u"1"_s, u"2"_s} << "2/2" << 1.0;
    QTest::newRow("keys beyond the list")
        << 6 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"9"_s} << "7/6" << 1.0;
}

void TestCustomerProgress::countDisplay()
{
    QFETCH(int, stageCount);
    QFETCH(QStringList, preset);
    QFETCH(QString, text);
    QFETCH(double, bar);
    ProgressWorld w;
    w.open(stages(stageCount), preset);
    QCOMPARE(w.screen->progressLabel()->text(), text);
    QCOMPARE(w.screen->progressView()->progress(), bar);
}

// The expected progress_str is the preset keys in order, then newly ticked keys in tap order;
// tapping a ticked row drops its key. Trace: preset 1,3; row 1 adds "2" → 1,3,2; row 0 removes "1"
// → 3,2. An unknown preset key "9" stays, and row 4 adds "5" → 9,5.
void TestCustomerProgress::saveSendsTheTicksInOrder_data()
{
    QTest::addColumn<QStringList>("preset");
    QTest::addColumn<QList<int>>("taps"); // rows
    QTest::addColumn<QString>("community");
    QTest::addColumn<QString>("progress");
    // The taps come as quick as a double click (120 ms apart).
    QTest::addColumn<bool>("quick");
    QTest::newRow("preset first, then taps")
        << QStringList{u"1"_s, u"3"_s} << QList<int>{1, 0} << "501"
        << "3,2" << false;
    QTest::newRow("nothing ticked") << QStringList{u"2"_s} << QList<int>{1} << "501"
                                    << "" << false;
    QTest::newRow("unchanged") << QStringList{u"4"_s} << QList<int>{} << "501"
                               << "4" << false;
    QTest::newRow("unknown preset key is sent again")
        << QStringList{u"9"_s} << QList<int>{4} << "501"
        << "9,5" << false;
    QTest::newRow("no community") << QStringList() << QList<int>{5} << ""
                                  << "6" << false;
    // The row is shown again by its reload in between: no new arrival.
    QTest::newRow("a quick tick and untick") << QStringList{u"1"_s} << QList<int>{1, 1} << "501"
                                             << "1" << true;
}

void TestCustomerProgress::saveSendsTheTicksInOrder()
{
    QFETCH(QStringList, preset);
    QFETCH(QList<int>, taps);
    QFETCH(QString, community);
    QFETCH(QString, progress);
    QFETCH(bool, quick);
    ProgressWorld w;
    w.open(stages(6), preset, community);
    for (int i = 0; i < taps.size(); ++i) {
        if (!quick) {
            w.tapStage(taps.at(i));
            continue;
        }
        // Quick taps click at the cell's screen point. The first click waits 500; later ones use
        // 80 and 40, which together give the 120 ms spacing the data comment describes.
        const std::optional<QPoint> at =
            fingerPoint(w.screen->listTabel()->cellForRow({0, taps.at(i)}));
        QVERIFY2(at, qPrintable(lastError()));
        QVERIFY(clickAt(*at, i == 0 ? 500 : 80, 40));
    }
    w.f.world.erp.answerOk(kSet);
    w.done();
    // contacts_id is the customer id set in open; xiaoqu_id is expected only when a community was
    // given, so an empty one is left out of the call.
    QMap<QString, QString> keys{{u"contacts_id"_s, u"1001"_s}, {u"progress_str"_s, progress}};
    if (!community.isEmpty())
        keys.insert(u"xiaoqu_id"_s, community);
    QCOMPARE(w.sent(), (QList<QMap<QString, QString>>{keys}));
    QCOMPARE(w.handedBack, QStringList{progress});
    QCOMPARE(w.windowHud(), u"请求成功"_s);
    w.f.world.advance(400);
    // After the success HUD, 400 ms more pops and deletes the screen, leaving the main screen on
    // top with the HUD still showing on the window.
    QVERIFY(!w.screen);
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    QCOMPARE(w.windowHud(), u"请求成功"_s);
}

void TestCustomerProgress::refusedSaveKeepsTheScreen_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("toast");
    // A refusal shows the backend's own message; a transport failure shows a fixed timeout text.
    QTest::newRow("refused") << false << "保存失败";
    QTest::newRow("no answer") << true << "请求超时，请稍后重试";
}

void TestCustomerProgress::refusedSaveKeepsTheScreen()
{
    QFETCH(bool, transport);
    QFETCH(QString, toast);
    ProgressWorld w;
    w.open(stages(3), {u"1"_s});
    w.tapStage(2);
    if (transport)
        w.f.world.erp.failTransport(kSet);
    else
        w.f.world.erp.refuse(kSet, 1, toast);
    w.done();
    QCOMPARE(w.windowHud(), toast);
    QVERIFY(w.handedBack.isEmpty());
    w.f.world.advance(400);
    QVERIFY(w.screen);
    // The screen stays and keeps its ticks: preset "1" plus tapped row 2, which is key "3".
    QCOMPARE(w.screen->selectedList(), (QStringList{u"1"_s, u"3"_s}));

    // "完成" can be tapped again.
    w.f.world.advance(1500);
    w.f.world.erp.answerOk(kSet);
    w.done();
    // The retry is a second call with the same selection, and the text is handed back only on this
    // success.
    QCOMPARE(w.sent().size(), 2);
    QCOMPARE(w.sent().last().value(u"progress_str"_s), u"1,3"_s);
    QCOMPARE(w.handedBack, QStringList{u"1,3"_s});
}

void TestCustomerProgress::failureAfterLeavingNamesTheChange_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << false << "装修进度修改失败：保存失败";
    QTest::newRow("no answer") << true << "装修进度修改失败：请求超时，请稍后重试";
}

// The screen gone while its save is out: the failure is told on the window
// by the change's name, over the screen the staff member is on.
void TestCustomerProgress::failureAfterLeavingNamesTheChange()
{
    QFETCH(bool, transport);
    QFETCH(QString, toast);
    ProgressWorld w;
    w.open(stages(3), {u"1"_s});
    w.tapStage(2);
    if (transport)
        w.f.world.erp.failTransport(kSet);
    else
        w.f.world.erp.refuse(kSet, 1, u"保存失败"_s);
    // The 1000 ms delay lets the pop happen first, so the failure arrives after the screen is
    // deleted and is shown on the window with the change's name prefixed.
    w.f.world.erp.setDelay(kSet, 1000);
    w.done();
    w.f.world.navigation()->popViewController(true);
    w.f.world.advance(1500);
    QVERIFY(!w.screen);
    QCOMPARE(w.windowHud(), toast);
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    QVERIFY(w.handedBack.isEmpty());
    // Two seconds later the HUD has cleared.
    w.f.world.advance(2000);
    QCOMPARE(w.windowHud(), QString());
}

// The form loads stages from get_pub_data, given out of key order (2, 1, 3), and the saved
// progress "3" from get_owner_main_info. The progress row is the form's last row and reads 1/3.
// Opening it passes stages sorted by key, the ids and the preset. Ticking row 0 appends "1", so
// the form takes back "3,1" and shows 2/3.
void TestCustomerProgress::formOpensProgressAndTakesTheSavedText()
{
    ShellFixture f;
    f.launch();
    f.world.erp.answerOk(
        u"sorvan.erp.xiaoqu.get_pub_data"_s,
        QJsonObject{{u"progress"_s,
                     QJsonObject{{u"2"_s, u"水电"_s}, {u"1"_s, u"设计"_s}, {u"3"_s, u"完工"_s}}}});
    f.world.erp.answerOk(u"sorvan.erp.xiaoqu.get_owner_main_info"_s,
                         QJsonObject{{u"xiaoqu_id"_s, u"501"_s}, {u"progress_str"_s, u"3"_s}});
    auto *form = new KMCustomerEditVC;
    form->setCustomer_id(u"1001"_s);
    f.world.navigation()->pushViewController(form, true);
    f.world.advance(400);
    ui::TableView *table = form->mTableView();
    const int last = table->numberOfRows(0) - 1;
    // Scrolls the last row into view before its cell is fetched.
    table->scrollToRow({0, last}, ui::TableView::ScrollPosition::Bottom, false);
    settle();
    auto *row = qobject_cast<KMCustomerEditProgressCell *>(table->cellForRow({0, last}));
    QVERIFY(row);
    QCOMPARE(row->progressLabel()->text(), u"1/3"_s);
    QVERIFY(tap(row));
    f.world.advance(400);

    auto *progress = f.top<KMCustomerEditProgressVC>();
    QVERIFY(progress);
    QCOMPARE(progress->dataSource(),
             (QJsonArray{QJsonObject{{u"1"_s, u"设计"_s}}, QJsonObject{{u"2"_s, u"水电"_s}},
                         QJsonObject{{u"3"_s, u"完工"_s}}}));
    QCOMPARE(progress->customer_id(), u"1001"_s);
    QCOMPARE(progress->xiaoqu_id(), u"501"_s);
    QCOMPARE(progress->selectedList(), QStringList{u"3"_s});
    QVERIFY(tap(progress->listTabel()->cellForRow({0, 0})));
    f.world.erp.answerOk(kSet);
    // The save answer is scripted first, then the screen's done action is called directly.
    progress->navigationItem()->rightItems().constFirst().action();
    f.world.advance(500);

    QCOMPARE(f.top<KMCustomerEditVC>(), form);
    QCOMPARE(form->item(KMCustomerEditVC::Progress)->contentS, u"3,1"_s);
    settle();
    row = qobject_cast<KMCustomerEditProgressCell *>(table->cellForRow({0, last}));
    QVERIFY(row);
    QCOMPARE(row->progressLabel()->text(), u"2/3"_s);
    // The progress screen saved it; the form sent nothing of its own.
    QCOMPARE(f.world.erp.callCount(kSet), 1);
    QCOMPARE(f.world.hudText(ui::Window::keyWindow()), u"请求成功"_s);
}

// The count is the number of comma-separated entries, with an empty string giving 0. Zero stages
// shows "?" with the bar at 0. Otherwise the bar is count over stages, e.g. 3/10 → 0.3, and it
// stops at 1.0 for 12/10.
void TestCustomerProgress::rowCellCount_data()
{
    QTest::addColumn<QString>("progress");
    QTest::addColumn<int>("stageCount");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("bar");
    QTest::newRow("three of ten") << "1,2,3" << 10 << "3/10" << 0.3;
    QTest::newRow("empty") << "" << 10 << "0/10" << 0.0;
    QTest::newRow("stages unknown") << "1,2,3" << 0 << "3/?" << 0.0;
    QTest::newRow("more than the stages") << "1,2,3,4,5,6,7,8,9,10,11,12" << 10 << "12/10" << 1.0;
}

void TestCustomerProgress::rowCellCount()
{
    QFETCH(QString, progress);
    QFETCH(int, stageCount);
    QFETCH(QString, text);
    QFETCH(double, bar);
    KMCustomerEditProgressCell cell;
    auto model = KMCustomerEditCellModel::factoryCellModel(u"装修进度："_s, progress, {}, 3, 17);
    cell.configCustomerEditProgressCell(model, stageCount);
    QCOMPARE(cell.titleLabel()->text(), u"装修进度："_s);
    QCOMPARE(cell.progressLabel()->text(), text);
    QCOMPARE(cell.progressView()->progress(), bar);
}

QTEST_MAIN(TestCustomerProgress)
#include "tst_views_customer_progress.moc"
