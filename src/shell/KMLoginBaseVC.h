#pragma once

#include "ImageView.h"
#include "Label.h"
#include "ViewController.h"

// The common look of the sign-in and code-entry screens: a full-screen
// background picture, the head picture and the head line, no navigation bar.
class KMLoginBaseVC : public ui::ViewController
{
    Q_OBJECT

public:
    explicit KMLoginBaseVC(QObject *parent = nullptr);

    ui::ImageView *bgImageView();
    ui::ImageView *headView();
    ui::Label *headLabel();

    void createBgView();
    // Ends editing: the keyboard goes away.
    void didTapBgView();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::ImageView *m_bgImageView = nullptr;
    ui::ImageView *m_headView = nullptr;
    ui::Label *m_headLabel = nullptr;
};
