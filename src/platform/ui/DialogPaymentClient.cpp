#include "DialogPaymentClient.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "UrlOpener.h"
#include "Window.h"

namespace platform {

DialogPaymentClient::DialogPaymentClient(std::function<void(const QUrl &)> openAppUrl,
                                         QObject *parent)
    : PaymentClient(parent), m_openAppUrl(std::move(openAppUrl))
{
    // An empty callback falls back to delivering the URL through AppUrls, so a default-built
    // client still reports its outcome.
    if (!m_openAppUrl)
        m_openAppUrl = [](const QUrl &url) { AppUrls::deliver(url); };
}

void DialogPaymentClient::pay(const QString &orderText, const QString &returnScheme)
{
    ui::Window *window = ui::Window::keyWindow();
    // With no key window to show on, or no order to show, nothing is shown and no URL is ever
    // sent.
    if (!window || orderText.isEmpty())
        return;
    // A cover still showing from an earlier pay() is deleted once control returns to the event
    // loop; the new one replaces it.
    if (m_panel)
        m_panel->deleteLater();
    const QSizeF screen = window->frame().size();
    auto *cover = new ui::View(QRectF(QPointF(), screen));
    cover->setObjectName(QStringLiteral("paymentPanel"));
    cover->setBackgroundColor(QColor(0, 0, 0, 120));
    cover->setUserInteractionEnabled(true);
    // A 300-high panel centred vertically, 20 in from each side: on a 375x667 screen it sits at
    // (20, 183.5), 335 wide.
    auto *panel =
        new ui::View(QRectF(20, screen.height() / 2 - 150, screen.width() - 40, 300), cover);
    panel->setBackgroundColor(Qt::white);
    panel->setCornerRadius(10);
    auto *title = new ui::Label(QStringLiteral("模拟支付"), panel);
    title->setFont(ui::systemFont(18, QFont::DemiBold));
    title->setTextAlignment(Qt::AlignHCenter);
    title->setFrame(QRectF(0, 16, panel->frame().width(), 24));
    auto *order = new ui::Label(orderText, panel);
    order->setFont(ui::systemFont(12));
    order->setTextColor(QColor(0x66, 0x66, 0x66));
    order->setNumberOfLines(3);
    order->setFrame(QRectF(16, 48, panel->frame().width() - 32, 48));

    struct Outcome
    {
        QString title;
        QVariantMap result;
    };
    const QList<Outcome> outcomes{
        {QStringLiteral("支付成功"),
         {{QStringLiteral("resultStatus"), kPaid},
          {QStringLiteral("memo"), QString()},
          {QStringLiteral("result"), QStringLiteral("paid:") + orderText}}},
        {QStringLiteral("取消支付"),
         {{QStringLiteral("resultStatus"), kCancelled},
          {QStringLiteral("memo"), QStringLiteral("用户中途取消")},
          {QStringLiteral("result"), QString()}}},
        {QStringLiteral("网络连接出错"),
         {{QStringLiteral("resultStatus"), kNetworkFailure},
          {QStringLiteral("memo"), QStringLiteral("网络连接出错")},
          {QStringLiteral("result"), QString()}}},
    };
    // Buttons are 48 high with 10 between them, at y 112, 170 and 228; the last ends at 276,
    // inside the 300-high panel.
    qreal y = 112;
    for (const Outcome &outcome : outcomes) {
        auto *button = new ui::Button(ui::Button::Type::System, panel);
        button->setTitle(outcome.title);
        button->setTitleFont(ui::systemFont(17));
        button->setBorder(0.5, QColor(0xdd, 0xdd, 0xdd));
        button->setCornerRadius(6);
        button->setFrame(QRectF(16, y, panel->frame().width() - 32, 48));
        // The result and scheme are captured by value, because the references pay() received do
        // not outlive the call while the button does.
        const QVariantMap result = outcome.result;
        connect(button, &ui::View::tapped, this,
                [this, returnScheme, result] { finish(returnScheme, result); });
        y += 58;
    }
    window->addSubview(cover, ui::Window::Layer::Alert);
    m_panel = cover;
}

void DialogPaymentClient::finish(const QString &scheme, const QVariantMap &result)
{
    if (m_panel) {
        // Hidden at once, since deleteLater() removes the cover only when control returns to the
        // event loop.
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_openAppUrl(returnUrl(scheme, result));
}

} // namespace platform
