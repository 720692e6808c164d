/*
 * Builds screens from the ui view classes inside a UiHarness window, renders each one to a PNG and
 * reads the visible text back through screenTexts. The rendered PNGs are checked through checkPng,
 * and the text lists are checked for the expected strings. SettingsRows, Owners and Gates are the
 * data sources for the tables and the grid. OwnerListScreen wires a text field, a button, an alert
 * and an action sheet into a chain that screenRoundTrip drives with simulated taps and typing.
 * Every test except chineseFontIsInstalled makes its own local UiHarness.
 */
#include "Alerts.h"
#include "Button.h"
#include "CollectionView.h"
#include "Controls.h"
#include "DialogPaymentClient.h"
#include "Font.h"
#include "Images.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Pickers.h"
#include "TableView.h"
#include "TextField.h"
#include "TextView.h"
#include "UiHarness.h"

#include <QFontDatabase>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Counts pixels that are clearly not the white background (light grey
// placeholders and lines count).
int inkedPixels(const QString &path)
{
    // An unreadable path gives a null image of height 0, so the loops never run and 0 comes back,
    // which makes checkPng's 500-pixel check fail.
    const QImage image(path);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // For example, pure white has a gray of 255 and is skipped, while Qt::lightGray has a
            // gray of 192 and is counted.
            if (qGray(image.pixel(x, y)) < 235)
                ++inked;
        }
    }
    return inked;
}

// Four sections. Only section 1 gets a header and disclosure arrows, and only section 2 gets
// detail text; groupedTable expects exactly that order of texts.
class SettingsRows : public ui::TableViewSource
{
public:
    // This list is the only source of counts: numberOfSections gives 4, and numberOfRows gives the
    // size of the inner list.
    const QList<QStringList> sections{{QStringLiteral("当前登录人：张三")},
                                      {QStringLiteral("我的业主"), QStringLiteral("修改密码")},
                                      {QStringLiteral("检查更新(1.2.9/1.3.0)")},
                                      {QStringLiteral("退出")}};
    int numberOfSections(ui::TableView *) override { return int(sections.size()); }
    int numberOfRows(ui::TableView *, int section) override
    {
        return int(sections.at(section).size());
    }
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        // The lookup by identifier alone can come back null when nothing is queued for reuse. The
        // new cell is then made with the same identifier, so it can be handed out again later.
        ui::TableViewCell *cell = table->dequeueReusableCell(QStringLiteral("set"));
        if (!cell)
            cell = new ui::TableViewCell(ui::TableViewCell::Style::Value1, QStringLiteral("set"));
        cell->textLabel()->setText(sections.at(path.section).at(path.row));
        // The accessory is set on every call, not only for section 1, so a reused cell does not
        // keep an arrow from an earlier row.
        cell->setAccessory(path.section == 1 ? ui::TableViewCell::Accessory::DisclosureIndicator
                                             : ui::TableViewCell::Accessory::None);
        if (path.section == 2)
            cell->detailTextLabel()->setText(QStringLiteral("新版本"));
        return cell;
    }
    QString titleForHeader(ui::TableView *, int section) override
    {
        // An empty string is returned for sections 0, 2 and 3, so "业务" is the only header text in
        // groupedTable's expected list.
        return section == 1 ? QStringLiteral("业务") : QString();
    }
};

// Ten thousand rows. Every selected index path is appended to chosen, which screenRoundTrip
// compares after tapping the last row.
class Owners : public ui::TableViewSource
{
public:
    int count = 10000;
    QList<ui::IndexPath> chosen;
    int numberOfRows(ui::TableView *, int) override { return count; }
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        // Unlike SettingsRows, this calls the overload that also takes the index path, and its
        // result is used without a null check.
        ui::TableViewCell *cell = table->dequeueReusableCell(QStringLiteral("owner"), path);
        // The shown number is row + 1, so row 9999 reads "业主 10000 · 阳光花园", the text tapped at the
        // end of the round trip.
        cell->textLabel()->setText(QStringLiteral("业主 %1 · 阳光花园").arg(path.row + 1));
        return cell;
    }
    void didSelectRow(ui::TableView *, const ui::IndexPath &path) override { chosen.append(path); }
};

class Gates : public ui::CollectionViewSource
{
public:
    int numberOfItems(ui::CollectionView *) override { return 8; }
    ui::CollectionViewCell *cellForItem(ui::CollectionView *view, int item) override
    {
        auto *cell = view->dequeueReusableCell(QStringLiteral("gate"));
        // The label's 80 by 30 frame matches the item size set in gridAndPickers, so the text
        // fills the cell; item 2 shows "3号检票口".
        auto *label =
            new ui::Label(QStringLiteral("%1号检票口").arg(item + 1), cell->contentView());
        label->setFont(ui::systemFont(13));
        label->setTextAlignment(Qt::AlignHCenter);
        label->setFrame(QRectF(0, 0, 80, 30));
        cell->contentView()->setBorder(0.5, Qt::lightGray);
        cell->contentView()->setCornerRadius(4);
        return cell;
    }
};

// A screen built only from the parts of the view system, as later screens will be.
class OwnerListScreen : public ui::ViewController
{
public:
    // The table keeps a pointer to this member as its source, so the member must live as long as
    // the screen.
    Owners owners;
    ui::TextField *nameField = nullptr;
    ui::TableView *table = nullptr;
    QString lastAnswer;

protected:
    void viewDidLoad() override
    {
        setTitle(QStringLiteral("我的业主"));
        // The layout follows the view width w. For w = 375 the field spans 15 to 275 and the
        // button spans 285 to 360, leaving a 15-point margin on both sides.
        const qreal w = view()->frame().width();
        nameField = new ui::TextField(view());
        nameField->setObjectName(QStringLiteral("nameField"));
        nameField->setPlaceholder(QStringLiteral("输入业主姓名"));
        nameField->setFrame(QRectF(15, 10, w - 115, 40));
        nameField->setBorder(0.5, QColor(0xde, 0xdf, 0xe1));
        nameField->setCornerRadius(6);
        auto *search = new ui::Button(ui::Button::Type::System, view());
        search->setTitle(QStringLiteral("查找"));
        search->setFrame(QRectF(w - 90, 10, 75, 40));
        // The lambdas hold a QPointer rather than this, so a tap or an alert answer that arrives
        // after the screen is deleted does nothing.
        QPointer<OwnerListScreen> self(this);
        QObject::connect(search, &ui::View::tapped, search, [self] {
            if (!self)
                return;
            // The message takes the field text at tap time; after typing 王建国 it reads 查找“王建国”？,
            // which screenRoundTrip compares.
            auto *alert = new ui::AlertView(
                QStringLiteral("提示"), QStringLiteral("查找“%1”？").arg(self->nameField->text()),
                QStringLiteral("取消"), {QStringLiteral("查找")});
            QObject::connect(alert, &ui::AlertView::clicked, alert, [self](int index) {
                // screenRoundTrip answers 查找 and expects the sheet, so that button arrives here as
                // index 1.
                if (self && index == 1)
                    self->showActions();
            });
            alert->show();
        });
        table = new ui::TableView(ui::TableView::Style::Plain, view());
        // The table starts below the 60-point search row and takes the rest of the height;
        // FlexibleHeight lets that height follow the view.
        table->setFrame(QRectF(0, 60, w, view()->frame().height() - 60));
        table->setAutoresizing(ui::View::FlexibleHeight);
        table->setRowHeight(50);
        table->setSource(&owners);
    }

private:
    void showActions()
    {
        auto *sheet = new ui::ActionSheet(QStringLiteral("对业主"));
        // The action is tied to this screen, and it writes lastAnswer, which screenRoundTrip
        // expects to read "call".
        sheet->addAction(QStringLiteral("拨打电话"), ui::ActionSheet::ActionStyle::Default, this,
                         [this] { lastAnswer = QStringLiteral("call"); });
        sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel);
        sheet->show();
    }
};

// A 40-point filled circle inset 2 points on a transparent 44 by 44 image, registered in
// basicControls for the button and the image view.
QImage badge(const QColor &color)
{
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 40, 40));
    return image;
}

} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

private:
    void checkPng(const QString &path)
    {
        // An empty path means the render failed, so the harness's last error is shown as the
        // failure message.
        QVERIFY2(!path.isEmpty(), qPrintable(lastError()));
        const QImage image(path);
        QCOMPARE(image.size(), QSize(375, 667));
        // The size check pins the window size, and more than 500 inked pixels rules out a blank or
        // background-only render.
        QVERIFY2(inkedPixels(path) > 500, qPrintable(path));
    }

private slots:
    void chineseFontIsInstalled();
    void basicControls();
    void textInput();
    void groupedTable();
    void gridAndPickers();
    void alertsAndSheets();
    void screenRoundTrip();
};

void TestGallery::chineseFontIsInstalled()
{
    // Without a CJK font every Chinese glyph renders as a box.
    QVERIFY2(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
             "no Simplified Chinese font: install fonts-wqy-microhei");
    QFontMetrics metrics(ui::systemFont(17));
    QVERIFY(metrics.inFont(QChar(0x7968))); // 票
}

void TestGallery::basicControls()
{
    UiHarness ui;
    // The images are registered before any view names them through setImage or the ImageView
    // constructor.
    ui::Images::registerImage(QStringLiteral("gallery_red"), badge(QColor(0xbf, 0x15, 0x3d)));
    ui::Images::registerImage(QStringLiteral("gallery_blue"), badge(QColor(0x18, 0xb4, 0xed)));
    auto *root = new ui::ViewController;
    root->setTitle(QStringLiteral("控件一览"));
    root->navigationItem()->setRightItem({QStringLiteral("设置"), {}, {}, {}});
    ui.setRoot(new ui::NavigationController(root));
    ui::View *view = root->view();

    auto *title = new ui::Label(QStringLiteral("索凡可莫 票票送达"), view);
    title->setFont(ui::boldSystemFont(20));
    title->setFrame(QRectF(20, 10, 335, 35));
    title->setTextAlignment(Qt::AlignHCenter);
    auto *highlighted = new ui::Label({}, view);
    highlighted->setHighlightedText(QStringLiteral("已检票 12 张，共 30 张"), Qt::black,
                                    QColor(0xfe, 0x64, 0x33), 4, 2);
    highlighted->setFrame(QRectF(20, 50, 335, 24));
    // The assertion at the end checks that the tags and the ampersand come back as literal text,
    // not as formatting.
    auto *markup = new ui::Label(QStringLiteral("<b>服务器原样文字</b> & 不解析"), view);
    markup->setFrame(QRectF(20, 78, 335, 24));
    auto *wrapped = new ui::Label(
        QStringLiteral("新密码长度至少8位，必须由大小写字母和数字组合，多行文字自动换行显示。"),
        view);
    wrapped->setNumberOfLines(0);
    wrapped->setFont(ui::systemFont(13));
    wrapped->setTextColor(QColor(128, 128, 128));
    wrapped->setFrame(QRectF(20, 104, 335, 40));

    auto *login = new ui::Button(ui::Button::Type::System, view);
    login->setTitle(QStringLiteral("登录"));
    login->setTitleColor(QColor(0xbf, 0x15, 0x3d));
    login->setBackgroundColor(Qt::white);
    login->setBorder(0.5, QColor(0xde, 0xdf, 0xe1));
    login->setCornerRadius(5);
    login->setFrame(QRectF(24, 150, 327, 43));
    auto *add = new ui::Button(ui::Button::Type::System, view);
    add->setTitle(QStringLiteral("  新增"));
    add->setImage(QStringLiteral("gallery_blue"));
    add->setImageInsets(ui::EdgeInsets(15, 0, 40, 0));
    add->setBackgroundColor(QColor(0xb0, 0xea, 0xfe));
    add->setCornerRadius(5);
    add->setFrame(QRectF(19, 200, 160, 50));
    auto *disabled = new ui::Button(ui::Button::Type::Custom, view);
    disabled->setTitle(QStringLiteral("60S"));
    disabled->setTitleColor(QColor(128, 128, 128));
    disabled->setBackgroundColor(QColor(0xea, 0xea, 0xea));
    disabled->setFrame(QRectF(196, 200, 160, 50));
    disabled->setEnabled(false);

    auto *image = new ui::ImageView(QStringLiteral("gallery_red"), view);
    image->setFrame(QRectF(20, 262, 44, 44));
    auto *toggle = new ui::Switch(view);
    toggle->setFrameOrigin(QPointF(80, 268));
    toggle->setOn(true);
    auto *segments =
        new ui::SegmentedControl({QStringLiteral("纸质票"), QStringLiteral("电子票")}, view);
    segments->setFrame(QRectF(150, 268, 200, 30));
    segments->setSelectedIndex(1);
    auto *progress = new ui::ProgressView(view);
    progress->setFrame(QRectF(20, 320, 335, 6));
    progress->setProgressTintColor(QColor(0xfe, 0x64, 0x33));
    progress->setTrackTintColor(QColor(222, 223, 225));
    progress->setProgress(0.3);
    auto *line = new ui::View(QRectF(20, 340, 335, 0.5), view);
    line->setBackgroundColor(QColor(222, 223, 225));

    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-basic")));
    // The navigation title comes first in screenTexts, ahead of every label in the view.
    QCOMPARE(screenTexts().first(), QStringLiteral("控件一览"));
    QVERIFY(screenTexts().contains(QStringLiteral("<b>服务器原样文字</b> & 不解析")));
}

void TestGallery::textInput()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    root->setTitle(QStringLiteral("输入"));
    ui.setRoot(new ui::NavigationController(root));
    ui::View *view = root->view();
    // The two fields split the 85-point box: the account field spans 0 to 42 and the password
    // field spans 43 to 85.
    auto *box = new ui::View(QRectF(24, 10, 327, 85), view);
    box->setBackgroundColor(Qt::white);
    box->setBorder(0.5, QColor(0xde, 0xdf, 0xe1));
    box->setCornerRadius(5);
    auto *account = new ui::TextField(box);
    account->setPlaceholder(QStringLiteral("帐号"));
    account->setFrame(QRectF(15, 0, 297, 42));
    account->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    auto *password = new ui::TextField(box);
    password->setPlaceholder(QStringLiteral("密码"));
    password->setSecureEntry(true);
    password->setFrame(QRectF(15, 43, 297, 42));
    auto *note = new ui::TextView(view);
    note->setPlaceholder(QStringLiteral("请输入备注（最多500字）"));
    note->setFont(ui::systemFont(17));
    note->setBorder(0.5, QColor(0xde, 0xdf, 0xe1));
    note->setFrame(QRectF(15, 110, 345, 100));
    auto *search = new ui::SearchBar(view);
    search->setPlaceholder(QStringLiteral("搜索小区"));
    search->setShowsCancelButton(true);
    search->setFrame(QRectF(0, 225, 375, 44));
    // The same screen is rendered once empty, to show the placeholders, and once filled after
    // typing.
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-input-empty")));

    QVERIFY(typeText(account, QStringLiteral("10086")));
    QVERIFY(typeText(password, QStringLiteral("Abc12345")));
    QVERIFY(typeText(note, QStringLiteral("业主王先生，装修进度过半。\n周末再回访")));
    // The search bar is filled through composeText, whereas the other three inputs use typeText.
    QVERIFY(composeText(search, QStringLiteral("yang")));
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-input-filled")));
    QVERIFY(screenTexts().contains(QStringLiteral("10086")));
}

void TestGallery::groupedTable()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    root->setTitle(QStringLiteral("设置"));
    ui.setRoot(new ui::NavigationController(root));
    SettingsRows rows;
    auto *table = new ui::TableView(ui::TableView::Style::Grouped, root->view());
    // The grouped table fills the whole root view, starting at its origin.
    table->setFrame(QRectF(QPointF(), root->view()->frame().size()));
    table->setRowHeight(40);
    table->setSource(&rows);
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-grouped-table")));
    QCOMPARE(screenTexts(),
             (QStringList{u"设置"_s, u"当前登录人：张三"_s, u"业务"_s, u"我的业主"_s, u"修改密码"_s,
                          u"检查更新(1.2.9/1.3.0)"_s, u"新版本"_s, u"退出"_s}));
}

void TestGallery::gridAndPickers()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    root->setTitle(QStringLiteral("选择检票口"));
    ui.setRoot(new ui::NavigationController(root));
    Gates gates;
    auto *grid = new ui::CollectionView(root->view());
    // An x of 37.5 centres the 300-point grid in the 375-point window, since (375 − 300) / 2 =
    // 37.5.
    grid->setFrame(QRectF(37.5, 10, 300, 120));
    grid->setItemSize(QSizeF(80, 30));
    grid->setLineSpacing(15);
    grid->setMinimumItemSpacing(8);
    grid->setSectionInsets(ui::EdgeInsets(22, 0, 22, 0));
    grid->setSource(&gates);
    grid->selectItem(0);
    auto *picker = new ui::PickerView(root->view());
    picker->setFrame(QRectF(0, 140, 375, 180));
    picker->setRows({QStringLiteral("未开工"), QStringLiteral("水电"), QStringLiteral("泥木"),
                     QStringLiteral("油漆"), QStringLiteral("竣工")});
    // Row 2 of the five is 泥木, which the text check below expects to see.
    picker->selectRow(2);
    auto *dates = new ui::DatePicker(ui::DatePicker::Mode::DateAndTime, root->view());
    dates->setFrame(QRectF(0, 330, 375, 216));
    // The checks expect 2018年, 8月 and 3日, and a zero-padded 09 and 05 for 9:05.
    dates->setDateTime(QDateTime(QDate(2018, 8, 3), QTime(9, 5)));
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-grid-pickers")));
    const QStringList texts = screenTexts();
    // The literals are UTF-8 narrow strings, so each one is converted before it is looked up in
    // the QString list.
    for (const char *expected : {"3号检票口", "泥木", "2018年", "8月", "3日", "09", "05"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
}

void TestGallery::alertsAndSheets()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    root->setTitle(QStringLiteral("设置"));
    ui.setRoot(new ui::NavigationController(root));
    auto *alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("确认要退出登录吗？"),
                                    QStringLiteral("取消"), {QStringLiteral("退出")});
    // Each overlay is shown, rendered and dismissed before the next one, so each PNG holds a
    // single overlay.
    alert->show();
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-alert")));
    alert->dismiss();
    auto *stacked = new ui::AlertView(QStringLiteral("新版本"), QStringLiteral("修复了已知问题"),
                                      QStringLiteral("取消"),
                                      {QStringLiteral("升级"), QStringLiteral("稍后提醒")});
    stacked->show();
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-alert-stacked")));
    stacked->dismiss();
    auto *sheet = new ui::ActionSheet;
    sheet->addAction(QStringLiteral("余额转现金"), ui::ActionSheet::ActionStyle::Default,
                     Qt::black);
    sheet->addAction(QStringLiteral("转现记录"), ui::ActionSheet::ActionStyle::Default, Qt::black);
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel, Qt::black);
    sheet->show();
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-action-sheet")));
    sheet->dismiss();
    // The callback that receives a URL does nothing here; the panel that pay opens is only
    // rendered.
    platform::DialogPaymentClient payment([](const QUrl &) {});
    payment.pay(QStringLiteral("订单 20180803-0001 押金 ¥100"), QStringLiteral("sorvankemo"));
    checkPng(renderToPng(ui.window(), QStringLiteral("gallery-payment-panel")));
}

void TestGallery::screenRoundTrip()
{
    UiHarness ui;
    auto *home = new ui::ViewController;
    home->setTitle(QStringLiteral("索凡可莫"));
    auto *nav = new ui::NavigationController(home);
    ui.setRoot(nav);

    // A QPointer, so the test can see at the end that popping deleted the screen.
    QPointer<OwnerListScreen> screen = new OwnerListScreen;
    nav->pushViewController(screen, true);
    QCOMPARE(nav->topViewController(), screen.data());
    // findByName finds the field by the object name that viewDidLoad gives it.
    QVERIFY(typeText(findByName(QStringLiteral("nameField")), QStringLiteral("王建国")));
    QCOMPARE(screen->nameField->text(), QStringLiteral("王建国"));

    QVERIFY(tapText(QStringLiteral("查找")));
    QCOMPARE(currentAlert()->message(), QStringLiteral("查找“王建国”？"));
    checkPng(renderToPng(ui.window(), QStringLiteral("round-trip-alert")));
    // Answering the alert runs showActions, so the action sheet becomes the current alert and its
    // title is 对业主.
    QVERIFY(answerAlert(QStringLiteral("查找")));
    QCOMPARE(currentAlert()->title(), QStringLiteral("对业主"));
    QVERIFY(answerAlert(QStringLiteral("拨打电话")));
    QCOMPARE(screen->lastAnswer, QStringLiteral("call"));

    for (int i = 0; i < 10; ++i)
        QVERIFY(dragScroll(screen->table, -500));
    // After the drags, this jumps to the last row, 9999, so that it is on screen to be tapped.
    screen->table->scrollToRow({0, 9999}, ui::TableView::ScrollPosition::Bottom, true);
    QVERIFY(tapText(QStringLiteral("业主 10000 · 阳光花园")));
    QCOMPARE(screen->owners.chosen, (QList<ui::IndexPath>{{0, 9999}}));
    // Ten thousand rows backed by fewer than 30 cell widgets shows that cells are reused rather
    // than made once per row.
    QVERIFY(screen->table->findChildren<ui::TableViewCell *>().size() < 30);
    checkPng(renderToPng(ui.window(), QStringLiteral("round-trip-list-end")));

    QVERIFY(tapText(QStringLiteral("返回")));
    // settle lets the pop finish so the screen is deleted; the QPointer then reads null and only
    // the home title remains.
    settle();
    QVERIFY(!screen);
    QCOMPARE(screenTexts(), QStringList{QStringLiteral("索凡可莫")});
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestGallery)
#include "tst_ui_gallery.moc"
