/*
 * Builds the white, grey-edged sign-in box: an account field at the top, a hairline divider, then
 * a masked password field. It refills the account from the settings store on request and hands
 * back what was typed.
 */
#include "KMLoginCountInputView.h"

#include "KMNumberField.h"
#include "UIView+QLKit.h"

#include "Font.h"
#include "SettingsStore.h"

#include "KMUserdefalutKeys.h"

KMLoginCountInputView::KMLoginCountInputView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    createUI(frame);
    setBackgroundColor(Qt::white);
    // The platform light grey (#AAAAAA), not Qt::lightGray (#C0C0C0).
    addCornerWithCornerRadius(this, 5, QColor(0xAA, 0xAA, 0xAA));
}

void KMLoginCountInputView::createUI(const QRectF &frame)
{
    // Leaves a 15-pt inset at both ends, so a 327-wide box gives 297-wide fields.
    const qreal fieldWidth = frame.width() - 30;

    m_accountField = new ui::TextField(this);
    // Tags 100 and 101 tell the account and password fields apart.
    m_accountField->setTag(100);
    m_accountField->setObjectName(QStringLiteral("accountField"));
    m_accountField->setFrame(QRectF(15, 0, fieldWidth, 42));
    m_accountField->setPlaceholder(QStringLiteral("帐号"));
    m_accountField->setFont(ui::systemFont(15));
    // The account is an employee number, held to 11 digits.
    km_setKeyboardType(m_accountField, ui::KeyboardType::NumberPad);
    m_accountField->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    m_accountField->setMaximumLength(kAccountMaxLength);

    // The 0.5-pt divider fills the gap between the account field's bottom at 42 and the password
    // field's top at 43, which makes the box 85 tall.
    addSubview(initLineViewWithFrame(QRectF(0, 42, frame.width(), 0.5)));

    m_passwordField = new ui::TextField(this);
    m_passwordField->setTag(101);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setFrame(QRectF(15, 43, fieldWidth, 42));
    m_passwordField->setPlaceholder(QStringLiteral("密码"));
    m_passwordField->setFont(ui::systemFont(15));
    m_passwordField->setSecureEntry(true);
}

void KMLoginCountInputView::readLoginRecord()
{
    const QString account =
        platform::SettingsStore::instance().value(KMUserDefaultsKeyOfUserAccount).toString();
    // An empty stored value is set as a null QString rather than as an empty one.
    m_accountField->setText(account.isEmpty() ? QString() : account);
    // Every read clears the password field, so a refresh also wipes any password typed so far.
    m_passwordField->setText(QString());
}

QString KMLoginCountInputView::getUsercount() const
{
    return m_accountField->text();
}

QString KMLoginCountInputView::getPassword() const
{
    return m_passwordField->text();
}
