#pragma once

#include "NavigationController.h"

// The navigation controller of both root stacks: one bar look, and the same
// image back button on every screen that is pushed or swapped in.
class KMNavigationController : public ui::NavigationController
{
    Q_OBJECT

public:
    explicit KMNavigationController(ui::ViewController *root = nullptr, QObject *parent = nullptr);

    void pushViewController(ui::ViewController *screen, bool animated) override;
    void setViewControllers(const QList<ui::ViewController *> &screens, bool animated) override;
    ui::BarButtonItem backItem() override;

    void configureNavBarTheme();
    // Pops the top screen, animated: the action of every back button set here.
    void navGoBack();

protected:
    void viewDidLoad() override;

private:
    void giveBackButton(ui::ViewController *screen);
};
