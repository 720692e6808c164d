#pragma once

#include <QString>
#include <QUrl>

// Openers of the system's settings and of the browser.
class KMSystemSettingHelper
{
public:
    KMSystemSettingHelper() = delete;

    // The phone's settings pages have no counterpart on this platform: these
    // open nothing.
    static void km_gotoSystermSettings();
    static void km_gotoSystermWIFISettings();
    static void km_gotoSystermAboutSettings();
    static void km_gotoSystermAccessibilitySettings();
    static void km_gotoSystermAirplaneModeOnSettings();
    static void km_gotoSystermAutoLockSettings();
    static void km_gotoSystermBrightnessSettings();
    static void km_gotoSystermMICROPHONESettings();
    static void km_gotoSystermCONTACTSSettings();
    static void km_gotoSystermBluetoothSettings();
    static void km_gotoSystermDATE_AND_TIMESettings();
    static void km_gotoSystermFaceTimeSettings();
    static void km_gotoSystermGeneralSettings();
    static void km_gotoSystermKeyboardSettings();
    static void km_gotoSystermiCloudSettings();

    // Opens an absolute http or https URL with a host in the browser, through
    // the platform's URL opener; the link comes from the server (the download
    // page of a new version), so anything else, "tel:" included, opens nothing.
    static void km_gotoSafariBrowserWithURL(const QString &url);
    static bool isBrowsableURL(const QUrl &url);
};
