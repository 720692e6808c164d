/*
 * Builds the header of the follow-up screens (whose data it is, the owner's name, phone, ticket
 * type and send date, and a round call button) and a title-and-value detail row. The constructor
 * makes every subview once and fixes what is visible by the visit type: the dispatch button only
 * for own data, the ticket type hidden for win data. The config methods only set label texts and
 * ask for layout. layoutSubviews then places a title band of kBandHeight above an owner area
 * centred on the call button.
 */
#include "KMVisitUserInfoView.h"

#include "KMVisitStyle.h"
#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Font.h"

#include <QDateTime>

namespace {

// Height of the title band; the separator sits at y = 50 and the owner area starts 0.5 below it.
constexpr qreal kBandHeight = 50;
// Side of the square call button; half of it is the corner radius, so the button draws as a
// circle.
constexpr qreal kCallSize = 40;
// Between a cut name or ticket type and the line beside it.
constexpr qreal kLineGap = 8;

QColor grey()
{
    return colorWithHexString(QStringLiteral("#999999"));
}

QColor lineColor()
{
    return colorWithHexString(QStringLiteral("#F8F8F8"));
}

// Measures with an effectively unbounded box, so the result is the label's natural size; callers
// clip the width themselves where space is short.
QSizeF fittedLabel(const ui::Label *label)
{
    return label->sizeThatFits(QSizeF(1e6, 1e6));
}

} // namespace

KMVisitUserInfoView::KMVisitUserInfoView(qint64 visitType, ui::View *superview)
    : ui::View({}, superview), m_visitType(visitType)
{
    // The type is compared only with OwnData and WinData; any other value gets the default title,
    // shows the ticket type and hides the dispatch button.
    const bool own = visitType == OwnData;
    const bool win = visitType == WinData;

    m_titleLabel = new ui::Label({}, this);
    m_titleLabel->setFont(ui::systemFont(15));
    m_titleLabel->setTextColor(grey());
    m_titleLabel->setText(own   ? QStringLiteral("正在回访自己的数据")
                          : win ? QStringLiteral("正在回访中奖数据")
                                : QStringLiteral("正在回访数据"));

    m_dispatchButton = new ui::Button(ui::Button::Type::System, this);
    m_dispatchButton->setBackgroundColor(colorWithHexString(QStringLiteral("#18B4ED")));
    m_dispatchButton->setCornerRadius(4);
    m_dispatchButton->setTitle(QStringLiteral("分配他人"));
    m_dispatchButton->setTitleColor(Qt::white);
    m_dispatchButton->setVisible(own);
    connect(m_dispatchButton, &ui::View::tapped, this, &KMVisitUserInfoView::patchTapped);

    m_horizontalLine = new ui::View({}, this);
    m_horizontalLine->setBackgroundColor(lineColor());

    m_callButton = new ui::Button(ui::Button::Type::System, this);
    m_callButton->setBackgroundColor(colorWithHexString(QStringLiteral("#18B4ED")));
    m_callButton->setCornerRadius(kCallSize / 2);
    m_callButton->setImage(QStringLiteral("icon_common_phoneCall"));
    connect(m_callButton, &ui::View::tapped, this, &KMVisitUserInfoView::phoneCallTapped);

    m_verticalLine = new ui::View({}, this);
    m_verticalLine->setBackgroundColor(lineColor());

    m_nameLabel = initLabelWithFont(ui::systemFont(12), grey(), this);
    m_phoneLabel = initLabelWithFont(ui::systemFont(12), grey(), this);
    m_typeLabel = initLabelWithFont(ui::systemFont(12), grey(), this);
    // Hidden for win data, whose config never sets a ticket type.
    m_typeLabel->setVisible(!win);
    m_dateLabel = initLabelWithFont(ui::systemFont(12), grey(), this);
}

QString KMVisitUserInfoView::displayTime(double seconds)
{
    // Written as a negated test so NaN also gives an empty string, because every comparison with
    // NaN is false; 0 and -5 give empty too, and 1.9 is cut to 1 second.
    if (!(seconds > 0))
        return QString();
    return QDateTime::fromSecsSinceEpoch(qint64(seconds)).toString(QStringLiteral("yyyy-MM-dd"));
}

void KMVisitUserInfoView::setOwnerTexts(const QString &name, const QString &mobile, double seconds)
{
    m_nameLabel->setText(QStringLiteral("姓名：%1").arg(name));
    m_phoneLabel->setText(QStringLiteral("手机号：%1").arg(mobile));
    // With no known time the line shows the prefix "送票时间：" and nothing after it.
    m_dateLabel->setText(QStringLiteral("送票时间：%1").arg(displayTime(seconds)));
}

void KMVisitUserInfoView::configForVisitItem(const KMVisitItemInfo &item)
{
    setOwnerTexts(item.contactName, item.contactMobile, item.sendTime);
    m_typeLabel->setText(QStringLiteral("票类型：%1").arg(item.ticketTypeName));
    setNeedsLayout();
}

void KMVisitUserInfoView::configForVisitItem(const KMVisitItemInfo &item, const QString &title)
{
    // The one-argument form leaves the title the constructor chose; this form replaces it with the
    // caller's.
    configForVisitItem(item);
    m_titleLabel->setText(title);
}

void KMVisitUserInfoView::configForWinInfo(const KMWinInfo &winInfo)
{
    // Sets no ticket type; that label is hidden for the win type this is used with.
    setOwnerTexts(winInfo.contactName, winInfo.contactMobile, winInfo.time);
    setNeedsLayout();
}

void KMVisitUserInfoView::layoutSubviews()
{
    const qreal width = bounds().width();
    const qreal bandCentre = kBandHeight / 2;
    const QSizeF title = fittedLabel(m_titleLabel);
    // Centred in the band and never wider than the view minus both margins.
    m_titleLabel->setFrame(QRectF(kVisitMargin, bandCentre - title.height() / 2,
                                  qMin(title.width(), width - 2 * kVisitMargin), title.height()));
    // An 80 by 35 button, right-aligned and centred on the band: its top is 25 - 17.5 = 7.5.
    m_dispatchButton->setFrame(QRectF(width - kVisitMargin - 80, bandCentre - 35.0 / 2, 80, 35));
    m_horizontalLine->setFrame(QRectF(0, kBandHeight, width, 0.5));

    const qreal callTop = kBandHeight + 0.5 + kVisitMargin;
    m_callButton->setFrame(QRectF(width - kVisitMargin - kCallSize, callTop, kCallSize, kCallSize));
    const qreal callCentre = callTop + kCallSize / 2;
    // A 30-high divider centred on the call button, one margin to its left.
    m_verticalLine->setFrame(
        QRectF(m_callButton->frame().left() - kVisitMargin - 0.5, callCentre - 15, 0.5, 30));

    // The phone and date lines are placed first: the name and the ticket
    // type share their lines and end in "…" before them.
    const QSizeF phone = fittedLabel(m_phoneLabel);
    // Centred across the full width, its bottom 4 above the call button's centre.
    m_phoneLabel->setFrame(QRectF((width - phone.width()) / 2, callCentre - 4 - phone.height(),
                                  phone.width(), phone.height()));
    const QSizeF date = fittedLabel(m_dateLabel);
    // For win data the date starts at the left margin, since no ticket type shares its line;
    // otherwise it lines up under the phone line.
    const qreal dateLeft = m_visitType == WinData ? kVisitMargin : m_phoneLabel->frame().left();
    m_dateLabel->setFrame(QRectF(dateLeft, callCentre + 8, date.width(), date.height()));

    QSizeF name = fittedLabel(m_nameLabel);
    // E.g. with a 15 margin and the phone line starting at 120, the name gets at most 120 - 8 - 15
    // = 97; qMax keeps the width at 0 when the phone line reaches the margin.
    name.setWidth(
        qMin(name.width(), qMax<qreal>(0, m_phoneLabel->frame().left() - kLineGap - kVisitMargin)));
    m_nameLabel->setFrame(
        QRectF(kVisitMargin, callCentre - 4 - name.height(), name.width(), name.height()));
    QSizeF type = fittedLabel(m_typeLabel);
    // For win data dateLeft is the margin, so this width becomes 0; the label is hidden then
    // anyway.
    type.setWidth(qMin(type.width(), qMax<qreal>(0, dateLeft - kLineGap - kVisitMargin)));
    m_typeLabel->setFrame(QRectF(kVisitMargin, callCentre + 8, type.width(), type.height()));
}

KMVisitSubInfoItemView::KMVisitSubInfoItemView(ui::View *superview) : ui::View({}, superview)
{
    m_titleLabel = new ui::Label({}, this);
    m_titleLabel->setFont(ui::systemFont(17));
    m_titleLabel->setTextColor(colorWithHexString(QStringLiteral("#333333")));
    m_subTitleLabel = new ui::Label({}, this);
    m_subTitleLabel->setFont(ui::systemFont(15));
    m_subTitleLabel->setTextColor(grey());
    m_subTitleLabel->setTextAlignment(Qt::AlignRight);
    m_bottomLine = new ui::View({}, this);
    m_bottomLine->setBackgroundColor(lineColor());
}

void KMVisitSubInfoItemView::configForTitle(const QString &title, const QString &subTitle)
{
    m_titleLabel->setText(title);
    m_subTitleLabel->setText(subTitle);
    setNeedsLayout();
}

void KMVisitSubInfoItemView::layoutSubviews()
{
    const QSizeF size = bounds().size();
    const qreal titleWidth = fittedLabel(m_titleLabel).width();
    // The title takes its natural width and the full row height; the right-aligned value fills
    // what is left up to the right margin, or 0 wide if the title leaves no room.
    m_titleLabel->setFrame(QRectF(kVisitMargin, 0, titleWidth, size.height()));
    const qreal subLeft = kVisitMargin + titleWidth + kVisitMargin;
    m_subTitleLabel->setFrame(
        QRectF(subLeft, 0, qMax<qreal>(0, size.width() - kVisitMargin - subLeft), size.height()));
    // Hairline along the bottom edge, separating stacked rows.
    m_bottomLine->setFrame(QRectF(0, size.height() - 0.5, size.width(), 0.5));
}
