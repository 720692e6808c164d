/*
 * Builds the main menu as a grid of picture-over-title buttons from a list of models. Each
 * button's tag is its list index, and a tap emits that tag. The view records the height its rows
 * need so the owner can size it.
 */
#include "KMMainBottomMenuView.h"

#include "UIView+QLKit.h"

#include "Font.h"
#include "Images.h"

KMMainBottomMenuModel KMMainBottomMenuModel::factoryMenuModel(const QString &title,
                                                              const QString &normalImageS,
                                                              const QString &highImageS)
{
    return KMMainBottomMenuModel{title, normalImageS, highImageS};
}

KMCenterButton::KMCenterButton(ui::View *superview)
    : ui::Button(ui::Button::Type::Custom, superview)
{}

QRectF KMCenterButton::imageRect(const QRectF &bounds) const
{
    // Keeps the base class's image size and only moves the image: centred across, 5 from the top.
    const QSizeF size = ui::Button::imageRect(bounds).size();
    return QRectF(bounds.left() + (bounds.width() - size.width()) / 2, bounds.top() + 5,
                  size.width(), size.height());
}

QRectF KMCenterButton::titleRect(const QRectF &bounds) const
{
    const qreal imageHeight = imageRect(bounds).height();
    const qreal titleHeight = ui::Button::titleRect(bounds).height();
    // The title spans the full width and starts 15 below the picture's height. A 50-high image
    // puts the title's top at bounds.top() + 65.
    return QRectF(bounds.left(), bounds.top() + imageHeight + 15, bounds.width(), titleHeight);
}

KMMainBottomMenuView::KMMainBottomMenuView(const QRectF &frame,
                                           const QList<KMMainBottomMenuModel> &menuItems)
    : ui::View(frame)
{
    createUI(menuItems);
}

void KMMainBottomMenuView::createUI(const QList<KMMainBottomMenuModel> &menuItems)
{
    const qreal width = frame().width();
    ui::View *line = initLineViewWithFrame(QRectF(0, 0, width, 0.5));
    line->setAutoresizing(FlexibleWidth);
    addSubview(line);

    constexpr qreal side = 85;
    // Two items share one row with equal margins and gap, (width - 170) / 3, which is 68.33 on a
    // 375-wide view. Any other count uses 30-pt margins and a gap of (width - 60 - 255) / 2, which
    // is 30 at 375.
    const bool pair = menuItems.size() == 2;
    const qreal margin = pair ? (width - 170) / 3 : 30;
    const qreal gap = pair ? (width - 170) / 3 : (width - 60 - 255) / 2;
    qreal x = margin;
    qreal y = 0;
    for (int index = 0; index < menuItems.size(); ++index) {
        const KMMainBottomMenuModel &item = menuItems.at(index);
        auto *button = new KMCenterButton(this);
        button->setImage(item.normalImageS, ui::Button::Normal);
        button->setImage(item.highImageS, ui::Button::Highlighted);
        button->setTitle(item.title);
        button->setTitleColor(Qt::black);
        button->setTitleFont(ui::systemFont(14));
        button->setTag(index);
        connect(button, &ui::View::tapped, this, [this, button] { didClickMenu(button); });
        // Every third item starts a new row. Rows begin at y 20 and step by 105 (85 plus 20).
        if (index % 3 == 0) {
            x = margin;
            y = index == 0 ? 20 : y + side + 20;
        } else {
            x += side + gap;
        }
        button->setFrame(QRectF(x, y, side, side));
        m_buttons << button;
    }
    // Six items put the last row at y 125, so the height is 125 + 85 + 20 = 230. No items gives 0.
    m_contentHeight = m_buttons.isEmpty() ? 0 : y + side + 20;
}

void KMMainBottomMenuView::didClickMenu(KMCenterButton *button)
{
    // The tag is the item's index in the model list.
    emit didClickMenuViewBlock(button->tag());
}
