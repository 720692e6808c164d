/*
 * Builds and lays out the community confirmation card. A dimmed cover holds a white card with a
 * centred heading, a hairline, two grey captions each over a bordered value, and two rounded
 * buttons. The views are made once in the constructor and placed by layoutSubviews from the
 * cover's bounds, so the card follows whatever frame the cover is given. Each button's tap goes
 * through its didClick method to the matching signal.
 */
#include "KMCreateGardenView.h"

#include "UIView+QLKit.h"

#include "Font.h"

namespace {

const QColor kGardenGrey(128, 128, 128);

// The leading space keeps the text off the value's rounded border.
ui::Label *value(const QString &text, ui::View *superview)
{
    ui::Label *label =
        initLabelWithFont(ui::systemFont(15), Qt::black, superview, QStringLiteral(" ") + text);
    label->setCornerRadius(5);
    label->setBorder(0.5, km_lineColor());
    return label;
}

} // namespace

KMCreateGardenView::KMCreateGardenView(const QString &navTitleS, const QString &titleS,
                                       const QString &titleContentS, const QString &subTitleS,
                                       const QString &subTitleContentS, ui::View *superview)
    : ui::View(QRectF(), superview)
{
    createUIWithNavTitleS(navTitleS, titleS, titleContentS, subTitleS, subTitleContentS);
}

void KMCreateGardenView::createUIWithNavTitleS(const QString &navTitleS, const QString &titleS,
                                               const QString &titleContentS,
                                               const QString &subTitleS,
                                               const QString &subTitleContentS)
{
    setBackgroundColor(QColor(0, 0, 0, 102));
    // The cover takes the touches meant for the screen under it.
    connect(this, &ui::View::tapped, this, [] {});
    m_alertView = new ui::View(QRectF(), this);
    m_alertView->setBackgroundColor(Qt::white);

    m_navTitleLabel = new ui::Label(navTitleS, m_alertView);
    m_navTitleLabel->setTextColor(Qt::black);
    m_navTitleLabel->setFont(ui::systemFont(18));
    m_navTitleLabel->setTextAlignment(Qt::AlignCenter);
    // The line is made here without a parent, so it is added to the card explicitly.
    m_line = initLineViewWithFrame(QRectF());
    m_alertView->addSubview(m_line);

    m_titleLabel = initLabelWithFont(ui::systemFont(15), kGardenGrey, m_alertView, titleS);
    m_titleContentLabel = value(titleContentS, m_alertView);
    m_subTitleLabel = initLabelWithFont(ui::systemFont(15), kGardenGrey, m_alertView, subTitleS);
    m_subTitleContentLabel = value(subTitleContentS, m_alertView);

    m_cancelBtn = new ui::Button(ui::Button::Type::System, m_alertView);
    m_cancelBtn->setTitle(QStringLiteral("取消"));
    m_cancelBtn->setBackgroundColor(kGardenGrey);
    addCornerWithCornerRadius(m_cancelBtn, 5, Qt::transparent);
    connect(m_cancelBtn, &ui::View::tapped, this, &KMCreateGardenView::didClickCancelBtn);

    m_doneBtn = new ui::Button(ui::Button::Type::System, m_alertView);
    m_doneBtn->setTitle(QStringLiteral("确定"));
    m_doneBtn->setBackgroundColor(QColor(24, 180, 237));
    addCornerWithCornerRadius(m_doneBtn, 5, Qt::transparent);
    connect(m_doneBtn, &ui::View::tapped, this, &KMCreateGardenView::didClickDoneBtn);
}

void KMCreateGardenView::layoutSubviews()
{
    // The card is the cover's width less 15 points on each side, clamped at 0. It is fixed at 280
    // points high and placed 75 points from the top.
    const qreal w = qMax<qreal>(0, bounds().width() - 30);
    m_alertView->setFrame(QRectF(15, 75, w, 280));
    m_navTitleLabel->setFrame(QRectF(0, 0, w, 48));
    m_line->setFrame(QRectF(0, 48, w, 0.5));
    m_titleLabel->setFrame(QRectF(12, 58, w - 24, 30));
    m_titleContentLabel->setFrame(QRectF(12, 88, w - 24, 35));
    m_subTitleLabel->setFrame(QRectF(12, 133, w - 24, 30));
    m_subTitleContentLabel->setFrame(QRectF(12, 163, w - 24, 35));
    // Each button is w/2 - 26 wide. At w = 345 they are 146.5 wide, with cancel at x 12 and done
    // at x 186.5, leaving 28 points between them and 12.5 at the right edge.
    m_cancelBtn->setFrame(QRectF(12, 215, w / 2 - 26, 42));
    m_doneBtn->setFrame(QRectF(w / 2 + 14, 215, w / 2 - 26, 42));
}
