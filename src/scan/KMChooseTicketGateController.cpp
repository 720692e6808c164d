/*
 * Shows a centred white panel on a half-transparent dim, with the given entrances in a grid of
 * tappable cells, a confirm button inside the panel and a close button below it. The controller is
 * the grid's own source: the entrance list gives the item count and each cell's text, and a tap
 * stores the chosen index, which the confirm button reads to emit that entrance. viewDidLoad
 * builds the views and preselects item 0. viewWillAppear slides the whole view up from below.
 * Closing slides it back down and then dismisses without a second animation.
 */
#include "KMChooseTicketGateController.h"

#include "UIColor+QLKit.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"

namespace {
constexpr qreal kPanelWidth = 300;
// The grid keeps this height whatever the entrance count; layoutPanel places the confirm button 20
// below it.
constexpr qreal kGridHeight = 180;
// The platform's slide for a presented screen.
constexpr qint64 kGateSlideMs = 300;
} // namespace

// Each cell is a rounded white box with a thin border. Clipping keeps the background inside the
// rounded corners.
KMTicketGateCell::KMTicketGateCell(const QString &reuseIdentifier)
    : ui::CollectionViewCell(reuseIdentifier)
{
    contentView()->setClipsToBounds(true);
    contentView()->setCornerRadius(4);
    contentView()->setBorder(0.5, QColor(0xaa, 0xaa, 0xaa));
    contentView()->setBackgroundColor(Qt::white);
    m_titleLabel = new ui::Label(QString(), contentView());
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setTextColor(colorWithHexString(QStringLiteral("#2a2a2a")));
    m_titleLabel->setFont(ui::systemFont(15));
}

void KMTicketGateCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    // The label fills the content view, so the centred gate name sits in the middle of the 80 by
    // 30 item the grid sets.
    m_titleLabel->setFrame(contentView()->bounds());
}

void KMTicketGateCell::setSelected(bool selected)
{
    ui::CollectionViewCell::setSelected(selected);
    // Selection shows only as a light grey background; deselecting brings back the white set in
    // the constructor.
    contentView()->setBackgroundColor(selected ? colorWithHexString(QStringLiteral("#f1f1f1"))
                                               : QColor(Qt::white));
}

void KMTicketGateCell::configEntranceItem(const KMTicketEntrance &gate)
{
    m_titleLabel->setText(gate.name);
}

KMChooseTicketGateController::KMChooseTicketGateController(const QList<KMTicketEntrance> &entrances,
                                                           QObject *parent)
    : ui::ViewController(parent), m_entrances(entrances)
{}

KMChooseTicketGateController::~KMChooseTicketGateController()
{
    // The guarded pointer is null once the grid is gone; while the grid is alive, clearing its
    // source stops it from calling back into a destroyed controller.
    if (m_gateCollectionView)
        m_gateCollectionView->setSource(nullptr);
}

void KMChooseTicketGateController::viewDidLoad()
{
    setupViews();
    // setupViews has already reloaded the grid, so item 0 exists when there is at least one
    // entrance. The stored index matches the highlight, so confirming without a tap gives the
    // first gate; with no entrances sureClicked's range check emits nothing.
    m_gateCollectionView->selectItem(0);
    m_selectedGatePath = 0;
}

// The platform slides in only screens that cover their presenter; the
// chooser leaves the main screen visible under its dim, so it slides itself.
void KMChooseTicketGateController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    if (!animated)
        return;
    const QRectF shown = view()->frame();
    // The view starts one full height below its frame and animates back up, e.g. a frame at y 0,
    // 667 high, starts at y 667.
    view()->setFrame(shown.translated(0, shown.height()));
    ui::AnimationOptions slide;
    slide.transition = true;
    ui::Animation::frame(view(), shown, kGateSlideMs, {}, slide);
}

void KMChooseTicketGateController::setupViews()
{
    view()->setBackgroundColor(QColor(0, 0, 0, 128));

    m_panel = new ui::View(QRectF(), view());
    m_panel->setBackgroundColor(Qt::white);

    m_closeButton = new ui::Button(ui::Button::Type::System, view());
    m_closeButton->setImage(QStringLiteral("btn_circle_close"), ui::Button::Normal);
    m_closeButton->setImage(QStringLiteral("btn_circle_close_pre"), ui::Button::Highlighted);
    connect(m_closeButton, &ui::View::tapped, this, [this] { closeClicked(); });

    m_titleLabel = new ui::Label(QStringLiteral("选择检票口"), m_panel);
    m_titleLabel->setTextColor(colorWithHexString(QStringLiteral("#2a2a2a")));
    m_titleLabel->setFont(ui::boldSystemFont(17));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);

    auto *grid = new ui::CollectionView(m_panel);
    grid->setItemSize(QSizeF(80, 30));
    grid->setLineSpacing(15);
    grid->setMinimumItemSpacing(8);
    grid->setSectionInsets(ui::EdgeInsets(22, 0, 22, 0));
    grid->setBackgroundColor(Qt::white);
    grid->registerCell(KMTicketGateCell::kIdentifier, [] { return new KMTicketGateCell; });
    grid->setSource(this);
    m_gateCollectionView = grid;

    m_sureButton = new ui::Button(ui::Button::Type::System, m_panel);
    m_sureButton->setTitle(QStringLiteral("确定"));
    m_sureButton->setTitleColor(Qt::white);
    m_sureButton->setBackgroundColor(colorWithHexString(QStringLiteral("#e25454")));
    m_sureButton->setCornerRadius(6);
    m_sureButton->setClipsToBounds(true);
    connect(m_sureButton, &ui::View::tapped, this, [this] { sureClicked(); });

    // The handler reruns layoutPanel whenever the view lays out. The direct call gives the views
    // their frames before the first reload.
    view()->setLayoutHandler([this] { layoutPanel(); });
    layoutPanel();
    grid->reloadData();
}

void KMChooseTicketGateController::layoutPanel()
{
    const QRectF bounds = view()->bounds();
    // The panel's height follows the title: a title 20 high puts the grid at 29+20+29=78, the
    // button at 78+180+20=278, and makes the panel 278+40+15=333 high, centred vertically.
    const qreal titleHeight = m_titleLabel->sizeThatFits(QSizeF(kPanelWidth, 0)).height();
    const qreal titleTop = 29;
    const qreal gridTop = titleTop + titleHeight + 29;
    const qreal sureTop = gridTop + kGridHeight + 20;
    const qreal panelHeight = sureTop + 40 + 15;
    m_panel->setFrame(QRectF((bounds.width() - kPanelWidth) / 2,
                             (bounds.height() - panelHeight) / 2, kPanelWidth, panelHeight));
    m_titleLabel->setFrame(QRectF(0, titleTop, kPanelWidth, titleHeight));
    m_gateCollectionView->setFrame(QRectF(0, gridTop, kPanelWidth, kGridHeight));
    m_sureButton->setFrame(QRectF(10, sureTop, kPanelWidth - 20, 40));
    QSizeF closeSize = m_closeButton->sizeThatFits(QSizeF());
    // A button that reports an empty size gets 30 by 30, so it still has a frame to tap.
    if (closeSize.isEmpty())
        closeSize = QSizeF(30, 30);
    // The close button needs the panel's frame set above: it sits 15 below the panel's bottom,
    // centred on the view.
    m_closeButton->setFrame(QRectF((bounds.width() - closeSize.width()) / 2,
                                   m_panel->frame().bottom() + 15, closeSize.width(),
                                   closeSize.height()));
}

void KMChooseTicketGateController::closeClicked()
{
    // Further taps during the slide are ignored, so only one dismissal is scheduled.
    if (m_closing)
        return;
    m_closing = true;
    // The slide belongs to the view, which goes with this screen: its end
    // comes only while the screen is there.
    const QRectF shown = view()->frame();
    // "确定" slides down under the pointer that closed the chooser.
    ui::AnimationOptions slide;
    slide.transition = true;
    ui::Animation::frame(
        view(), shown.translated(0, shown.height()), kGateSlideMs,
        [this](bool) { dismissViewController(false); }, slide);
}

void KMChooseTicketGateController::sureClicked()
{
    // With an empty list the index is out of range and the tap does nothing. The panel itself
    // stays up either way.
    if (m_selectedGatePath < 0 || m_selectedGatePath >= m_entrances.size())
        return;
    emit sureHandle(this, m_entrances.at(m_selectedGatePath));
}

int KMChooseTicketGateController::numberOfItems(ui::CollectionView *)
{
    return int(m_entrances.size());
}

ui::CollectionViewCell *KMChooseTicketGateController::cellForItem(ui::CollectionView *view,
                                                                  int item)
{
    auto *cell =
        static_cast<KMTicketGateCell *>(view->dequeueReusableCell(KMTicketGateCell::kIdentifier));
    if (!cell)
        cell = new KMTicketGateCell;
    // value() gives a default entrance for an index outside the list, where at() would not.
    cell->configEntranceItem(m_entrances.value(item));
    return cell;
}

void KMChooseTicketGateController::didSelectItem(ui::CollectionView *view, int item)
{
    // sureClicked reads this index; selectItem marks the cell so its grey background shows.
    m_selectedGatePath = item;
    view->selectItem(item);
}
