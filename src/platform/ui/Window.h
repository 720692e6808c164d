#pragma once

#include "View.h"
#include "ViewController.h"

#include <QPointer>

namespace ui {

// The app's one window, the size of the logical screen. Its direct subviews
// are kept in bands, back to front: the root screen, overlays that screens add
// (tagged so that signing out can remove them), pop-ups, modal screens, the
// window's HUD (progress shows over whatever screen asked for it), and system
// alerts on top.
class Window : public View
{
    Q_OBJECT
public:
    enum class Layer { Root = 0, Overlay = 1, Popup = 2, Modal = 3, Hud = 4, Alert = 5 };

    Window();
    ~Window() override;

    // The window made key last (nullptr when none is left).
    static Window *keyWindow();
    void makeKeyAndVisible();

    ViewController *rootViewController() const { return m_root; }
    // The old root gets its disappear events and is deleted later, since roots
    // are switched from inside the old root's own call-backs.
    void setRootViewController(ViewController *root);

    // A plain addSubview() puts the view among the overlays.
    using View::addSubview;
    void addSubview(View *view, Layer layer);
    // Removes and deletes (later) every direct subview whose tag is above `tag`.
    void removeSubviewsTaggedAbove(qint64 tag);
    QList<View *> subviewsIn(Layer layer) const;
    // A direct subview whose coming and going is a screen-level change for
    // the touch rules (TouchGate): an overlay, pop-up, presented screen or
    // alert, never the root screen or the HUD.
    bool isScreenLevelSubview(const View *view) const;

    qreal bottomSafeAreaInset() const;
    // Follows a change of the logical screen size (tests).
    void resizeToScreen();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<ViewController> m_root;
    bool m_gated = false;
};

} // namespace ui
