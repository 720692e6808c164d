/*
 * Builds the phone-lookup card: a title, a bordered phone field, a bordered code field with the
 * send button inside its box, a confirm button, and a close button in the top corner. Send and
 * confirm only emit signals, and only after simple checks on the typed text. Close ends editing
 * and hides the card by itself. sizeThatFits and layoutSubviews share layoutForWidth, so the
 * height that is measured is the height that is laid out.
 */
#include "KMGiftInputPhoneView.h"

#include "KMNumberField.h"
#include "UIColor+QLKit.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "TextField.h"

namespace {

constexpr qreal kPhoneViewSideInset = 20;
constexpr qreal kPhoneFieldHeight = 30;
constexpr qreal kTextInset = 8;
constexpr qreal kCodeInset = 6;
constexpr qreal kSendWidth = 100;
constexpr qreal kSureHeight = 40;

// Each box gets a thin light border and rounded corners, and it clips its children, so the field
// and the send button are cut to the box's shape.
ui::View *borderedBox(ui::View *superview)
{
    auto *box = new ui::View(QRectF(), superview);
    box->setBorder(0.5, colorWithHexString(QStringLiteral("#eeeeee")));
    box->setCornerRadius(4);
    box->setClipsToBounds(true);
    return box;
}

} // namespace

KMGiftInputPhoneView::KMGiftInputPhoneView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    setBackgroundColor(Qt::white);
    setupViews();
    // All frames come from layoutForWidth; nothing is positioned at construction.
    setNeedsLayout();
    // A card over the scan screen: what it brings takes no hurried press.
    setScreenLevel(true);
}

void KMGiftInputPhoneView::setupViews()
{
    m_titleLabel = new ui::Label(QStringLiteral("输入手机号"), this);
    m_titleLabel->setFont(ui::boldSystemFont(17));

    // The field sits in a bordered box that keeps its text off the border.
    m_phoneBox = borderedBox(this);
    m_phoneField = new ui::TextField(m_phoneBox);
    // Both fields bring up a number pad.
    km_setKeyboardType(m_phoneField, ui::KeyboardType::NumberPad);
    m_phoneField->setPlaceholder(QStringLiteral("请输入手机号"));
    // The field stops at kPhoneLength, the only length that sendClicked accepts.
    m_phoneField->setMaximumLength(kPhoneLength);

    m_codeBox = borderedBox(this);
    m_codeField = new ui::TextField(m_codeBox);
    km_setKeyboardType(m_codeField, ui::KeyboardType::NumberPad);
    m_codeField->setPlaceholder(QStringLiteral("请输入验证码"));

    // The send button is a child of the code box, so its frame in layoutForWidth is in the box's
    // coordinates.
    m_sendBtn = new ui::Button(ui::Button::Type::System, m_codeBox);
    m_sendBtn->setTitle(QStringLiteral("发送验证码"));
    m_sendBtn->setTitleColor(colorWithHexString(QStringLiteral("#cfcfcf")));
    m_sendBtn->setBackgroundColor(Qt::white);
    m_sendBtn->setBorder(0.5, colorWithHexString(QStringLiteral("#eeeeee")));
    m_sendBtn->setClipsToBounds(true);
    connect(m_sendBtn, &ui::View::tapped, this, &KMGiftInputPhoneView::sendClicked);

    m_sureButton = new ui::Button(ui::Button::Type::System, this);
    m_sureButton->setTitle(QStringLiteral("确定"));
    m_sureButton->setTitleColor(Qt::white);
    m_sureButton->setBackgroundColor(colorWithHexString(QStringLiteral("#e25454")));
    m_sureButton->setCornerRadius(4);
    connect(m_sureButton, &ui::View::tapped, this, &KMGiftInputPhoneView::sureClicked);

    m_closeButton = new ui::Button(ui::Button::Type::System, this);
    m_closeButton->setImage(QStringLiteral("btn_circle_close_gray"));
    connect(m_closeButton, &ui::View::tapped, this, &KMGiftInputPhoneView::cancelClicked);
}

void KMGiftInputPhoneView::resetToDefault()
{
    m_phoneField->setText(QString());
    m_codeField->setText(QString());
    // Re-enables send, which the owner disables once a code has gone out.
    m_sendBtn->setEnabled(true);
}

void KMGiftInputPhoneView::sendClicked()
{
    const QString phone = m_phoneField->text();
    // Any other length sends nothing. The characters themselves are not checked here.
    if (phone.size() == kPhoneLength)
        emit sendHandle(phone);
}

void KMGiftInputPhoneView::sureClicked()
{
    const QString phone = m_phoneField->text();
    const QString code = m_codeField->text();
    // Confirm only needs both texts to be non-empty. Unlike send, it does not check the phone's
    // length.
    if (!phone.isEmpty() && !code.isEmpty())
        emit sureHandle(phone, code);
}

void KMGiftInputPhoneView::cancelClicked()
{
    // Editing ends before the card hides. It is also sent behind its siblings in the superview.
    resignFirstResponder();
    if (superview())
        superview()->sendSubviewToBack(this);
    setHidden(true);
}

QSizeF KMGiftInputPhoneView::sizeThatFits(const QSizeF &size) const
{
    // With no width given, the card measures at its fixed kWidth of 260.
    const qreal width = size.width() > 0 ? size.width() : kWidth;
    return QSizeF(width, layoutForWidth(width, false));
}

void KMGiftInputPhoneView::layoutSubviews()
{
    layoutForWidth(bounds().width(), true);
}

qreal KMGiftInputPhoneView::layoutForWidth(qreal width, bool apply) const
{
    auto place = [apply](ui::View *view, const QRectF &frame) {
        if (apply)
            view->setFrame(frame);
        return frame;
    };
    // The inner width at 260 is 260 − 2 × 20 = 220, which is shared by both boxes and the confirm
    // button.
    const qreal inner = qMax<qreal>(0, width - 2 * kPhoneViewSideInset);

    const QSizeF titleSize = m_titleLabel->sizeThatFits(QSizeF());
    const QRectF title =
        place(m_titleLabel, QRectF(QPointF((width - titleSize.width()) / 2, 22), titleSize));

    const QRectF phone = place(
        m_phoneBox, QRectF(kPhoneViewSideInset, title.bottom() + 25, inner, kPhoneFieldHeight));
    // The phone field starts 8 points into its box: at an inner width of 220 it is 212 wide.
    place(m_phoneField,
          QRectF(kTextInset, 0, qMax<qreal>(0, inner - kTextInset), kPhoneFieldHeight));

    const QRectF code = place(
        m_codeBox, QRectF(kPhoneViewSideInset, phone.bottom() + 10, inner, kPhoneFieldHeight));
    // Send takes the box's right 100 points. At an inner width of 220 it starts at 120, and the
    // code field runs from 6 to 120, a width of 114.
    const qreal sendLeft = qMax<qreal>(0, inner - kSendWidth);
    place(m_codeField,
          QRectF(kCodeInset, 0, qMax<qreal>(0, sendLeft - kCodeInset), kPhoneFieldHeight));
    place(m_sendBtn, QRectF(sendLeft, 0, inner - sendLeft, kPhoneFieldHeight));

    const QRectF sure =
        place(m_sureButton, QRectF(kPhoneViewSideInset, code.bottom() + 25, inner, kSureHeight));

    const QSizeF closeSize = m_closeButton->sizeThatFits(QSizeF());
    // The close button sits 10 points in from the right and top edges, at its natural size.
    place(m_closeButton, QRectF(QPointF(width - 10 - closeSize.width(), 10), closeSize));
    // Worked height, with a 20-high title: the title runs 22–42, the phone box 67–97, the code box
    // 107–137, and confirm 162–202, so the card is 217 high.
    return sure.bottom() + 15;
}
