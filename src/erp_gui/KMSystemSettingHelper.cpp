/*
 * Keeps the phone's settings openers as empty functions and opens only checked web links through
 * the platform's URL opener.
 */
#include "KMSystemSettingHelper.h"

#include "UrlOpener.h"

void KMSystemSettingHelper::km_gotoSystermSettings()
{}
void KMSystemSettingHelper::km_gotoSystermWIFISettings()
{}
void KMSystemSettingHelper::km_gotoSystermAboutSettings()
{}
void KMSystemSettingHelper::km_gotoSystermAccessibilitySettings()
{}
void KMSystemSettingHelper::km_gotoSystermAirplaneModeOnSettings()
{}
void KMSystemSettingHelper::km_gotoSystermAutoLockSettings()
{}
void KMSystemSettingHelper::km_gotoSystermBrightnessSettings()
{}
void KMSystemSettingHelper::km_gotoSystermMICROPHONESettings()
{}
void KMSystemSettingHelper::km_gotoSystermCONTACTSSettings()
{}
void KMSystemSettingHelper::km_gotoSystermBluetoothSettings()
{}
void KMSystemSettingHelper::km_gotoSystermDATE_AND_TIMESettings()
{}
void KMSystemSettingHelper::km_gotoSystermFaceTimeSettings()
{}
void KMSystemSettingHelper::km_gotoSystermGeneralSettings()
{}
void KMSystemSettingHelper::km_gotoSystermKeyboardSettings()
{}
void KMSystemSettingHelper::km_gotoSystermiCloudSettings()
{}

bool KMSystemSettingHelper::isBrowsableURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void KMSystemSettingHelper::km_gotoSafariBrowserWithURL(const QString &url)
{
    // StrictMode makes QUrl reject malformed text instead of repairing it, so such a link is
    // invalid and opens nothing.
    const QUrl target(url, QUrl::StrictMode);
    if (isBrowsableURL(target))
        platform::UrlOpener::instance().open(target);
}
