#pragma once

#include "KMLoginBaseVC.h"
#include "KMLoginCountInputView.h"
#include "KMVerifyCodeVCDelegate.h"

#include "Button.h"

#include <optional>

// The sign-in screen: account and password, then an SMS code is asked for
// and the code-entry screen opens. Within 60 s of the last code request no
// new code is asked for.
class KMLoginVC : public KMLoginBaseVC, public KMVerifyCodeVCDelegate
{
    Q_OBJECT

public:
    explicit KMLoginVC(QObject *parent = nullptr);

    KMLoginCountInputView *countInputView();
    ui::Button *loginBtn();
    // When the last code was asked for in this run, on the scheduler's
    // monotonic clock (ms); a change of the wall clock cannot reopen or
    // stretch the 60-s window.
    std::optional<qint64> smsReqDate() const { return m_smsReqDate; }

    void createUI();
    void didClickLoginBtn();
    void jumpVerifyCodeVC(int seconds);
    void freshInputViews();
    void didUserRequestedSmscode() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    KMLoginCountInputView *m_countInputView = nullptr;
    ui::Button *m_loginBtn = nullptr;
    std::optional<qint64> m_smsReqDate;
};

// What the platform's intValue reads from a text: optional blanks, a sign,
// the leading decimal digits, clamped to 32 bits; 0 without digits.
int km_intValue(const QString &text);
