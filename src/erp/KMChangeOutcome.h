#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// How the staff member learns how a change ended once the screen that sent
// it has gone: over whatever screen they are on now, and by the change's
// name, since the screen that would have said which change it was is no
// longer there ("请求超时，请稍后重试" alone over a list reads as the list
// failing).
namespace kmreq {

// The name a failure of the change that `params` ask of `url` is told by
// once its screen has gone ("分配失败"); empty for what is not told that way:
// a read, a change the app makes by itself, a change whose caller tells its
// whole outcome (the ones sent under platform::appRequestReceiver()).
QString changeName(const QString &url, const QVariantMap &params);

// Tells the failure of the change named `change` as an error on the window
// ("分配失败：" and `message` as it came; `message` alone without a name).
void tellFailureOnWindow(const QString &change, const QString &message);
// The same as a handler of the message alone: what a screen's own failure
// becomes once it has gone (the `otherwise` of platform::whileAlive()).
std::function<void(const QString &message)> failureOnWindow(const QString &change);

// A password changed from the settings, or one whose screen has gone: the
// session ends and the sign-in screen says why it is asked for again.
void signInAgainWithNewPassword();

} // namespace kmreq
