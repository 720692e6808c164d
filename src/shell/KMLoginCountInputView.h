#pragma once

#include "TextField.h"
#include "View.h"

// The box with the account and password fields of the sign-in screen.
class KMLoginCountInputView : public ui::View
{
    Q_OBJECT

public:
    static constexpr int kAccountMaxLength = 11;

    explicit KMLoginCountInputView(const QRectF &frame, ui::View *superview = nullptr);

    ui::TextField *accountField() const { return m_accountField; }
    ui::TextField *passwordField() const { return m_passwordField; }

    void createUI(const QRectF &frame);
    // The stored account, if any; the password field is always left empty,
    // since passwords are never stored.
    void readLoginRecord();
    QString getUsercount() const;
    QString getPassword() const;

private:
    ui::TextField *m_accountField = nullptr;
    ui::TextField *m_passwordField = nullptr;
};
