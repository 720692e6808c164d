#pragma once

#include "View.h"

#include <QString>

namespace ui {
class Button;
class Label;
class TextField;
} // namespace ui

// The card of the gift lookup by phone: the owner's phone number, "发送验证码"
// to have the server send the owner an SMS code, the code the owner reads out
// from their own phone, and "确定". The card only reports; its owner makes the
// requests and disables the send button once a code went out.
//
// The app never fills in a code that the server's answer may carry: the
// lookup checks that the owner holds the phone, and handing the code to the
// checker would defeat that.
class KMGiftInputPhoneView : public ui::View
{
    Q_OBJECT
public:
    static constexpr int kPhoneLength = 11;
    static constexpr qreal kWidth = 260;

    explicit KMGiftInputPhoneView(const QRectF &frame = {}, ui::View *superview = nullptr);

    // Empties both fields and enables the send button; the owner calls it
    // each time it shows the card.
    void resetToDefault();
    // Ends editing in both fields (the card itself never edits).
    bool resignFirstResponder() { return endEditing(); }

    ui::TextField *phoneField() const { return m_phoneField; }
    ui::TextField *codeField() const { return m_codeField; }
    ui::Button *sendBtn() const { return m_sendBtn; }
    ui::Button *sureButton() const { return m_sureButton; }
    ui::Button *closeButton() const { return m_closeButton; }

    // The height of the content at the card's width.
    QSizeF sizeThatFits(const QSizeF &size) const override;

signals:
    // "发送验证码" with an 11-character phone text.
    void sendHandle(const QString &phone);
    // "确定" with both texts non-empty, read at the moment of the tap.
    void sureHandle(const QString &phone, const QString &code);

protected:
    void layoutSubviews() override;

private:
    void setupViews();
    void sendClicked();
    void sureClicked();
    void cancelClicked();
    qreal layoutForWidth(qreal width, bool apply) const;

    ui::Label *m_titleLabel = nullptr;
    ui::View *m_phoneBox = nullptr;
    ui::TextField *m_phoneField = nullptr;
    ui::View *m_codeBox = nullptr;
    ui::TextField *m_codeField = nullptr;
    ui::Button *m_sendBtn = nullptr;
    ui::Button *m_sureButton = nullptr;
    ui::Button *m_closeButton = nullptr;
};
