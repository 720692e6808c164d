#include "Alerts.h"
#include "Animation.h"
#include "Button.h"
#include "Controls.h"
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
constexpr qreal kHeaderHeight = 44;
// Where the list's header shows its switch, or what takes its place.
const QRectF kHeaderSpot(300, 7, 51, 31);

// A row with a "删" button that removes it, a "呼叫" button and a field: on
// even rows the field picks (a tap into it opens a choice), on odd rows it
// takes typing. `row` is the item the row shows.
class TouchRow : public ui::TableViewCell
{
public:
    TouchRow(QStringList *journal, std::function<void(int)> remove)
        : ui::TableViewCell(Style::Default, u"row"_s)
    {
        removeButton = new ui::Button(ui::Button::Type::System, contentView());
        removeButton->setTitle(u"删"_s);
        QObject::connect(removeButton, &ui::View::tapped, removeButton,
                         [this, journal, remove = std::move(remove)] {
                             *journal << u"删 行%1"_s.arg(row);
                             remove(row);
                         });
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
    ui::Button *removeButton;
    ui::Button *call;
    ui::TextField *field;

protected:
    void layoutSubviews() override
    {
        ui::TableViewCell::layoutSubviews();
        removeButton->setFrame(QRectF(60, 7, 40, 30));
        field->setFrame(QRectF(110, 7, 140, 30));
        call->setFrame(QRectF(270, 0, 90, 44));
    }
};

// A screen for the touch rules, in a navigation stack: "发放" opens an
// alert whose "确定" lies right under it; "选择" presents a chooser whose
// "×" slides it away, its tall "确定" passing under the pointer on the way;
// "推出" slides up a screen whose "下一步" lies right over it and whose wide
// "跳过" passes under the list on the way; "提示" slides a banner that lets
// presses through down over "记录"; "添加" puts a row at the top of a list
// whose rows reload it when tapped and whose "删" removes them, with the row
// animation or, after "mode reload", by a reload. After "mode switch" the
// list has a header with a switch whose every change reloads the list,
// which makes the header anew; after "mode swap" the header made once the
// switch is on shows "清除" where the switch was.
struct TouchScreen : ui::TableViewSource
{
    TouchScreen()
    {
        for (int i = 0; i < kRows; ++i)
            items << i;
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

        // Another card: its "移除" over "选择" takes it off its screen at once.
        auto *cardRemove = new ui::Button(ui::Button::Type::System, card);
        cardRemove->setTitle(u"移除"_s);
        cardRemove->setFrame(choose->frame());
        QObject::connect(cardRemove, &ui::View::tapped, card, [this] {
            journal << u"移除"_s;
            card->removeFromSuperview();
            card->deleteLater();
        });

        add = new ui::Button(ui::Button::Type::System, root->view());
        add->setTitle(u"添加"_s);
        add->setFrame(QRectF(20, 70, 100, 40));
        QObject::connect(add, &ui::View::tapped, add, [this] {
            journal << u"添加"_s;
            items.prepend(100 + int(items.size()));
            if (byReload)
                table->reloadData();
            else
                table->insertRows({{0, 0}}, true);
        });

        // A banner that lets presses through to what it covers.
        tip = new ui::Button(ui::Button::Type::System, root->view());
        tip->setTitle(u"提示"_s);
        tip->setFrame(QRectF(140, 70, 100, 40));
        banner = new ui::View(QRectF(0, -60, 375, 60), root->view());
        banner->setBackgroundColor(QColor(255, 255, 200));
        banner->setUserInteractionEnabled(false);
        QObject::connect(tip, &ui::View::tapped, tip, [this] {
            journal << u"提示"_s;
            slideBanner();
        });

        present = new ui::Button(ui::Button::Type::System, root->view());
        present->setTitle(u"推出"_s);
        present->setFrame(QRectF(260, 70, 100, 40));
        QObject::connect(present, &ui::View::tapped, present, [this] { presentNext(); });

        table = new ui::TableView(ui::TableView::Style::Plain, root->view());
        table->setFrame(QRectF(0, 430 - root->view()->frame().top(), 375, 237));
        table->registerCell(u"row"_s, [this] {
            return new TouchRow(&journal, [this](int item) { removeItem(item); });
        });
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

    void slideBanner()
    {
        ui::AnimationOptions slide;
        slide.transition = true;
        ui::Animation::frame(banner, QRectF(0, 0, 375, 60), 150, {}, slide);
    }

    void presentNext()
    {
        journal << u"推出"_s;
        auto *next = new ui::ViewController;
        auto *go = new ui::Button(ui::Button::Type::System, next->view());
        go->setTitle(u"下一步"_s);
        go->setFrame(present->convertToWindow(present->bounds()));
        QObject::connect(go, &ui::View::tapped, go, [this] { journal << u"下一步"_s; });
        auto *skip = new ui::Button(ui::Button::Type::System, next->view());
        skip->setTitle(u"跳过"_s);
        skip->setFrame(QRectF(0, 200, 375, 400));
        QObject::connect(skip, &ui::View::tapped, skip, [this] { journal << u"跳过"_s; });
        root->presentViewController(next, true);
    }

    void removeItem(int item)
    {
        const int row = int(items.indexOf(item));
        if (row < 0)
            return;
        items.removeAt(row);
        if (byReload)
            table->reloadData();
        else
            table->deleteRows({{0, row}}, true);
    }

    // Something that comes or goes while a finger is down, as an answer
    // brings it.
    void arrive(const QString &what)
    {
        if (what == u"card"_s) {
            card->setHidden(false);
        } else if (what == u"cardRemoval"_s) {
            card->removeFromSuperview();
            card->deleteLater();
        } else if (what == u"alert"_s) {
            (new ui::AlertView(u"提示"_s, u"有新消息"_s, u"知道了"_s))->show();
        } else if (what == u"removal"_s) {
            removeItem(1);
        } else if (what == u"screen"_s) {
            presentNext();
        } else if (what == u"banner"_s) {
            slideBanner();
        }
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
        if (target == u"add"_s)
            return middle(add);
        if (target == u"tip"_s)
            return middle(tip);
        if (target == u"present"_s)
            return middle(present);
        // Just inside the right edge of "记录", and just past it, within the
        // tap distance.
        if (target == u"markEdge"_s || target == u"markOut"_s) {
            const QRectF edge = mark->convertToWindow(mark->bounds());
            return QPointF(edge.right() + (target == u"markEdge"_s ? -3 : 5), edge.center().y())
                .toPoint();
        }
        // Where "×" shows while the chooser is up: the finger stays there as
        // the chooser slides away.
        if (target == u"close"_s)
            return QPoint(187, 580);
        // The chooser's tall "确定".
        if (target == u"chooserSure"_s)
            return QPoint(187, 460);
        if (target == u"headerSwitch"_s) {
            const QRectF header = table->rectForHeader(0);
            return table
                ->convertToWindow(
                    QPointF(kHeaderSpot.center().x(), header.top() + kHeaderSpot.center().y()))
                .toPoint();
        }
        if (target == u"list"_s)
            return QPoint(60, 600);
        const int row = QString(target).remove(QRegularExpression(u"\\D"_s)).toInt();
        const QRectF rect = table->rectForRow({0, row});
        QPointF inRow(50, rect.height() / 2);
        if (target.startsWith(u"call"_s))
            inRow.setX(315);
        else if (target.startsWith(u"del"_s))
            inRow.setX(80);
        else if (target.startsWith(u"field"_s))
            inRow.setX(180);
        return table->convertToWindow(rect.topLeft() + inRow).toPoint();
    }

    // Steps, ";" apart, each timed after the event before it:
    // "click <target> <after> <hold>", "press <target> <after>",
    // "release <after> [<target>]" (where the finger is, else there),
    // "drag <target> <dy> <after>",
    // "arrive <card|cardRemoval|alert|removal|screen|banner> <after>"
    // (with the finger down), "mode reload" (rows come and go by a reload),
    // "mode switch", "mode swap" (the list's header).
    bool run(const QString &script)
    {
        QPoint last;
        for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
            const QStringList word = step.split(u' ', Qt::SkipEmptyParts);
            const QString verb = word.value(0);
            if (verb != u"arrive"_s && verb != u"mode"_s && verb != u"release"_s &&
                !ui.window()->rect().contains(at(word.value(1))))
                return false;
            bool done = true;
            if (verb == u"click"_s) {
                done =
                    clickAt(last = at(word.value(1)), word.value(2).toInt(), word.value(3).toInt());
            } else if (verb == u"press"_s) {
                done = pressAt(last = at(word.value(1)), word.value(2).toInt());
            } else if (verb == u"release"_s) {
                done = releaseAt(word.size() > 2 ? at(word.value(2)) : last, word.value(1).toInt());
            } else if (verb == u"drag"_s) {
                done = dragFrom(at(word.value(1)), word.value(2).toDouble(), word.value(3).toInt());
            } else if (verb == u"arrive"_s) {
                ui.advance(word.value(2).toInt());
                arrive(word.value(1));
            } else if (verb == u"mode"_s) {
                byReload = word.value(1) == u"reload"_s;
                if (word.value(1) == u"switch"_s || word.value(1) == u"swap"_s) {
                    header = word.value(1) == u"swap"_s ? Header::Swap : Header::Switch;
                    table->reloadData();
                }
            } else {
                done = false;
            }
            if (!done)
                return false;
        }
        ui.advance(1000);
        return true;
    }

    int numberOfRows(ui::TableView *, int) override { return int(items.size()); }
    ui::TableViewCell *cellForRow(ui::TableView *list, const ui::IndexPath &path) override
    {
        auto *cell = static_cast<TouchRow *>(list->dequeueReusableCell(u"row"_s, path));
        cell->row = items.value(path.row);
        cell->textLabel()->setText(u"行%1"_s.arg(cell->row));
        return cell;
    }
    void didSelectRow(ui::TableView *list, const ui::IndexPath &path) override
    {
        journal << u"row %1"_s.arg(items.value(path.row));
        list->reloadData();
    }
    qreal heightForHeader(ui::TableView *, int) override
    {
        return header == Header::None ? 0 : kHeaderHeight;
    }
    ui::View *viewForHeader(ui::TableView *list, int) override
    {
        if (header == Header::None)
            return nullptr;
        auto *made = new ui::View(QRectF(0, 0, 375, kHeaderHeight));
        made->setBackgroundColor(QColor(0xf7, 0xf7, 0xf7));
        if (header == Header::Swap && switchOn) {
            auto *clear = new ui::Button(ui::Button::Type::System, made);
            clear->setTitle(u"清除"_s);
            clear->setFrame(kHeaderSpot);
            QObject::connect(clear, &ui::View::tapped, clear, [this] { journal << u"清除"_s; });
            return made;
        }
        auto *toggle = new ui::Switch(made);
        toggle->setFrameOrigin(kHeaderSpot.topLeft());
        toggle->setOn(switchOn);
        QObject::connect(toggle, &ui::Switch::valueChanged, toggle, [this, list](bool on) {
            switchOn = on;
            journal << (on ? u"开"_s : u"关"_s);
            list->reloadData();
        });
        return made;
    }

    UiHarness ui;
    ui::ViewController *root;
    ui::Button *grant;
    ui::Button *choose;
    ui::Button *mark;
    ui::Button *showCard;
    QPointer<ui::View> card;
    ui::Button *add;
    ui::Button *tip;
    ui::View *banner;
    ui::Button *present;
    ui::TableView *table;
    QList<int> items;
    bool byReload = false;
    enum class Header { None, Switch, Swap } header = Header::None;
    bool switchOn = false;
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
    // The press between keeps the burst that opened the alert going: the tap
    // after it is part of that burst too, and only a pause ends it.
    QTest::newRow("a tap 0.5 s after the alert came to rest, a press between")
        << u"click grant 500 40; click grant 300 40; click grant 160 40"_s << u"发放"_s << 0.0;
    QTest::newRow("a tap after a pause, 0.8 s after the alert came, a press between")
        << u"click grant 500 40; click grant 300 40; click grant 450 40"_s << u"发放, 确定"_s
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

    // Rows removed or inserted move the rows after them: the second press of
    // a double click on "删" lands on the row that slid into its place.
    for (int apart : {120, 370, 390})
        QTest::addRow("a double click on 删, its row removed with the row animation, %d ms", apart)
            << u"click del0 500 40; click del0 %1 40"_s.arg(apart - 40) << u"删 行0"_s << 0.0;
    QTest::newRow("a double click on 删, its row removed by a reload")
        << u"mode reload; click del0 500 40; click del0 330 40"_s << u"删 行0"_s << 0.0;
    QTest::newRow("删 twice, a pause between")
        << u"click del0 500 40; click del0 500 40"_s << u"删 行0, 删 行1"_s << 0.0;
    // A header made anew by a reload shows the same section: in place.
    QTest::newRow("a double click on a header's switch that reloads its list")
        << u"mode switch; click headerSwitch 500 40; click headerSwitch 80 40"_s << u"开, 关"_s
        << 0.0;
    QTest::newRow("a double click on a header's switch, 清除 shown in its place")
        << u"mode swap; click headerSwitch 500 40; click headerSwitch 80 40"_s << u"开"_s << 0.0;

    // Two taps at two spots are no double click: a press elsewhere acts on
    // what is at rest, and an alert or a screen that came or went with the
    // tap before is, once it stopped.
    QTest::newRow("a quick tap on 记录 after 确定 closed the alert over it")
        << u"click grant 500 40; click grant 500 40; click mark 100 40"_s << u"发放, 确定, 记录"_s
        << 0.0;
    QTest::newRow("a quick tap on the chooser the tap before presented")
        << u"click choose 500 40; click chooserSure 100 40"_s << u"选择, chooser 确定"_s << 0.0;
    // Halfway up 150 ms after the tap, the presented screen's 跳过 is under
    // the finger, and moves on.
    QTest::newRow("a quick tap on a presented screen's 跳过 as it slides under the finger")
        << u"click present 500 40; click list 150 20"_s << u"推出"_s << 0.0;
    QTest::newRow("a quick tap on a row above the one removed")
        << u"click del3 500 40; click call1 330 40"_s << u"删 行3, call 1"_s << 0.0;
    QTest::newRow("a quick tap on a row below the one removed, once it slid up")
        << u"click del1 500 40; click call3 330 40"_s << u"删 行1"_s << 0.0;
    QTest::newRow("a quick tap on the row inserted at the top")
        << u"click add 500 40; click call0 330 40"_s << u"添加"_s << 0.0;
    QTest::newRow("a quick tap on the row a reload put at the top")
        << u"mode reload; click add 500 40; click call0 330 40"_s << u"添加"_s << 0.0;

    // What a transition brings is not in place for the burst that brought it.
    QTest::newRow("a press just after a presented screen slid in")
        << u"click present 500 40; click present 350 40"_s << u"推出"_s << 0.0;
    QTest::newRow("a tap on a presented screen after a pause")
        << u"click present 500 40; click present 500 40"_s << u"推出, 下一步"_s << 0.0;
    QTest::newRow("a press where a banner that lets presses through came to rest")
        << u"click tip 500 40; click mark 250 40"_s << u"提示"_s << 0.0;
    QTest::newRow("a tap under that banner after a pause")
        << u"click tip 500 40; click mark 500 40"_s << u"提示, 记录"_s << 0.0;

    // A finger held while something comes over it lifts on nothing.
    QTest::newRow("a press held on 记录 while a card comes over it")
        << u"press mark 500; arrive card 100; release 40"_s << QString() << 0.0;
    QTest::newRow("a press held on 记录 while an alert comes over it")
        << u"press mark 500; arrive alert 100; release 40"_s << QString() << 0.0;
    QTest::newRow("a press held on a row's button while the rows slide up under it")
        << u"press call3 500; arrive removal 100; release 40"_s << QString() << 0.0;
    QTest::newRow("a press held on 推出 while a screen slides up over it")
        << u"press present 500; arrive screen 100; release 400"_s << u"推出"_s << 0.0;
    QTest::newRow("a press held on a field that takes typing while an alert comes over it")
        << u"press field3 500; arrive alert 100; release 40"_s << QString() << 0.0;
    QTest::newRow("a press held on a field that takes typing while a screen slides over it")
        << u"press field3 500; arrive screen 100; release 400"_s << u"推出"_s << 0.0;
    // The banner began above 记录, away from the finger.
    QTest::newRow("a press held on 记录 while a banner slides down over it, released on it")
        << u"press mark 500; arrive banner 100; release 200"_s << QString() << 0.0;
    QTest::newRow("a press held on 记录 while a banner slides down over it, released as it slides")
        << u"press mark 500; arrive banner 100; release 100"_s << QString() << 0.0;
    QTest::newRow("a release just past the edge of 记录")
        << u"press markEdge 500; release 40 markOut"_s << QString() << 0.0;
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
    QTest::newRow("a double click on what takes it off its screen")
        << u"click card 500 40; click choose 500 40; click choose 80 40"_s << u"卡片, 移除"_s;
    // "添加" lies over the card.
    QTest::newRow("a press held on 添加 while the card is taken off its screen")
        << u"click card 500 40; press add 500; arrive cardRemoval 100; release 40"_s << u"卡片"_s;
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
