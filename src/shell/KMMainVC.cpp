/*
 * Runs the main screen: a rotating scan button with its caption, quick buttons below it, and the
 * menu pinned to the bottom. Every item pushes a scanner or another screen through pushScreen.
 * Loading the view fetches the user agent, checks for a new version and may look up the city; it
 * also asks whether owner ticket checking is open, and the answer re-lays the quick buttons with
 * or without the check-ticket button. Location signals are connected only between viewWillAppear
 * and viewWillDisappear.
 */
#include "KMMainVC.h"

#include "KMMainBottomMenuView.h"
#include "KMSetMainVC.h"
#include "KMVersionCheck.h"

#include "KMBusTransferController.h"
#include "KMChooseTicketGateController.h"
#include "KMCodeScanController.h"
#include "KMDataVisitController.h"
#include "KMMyCustomerVC.h"
#include "KMNewCustomerVC.h"
#include "KMTurnCashRecordController.h"
#include "KMVirtualCallController.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"

#include "KMCheckTicketReq.h"
#include "KMJsonText.h"
#include "KMLoginReq.h"
#include "KMMapReq.h"
#include "KMUser.h"

#include "Alerts.h"
#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "LocationService.h"
#include "NavigationController.h"
#include "Screen.h"

#include <QtMath>

#include <cmath>

namespace {
// The menu's starting height. The scan-button centring also uses it, although layoutMenu later
// resizes the menu to its content height.
constexpr qreal kMenuFrameHeight = 200;
constexpr qreal kQuickWidth = 100;
constexpr qreal kQuickHeight = 30;

// Gives the quick buttons a shared look. Their frames are set later by configActionBtns.
ui::Button *quickButton(ui::View *superview, const QString &title, const QString &image,
                        const ui::EdgeInsets &imageInsets)
{
    auto *button = new ui::Button(ui::Button::Type::System, superview);
    button->setBackgroundColor(colorWithHexString(QStringLiteral("#B0EAFE")));
    button->setTitle(title);
    addCornerWithCornerRadius(button, 5, Qt::transparent);
    button->setImage(image);
    button->setImageInsets(imageInsets);
    return button;
}
} // namespace

KMMainVC::KMMainVC(QObject *parent) : ui::ViewController(parent)
{}

// Stops the location service only when it is still running at the time this screen goes away.
KMMainVC::~KMMainVC()
{
    // The look-up this screen started ends with it.
    if (locationService()->isRunning())
        locationService()->stopUserLocationService();
}

platform::LocationService *KMMainVC::locationService()
{
    return &platform::LocationService::instance();
}

void KMMainVC::viewDidLoad()
{
    // createUI must run before the animation and the menu connection, since both need the views it
    // makes.
    configNavigationItem();
    view()->setBackgroundColor(Qt::white);
    createUI();
    addRotationAnimation();
    connect(m_menuView, &KMMainBottomMenuView::didClickMenuViewBlock, this,
            &KMMainVC::didClickMenu);
    kemoUser()->getUserAgent();
    checkNewVersion();
    preLocateCurrentLocationInfo();
    // This runs after createUI because its reply calls configActionBtns, which reads m_scanBtn and
    // m_addBtn.
    checkIsCheckTicketOpen();
}

void KMMainVC::viewWillAppear(bool)
{
    platform::LocationService *service = locationService();
    // Only while on screen: the fix belongs to this screen's city look-up.
    m_locationConnections = {
        connect(service, &platform::LocationService::didUpdateUserLocation, this,
                [this](double latitude, double longitude) {
                    // The service stops before the search starts, so one fix leads to at most one
                    // city look-up.
                    locationService()->stopUserLocationService();
                    startPoiSearchWithLocationCoorDinate(KMCoordinate{latitude, longitude});
                }),
        connect(service, &platform::LocationService::didFailToLocateUser, this,
                [this](const QString &) { locationService()->stopUserLocationService(); })};
}

void KMMainVC::viewWillDisappear(bool)
{
    // Disconnects each stored connection and then forgets the list, so the next appearance starts
    // from an empty one.
    for (const QMetaObject::Connection &connection : std::as_const(m_locationConnections))
        disconnect(connection);
    m_locationConnections.clear();
}

void KMMainVC::configNavigationItem()
{
    setTitle(QStringLiteral("索凡可莫"));
    ui::BarButtonItem settings;
    settings.imageName = QStringLiteral("KM_Navbar_set_normal");
    settings.action = [this] { jumpToSetting(); };
    settings.receiver = this;
    // The settings icon on the right of the bar opens the settings screen.
    navigationItem()->setRightItem(settings);
}

void KMMainVC::createUI()
{
    const qreal width = ui::Screen::width();
    const qreal height = ui::Screen::height();
    const qreal barHeight = ui::Screen::topBarHeight();

    const QList<KMMainBottomMenuModel> items{
        KMMainBottomMenuModel::factoryMenuModel(QStringLiteral("我的业主"),
                                                QStringLiteral("KM_Main_MyCustomer_Normal"),
                                                QStringLiteral("KM_Main_MyCustomer_High")),
        KMMainBottomMenuModel::factoryMenuModel(QStringLiteral("数据回访"),
                                                QStringLiteral("KM_Main_VisitRecord_Normal"),
                                                QStringLiteral("KM_Main_VisitRecord_Hign")),
        KMMainBottomMenuModel::factoryMenuModel(QStringLiteral("大巴车接送"),
                                                QStringLiteral("KM_main_bus_normal"),
                                                QStringLiteral("KM_main_bus_highlight")),
        KMMainBottomMenuModel::factoryMenuModel(QStringLiteral("商家检票"),
                                                QStringLiteral("icon_homepage_sweep_normal"),
                                                QStringLiteral("icon_homepage_sweep_press")),
        KMMainBottomMenuModel::factoryMenuModel(QStringLiteral("发放礼品"),
                                                QStringLiteral("icon_homepage_gift_normal"),
                                                QStringLiteral("icon_homepage_gift_pressed")),
        KMMainBottomMenuModel::factoryMenuModel(QStringLiteral("余额转现金"),
                                                QStringLiteral("icon_scan_turntocash_normal"),
                                                QStringLiteral("icon_scan_turntocash_selected")),
    };
    m_menuView = new KMMainBottomMenuView(QRectF(0, 0, width, kMenuFrameHeight), items);
    view()->addSubview(m_menuView);
    // The layout handler re-pins the menu to the bottom on each layout of the root view. The
    // direct call covers the first layout.
    view()->setLayoutHandler([this] { layoutMenu(); });
    layoutMenu();

    // The centre sits 40 % down the room between the bar and the menu,
    // rounded up as the single-precision product is.
    const qreal side = width / 2;
    // With a 667-high screen and a 64-pt bar, (667 - 200 - 64) * 0.4 = 161.2, which rounds up to
    // 162. On a 375-wide screen the 187.5 square then starts at x 93.75, y 68.25.
    const qreal centreY = qreal(std::ceil(float((height - kMenuFrameHeight - barHeight) * 0.4f)));
    m_scanBtn = new ui::Button(ui::Button::Type::Custom, view());
    m_scanBtn->setObjectName(QStringLiteral("scanBtn"));
    m_scanBtn->setBackgroundImage(QStringLiteral("KM_Main_Scan_Normal"), ui::Button::Normal);
    m_scanBtn->setBackgroundImage(QStringLiteral("KM_Main_Scan_High"), ui::Button::Highlighted);
    m_scanBtn->setFrame(QRectF(width / 4, centreY - side / 2, side, side));
    connect(m_scanBtn, &ui::View::tapped, this, [this] { didClickScanBtn(); });

    m_scanTitleLabel = new ui::Label(QStringLiteral("扫一扫\n新增外推票"), view());
    m_scanTitleLabel->setTextColor(Qt::white);
    m_scanTitleLabel->setFont(ui::systemFont(18));
    m_scanTitleLabel->setTextAlignment(Qt::AlignHCenter);
    m_scanTitleLabel->setNumberOfLines(0);
    // The caption lets touches through to the scan button beneath it.
    m_scanTitleLabel->setUserInteractionEnabled(false);
    m_scanTitleLabel->setFrame(QRectF(0, 0, side - 60, side - 60));
    // The caption is a square 60 smaller than the button, centred on it.
    m_scanTitleLabel->setCenter(m_scanBtn->frame().center());

    m_addBtn =
        quickButton(view(), QStringLiteral("  新增"),
                    QStringLiteral("icon_homepage_increase_pressed"), ui::EdgeInsets(15, 0, 40, 0));
    connect(m_addBtn, &ui::View::tapped, this, [this] { didClickAddBtn(); });

    m_virtualCallBtn =
        quickButton(view(), QStringLiteral("  虚拟拨号"),
                    QStringLiteral("icon_homepage_call_normal"), ui::EdgeInsets(5, 0, 0, 0));
    connect(m_virtualCallBtn, &ui::View::tapped, this, [this] { didClickVirtualCallBtn(); });

    // Starts with the two-button layout until the check-ticket reply arrives.
    configActionBtns(false);
}

void KMMainVC::layoutMenu()
{
    // Returns while no menu exists.
    if (!m_menuView)
        return;
    const qreal height = m_menuView->contentHeight();
    const QRectF bounds = view()->bounds();
    // Pins the menu to the bottom at its content height: a 230-high menu on a 667-high view sits
    // at y 437.
    m_menuView->setFrame(QRectF(0, bounds.height() - height, bounds.width(), height));
}

void KMMainVC::configActionBtns(bool open)
{
    const qreal width = ui::Screen::width();
    // The quick row sits 45 below the scan button's bottom edge.
    const qreal y = m_scanBtn->frame().bottom() + 45;
    // Any earlier check-ticket button is removed and deleted first, so repeated calls do not stack
    // copies.
    if (m_checkTicketBtn) {
        m_checkTicketBtn->removeFromSuperview();
        m_checkTicketBtn->deleteLater();
        m_checkTicketBtn = nullptr;
    }
    if (open) {
        // Three 100-wide buttons split the rest into four gaps, rounded up. At 375 that is
        // ceil(18.75) = 19, giving x 19, 138 and 257.
        const qreal gap = qreal(std::ceil(float((width - 300) * 0.25f)));
        m_addBtn->setFrame(QRectF(gap, y, kQuickWidth, kQuickHeight));
        m_checkTicketBtn = quickButton(view(), QStringLiteral("业主检票"),
                                       QStringLiteral("icon_homepage_scanning_pressed"),
                                       ui::EdgeInsets(5, 0, 10, 0));
        m_checkTicketBtn->setTitleInsets(ui::EdgeInsets(5, 0, 0, 0));
        connect(m_checkTicketBtn, &ui::View::tapped, this, [this] { didClickCheckTicketBtn(); });
        m_checkTicketBtn->setFrame(QRectF(2 * gap + 100, y, kQuickWidth, kQuickHeight));
        if (m_virtualCallBtn)
            m_virtualCallBtn->setFrame(QRectF(3 * gap + 200, y, kQuickWidth, kQuickHeight));
    } else {
        // Two buttons leave three equal gaps. At 375 each gap is 58.33, giving x 58.33 and 216.67.
        const qreal gap = (width - 200) / 3;
        m_addBtn->setFrame(QRectF(gap, y, kQuickWidth, kQuickHeight));
        if (m_virtualCallBtn)
            m_virtualCallBtn->setFrame(QRectF(2 * gap + 100, y, kQuickWidth, kQuickHeight));
    }
}

void KMMainVC::addRotationAnimation()
{
    ui::AnimationOptions options;
    options.repeatCount = 0;
    options.autoreverses = true;
    options.curve = ui::AnimationCurve::EaseInOut;
    // Turns the scan button a full circle over 3000 ms, then turns it back, easing in and out.
    ui::Animation::rotation(m_scanBtn, 0, 2 * M_PI, 3000, {}, options);
}

// Returns a new customer form prefilled with the scanned ticket number. The caller takes
// ownership.
ui::ViewController *KMMainVC::newOwnerForm(const QString &ticketNumber)
{
    auto *form = new KMNewCustomerVC;
    form->setQrScanCodeS(ticketNumber);
    return form;
}

// Takes ownership of the screen: it is pushed with animation, or deleted when no navigation
// controller exists.
void KMMainVC::pushScreen(ui::ViewController *screen)
{
    if (ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        delete screen;
}

void KMMainVC::jumpToSetting()
{
    pushScreen(new KMSetMainVC);
}

// The indices follow the order of the menu items in createUI, because each button's tag is its
// index. Unknown indices are ignored.
void KMMainVC::didClickMenu(qint64 index)
{
    switch (index) {
    case 0:
        pushScreen(new KMMyCustomerVC);
        break;
    case 1:
        pushScreen(new KMDataVisitController);
        break;
    case 2:
        pushScreen(new KMBusTransferController);
        break;
    case 3:
        // Merchant checking first loads the entrance list, so a gate can be chosen before
        // scanning.
        loadEntranceListForType(KMCodeScanFromType::KMCodeScanFromTypeMerchantGate);
        break;
    case 4: {
        auto *scanner = new KMCodeScanController;
        scanner->setCodeScanFromType(KMCodeScanFromType::KMCodeScanFromTypeGift);
        scanner->setTopBarTitle(QStringLiteral("发放礼品"));
        pushScreen(scanner);
        break;
    }
    case 5:
        turnToCashClicked();
        break;
    default:
        break;
    }
}

void KMMainVC::didClickScanBtn()
{
    auto *scanner = new KMCodeScanController;
    scanner->setCodeScanFromType(KMCodeScanFromType::KMCodeScanFromTypeNewTicket);
    pushScreen(scanner);
}

void KMMainVC::didClickAddBtn()
{
    pushScreen(new KMNewCustomerVC);
}

void KMMainVC::didClickVirtualCallBtn()
{
    pushScreen(new KMVirtualCallController);
}

void KMMainVC::didClickCheckTicketBtn()
{
    // Phone checking loads the gates first, while card-gate scanning opens straight away with no
    // gate.
    auto *sheet = new ui::ActionSheet;
    sheet->addAction(
        QStringLiteral("手机检票"), ui::ActionSheet::ActionStyle::Default, this,
        [this] { loadEntranceListForType(KMCodeScanFromType::KMCodeScanFromTypeOwnerGate); },
        Qt::black);
    sheet->addAction(
        QStringLiteral("卡门"), ui::ActionSheet::ActionStyle::Default, this,
        [this] { openScanner(KMCodeScanFromType::KMCodeScanFromTypeCardGate, std::nullopt); },
        Qt::black);
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel, Qt::black);
    sheet->show();
}

void KMMainVC::turnToCashClicked()
{
    // The sheet offers converting a balance to cash with a scanner, or viewing the conversion
    // records.
    auto *sheet = new ui::ActionSheet;
    sheet->addAction(
        QStringLiteral("余额转现金"), ui::ActionSheet::ActionStyle::Default, this,
        [this] { openScanner(KMCodeScanFromType::KMCodeScanFromTypeTurnCash, std::nullopt); },
        Qt::black);
    sheet->addAction(
        QStringLiteral("转现记录"), ui::ActionSheet::ActionStyle::Default, this,
        [this] { pushScreen(new KMTurnCashRecordController); }, Qt::black);
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel, Qt::black);
    sheet->show();
}

void KMMainVC::loadEntranceListForType(KMCodeScanFromType type)
{
    sv_showActivityMessage(view(), QStringLiteral("加载中"));
    KMBaseReq::ticketEntranceListRequest(
        requestReceiver(), [this, type](const KMReply<QList<KMTicketEntrance>> &reply) {
            // A failed list shows the server's message and opens nothing.
            if (!reply.ok) {
                sv_showMessage(view(), reply.message, kToastSeconds);
                return;
            }
            sv_hideHUD(view());
            const QList<KMTicketEntrance> &gates = reply.value;
            // With fewer than two gates no choice is needed: one gate is passed on, and an empty
            // list opens the scanner with no gate.
            if (gates.size() < 2) {
                openScanner(type, gates.isEmpty() ? std::nullopt : std::optional(gates.first()));
                return;
            }
            auto *chooser = new KMChooseTicketGateController(gates);
            chooser->setModalPresentationStyle(
                ui::ViewController::PresentationStyle::OverFullScreen);
            // The chooser is this screen's: dismissing it runs its completion at
            // once (no animation), while this screen is there.
            connect(chooser, &KMChooseTicketGateController::sureHandle, this,
                    [this, type](KMChooseTicketGateController *from, const KMTicketEntrance &gate) {
                        // Each confirmed gate closes the chooser first and opens the scanner from
                        // its completion.
                        from->dismissViewController(
                            false, [this, type, gate] { openScanner(type, gate); });
                    });
            presentViewController(chooser, true);
        });
}

void KMMainVC::openScanner(KMCodeScanFromType type, const std::optional<KMTicketEntrance> &gate)
{
    auto *scanner = new KMCodeScanController;
    scanner->setCodeScanFromType(type);
    scanner->setTicketEntrance(gate);
    // Only owner and merchant scanners with a gate get a titled bar, such as "业主-检票口 A" for a gate
    // named A. Every other case keeps the scanner's own title.
    if (gate) {
        if (type == KMCodeScanFromType::KMCodeScanFromTypeOwnerGate)
            scanner->setTopBarTitle(QStringLiteral("业主-检票口 %1").arg(gate->name));
        else if (type == KMCodeScanFromType::KMCodeScanFromTypeMerchantGate)
            scanner->setTopBarTitle(QStringLiteral("商家-检票口 %1").arg(gate->name));
    }
    pushScreen(scanner);
}

void KMMainVC::checkNewVersion()
{
    KMBaseReq::loginReqForCheckNewVersionFinishRequest(
        requestReceiver(), [this](const KMReply<KMTextTriple> &reply) {
            // The first field is the server's version, and a null value counts as no answer.
            const QString &version = reply.value.first;
            // A failed check shows nothing here.
            if (!reply.ok || version.isNull())
                return;
            // The alert appears only when the local version is not current. It receives the third
            // and second fields in that order.
            if (km_isLocalVersionCurrent(km_localVersion(), version))
                return;
            km_presentNewVersionAlert(this, reply.value.third, reply.value.second);
        });
}

void KMMainVC::checkIsCheckTicketOpen()
{
    KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(
        requestReceiver(), [this](const KMReply<QString> &reply) {
            // Checking counts as open only for a successful reply whose value reads as 1. Anything
            // else, failure included, keeps the two-button layout.
            configActionBtns(reply.ok && kmIntegerValue(reply.value) == 1);
        });
}

void KMMainVC::preLocateCurrentLocationInfo()
{
    // A city that is already known skips the location look-up.
    if (!kemoUser()->poiSearchCity().isEmpty())
        return;
    // Only the city is wanted: one fix, then the service stops itself in
    // the update handler.
    locationService()->stopUserLocationService();
    locationService()->startUserLocationService();
}

void KMMainVC::startPoiSearchWithLocationCoorDinate(const KMCoordinate &coordinate)
{
    // The reply handler captures nothing from this screen and remembers the city only on success.
    KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate(
        coordinate, requestReceiver(), [](const KMReply<KMPoiAnswer> &reply) {
            if (reply.ok)
                kemoUser()->rememberPoiSearchCity(reply.value.city);
        });
}
