#pragma once

#include "Button.h"
#include "View.h"

#include <QList>

#include <functional>

// One item of the main menu.
struct KMMainBottomMenuModel
{
    QString title;
    QString normalImageS;
    QString highImageS;

    static KMMainBottomMenuModel factoryMenuModel(const QString &title, const QString &normalImageS,
                                                  const QString &highImageS);
};

// A button with its picture above its title.
class KMCenterButton : public ui::Button
{
    Q_OBJECT
public:
    explicit KMCenterButton(ui::View *superview = nullptr);

    QRectF imageRect(const QRectF &bounds) const override;
    QRectF titleRect(const QRectF &bounds) const override;
};

// The main screen's menu: 85-pt buttons in rows of three under a top line.
class KMMainBottomMenuView : public ui::View
{
    Q_OBJECT
public:
    KMMainBottomMenuView(const QRectF &frame, const QList<KMMainBottomMenuModel> &menuItems);

    // The height the buttons need: 20 above each row and below the last.
    qreal contentHeight() const { return m_contentHeight; }
    QList<KMCenterButton *> buttons() const { return m_buttons; }

signals:
    // A menu button, by its tag.
    void didClickMenuViewBlock(qint64 index);

private:
    void createUI(const QList<KMMainBottomMenuModel> &menuItems);
    void didClickMenu(KMCenterButton *button);

    QList<KMCenterButton *> m_buttons;
    qreal m_contentHeight = 0;
};
