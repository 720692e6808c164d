/*
 * A table row for one gift: the picture on the left, the name and an "X" count beside it, a
 * pill-shaped action button on the right, and an optional hint line. configGift takes the button's
 * title and colours and the hint from the gift's status through lookFor. layoutSubviews recomputes
 * every frame from the content width on each pass. A tap on the button only emits
 * opreateClickedHandle; the row does not act on it.
 */
#include "KMGiftItemCell.h"

#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"

#include <QUrl>

const QString KMGiftItemCell::kPlaceholderImage = QStringLiteral("KM_Gift_Placeholder");

namespace {

constexpr qreal kGiftItemInset = 15;
constexpr qreal kPicSide = 60;
constexpr qreal kGiftItemGap = 4;
constexpr qreal kButtonWidth = 60;
constexpr qreal kGiftItemButtonHeight = 26;

// The look of one status: the button title, its background as a hex string, the title colour, and
// the hint text and colour.
struct GiftLook
{
    QString title;
    QString background;
    QColor titleColor;
    QString tip; // empty: no hint
    QColor tipColor = Qt::black;
};

// Status 0 and any unlisted value give a blue "发放" with no hint. Status 1 gives "已发放" with the
// hand-out time as a hint, but only if getTime is set. Status 2 gives a blue "发放" with "待邮寄".
// Status 3 gives a grey "已失效" and always appends endTime to its label.
GiftLook lookFor(const KMGiftItem &gift)
{
    const QString blue = QStringLiteral("06b2fc");
    switch (gift.status) {
    case 0:
        return {QStringLiteral("发放"), blue, Qt::white, {}};
    case 1:
        return {QStringLiteral("已发放"), QStringLiteral("ff7800"), Qt::white,
                gift.getTime.isEmpty() ? QString() : QStringLiteral("发放时间") + gift.getTime,
                colorWithHexString(blue)};
    case 2:
        return {QStringLiteral("发放"), blue, Qt::white, QStringLiteral("待邮寄"),
                colorWithHexString(QStringLiteral("ef001d"))};
    case 3:
        return {QStringLiteral("已失效"), QStringLiteral("cccccc"),
                colorWithHexString(QStringLiteral("808080")),
                QStringLiteral("失效时间") + gift.endTime, Qt::black};
    default:
        return {QStringLiteral("发放"), blue, Qt::white, {}};
    }
}

} // namespace

KMGiftItemCell::KMGiftItemCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    setSelectionStyle(SelectionStyle::None);
    ui::View *content = contentView();

    m_picView = new ui::ImageView(kPlaceholderImage, content);
    m_picView->setBackgroundColor(QColor(0xd3, 0xd3, 0xd3));
    m_picView->setCornerRadius(4);
    m_picView->setClipsToBounds(true);
    m_picView->setContentMode(ui::ImageView::ContentMode::AspectFill);

    m_titleLabel = initLabelWithFont(ui::systemFont(14),
                                     colorWithHexString(QStringLiteral("#1c1919")), content);
    // The name may wrap to any number of lines, but layoutSubviews caps its height at the room
    // above the count.
    m_titleLabel->setNumberOfLines(0);
    m_countLabel = initLabelWithFont(ui::systemFont(12),
                                     colorWithHexString(QStringLiteral("#666666")), content);
    m_tipLabel = initLabelWithFont(ui::systemFont(12),
                                   colorWithHexString(QStringLiteral("#000000")), content);

    m_operateBtn = new ui::Button(ui::Button::Type::Custom, content);
    m_operateBtn->setTitleFont(ui::systemFont(14));
    // Half the button height as radius gives the button rounded pill ends.
    m_operateBtn->setCornerRadius(kGiftItemButtonHeight / 2);
    m_operateBtn->setClipsToBounds(true);
    connect(m_operateBtn, &ui::View::tapped, this, &KMGiftItemCell::operateBtnClicked);

    m_line = new ui::View(QRectF(), content);
    m_line->setBackgroundColor(colorWithHexString(QStringLiteral("e5e5e5")));
}

void KMGiftItemCell::configGift(const KMGiftItem &gift)
{
    // The image view drops the request of the gift shown before, so a late
    // picture never lands on this gift's row.
    m_picView->setImageWithURL(QUrl(gift.giftImg), kPlaceholderImage);
    m_titleLabel->setText(gift.giftName);
    // The count is "X" followed by giftNum as given, for example "X3".
    m_countLabel->setText(QStringLiteral("X") + gift.giftNum);

    const GiftLook look = lookFor(gift);
    m_operateBtn->setTitle(look.title);
    m_operateBtn->setTitleColor(look.titleColor);
    m_operateBtn->setBackgroundColor(colorWithHexString(look.background));
    m_tipLabel->setText(look.tip);
    m_tipLabel->setHidden(look.tip.isEmpty());
    m_tipLabel->setTextColor(look.tipColor);
    // Only a gift awaiting mailing puts its hint under the button instead of on the count's line.
    m_tipUnderButton = gift.status == 2;
    setNeedsLayout();
}

void KMGiftItemCell::operateBtnClicked()
{
    emit opreateClickedHandle();
}

void KMGiftItemCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const qreal width = bounds.width();
    // An unbounded size gives the single-line labels their natural width.
    const QSizeF unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    const QRectF pic(kGiftItemInset, kGiftItemInset, kPicSide, kPicSide);
    m_picView->setFrame(pic);
    // The button is top-aligned with the picture: in a 375-wide row it spans 300–360 across and
    // 15–41 down.
    const QRectF button(width - kGiftItemInset - kButtonWidth, pic.top(), kButtonWidth,
                        kGiftItemButtonHeight);
    m_operateBtn->setFrame(button);

    const qreal textLeft = pic.right() + kGiftItemGap;
    const QSizeF countSize = m_countLabel->sizeThatFits(unbounded);
    // The count's bottom sits 2 points above the picture's bottom, at 73. Its width is clamped to
    // the room left of the button.
    const QRectF count(
        textLeft, pic.bottom() - 2 - countSize.height(),
        qMin(countSize.width(), qMax<qreal>(0, button.left() - kGiftItemGap - textLeft)),
        countSize.height());
    m_countLabel->setFrame(count);

    const qreal titleWidth = qMax<qreal>(0, button.left() - kGiftItemGap - textLeft);
    const qreal titleTop = pic.top() + 2;
    // The name's height is capped so it never runs into the count: with a 16-high count at 57, a
    // name starting at 17 gets at most 40.
    const qreal titleHeight = qMin(m_titleLabel->sizeThatFits(QSizeF(titleWidth, 0)).height(),
                                   qMax<qreal>(0, count.top() - titleTop));
    m_titleLabel->setFrame(QRectF(textLeft, titleTop, titleWidth, titleHeight));

    const QSizeF tipSize = m_tipLabel->sizeThatFits(unbounded);
    const qreal tipBottom = pic.bottom() - 2;
    // Under the button the hint spans 43 to 73. Otherwise it keeps its natural height and ends at
    // 73.
    const qreal tipTop = m_tipUnderButton ? button.bottom() + 2 : tipBottom - tipSize.height();
    // The hint shares the count's line: a long one (a hand-out time) ends in
    // "…" before it reaches the count.
    const qreal tipRoom = qMax<qreal>(0, width - kGiftItemInset - (count.right() + kGiftItemGap));
    const qreal tipWidth = qMin(tipSize.width(), tipRoom);
    m_tipLabel->setFrame(
        QRectF(width - kGiftItemInset - tipWidth, tipTop, tipWidth, tipBottom - tipTop));

    // The separator runs along the bottom edge, from the left inset to the row's right edge.
    m_line->setFrame(QRectF(kGiftItemInset, bounds.height() - 0.5, width - kGiftItemInset, 0.5));
}
