/*
 * Drives the SMS-code step of sign-in. viewDidLoad places the input view under the heading, wires
 * its cancel, done and countdown signals, and either resumes the countdown with the seconds left
 * or, when none are left, tells the delegate that a code is wanted. doneBtnClick sends the
 * account, hashed password, code and IP address in one login request, and the reply's value
 * chooses between the password-change screen and the main screen. reSendPhoneCode asks for a new
 * code, restarts the countdown and tells the delegate as well.
 */
#include "KMVerifyCodeVC.h"

#include "KMAppShell.h"
#include "KMUpdatePwVC.h"
#include "UIView+KMHUD.h"

#include "IDConstStrings.h"
#include "KMLoginReq.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"

#include "NavigationController.h"
#include "Screen.h"

namespace {}

KMVerifyCodeVC::KMVerifyCodeVC(QObject *parent) : KMLoginBaseVC(parent)
{}

KMVerifyCodeVCDelegate *KMVerifyCodeVC::delegate() const
{
    // The raw pointer is handed out only while the QObject guard is still set, so a destroyed
    // delegate reads as null.
    return m_delegateGuard ? m_delegate : nullptr;
}

void KMVerifyCodeVC::setDelegate(KMVerifyCodeVCDelegate *delegate)
{
    m_delegate = delegate;
    // dynamic_cast gives a pointer only when the delegate also derives from QObject; otherwise the
    // guard stays null and delegate() always returns null.
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
}

void KMVerifyCodeVC::tellDelegate()
{
    if (KMVerifyCodeVCDelegate *target = delegate())
        target->didUserRequestedSmscode();
}

KMLoginVerifyInputView *KMVerifyCodeVC::verifyInputView()
{
    // Created on first use, so createUI and viewDidLoad share one instance; createUI replaces this
    // first frame.
    if (!m_verifyInputView)
        m_verifyInputView = new KMLoginVerifyInputView(QRectF(0, 0, ui::Screen::width(), 100));
    return m_verifyInputView;
}

void KMVerifyCodeVC::viewDidLoad()
{
    KMLoginBaseVC::viewDidLoad();
    createUI();
    KMLoginVerifyInputView *input = verifyInputView();
    connect(input, &KMLoginVerifyInputView::didClickCancelBtnBlock, this, &KMVerifyCodeVC::back);
    connect(input, &KMLoginVerifyInputView::didClickDoneBtnBlock, this,
            &KMVerifyCodeVC::doneBtnClick);
    // The return key signs in, as the done button does.
    view()->setDefaultAction(this, [this] { doneBtnClick(); });
    connect(input, &KMLoginVerifyInputView::didClickTimeCountBtnBlock, this,
            &KMVerifyCodeVC::reSendPhoneCode);
    // A count of 0 means no code window is running, so the delegate is asked to request one; a
    // count of 42 resumes the countdown at 42 seconds.
    if (m_countTime < 1)
        tellDelegate();
    else
        input->resetTimeCountWithTotalTime(m_countTime);
}

void KMVerifyCodeVC::createUI()
{
    ui::View *root = view();
    KMLoginVerifyInputView *input = verifyInputView();
    // Sits 10 pt below the heading, 100 pt tall and as wide as the root; FlexibleWidth keeps it
    // full width when the root resizes.
    input->setFrame(QRectF(0, headLabel()->frame().bottom() + 10, root->bounds().width(), 100));
    input->setAutoresizing(ui::View::FlexibleWidth);
    root->addSubview(input);
}

void KMVerifyCodeVC::viewDidAppear(bool animated)
{
    KMLoginBaseVC::viewDidAppear(animated);
    // The code field takes focus only once the screen is on show.
    verifyInputView()->setFirstResponse();
}

void KMVerifyCodeVC::back()
{
    if (ui::NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}

void KMVerifyCodeVC::doneBtnClick()
{
    ui::View *root = view();
    root->endEditing();
    const QString code = verifyInputView()->getSmsCode();
    // An empty code stops here with a toast, and no request is sent.
    if (code.isEmpty()) {
        sv_showError(root, QStringLiteral("请输入验证码"), kToastSeconds);
        return;
    }
    sv_showActivityMessage(root, IDConstStringRequesting);

    KMUser *user = kemoUser();
    QVariantMap params;
    // Only a null account is left out; an empty but non-null account is still sent.
    if (!user->account().isNull())
        params.insert(QStringLiteral("account"), user->account());
    // The stored password goes out as its MD5Hash, not as typed.
    params.insert(QStringLiteral("password"), MD5Hash(user->password()));
    params.insert(QStringLiteral("smscode"), code);
    params.insert(QStringLiteral("ip"), KMBaseReq::getIPAddress());

    KMBaseReq::loginReqForLoginWithParamer(
        params, requestReceiver(), [this](const KMReply<QString> &reply) {
            // On failure the error toast takes the activity HUD's place; on success the HUD is
            // hidden before the screen changes.
            if (!reply.ok) {
                sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            sv_hideHUD(view());
            // The value is `must_chpwd`.
            if (reply.value == QLatin1String("1"))
                jumpUpdatePwVC();
            else
                loginSuccess();
        });
}

void KMVerifyCodeVC::reSendPhoneCode()
{
    ui::View *root = view();
    sv_showActivityMessage(root, IDConstStringRequesting);
    KMBaseReq::loginReqForPhoneCodeWithAccount(
        kemoUser()->account(), kemoUser()->password(), requestReceiver(),
        [this](const KMReply<QString> &reply) {
            if (!reply.ok) {
                sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            // After a new code is sent, the countdown restarts from its full time and the delegate
            // is told, as when the screen first opens with no time left.
            sv_showSuccess(view(), IDConstStringRequestSucceeded, kToastSeconds);
            verifyInputView()->resetTimeCount();
            tellDelegate();
        });
}

void KMVerifyCodeVC::jumpUpdatePwVC()
{
    view()->endEditing();
    // The new screen keeps the default fromType of 0, the flow that returns to the sign-in screen
    // once the password has changed.
    if (ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(new KMUpdatePwVC, true);
}

void KMVerifyCodeVC::loginSuccess()
{
    // When there is no app shell, nothing happens.
    if (KMAppShell *shell = appShell())
        shell->setupMainViewController();
}
