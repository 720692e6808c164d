/*
 * Drives the virtual-call screen: viewDidLoad builds a number field, a call button and a clear
 * button. With no binding held, the call button asks the server to bind the typed number to a
 * virtual one, then dials that number; while a binding id is held, the same button asks the server
 * to release it. setBound keeps the held id and the button colour in step: green while unbound,
 * red while bound. Both requests show an activity HUD and report failure with an error toast.
 */
#include "KMVirtualCallController.h"

#include "KMNumberField.h"
#include "KMPhoneCall.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "KMCustomerReq.h"

#include "Button.h"
#include "TextField.h"

namespace {
const QString kUnboundColor = QStringLiteral("#2ccf83");
// The phone's system red.
const QColor kBoundColor(255, 59, 48);
// The field refuses input beyond 11 characters, the length of a mobile number.
constexpr int kPhoneMaxLength = 11;
} // namespace

KMVirtualCallController::KMVirtualCallController(QObject *parent) : ui::ViewController(parent)
{}

void KMVirtualCallController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setTitle(QStringLiteral("虚拟拨号"));
    setupViews();
}

void KMVirtualCallController::setupViews()
{
    const qreal width = view()->bounds().width();
    const qreal centre = width / 2;

    m_textField = new ui::TextField(view());
    m_textField->setFrame(QRectF(15, 20, width - 30, 40));
    m_textField->setAutoresizing(ui::View::FlexibleWidth);
    m_textField->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    km_setKeyboardType(m_textField, ui::KeyboardType::PhonePad);
    m_textField->setPlaceholder(QStringLiteral("请输入业主真实号码"));
    m_textField->setMaximumLength(kPhoneMaxLength);

    m_callBtn = new ui::Button(ui::Button::Type::Custom, view());
    // The call button sits 10 left of centre and the clear button 10 right of it. With a 375-wide
    // view the centre is 187.5, so the call button spans 57.5–177.5 and the clear button starts at
    // 197.5.
    m_callBtn->setFrame(QRectF(centre - 10 - 120, m_textField->frame().bottom() + 20, 120, 40));
    m_callBtn->setBackgroundColor(colorWithHexString(kUnboundColor));
    m_callBtn->setCornerRadius(20);
    m_callBtn->setClipsToBounds(true);
    m_callBtn->setImage(QStringLiteral("icon_dialing_call_normal"));
    connect(m_callBtn, &ui::View::tapped, this, &KMVirtualCallController::callBtnClicked);

    m_clearBtn = new ui::Button(ui::Button::Type::Custom, view());
    // The clear button is 30 high and centred on the call button, so its top is 15 above the call
    // button's centre line.
    m_clearBtn->setFrame(QRectF(centre + 10, m_callBtn->frame().center().y() - 15, 65, 30));
    m_clearBtn->setBackgroundColor(colorWithHexString(QStringLiteral("#f0f0f0")));
    m_clearBtn->setCornerRadius(15);
    m_clearBtn->setClipsToBounds(true);
    m_clearBtn->setTitle(QStringLiteral("清空"));
    m_clearBtn->setTitleColor(colorWithHexString(QStringLiteral("#b0b0b0")));
    connect(m_clearBtn, &ui::View::tapped, this, &KMVirtualCallController::clearBtnClicked);
}

void KMVirtualCallController::clearBtnClicked()
{
    m_textField->setText(QString());
}

void KMVirtualCallController::callBtnClicked()
{
    // While a binding is held, a tap releases it instead of placing a call, so a second tap never
    // binds a second number.
    if (!m_currentBindId.isEmpty()) {
        unBindCurrentVirturalNum();
        return;
    }
    const QString phone = m_textField->text();
    // Only emptiness is checked here; the phone keypad and the length limit are the field's other
    // limits on input.
    if (phone.isEmpty()) {
        sv_showMessage(view(), QStringLiteral("请输入业主真实手机号"), kToastSeconds);
        return;
    }
    getVirtualNumberForPhone(phone);
}

void KMVirtualCallController::getVirtualNumberForPhone(const QString &phone)
{
    sv_showActivityMessage(view(), QStringLiteral("号码获取中……"));
    KMBaseReq::getVirtualNumForPhone(phone, requestReceiver(),
                                     [this](const KMReply<KMTextTriple> &reply) {
                                         // On failure the error toast takes the place of the
                                         // activity HUD, and the screen stays unbound.
                                         if (!reply.ok) {
                                             sv_showError(view(), reply.message, kToastSeconds);
                                             return;
                                         }
                                         // The third text is the platform, which the release
                                         // request later sends together with the bind id (the
                                         // second text).
                                         m_bindPlatform = reply.value.third;
                                         setBound(reply.value.second);
                                         sv_hideHUD(view());
                                         // The first text is the number to dial, trimmed of
                                         // surrounding whitespace.
                                         const QString number = reply.value.first.trimmed();
                                         // A binding without a number has nothing to dial; it stays
                                         // bound so that the button can release it.
                                         if (number.isEmpty())
                                             return;
                                         km_callNumber(view(), number);
                                     });
}

void KMVirtualCallController::unBindCurrentVirturalNum()
{
    sv_showActivityMessage(view(), QStringLiteral("解绑中……"));
    KMBaseReq::unBindVirtualNumForId(m_currentBindId, m_bindPlatform, requestReceiver(),
                                     [this](const KMReply<bool> &reply) {
                                         // A reply that arrives but carries false also counts as
                                         // failure; the binding is kept, so the button can try the
                                         // release again.
                                         if (!reply.ok || !reply.value) {
                                             sv_showError(view(), reply.message, kToastSeconds);
                                             return;
                                         }
                                         // Clearing the id turns the button back to the unbound
                                         // green.
                                         setBound(QString());
                                         sv_hideHUD(view());
                                     });
}

void KMVirtualCallController::setBound(const QString &bindId)
{
    m_currentBindId = bindId;
    // The colour depends only on whether the id is empty, so every change of binding goes through
    // this method.
    m_callBtn->setBackgroundColor(bindId.isEmpty() ? colorWithHexString(kUnboundColor)
                                                   : kBoundColor);
}
