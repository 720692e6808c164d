/*
 * Hands a tel: link built from the trimmed number to the platform opener, and shows an error toast
 * on the view when the link is not allowed or not opened; it also supplies the toast texts.
 */
#include "KMPhoneCall.h"

#include "IDConstStrings.h"
#include "UIView+KMHUD.h"
#include "UrlOpener.h"

#include <QUrl>

bool km_callNumber(ui::View *view, const QString &number, double toastSeconds)
{
    const QUrl url = platform::UrlOpener::fromText(QStringLiteral("tel:") + number.trimmed());
    if (platform::UrlOpener::isAllowed(url) && platform::UrlOpener::instance().open(url))
        return true;
    if (view)
        sv_showError(view, kmCannotDialText(), toastSeconds);
    return false;
}

QString kmCannotDialText()
{
    return QStringLiteral("无法拨打该号码");
}

QString kmFailureText(const QString &message)
{
    return message.trimmed().isEmpty() ? IDConstStringRequestFailed : message;
}
