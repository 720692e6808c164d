#pragma once

#include "PaymentClient.h"
#include "View.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {

// For runs on this machine, where no payment app exists: pay() shows a small
// panel on the key window standing in for the payment app, with a button per
// outcome; the chosen outcome returns to the app as a "safepay" URL through
// `openAppUrl` (by default AppUrls::deliver), as the payment app would.
class DialogPaymentClient : public PaymentClient
{
    Q_OBJECT
public:
    explicit DialogPaymentClient(std::function<void(const QUrl &)> openAppUrl = {},
                                 QObject *parent = nullptr);

    void pay(const QString &orderText, const QString &returnScheme) override;

    ui::View *panel() const { return m_panel; }

private:
    void finish(const QString &scheme, const QVariantMap &result);

    std::function<void(const QUrl &)> m_openAppUrl;
    QPointer<ui::View> m_panel;
};

} // namespace platform
