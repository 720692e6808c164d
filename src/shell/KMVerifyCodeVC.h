#pragma once

#include "KMLoginBaseVC.h"
#include "KMLoginVerifyInputView.h"
#include "KMVerifyCodeVCDelegate.h"

#include <QPointer>

// The code-entry screen: the staff member types the SMS code and signs in,
// or asks for a new code once the countdown has run out.
class KMVerifyCodeVC : public KMLoginBaseVC
{
    Q_OBJECT

public:
    explicit KMVerifyCodeVC(QObject *parent = nullptr);

    KMLoginVerifyInputView *verifyInputView();
    // 0 after a fresh code request, else the seconds left of the current window.
    int countTime() const { return m_countTime; }
    void setCountTime(int seconds) { m_countTime = seconds; }
    // Held weakly: null once the delegate has gone.
    KMVerifyCodeVCDelegate *delegate() const;
    void setDelegate(KMVerifyCodeVCDelegate *delegate);

    void createUI();
    void back();
    void doneBtnClick();
    void reSendPhoneCode();
    void jumpUpdatePwVC();
    void loginSuccess();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void tellDelegate();

    KMLoginVerifyInputView *m_verifyInputView = nullptr;
    int m_countTime = 0;
    KMVerifyCodeVCDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
};
