/*
 * Builds the turn-to-cash card: a white, rounded, clipping container centred vertically in the
 * view, holding four centred labels stacked from its top and two buttons side by side along its
 * bottom under a hairline. configTitle fills the labels, keeps the ticket number and asks for a
 * new layout. layoutSubviews places everything from the view's bounds and the labels' current
 * text. The buttons' taps come back as the view's signals, and the finish one carries the kept
 * number.
 */
#include "KMTurnCashTipView.h"

#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Font.h"

namespace {

// Margin between the card and the view's left and right edges; a view narrower than twice this
// gets a card of width 0.
constexpr qreal kCardInset = 28;
// The card's fixed height; the buttons' top is derived from it, 266 − 45 = 221.
constexpr qreal kTurnCashCardHeight = 266;
constexpr qreal kTurnCashButtonHeight = 45;

// All the card's labels share centred text; their frames are set only in layoutSubviews.
ui::Label *makeTipLabel(const QFont &font, const QColor &color, ui::View *superview)
{
    ui::Label *label = initLabelWithFont(font, color, superview);
    label->setTextAlignment(Qt::AlignHCenter);
    return label;
}

// Both buttons are system buttons with 16-point titles and differ only in title and colours.
ui::Button *makeTipButton(const QString &title, const QColor &titleColor, const QColor &background,
                          ui::View *superview)
{
    auto *button = new ui::Button(ui::Button::Type::System, superview);
    button->setTitle(title);
    button->setTitleColor(titleColor);
    button->setBackgroundColor(background);
    button->setTitleFont(ui::systemFont(16));
    return button;
}

} // namespace

KMTurnCashTipView::KMTurnCashTipView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    // Every subview exists before the first layout, so layoutSubviews can use the members without
    // null checks.
    commonInit();
    // A card over the scan screen: what it brings takes no hurried press.
    setScreenLevel(true);
}

void KMTurnCashTipView::commonInit()
{
    m_containerView = new ui::View(QRectF(), this);
    m_containerView->setBackgroundColor(Qt::white);
    m_containerView->setCornerRadius(10);
    m_containerView->setClipsToBounds(true);
    m_containerView->setBorder(0, Qt::transparent);

    m_titleLabel = makeTipLabel(ui::boldSystemFont(17), Qt::black, m_containerView);
    m_phoneLabel = makeTipLabel(ui::systemFont(17), colorWithHexString(QStringLiteral("C0163D")),
                                m_containerView);
    m_moneyLabel = new KMMoneyLabel(m_containerView);
    m_moneyLabel->setFont(ui::boldSystemFont(49));
    m_moneyLabel->setSignFont(ui::boldSystemFont(21));
    m_moneyLabel->setTextAlignment(Qt::AlignHCenter);
    m_descLabel = makeTipLabel(ui::systemFont(14), Qt::black, m_containerView);

    m_cancelBtn = makeTipButton(QStringLiteral("取消"), Qt::black, Qt::white, m_containerView);
    connect(m_cancelBtn, &ui::View::tapped, this, &KMTurnCashTipView::didClickCancelBtn);
    m_finishBtn =
        makeTipButton(QStringLiteral("转现金"), Qt::white, QColor(24, 180, 237), m_containerView);
    connect(m_finishBtn, &ui::View::tapped, this, &KMTurnCashTipView::didClickSureBtn);

    m_lineView = new ui::View(QRectF(), m_containerView);
    m_lineView->setBackgroundColor(km_lineColor());
}

void KMTurnCashTipView::configTitle(const QString &title, const QString &phone,
                                    const QString &money, const QString &desc,
                                    const QString &ticketNum)
{
    // Kept for didClickSureBtn. The layout is redone because each label's width comes from its
    // text.
    m_ticketNum = ticketNum;
    m_titleLabel->setText(title);
    m_phoneLabel->setText(phone);
    m_moneyLabel->setAmount(money);
    m_descLabel->setText(desc);
    setNeedsLayout();
}

void KMTurnCashTipView::didClickCancelBtn()
{
    emit didClickCancelBtnBlock();
}

void KMTurnCashTipView::didClickSureBtn()
{
    // The number from the last configTitle, or an empty string if it was never called.
    emit didClickFinishBtnBlock(m_ticketNum);
}

void KMTurnCashTipView::layoutSubviews()
{
    const QRectF bounds = this->bounds();
    // With bounds of 375 × 667, the card is 319 wide at x 28 and y (667 − 266) / 2 = 200.5.
    const qreal cardWidth = qMax<qreal>(0, bounds.width() - 2 * kCardInset);
    m_containerView->setFrame(QRectF(kCardInset, (bounds.height() - kTurnCashCardHeight) / 2,
                                     cardWidth, kTurnCashCardHeight));

    // Each label is as wide as its text and centred on the card, so a long
    // one runs past both edges and the card's clipping cuts it.
    qreal top = 33;
    // Each label goes `gap` below the bottom of the one before it. From top 33, the title spans
    // 33–53, the phone 59–74, the money 105–147 and the note 151–170, all above the buttons at
    // 221.
    auto placeLabel = [&](ui::Label *label, qreal gap, qreal height) {
        top += gap;
        const qreal width = label->sizeThatFits(QSizeF()).width();
        label->setFrame(QRectF((cardWidth - width) / 2, top, width, height));
        top += height;
    };
    placeLabel(m_titleLabel, 0, 20);
    placeLabel(m_phoneLabel, 6, 15);
    placeLabel(m_moneyLabel, 31, 42);
    placeLabel(m_descLabel, 4, 19);

    const qreal buttonsTop = kTurnCashCardHeight - kTurnCashButtonHeight;
    // The finish button takes cardWidth − half, so the two buttons cover the whole width even when
    // the width is odd.
    const qreal half = cardWidth / 2;
    m_cancelBtn->setFrame(QRectF(0, buttonsTop, half, kTurnCashButtonHeight));
    m_finishBtn->setFrame(QRectF(half, buttonsTop, cardWidth - half, kTurnCashButtonHeight));
    m_lineView->setFrame(QRectF(0, buttonsTop, cardWidth, 0.5));
}
