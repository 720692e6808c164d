/*
 * Gives every pushed or swapped-in screen except the first an image back button whose action pops
 * the stack, and styles the bar white with black tint and a 17 pt black title. The base class does
 * the stacking; this class only sets each incoming screen's left bar item before handing it on, so
 * a screen's own left item is replaced by the back item.
 */
#include "KMNavigationController.h"

#include "Font.h"
#include "Label.h"

#include <QPointer>

namespace {
const QString kBackImage = QStringLiteral("KM_Navbar_back_normal");
}

KMNavigationController::KMNavigationController(ui::ViewController *root, QObject *parent)
    : ui::NavigationController(root, parent)
{}

void KMNavigationController::viewDidLoad()
{
    ui::NavigationController::viewDidLoad();
    // The theme is set after the base setup has run, so the base setup cannot overwrite it.
    configureNavBarTheme();
}

void KMNavigationController::configureNavBarTheme()
{
    ui::NavigationBar *bar = navigationBar();
    bar->setBackgroundColor(Qt::white);
    bar->setTintColor(Qt::black);
    bar->titleLabel()->setTextColor(Qt::black);
    bar->titleLabel()->setFont(ui::systemFont(17));
}

ui::BarButtonItem KMNavigationController::backItem()
{
    // The action holds a guarded pointer, so a tap that comes after this controller is destroyed
    // does nothing.
    QPointer<KMNavigationController> self(this);
    ui::BarButtonItem item;
    item.imageName = kBackImage;
    item.action = [self] {
        if (self)
            self->navGoBack();
    };
    return item;
}

void KMNavigationController::giveBackButton(ui::ViewController *screen)
{
    screen->navigationItem()->setLeftItem(backItem());
}

void KMNavigationController::pushViewController(ui::ViewController *screen, bool animated)
{
    // An empty stack means the screen becomes the root, which keeps its own left item.
    if (screen && !viewControllers().isEmpty())
        giveBackButton(screen);
    ui::NavigationController::pushViewController(screen, animated);
}

void KMNavigationController::setViewControllers(const QList<ui::ViewController *> &screens,
                                                bool animated)
{
    // Only the new top screen gets the back item, and only when it is not already on the stack.
    if (!screens.isEmpty() && screens.last() && !viewControllers().contains(screens.last()))
        giveBackButton(screens.last());
    ui::NavigationController::setViewControllers(screens, animated);
}

void KMNavigationController::navGoBack()
{
    popViewController(true);
}
