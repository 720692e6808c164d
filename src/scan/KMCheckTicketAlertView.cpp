/*
 * Builds a dimmed full-window overlay holding a 256-wide card whose content is chosen once, at
 * construction, by the type: a title and read-only text, or a table of gift names for which the
 * alert is its own source. The setters store strings and push them into whichever widgets exist.
 * showAlertView puts the overlay on the key window's Overlay band, optionally fading it in. Either
 * button emits its signal and then hideAlertView fades the overlay out and deletes it. m_hiding
 * makes both taps and repeated hides act only once.
 */
#include "KMCheckTicketAlertView.h"

#include "KMAppShell.h"
#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "TextView.h"
#include "Window.h"

namespace {
// The same identifier is used for dequeuing and for making cells, so made cells get reused.
const QString kGiftCellIdentifier = QStringLiteral("KMCTAlertGiftCell");
constexpr qint64 kFadeMs = 300;
constexpr qreal kCardWidth = 256;
constexpr qreal kAlertCardHeight = 370;
} // namespace

KMCTAlertGiftCell::KMCTAlertGiftCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    setSelectionStyle(SelectionStyle::None);
    m_redPointView = new ui::ImageView(QString(), contentView());
    m_redPointView->setBackgroundColor(Qt::red);
    // An 8x8 view with radius 4 is a round dot.
    addCornerWithCornerRadius(m_redPointView, 4, Qt::red);

    m_titleLabel = new ui::Label(QString(), contentView());
    m_titleLabel->setTextColor(colorWithHexString(QStringLiteral("808080")));
    m_titleLabel->setFont(ui::systemFont(15));
}

void KMCTAlertGiftCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    m_redPointView->setFrame(QRectF(20, (bounds.height() - 8) / 2, 8, 8));
    const qreal left = m_redPointView->frame().right() + 5;
    // The dot ends at x 28, so the title starts at 33, is 25 tall and keeps 10 clear on the right;
    // a narrow cell clamps the width to 0.
    m_titleLabel->setFrame(
        QRectF(left, (bounds.height() - 25) / 2, qMax<qreal>(0, bounds.width() - 10 - left), 25));
}

void KMCTAlertGiftCell::configAlertGiftCell(const QString &name)
{
    m_titleLabel->setText(name);
}

KMCheckTicketAlertView::KMCheckTicketAlertView(const QRectF &frame,
                                               KMCheckTicketAlertContentType type)
    : ui::View(frame), m_type(type)
{
    createBaseView();
}

KMCheckTicketAlertView::~KMCheckTicketAlertView()
{
    // The table is a child and outlives the source part of this object during destruction, so it
    // is cut loose first.
    if (m_tableView)
        m_tableView->setSource(nullptr);
}

void KMCheckTicketAlertView::createBaseView()
{
    setBackgroundColor(QColor(0, 0, 0, int(0.6 * 255)));
    setTag(KMOverlayViewTag);

    m_contentView = new ui::View(QRectF(0, 0, kCardWidth, kAlertCardHeight), this);
    // Needs the screen-sized frame: the card is centred 20 above the middle.
    m_contentView->setCenter(QPointF(frame().width() / 2, frame().height() / 2 - 20));
    // The white panel is 310 tall; the close button at x 108 and 40 wide sits centred (108 + 20 =
    // 128) below it, at y 325.
    auto *panel = new ui::View(QRectF(0, 0, kCardWidth, 310), m_contentView);
    panel->setBackgroundColor(Qt::white);

    m_cancelBtn = new ui::Button(ui::Button::Type::System, m_contentView);
    m_cancelBtn->setFrame(QRectF(108, 325, 40, 40));
    m_cancelBtn->setImage(QStringLiteral("KM_CT_AlertView_Cancel"));
    connect(m_cancelBtn, &ui::View::tapped, this, &KMCheckTicketAlertView::didClickCancelBtn);

    m_topImageView = new ui::ImageView(QString(), m_contentView);
    m_topImageView->setFrame(QRectF(0, 0, kCardWidth, 103));

    m_doneBtn = new ui::Button(ui::Button::Type::System, m_contentView);
    m_doneBtn->setFrame(QRectF(10, 252, 236, 44));
    m_doneBtn->setBackgroundColor(colorWithHexString(QStringLiteral("F36765")));
    m_doneBtn->setTitle(QStringLiteral("确定"));
    m_doneBtn->setTitleColor(Qt::white);
    addCornerWithCornerRadius(m_doneBtn, 5, Qt::transparent);
    connect(m_doneBtn, &ui::View::tapped, this, &KMCheckTicketAlertView::didClickDoneBtn);

    // Any type other than Text builds the gift list.
    if (m_type == KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeText)
        createTextContent();
    else
        createGiftContent();
}

void KMCheckTicketAlertView::createTextContent()
{
    m_topImageView->setImageName(QStringLiteral("KM_CT_AlertView_ErrorHelp"));

    // m_titleS is still empty here; the text arrives through setTitleS after construction.
    m_titleLabel = new ui::Label(m_titleS, m_contentView);
    m_titleLabel->setFrame(QRectF(10, 123, 236, 25));
    m_titleLabel->setTextColor(colorWithHexString(QStringLiteral("F35E5B")));
    m_titleLabel->setFont(ui::systemFont(18));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);

    m_textContentView = new ui::TextView(m_contentView);
    const QRectF title = m_titleLabel->frame();
    // The text view spans y 158 to 248, just above the done button at 252.
    m_textContentView->setFrame(QRectF(10, title.bottom() + 10, 236, 90));
    m_textContentView->setFont(ui::systemFont(16));
    m_textContentView->setTextColor(Qt::black);
    m_textContentView->setEditable(false);
    m_textContentView->setText(m_contentS);
}

void KMCheckTicketAlertView::createGiftContent()
{
    m_topImageView->setImageName(QStringLiteral("KM_CT_AlertView_TicketHead"));

    m_tableView = new ui::TableView(ui::TableView::Style::Plain, m_contentView);
    // It spans y 123 to 238; with 30-point rows that shows about four gifts before scrolling.
    m_tableView->setFrame(QRectF(0, 123, 236, 115));
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setAllowsSelection(false);
    m_tableView->setSource(this);
    m_tableView->reloadData();
}

void KMCheckTicketAlertView::setTitleS(const QString &title)
{
    m_titleS = title;
    // Gift alerts have no label, so the title is only stored.
    if (m_titleLabel)
        m_titleLabel->setText(title);
}

void KMCheckTicketAlertView::setContentS(const QString &content)
{
    m_contentS = content;
    if (m_textContentView)
        m_textContentView->setText(content);
}

void KMCheckTicketAlertView::configAlertTableDataList(const QStringList &names)
{
    m_dataSource.clear();
    for (const QString &name : names) {
        // For example {"A", "", "B"} gives two rows.
        if (!name.isEmpty())
            m_dataSource << name;
    }
    if (m_tableView)
        m_tableView->reloadData();
}

int KMCheckTicketAlertView::numberOfRows(ui::TableView *, int)
{
    return int(m_dataSource.size());
}

ui::TableViewCell *KMCheckTicketAlertView::cellForRow(ui::TableView *table,
                                                      const ui::IndexPath &path)
{
    // The cast relies on this identifier being used only for KMCTAlertGiftCell.
    auto *cell = static_cast<KMCTAlertGiftCell *>(table->dequeueReusableCell(kGiftCellIdentifier));
    if (!cell)
        cell = new KMCTAlertGiftCell(kGiftCellIdentifier);
    // value() yields an empty name for a row out of range.
    cell->configAlertGiftCell(m_dataSource.value(path.row));
    return cell;
}

void KMCheckTicketAlertView::showAlertView()
{
    ui::Window *window = ui::Window::keyWindow();
    // Without a key window nothing is shown and the alert is not deleted.
    if (!window)
        return;
    // Alphas go to 0 before the view joins the window, so it never shows opaque for a frame.
    if (m_animationType == 0)
        triggerFadeAnimations();
    window->addSubview(this, ui::Window::Layer::Overlay);
    show();
}

void KMCheckTicketAlertView::triggerFadeAnimations()
{
    setAlpha(0);
    m_contentView->setAlpha(0);
    ui::AnimationOptions fade;
    fade.transition = true;
    // Backdrop and card both fade in over 300 ms.
    ui::Animation::alpha(this, 1, kFadeMs, {}, fade);
    ui::Animation::alpha(m_contentView, 1, kFadeMs);
}

void KMCheckTicketAlertView::hideAlertView()
{
    // A second call starts no second fade and no second deleteLater.
    if (m_hiding)
        return;
    m_hiding = true;
    ui::AnimationOptions fade;
    fade.transition = true;
    ui::Animation::alpha(
        this, 0, kFadeMs,
        [this](bool) {
            // Runs after the fade; its bool argument is ignored, so removal happens either way.
            removeFromSuperview();
            deleteLater();
        },
        fade);
}

void KMCheckTicketAlertView::didClickDoneBtn()
{
    // A second tap while the alert fades out must not run the block again.
    if (m_hiding)
        return;
    // Emitted before the fade starts, so handlers run while the alert is still on the window.
    emit didAlertViewDoneBlock();
    hideAlertView();
}

void KMCheckTicketAlertView::didClickCancelBtn()
{
    if (m_hiding)
        return;
    emit didAlertViewCancelBlock();
    hideAlertView();
}
