#pragma once

#include <QString>

namespace ui {
class ViewController;
}

// The app's own version ("1.2.9").
QString km_localVersion();
// Compares like a person reads versions: runs of digits by their value
// ("1.2.10" after "1.2.9"), anything else character by character.
int km_compareVersions(const QString &a, const QString &b);
// True when `local` is newer than `server` or the same text: no upgrade.
bool km_isLocalVersionCurrent(const QString &local, const QString &server);
// The centred "新版本" alert with the server's remark and the single "升级",
// which opens the download page (only an absolute http or https address).
// Whatever `presenter` shows is dismissed first.
void km_presentNewVersionAlert(ui::ViewController *presenter, const QString &remark,
                               const QString &downloadUrl);
