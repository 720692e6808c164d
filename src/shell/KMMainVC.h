#pragma once

#include "KMCheckTicketModels.h"
#include "KMPoiInfo.h"

#include "Button.h"
#include "Label.h"
#include "ViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace platform {
class LocationService;
}
class KMMainBottomMenuView;
enum class KMCodeScanFromType : qint64;

// The signed-in home: the rotating scan button for a new outreach ticket, the
// quick buttons under it ("业主检票" only while the owner gates are open) and
// the six-item menu. On loading it checks for a newer version, asks whether
// ticket checking is open and looks up the current city once.
class KMMainVC : public ui::ViewController
{
    Q_OBJECT

public:
    explicit KMMainVC(QObject *parent = nullptr);
    ~KMMainVC() override;

    // The new-owner form that starts with `ticketNumber`: the scanner opened
    // for a new ticket gives way to it, through the app shell.
    static ui::ViewController *newOwnerForm(const QString &ticketNumber);

    ui::Button *scanBtn() const { return m_scanBtn; }
    ui::Label *scanTitleLabel() const { return m_scanTitleLabel; }
    ui::Button *addBtn() const { return m_addBtn; }
    // Null while ticket checking is closed.
    ui::Button *checkTicketBtn() const { return m_checkTicketBtn; }
    ui::Button *virtualCallBtn() const { return m_virtualCallBtn; }
    KMMainBottomMenuView *menuView() const { return m_menuView; }
    // Made on first use.
    platform::LocationService *locationService();

    // The quick buttons with ticket checking open or closed.
    void configActionBtns(bool open);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void configNavigationItem();
    void createUI();
    void layoutMenu();
    void addRotationAnimation();
    void jumpToSetting();
    void didClickMenu(qint64 index);
    void didClickScanBtn();
    void didClickAddBtn();
    void didClickCheckTicketBtn();
    void didClickVirtualCallBtn();
    void turnToCashClicked();
    void loadEntranceListForType(KMCodeScanFromType type);
    void openScanner(KMCodeScanFromType type, const std::optional<KMTicketEntrance> &gate);
    void checkNewVersion();
    void checkIsCheckTicketOpen();
    void preLocateCurrentLocationInfo();
    void startPoiSearchWithLocationCoorDinate(const KMCoordinate &coordinate);
    void pushScreen(ui::ViewController *screen);

    ui::Button *m_scanBtn = nullptr;
    ui::Label *m_scanTitleLabel = nullptr;
    ui::Button *m_addBtn = nullptr;
    QPointer<ui::Button> m_checkTicketBtn;
    QPointer<ui::Button> m_virtualCallBtn;
    KMMainBottomMenuView *m_menuView = nullptr;
    QList<QMetaObject::Connection> m_locationConnections;
};
