/*
 * Builds a white card for one gift: a title, the gift's picture and name, a fixed "x1" count, a
 * hairline, and two side-by-side buttons whose taps are only reported through opreateHandle.
 * configGift stores the gift and refreshes the picture and name. setCurrentCode supplies the code
 * that goes back with each choice. sizeThatFits and layoutSubviews run the same layoutForWidth
 * pass, the first only computing frames and the second also applying them, so the measured height
 * is the height that the layout actually uses.
 */
#include "KMGiftDistributionTipView.h"

#include "KMGiftItemCell.h"
#include "UIColor+QLKit.h"

#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"

#include <QUrl>

namespace {

// The one red used for both the count text and the grant button.
const QString kGiftTipRed = QStringLiteral("#e25454");
constexpr qreal kSideInset = 15;
constexpr qreal kGiftTipButtonHeight = 44;

} // namespace

KMGiftDistributionTipView::KMGiftDistributionTipView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    setBackgroundColor(Qt::white);
    setupViews();
}

void KMGiftDistributionTipView::setupViews()
{
    m_titleLabel = new ui::Label(QStringLiteral("礼品发放"), this);
    m_titleLabel->setFont(ui::boldSystemFont(17));
    m_titleLabel->setTextColor(colorWithHexString(QStringLiteral("#1c1919")));

    m_picView = new ui::ImageView(KMGiftItemCell::kPlaceholderImage, this);
    m_picView->setBackgroundColor(QColor(0xd3, 0xd3, 0xd3));
    m_picView->setClipsToBounds(true);
    m_picView->setContentMode(ui::ImageView::ContentMode::AspectFill);

    m_nameLabel = new ui::Label(QString(), this);
    m_nameLabel->setFont(ui::systemFont(15));
    m_nameLabel->setTextColor(colorWithHexString(QStringLiteral("#1c1919")));
    m_nameLabel->setTextAlignment(Qt::AlignHCenter);
    // Long gift names wrap to at most two lines.
    m_nameLabel->setNumberOfLines(2);

    // One gift per hand-out.
    m_countLabel = new ui::Label(QStringLiteral("x1"), this);
    m_countLabel->setFont(ui::systemFont(14));
    m_countLabel->setTextColor(colorWithHexString(kGiftTipRed));

    m_lineView = new ui::View(QRectF(), this);
    m_lineView->setBackgroundColor(colorWithHexString(QStringLiteral("e5e5e5")));

    m_refuseButton = new ui::Button(ui::Button::Type::Custom, this);
    m_refuseButton->setTitle(QStringLiteral("暂不发放"));
    m_refuseButton->setTitleColor(Qt::black);
    m_refuseButton->setBackgroundColor(Qt::white);
    connect(m_refuseButton, &ui::View::tapped, this, &KMGiftDistributionTipView::refuseClicked);

    m_grantButton = new ui::Button(ui::Button::Type::Custom, this);
    m_grantButton->setTitle(QStringLiteral("确认发放"));
    m_grantButton->setTitleColor(Qt::white);
    m_grantButton->setBackgroundColor(colorWithHexString(kGiftTipRed));
    // The grant button is wired to refundClicked, and that slot emits grant as true.
    connect(m_grantButton, &ui::View::tapped, this, &KMGiftDistributionTipView::refundClicked);
}

void KMGiftDistributionTipView::configGift(const KMGiftItem &gift)
{
    m_giftItem = gift;
    // A new address drops the request of the gift shown before.
    m_picView->setImageWithURL(QUrl(gift.giftImg), KMGiftItemCell::kPlaceholderImage);
    m_nameLabel->setText(gift.giftName);
    setNeedsLayout();
}

void KMGiftDistributionTipView::refuseClicked()
{
    // The prize id comes from the gift stored by the last configGift, and the code from the last
    // setCurrentCode.
    emit opreateHandle(false, m_currentCode, m_giftItem.prizeId);
}

void KMGiftDistributionTipView::refundClicked()
{
    emit opreateHandle(true, m_currentCode, m_giftItem.prizeId);
}

QSizeF KMGiftDistributionTipView::sizeThatFits(const QSizeF &size) const
{
    // A width of zero or less falls back to the view's own frame width.
    const qreal width = size.width() > 0 ? size.width() : frame().width();
    return QSizeF(width, layoutForWidth(width, false));
}

void KMGiftDistributionTipView::layoutSubviews()
{
    layoutForWidth(bounds().width(), true);
}

qreal KMGiftDistributionTipView::layoutForWidth(qreal width, bool apply) const
{
    // Each view's frame is set only when apply is true. The frame is always returned, so the next
    // row can stack under it in measure-only passes too.
    auto place = [apply](ui::View *view, const QRectF &frame) {
        if (apply)
            view->setFrame(frame);
        return frame;
    };
    // Centres a size horizontally within the given width, at the given top.
    auto centred = [width](const QSizeF &size, qreal top) {
        return QRectF(QPointF((width - size.width()) / 2, top), size);
    };

    // The rows stack downward: title at 22, picture 20 below it, name 15 below that, count 8
    // below, hairline 20 below, and the buttons directly under the hairline.
    const QRectF title = place(m_titleLabel, centred(m_titleLabel->sizeThatFits(QSizeF()), 22));
    const QRectF pic = place(m_picView, centred(QSizeF(kPicSide, kPicSide), title.bottom() + 20));
    const qreal textWidth = qMax<qreal>(0, width - 2 * kSideInset);
    // The name frame spans the full text width so that its centred alignment works. Only its
    // height comes from fitting the text.
    const QSizeF nameSize(textWidth, m_nameLabel->sizeThatFits(QSizeF(textWidth, 0)).height());
    const QRectF name = place(m_nameLabel, centred(nameSize, pic.bottom() + 15));
    const QRectF count =
        place(m_countLabel, centred(m_countLabel->sizeThatFits(QSizeF()), name.bottom() + 8));
    const QRectF line = place(m_lineView, QRectF(0, count.bottom() + 20, width, 0.5));
    place(m_refuseButton, QRectF(0, line.bottom(), width / 2, kGiftTipButtonHeight));
    place(m_grantButton, QRectF(width / 2, line.bottom(), width - width / 2, kGiftTipButtonHeight));
    // Worked height, with a 20-high title, 18-high name and 16-high count: the title ends at 42,
    // the picture runs 62–242, the name 257–275, the count 283–299, and the hairline 319–319.5, so
    // the result is 319.5 + 44 = 363.5.
    return line.bottom() + kGiftTipButtonHeight;
}
