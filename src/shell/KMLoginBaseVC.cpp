#include "KMLoginBaseVC.h"

#include "KMUser.h"

#include "Font.h"
#include "Screen.h"

KMLoginBaseVC::KMLoginBaseVC(QObject *parent) : ui::ViewController(parent)
{}

void KMLoginBaseVC::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setPrefersNavigationBarHidden(true);
    createBgView();
}

// Nobody is signed in while a sign-in screen shows. A sign-in that demands a
// password change leaves its session id and signing key in memory (only the
// account is stored); backing out of that change by any road must not send
// the next code request or sign-in signed and with that session id.
void KMLoginBaseVC::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    kemoUser()->setSid(QString());
    kemoUser()->setSkey(QString());
}

ui::ImageView *KMLoginBaseVC::bgImageView()
{
    if (!m_bgImageView) {
        m_bgImageView = new ui::ImageView(QStringLiteral("KM_Login_bg"));
        m_bgImageView->setFrame(QRectF(QPointF(), ui::Screen::size()));
        connect(m_bgImageView, &ui::View::tapped, this, &KMLoginBaseVC::didTapBgView);
    }
    return m_bgImageView;
}

ui::ImageView *KMLoginBaseVC::headView()
{
    if (!m_headView) {
        m_headView = new ui::ImageView(QStringLiteral("KeMo_Icon_head"));
        m_headView->setFrame(QRectF(0, 0, 50, 50));
        m_headView->setBackgroundColor(Qt::red);
    }
    return m_headView;
}

ui::Label *KMLoginBaseVC::headLabel()
{
    if (!m_headLabel) {
        m_headLabel = new ui::Label(QStringLiteral("索凡可莫 票票送达"));
        m_headLabel->setTextColor(Qt::white);
        m_headLabel->setTextAlignment(Qt::AlignHCenter);
        m_headLabel->setFont(ui::boldSystemFont(20));
    }
    return m_headLabel;
}

void KMLoginBaseVC::createBgView()
{
    ui::View *root = view();
    ui::ImageView *background = bgImageView();
    background->setFrame(root->bounds());
    background->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    root->addSubview(background);

    const qreal width = ui::Screen::width();
    ui::ImageView *head = headView();
    head->setFrame(QRectF(width / 2 - 25, 100, 50, 50));
    root->addSubview(head);

    ui::Label *line = headLabel();
    line->setFrame(QRectF(20, head->frame().bottom() + 10, root->bounds().width() - 40, 35));
    line->setAutoresizing(ui::View::FlexibleWidth);
    root->addSubview(line);
}

void KMLoginBaseVC::didTapBgView()
{
    view()->endEditing();
}
