/*
 * Builds the bottom bar of the follow-up screens in one call and returns pointers to its switch
 * and submit button for the caller to wire. The parts are placed from right to left: the switch at
 * the right margin, its title to its left, and the button filling what remains from the left
 * margin.
 */
#include "KMVisitSubmitBar.h"

#include "KMVisitStyle.h"
#include "UIColor+QLKit.h"

#include "Label.h"

namespace {}

KMVisitSubmitBar KMVisitSubmitBar::make(ui::View *parent)
{
    const QRectF bounds = parent->bounds();
    const qreal width = bounds.width();
    KMVisitSubmitBar made;

    // The bar is placed at the bottom of the parent's bounds as they are at call time; its
    // autoresizing keeps it there, at full width, when the parent resizes.
    made.bar = new ui::View(QRectF(0, bounds.height() - kHeight, width, kHeight), parent);
    made.bar->setBackgroundColor(Qt::white);
    made.bar->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleTopMargin);
    auto *barLine = new ui::View(QRectF(0, 0, width, 1), made.bar);
    barLine->setBackgroundColor(colorWithHexString(QStringLiteral("#F8F8F8")));
    barLine->setAutoresizing(ui::View::FlexibleWidth);

    made.sendMsgSwitch = new ui::Switch(made.bar);
    // The switch's own frame after construction gives its size; with a width of 375 and a 51×31
    // switch it lands at (309, 17).
    const QSizeF switchSize = made.sendMsgSwitch->frame().size();
    made.sendMsgSwitch->setFrame(QRectF(width - kVisitMargin - switchSize.width(),
                                        (kHeight - switchSize.height()) / 2, switchSize.width(),
                                        switchSize.height()));
    made.sendMsgSwitch->setOn(true);

    auto *smsTitle = new ui::Label(QStringLiteral("发送短信"), made.bar);
    smsTitle->setTextColor(colorWithHexString(QStringLiteral("#999999")));
    const QSizeF titleSize = smsTitle->sizeThatFits(QSizeF(width, kHeight));
    smsTitle->setFrame(QRectF(made.sendMsgSwitch->frame().left() - kVisitMargin - titleSize.width(),
                              (kHeight - titleSize.height()) / 2, titleSize.width(),
                              titleSize.height()));

    made.commitButton = new ui::Button(ui::Button::Type::System, made.bar);
    made.commitButton->setFrame(
        QRectF(kVisitMargin, (kHeight - 44) / 2, smsTitle->frame().left() - 2 * kVisitMargin, 44));
    made.commitButton->setBackgroundColor(colorWithHexString(QStringLiteral("18B4ED")));
    made.commitButton->setTitle(QStringLiteral("提交"));
    made.commitButton->setTitleColor(Qt::white);
    made.commitButton->setCornerRadius(4);
    return made;
}
