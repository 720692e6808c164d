/*
 * Shows a modal confirmation card on a half-transparent black backdrop and hands out one gift when
 * the user confirms. viewDidLoad builds the card, viewDidLayoutSubviews centres it in the view,
 * and "确定" sends the grant request with the gift's prizeId and the code given earlier through
 * setSourceBarCode. The outcome goes out through distributeResultHandle before any toast shows. On
 * success the screen dismisses itself once the success toast ends; on failure it stays up and
 * shows the server's message.
 */
#include "KMGiftDistributionController.h"

#include "KMCheckTicketReq.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "Button.h"
#include "Label.h"

namespace {

constexpr qreal kDistributionSideInset = 65;
constexpr qreal kGiftCardHeight = 150;
constexpr qreal kButtonStrip = 44;

} // namespace

KMGiftDistributionController::KMGiftDistributionController(const KMGiftItem &giftItem,
                                                           QObject *parent)
    : ui::ViewController(parent), m_giftItem(giftItem)
{
    setModalPresentationStyle(PresentationStyle::OverFullScreen);
}

void KMGiftDistributionController::viewDidLoad()
{
    QColor dim(Qt::black);
    dim.setAlphaF(0.5f);
    view()->setBackgroundColor(dim);
    setupViews();
    // The card and its children are created with empty frames, so a layout pass has to run to
    // place them.
    view()->setNeedsLayout();
}

void KMGiftDistributionController::setupViews()
{
    m_cardView = new ui::View(QRectF(), view());
    m_cardView->setBackgroundColor(Qt::white);
    m_cardView->setCornerRadius(8);
    m_cardView->setClipsToBounds(true);

    m_questionLabel = new ui::Label(QStringLiteral("确认发放当前礼品吗？"), m_cardView);
    m_questionLabel->setTextColor(colorWithHexString(QStringLiteral("1c1919")));

    m_line = new ui::View(QRectF(), m_cardView);
    m_line->setBackgroundColor(colorWithHexString(QStringLiteral("e5e5e5")));

    m_cancelButton = new ui::Button(ui::Button::Type::Custom, m_cardView);
    m_cancelButton->setTitle(QStringLiteral("取消"));
    m_cancelButton->setTitleColor(Qt::black);
    connect(m_cancelButton, &ui::View::tapped, this, &KMGiftDistributionController::cancelClicked);

    m_sureButton = new ui::Button(ui::Button::Type::Custom, m_cardView);
    m_sureButton->setTitle(QStringLiteral("确定"));
    m_sureButton->setTitleColor(Qt::white);
    m_sureButton->setBackgroundColor(colorWithHexString(QStringLiteral("06b2fc")));
    connect(m_sureButton, &ui::View::tapped, this, &KMGiftDistributionController::sureClicked);
}

void KMGiftDistributionController::viewDidLayoutSubviews()
{
    const QRectF bounds = view()->bounds();
    // The card keeps 65 points free on each side: a 375-wide view gives a 245-wide card. The width
    // is clamped at 0 so a narrow view never gets a negative frame.
    const qreal width = qMax<qreal>(0, bounds.width() - 2 * kDistributionSideInset);
    // The card is centred vertically: a 667-high view puts its top at (667 − 150) / 2 = 258.5.
    m_cardView->setFrame(QRectF(kDistributionSideInset, (bounds.height() - kGiftCardHeight) / 2,
                                width, kGiftCardHeight));

    const QSizeF question = m_questionLabel->sizeThatFits(QSizeF(width, 0));
    // The question is centred horizontally, and its centre sits 22 points above the card's middle,
    // at 75 − 22 = 53.
    m_questionLabel->setFrame(QRectF(
        QPointF((width - question.width()) / 2, kGiftCardHeight / 2 - 22 - question.height() / 2),
        question));
    // The buttons fill the bottom 44 points, from 106 to 150. The hairline shares their top edge
    // and runs over them.
    const qreal strip = kGiftCardHeight - kButtonStrip;
    m_line->setFrame(QRectF(0, strip, width, 0.5));
    m_cancelButton->setFrame(QRectF(0, strip, width / 2, kButtonStrip));
    // The two buttons meet at width / 2 and together cover the card's full width.
    m_sureButton->setFrame(QRectF(width / 2, strip, width - width / 2, kButtonStrip));
}

void KMGiftDistributionController::cancelClicked()
{
    // Used both by "取消" and after the success toast, and always without animation.
    dismissViewController(false);
}

void KMGiftDistributionController::sureClicked()
{
    // The HUD covers the card from here on: while the hand-out runs and while
    // its success shows, "确定" cannot be tapped a second time.
    sv_showActivityMessage(view(), QStringLiteral("礼品发放中"));
    // The callback runs for both outcomes, and it emits the result before it looks at reply.ok.
    KMBaseReq::grantGiftsReqPrizeIds(
        m_giftItem.prizeId, m_sourceBarCode, requestReceiver(), [this](const KMReply<> &reply) {
            // The owner hears the outcome first.
            emit distributeResultHandle(reply.ok);
            if (!reply.ok) {
                // On failure the screen is not dismissed, so "确定" can be tried again after the
                // error shows.
                sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            // The toast is on this screen's view: its end comes only while
            // the screen is there.
            sv_showSuccess(view(), QStringLiteral("发放成功"), 1.0, [this] { cancelClicked(); });
        });
}
