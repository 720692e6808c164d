/*
 * Version helpers: the built-in version string, a comparison that reads runs of digits by their
 * value, the "no upgrade needed" test built on that comparison, and the new-version alert. The
 * alert is a CKAlertViewController whose one button calls openDownloadLink, and a failure to open
 * the link shows an error toast on the key window.
 */
#include "KMVersionCheck.h"

#include "CKAlertViewController.h"
#include "UIView+KMHUD.h"

#include "KMSystemSettingHelper.h"

#include "UrlOpener.h"
#include "ViewController.h"
#include "Window.h"

namespace {

// The server's download link in the browser; when it cannot be opened (no
// browser, or not a web address) the staff member is told so instead of
// the tap doing nothing.
void openDownloadLink(const QString &downloadUrl)
{
    // StrictMode leaves a malformed address invalid instead of repairing it, so isBrowsableURL
    // turns it down.
    const QUrl target(downloadUrl, QUrl::StrictMode);
    if (KMSystemSettingHelper::isBrowsableURL(target) &&
        platform::UrlOpener::instance().open(target))
        return;
    // With no key window, a failure passes without a message.
    if (ui::Window *window = ui::Window::keyWindow())
        sv_showError(window, QStringLiteral("无法打开下载链接"), kToastSeconds);
}

} // namespace

QString km_localVersion()
{
    return QStringLiteral(KEMO_VERSION);
}

int km_compareVersions(const QString &a, const QString &b)
{
    // i and j move separately because digit runs of different lengths, such as "010" and "10",
    // span different numbers of characters.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // By value without converting: leading zeros off, then length, then digits.
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            // A run keeps at least one character, so "000" becomes "0" and "007" becomes "7", the
            // same as "7".
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            // After trimming, a longer run is the larger number: "1.2.10" against "1.2.9" compares
            // "10" with "9" and returns 1.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one string is the other plus more characters, the longer one is newer: "1.2" against
    // "1.2.1" gives -1.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool km_isLocalVersionCurrent(const QString &local, const QString &server)
{
    // Strings that compare as 0 but are written differently, such as "1.02" and "1.2", fail both
    // tests, so they do not count as current.
    return km_compareVersions(local, server) > 0 || local == server;
}

void km_presentNewVersionAlert(ui::ViewController *presenter, const QString &remark,
                               const QString &downloadUrl)
{
    if (!presenter)
        return;
    // Any screen already shown over the presenter is dismissed first, without animation, so the
    // alert can be presented in its place.
    if (presenter->presentedViewController())
        presenter->dismissViewController(false);
    CKAlertViewController *alert =
        CKAlertViewController::alertControllerWithTitle(QStringLiteral("新版本"), remark);
    // The alert itself is the receiver, so the handler runs only while the alert exists; the link
    // is captured by value.
    alert->addAction(CKAlertAction::actionWithTitle(
        QStringLiteral("升级"), alert,
        [downloadUrl](CKAlertAction *) { openDownloadLink(downloadUrl); }));
    presenter->presentViewController(alert, false);
}
