#include "Alerts.h"
#include "Animation.h"
#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "TableView.h"
#include "TextField.h"
#include "UiHarness.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

constexpr int kRows = 40;

// A row with a "呼叫" button and a field: on even rows the field picks (a
// tap into it opens a choice), on odd rows it takes typing.
class TouchRow : public ui::TableViewCell
{
public:
    explicit TouchRow(QStringList *journal) : ui::TableViewCell(Style::Default, u"row"_s)
    {
        call = new ui::Button(ui::Button::Type::System, contentView());
        call->setTitle(u"呼叫"_s);
        field = new ui::TextField(contentView());
        field->setPlaceholder(u"选择"_s);
        QObject::connect(call, &ui::View::tapped, call,
                         [this, journal] { *journal << u"call %1"_s.arg(row); });
        field->setShouldBeginEditingHook([this, journal] {
            if (row % 2 == 0) {
                *journal << u"pick %1"_s.arg(row);
                return false;
            }
            return true;
        });
        QObject::connect(field, &ui::TextField::editingDidBegin, field,
                         [this, journal] { *journal << u"edit %1"_s.arg(row); });
    }

    int row = 0;
    ui::Button *call;
    ui::TextField *field;

protected:
    void layoutSubviews() override
    {
        ui::TableViewCell::layoutSubviews();
        field->setFrame(QRectF(110, 7, 140, 30));
        call->setFrame(QRectF(270, 0, 90, 44));
    }
};

// A screen for the touch rules, in a navigation stack: "发放" opens an
// alert whose "确定" lies right under it; "选择" presents a chooser whose
// "×" slides it away, its tall "确定" passing under the pointer on the way;
// and a list whose rows reload it when tapped.
struct TouchScreen : ui::TableViewSource
{
    TouchScreen()
    {
        ui::Animation::setEnabled(true);
        root = new ui::ViewController;
        ui.setRoot(new ui::NavigationController(root));

        auto *probe = new ui::AlertView(u"确认发放当前礼品吗？"_s, {}, u"确定"_s);
        probe->show();
        settle();
        const ui::View *sure = findByText(u"确定"_s);
        const QRectF underSure = sure->convertToWindow(sure->bounds());
        probe->dismiss();

        grant = new ui::Button(ui::Button::Type::System, root->view());
        grant->setTitle(u"发放"_s);
        grant->setFrame(underSure.translated(0, -root->view()->frame().top()));
        QObject::connect(grant, &ui::View::tapped, grant, [this] {
            journal << u"发放"_s;
            auto *alert = new ui::AlertView(u"确认发放当前礼品吗？"_s, {}, u"确定"_s);
            QObject::connect(alert, &ui::AlertView::clicked, alert,
                             [this] { journal << u"确定"_s; });
            alert->show();
        });

        choose = new ui::Button(ui::Button::Type::System, root->view());
        choose->setTitle(u"选择"_s);
        choose->setFrame(QRectF(20, 16, 100, 40));
        QObject::connect(choose, &ui::View::tapped, choose, [this] { openChooser(); });

        mark = new ui::Button(ui::Button::Type::System, root->view());
        mark->setTitle(u"记录"_s);
        mark->setFrame(QRectF(140, 16, 100, 40));
        QObject::connect(mark, &ui::View::tapped, mark, [this] { journal << u"记录"_s; });

        // A card the screen lays over its top: its "确定" lies under "卡片",
        // its "关闭" over "记录".
        showCard = new ui::Button(ui::Button::Type::System, root->view());
        showCard->setTitle(u"卡片"_s);
        showCard->setFrame(QRectF(260, 16, 100, 40));
        card = new ui::View(QRectF(0, 0, 375, 300), root->view());
        card->setBackgroundColor(Qt::white);
        card->setScreenLevel(true);
        card->setHidden(true);
        auto *cardSure = new ui::Button(ui::Button::Type::System, card);
        cardSure->setTitle(u"确定"_s);
        cardSure->setFrame(showCard->frame());
        auto *cardClose = new ui::Button(ui::Button::Type::System, card);
        cardClose->setTitle(u"关闭"_s);
        cardClose->setFrame(mark->frame());
        QObject::connect(showCard, &ui::View::tapped, card, [this] {
            journal << u"卡片"_s;
            card->setHidden(false);
        });
        QObject::connect(cardSure, &ui::View::tapped, card, [this] { journal << u"card 确定"_s; });
        QObject::connect(cardClose, &ui::View::tapped, card, [this] {
            journal << u"关闭"_s;
            card->setHidden(true);
        });

        table = new ui::TableView(ui::TableView::Style::Plain, root->view());
        table->setFrame(QRectF(0, 430 - root->view()->frame().top(), 375, 237));
        table->registerCell(u"row"_s, [this] { return new TouchRow(&journal); });
        table->setSource(this);
        ui.advance(1000);
    }
    ~TouchScreen() override
    {
        table->setSource(nullptr);
        ui::Animation::setEnabled(false);
    }

    void openChooser()
    {
        journal << u"选择"_s;
        auto *chooser = new ui::ViewController;
        chooser->setModalPresentationStyle(ui::ViewController::PresentationStyle::OverFullScreen);
        ui::View *view = chooser->view();
        view->setBackgroundColor(QColor(0, 0, 0, 128));
        auto *sure = new ui::Button(ui::Button::Type::System, view);
        sure->setTitle(u"确定"_s);
        sure->setFrame(QRectF(100, 380, 175, 160));
        QObject::connect(sure, &ui::View::tapped, sure, [this] { journal << u"chooser 确定"_s; });
        auto *close = new ui::Button(ui::Button::Type::System, view);
        close->setTitle(u"×"_s);
        close->setFrame(QRectF(167, 560, 40, 40));
        QObject::connect(close, &ui::View::tapped, close, [this, chooser, view] {
            journal << u"×"_s;
            ui::AnimationOptions slide;
            slide.transition = true;
            ui::Animation::frame(
                view, view->frame().translated(0, view->frame().height()), 300,
                [chooser](bool) { chooser->dismissViewController(false); }, slide);
        });
        root->presentViewController(chooser, false);
    }

    QPoint at(const QString &target) const
    {
        auto middle = [](const ui::View *view) {
            return view->convertToWindow(view->bounds().center()).toPoint();
        };
        if (target == u"grant"_s)
            return middle(grant);
        if (target == u"choose"_s)
            return middle(choose);
        if (target == u"mark"_s)
            return middle(mark);
        if (target == u"card"_s)
            return middle(showCard);
        // Where "×" shows while the chooser is up: the finger stays there as
        // the chooser slides away.
        if (target == u"close"_s)
            return QPoint(187, 580);
        if (target == u"list"_s)
            return QPoint(60, 600);
        const int row = QString(target).remove(QRegularExpression(u"\\D"_s)).toInt();
        const QRectF rect = table->rectForRow({0, row});
        QPointF inRow(50, rect.height() / 2);
        if (target.startsWith(u"call"_s))
            inRow.setX(315);
        else if (target.startsWith(u"field"_s))
            inRow.setX(180);
        return table->convertToWindow(rect.topLeft() + inRow).toPoint();
    }

    // Steps, ";" apart, each timed after the event before it:
    // "click <target> <after> <hold>", "press <target> <after>",
    // "release <after>", "drag <target> <dy> <after>".
    bool run(const QString &script)
    {
        QPoint last;
        for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
            const QStringList word = step.split(u' ', Qt::SkipEmptyParts);
            const QString verb = word.value(0);
            bool done = false;
            if (verb == u"click"_s)
                done =
                    clickAt(last = at(word.value(1)), word.value(2).toInt(), word.value(3).toInt());
            else if (verb == u"press"_s)
                done = pressAt(last = at(word.value(1)), word.value(2).toInt());
            else if (verb == u"release"_s)
                done = releaseAt(last, word.value(1).toInt());
            else if (verb == u"drag"_s)
                done = dragFrom(at(word.value(1)), word.value(2).toDouble(), word.value(3).toInt());
            if (!done)
                return false;
        }
        ui.advance(1000);
        return true;
    }

    int numberOfRows(ui::TableView *, int) override { return kRows; }
    ui::TableViewCell *cellForRow(ui::TableView *list, const ui::IndexPath &path) override
    {
        auto *cell = static_cast<TouchRow *>(list->dequeueReusableCell(u"row"_s, path));
        cell->row = path.row;
        cell->textLabel()->setText(u"行%1"_s.arg(path.row));
        return cell;
    }
    void didSelectRow(ui::TableView *list, const ui::IndexPath &path) override
    {
        journal << u"row %1"_s.arg(path.row);
        list->reloadData();
    }

    UiHarness ui;
    ui::ViewController *root;
    ui::Button *grant;
    ui::Button *choose;
    ui::Button *mark;
    ui::Button *showCard;
    ui::View *card;
    ui::TableView *table;
    QStringList journal;
};

bool anyButtonDrawnPressed()
{
    return findFirst([](ui::View *view) {
        auto *button = qobject_cast<ui::Button *>(view);
        return button && button->isHighlighted();
    });
}

} // namespace

class TestTouch : public QObject
{
    Q_OBJECT

private slots:
    void aPressActsOnlyOnWhatWasInPlace_data();
    void aPressActsOnlyOnWhatWasInPlace();
    void doubleClickEventIsOnePressMore_data();
    void doubleClickEventIsOnePressMore();
    void doubleClickOnBackLeavesTheScreenBelow();
    void aCardOverItsScreenComesAndGoesAsAScreenLevelView_data();
    void aCardOverItsScreenComesAndGoesAsAScreenLevelView();
};

void TestTouch::aPressActsOnlyOnWhatWasInPlace_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("acted");
    QTest::addColumn<qreal>("scrolled");

    // Both clicks of a double click on a row that reloads its list act:
    // shown again by the reload, the row is no new arrival.
    for (const auto &[apart, hold] : {std::pair{50, 30}, {120, 40}, {250, 40}, {390, 40}})
        QTest::addRow("a row that reloads, double click %d ms", apart)
            << u"click row1 500 %1; click row1 %2 40"_s.arg(hold).arg(apart - hold)
            << u"row 1, row 1"_s << 0.0;
    // A slow finger: the alert came with the release, so its second press is
    // timed from there, not from the first press.
    for (int after : {50, 120, 250, 390})
        QTest::addRow("发放 held 350 ms, pressed again %d ms after", after)
            << u"click grant 500 350; click grant %1 40"_s.arg(after) << u"发放"_s << 0.0;
    QTest::newRow("发放 held 300 ms, pressed again 120 ms after")
        << u"click grant 500 300; click grant 120 40"_s << u"发放"_s << 0.0;
    QTest::newRow("three quick presses on 发放, the first held 300 ms")
        << u"click grant 500 300; click grant 120 40; click grant 80 40"_s << u"发放"_s << 0.0;
    QTest::newRow("a tap 0.5 s after the alert came to rest, a press between")
        << u"click grant 500 40; click grant 300 40; click grant 160 40"_s << u"发放, 确定"_s
        << 0.0;
    QTest::newRow("a double click on a closing chooser's ×")
        << u"click choose 500 40; click close 500 40; click close 70 40"_s << u"选择, ×"_s << 0.0;
    QTest::newRow("a quick tap on another row after a tap that reloads")
        << u"click row1 500 40; click row3 80 40"_s << u"row 1, row 3"_s << 0.0;
    QTest::newRow("a quick tap on a row scrolled into view")
        << u"drag list -150 500; click row6 120 40"_s << u"row 6"_s << 150.0;
    QTest::newRow("a quick second drag")
        << u"drag list -120 500; drag list -120 120"_s << QString() << 240.0;
    QTest::newRow("a drag from a row's button") << u"drag call2 -120 500"_s << QString() << 120.0;
    QTest::newRow("a drag from a field that picks")
        << u"drag field2 -120 500"_s << QString() << 120.0;
    QTest::newRow("a drag from a field that takes typing")
        << u"drag field3 -120 500"_s << QString() << 120.0;
}

void TestTouch::aPressActsOnlyOnWhatWasInPlace()
{
    QFETCH(QString, gesture);
    QFETCH(QString, acted);
    QFETCH(qreal, scrolled);

    TouchScreen screen;
    QVERIFY2(screen.run(gesture), qPrintable(lastError()));
    QCOMPARE(screen.journal.join(u", "_s), acted);
    QCOMPARE(screen.table->contentOffset().y(), scrolled);
    QVERIFY(!ui::View::firstResponder());
    QVERIFY(!anyButtonDrawnPressed());
}

void TestTouch::doubleClickEventIsOnePressMore_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("acted");

    QTest::newRow("a button that stays") << u"mark"_s << u"记录, 记录"_s;
    QTest::newRow("a button in a row") << u"call2"_s << u"call 2, call 2"_s;
    QTest::newRow("a button that opens an alert") << u"grant"_s << u"发放"_s;
}

// Qt hands the second press of a double click over as a double-click event:
// it is a press like any other, and nothing stays drawn pressed after it.
void TestTouch::doubleClickEventIsOnePressMore()
{
    QFETCH(QString, target);
    QFETCH(QString, acted);

    TouchScreen screen;
    const QPoint at = screen.at(target);
    QVERIFY(clickAt(at, 500, 40));
    QVERIFY(pressAt(at, 80));
    if (target != u"grant"_s) {
        auto *pressed = qobject_cast<ui::Button *>(ui::Window::keyWindow()->childAt(at));
        QVERIFY(pressed && pressed->isHighlighted());
    }
    QVERIFY(releaseAt(at, 40));
    screen.ui.advance(1000);
    QCOMPARE(screen.journal.join(u", "_s), acted);
    QVERIFY(!anyButtonDrawnPressed());
}

// The second click of a double click on "返回" comes once the slide back is
// over, on the button of the screen below that now shows in its place.
void TestTouch::doubleClickOnBackLeavesTheScreenBelow()
{
    UiHarness ui;
    ui::Animation::setEnabled(true);
    const auto animationsOff = qScopeGuard([] { ui::Animation::setEnabled(false); });
    auto *below = new ui::ViewController;
    int settings = 0;
    ui::BarButtonItem item;
    item.title = u"设置"_s;
    item.receiver = below;
    item.action = [&settings] { ++settings; };
    below->navigationItem()->setLeftItem(item);
    auto *nav = new ui::NavigationController(below);
    ui.setRoot(nav);
    nav->pushViewController(new ui::ViewController, false);
    ui.advance(1000);
    ui::Button *back = nav->navigationBar()->leftButtons().value(0);
    QVERIFY(back && back->currentTitle() == u"返回"_s);
    const QPoint at = back->convertToWindow(back->bounds().center()).toPoint();

    QVERIFY(clickAt(at, 500, 40));
    QVERIFY(pressAt(at, 350));
    QVERIFY(!nav->isInTransition());
    ui::View *under = findByText(u"设置"_s);
    QVERIFY(under && under->convertToWindow(under->bounds()).contains(at));
    QVERIFY(releaseAt(at, 40));
    ui.advance(1000);
    QCOMPARE(nav->viewControllers().size(), 1);
    QCOMPARE(settings, 0);
}

void TestTouch::aCardOverItsScreenComesAndGoesAsAScreenLevelView_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("acted");

    QTest::newRow("a double click on what shows it")
        << u"click card 500 40; click card 80 40"_s << u"卡片"_s;
    QTest::newRow("a tap on it after the interval")
        << u"click card 500 40; click card 500 40"_s << u"卡片, card 确定"_s;
    QTest::newRow("a double click on what hides it")
        << u"click card 500 40; click mark 500 40; click mark 80 40"_s << u"卡片, 关闭"_s;
}

void TestTouch::aCardOverItsScreenComesAndGoesAsAScreenLevelView()
{
    QFETCH(QString, gesture);
    QFETCH(QString, acted);

    TouchScreen screen;
    QVERIFY2(screen.run(gesture), qPrintable(lastError()));
    QCOMPARE(screen.journal.join(u", "_s), acted);
}

QTEST_MAIN(TestTouch)
#include "tst_ui_touch.moc"
