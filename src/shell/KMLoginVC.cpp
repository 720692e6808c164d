/*
 * Drives the sign-in screen. The login button checks the account and password, stores them on the
 * user, then either asks the server for an SMS code or, within 60 s of the last code request,
 * reopens the code screen with the time left. m_smsReqDate is written only through the delegate
 * call from the code screen. km_intValue gives the leading-integer reading that the account check
 * relies on.
 */
#include "KMLoginVC.h"

#include "KMUpdatePwVC.h"
#include "KMVerifyCodeVC.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"

#include "IDConstStrings.h"
#include "KMLoginReq.h"
#include "KMUser.h"

#include "Font.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "Screen.h"

#include <limits>

namespace {
// The number of seconds after a code request during which login reopens the code screen instead of
// asking for a new code.
constexpr qint64 kSmsWindowSeconds = 60;
} // namespace

int km_intValue(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Stops once the value passes INT_MAX + 1, so long digit runs cannot overflow the qint64.
        // INT_MAX + 1 itself is allowed so that "-2147483648" comes out exactly as INT_MIN.
        // "99999999999" breaks after ten digits and is clamped to INT_MAX, and "abc" gives 0.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    if (negative)
        value = -value;
    return int(qBound(qint64(std::numeric_limits<int>::min()), value,
                      qint64(std::numeric_limits<int>::max())));
}

KMLoginVC::KMLoginVC(QObject *parent) : KMLoginBaseVC(parent)
{}

void KMLoginVC::viewDidLoad()
{
    // The base class runs first because it frames the head label, and createUI places the box
    // under that label.
    KMLoginBaseVC::viewDidLoad();
    createUI();
    // The view's default action takes the same path as a tap on the login button.
    view()->setDefaultAction(this, [this] { didClickLoginBtn(); });
    // A fresh-login notification reloads the stored account and empties the password field.
    platform::NotificationCenter::instance().addObserver(
        this, KMUserNotificationKeyForFreshLogin,
        [this](const QVariant &, const QVariantMap &) { freshInputViews(); });
}

void KMLoginVC::viewDidAppear(bool animated)
{
    KMLoginBaseVC::viewDidAppear(animated);
    // Asks for the user agent only while none is known.
    if (kemoUser()->currentAgent().isEmpty())
        kemoUser()->getUserAgent();
}

KMLoginCountInputView *KMLoginVC::countInputView()
{
    if (!m_countInputView) {
        // Spans the screen width minus two 24-pt margins. The 85-pt height fits the two 42-pt
        // fields and the divider.
        m_countInputView = new KMLoginCountInputView(QRectF(0, 0, ui::Screen::width() - 48, 85));
    }
    return m_countInputView;
}

ui::Button *KMLoginVC::loginBtn()
{
    if (!m_loginBtn) {
        m_loginBtn = new ui::Button(ui::Button::Type::System);
        m_loginBtn->setObjectName(QStringLiteral("loginBtn"));
        m_loginBtn->setTitle(QStringLiteral("登录"));
        m_loginBtn->setTitleColor(colorWithHexString(QStringLiteral("BF153D")));
        m_loginBtn->setTitleFont(ui::systemFont(16));
        m_loginBtn->setBackgroundColor(Qt::white);
        addCornerWithCornerRadius(m_loginBtn, 5, Qt::transparent);
        connect(m_loginBtn, &ui::View::tapped, this, &KMLoginVC::didClickLoginBtn);
    }
    return m_loginBtn;
}

void KMLoginVC::createUI()
{
    ui::View *root = view();
    const qreal width = root->bounds().width();
    KMLoginCountInputView *box = countInputView();
    box->setFrameOrigin(QPointF(24, headLabel()->frame().bottom() + 10));
    root->addSubview(box);
    ui::Button *button = loginBtn();
    // The button sits 18 below the box and uses the same 24-pt margins.
    button->setFrame(QRectF(24, box->frame().bottom() + 18, width - 48, 43));
    root->addSubview(button);
    freshInputViews();
}

void KMLoginVC::didClickLoginBtn()
{
    ui::View *root = view();
    root->endEditing();
    const QString account = countInputView()->getUsercount();
    const QString password = countInputView()->getPassword();
    if (account.isEmpty()) {
        sv_showError(root, QStringLiteral("请输入ID号"), kToastSeconds);
        return;
    }
    if (password.isEmpty()) {
        sv_showError(root, QStringLiteral("请输入密码"), kToastSeconds);
        return;
    }
    // The leading digits of the account must exceed 9999. "123" and "0999" are refused, while
    // "12345abc" passes as 12345.
    if (km_intValue(account) <= 9999) {
        sv_showError(root, QStringLiteral("帐号不存在"), kToastSeconds);
        return;
    }
    // Nothing sets a network type yet; the check stands for when something does.
    if (kemoUser()->netType() == 5) {
        sv_showError(root, IDConstStringNetworkUnavailable, kToastSeconds);
        return;
    }
    // The account and password are stored before either branch below, so the shortcut to the code
    // screen also carries the values just typed.
    kemoUser()->setAccount(account);
    kemoUser()->setPassword(password);

    if (m_smsReqDate) {
        // Whole seconds, truncated: 15.9 s gives 15, which reopens the code screen with 45 left. A
        // negative gap (a stamp from the future) falls through to a new request.
        const qint64 elapsed = (platform::Scheduler::instance().nowMs() - *m_smsReqDate) / 1000;
        if (elapsed >= 0 && elapsed < kSmsWindowSeconds) {
            jumpVerifyCodeVC(int(kSmsWindowSeconds - elapsed));
            return;
        }
    }

    sv_showActivityMessage(root, IDConstStringRequesting);
    KMBaseReq::loginReqForPhoneCodeWithAccount(
        account, password, requestReceiver(), [this](const KMReply<QString> &reply) {
            // On success the code screen opens with 0 as its count. On failure the error shows and
            // the user stays here.
            if (reply.ok) {
                sv_hideHUD(view());
                jumpVerifyCodeVC(0);
            } else {
                sv_showError(view(), reply.message, kToastSeconds);
            }
        });
}

void KMLoginVC::jumpVerifyCodeVC(int seconds)
{
    auto *next = new KMVerifyCodeVC;
    // Setting the delegate lets the code screen report each code request back through
    // didUserRequestedSmscode.
    next->setDelegate(this);
    next->setCountTime(seconds);
    // Without a navigation controller the new screen is deleted rather than left unowned.
    if (ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(next, true);
    else
        delete next;
}

void KMLoginVC::freshInputViews()
{
    countInputView()->readLoginRecord();
}

void KMLoginVC::didUserRequestedSmscode()
{
    // Stamps the request time that the 60-s window is measured from.
    m_smsReqDate = platform::Scheduler::instance().nowMs();
}
