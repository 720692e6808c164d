/*
 * Lays a white state overlay over a view. ZRPlaceholderView is a picture above a wrapped title,
 * and it animates loading frames only while it is attached. ZRPlaceholderContainer is a direct
 * child of the target view that holds an inset content view and centres one placeholder in it.
 * Every show overload ends in zr_showCustomPlaceholderView, which runs on the view's thread,
 * reuses or creates the container and, on scroll views, turns scrolling off while saving the
 * earlier flag on the view. zr_removePlaceholderView deletes the container and restores that flag.
 */
#include "UIView+ZRPlaceholderView.h"

#include "Font.h"
#include "Images.h"
#include "ScrollView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace {
// Kept as a dynamic property of the target view itself, so it outlives any container that is
// replaced.
const char *const kOriginalScrollEnabled = "zr_originalScrollEnabled";
constexpr qreal kTitleMaxWidth = 200;
constexpr qreal kSideMargin = 8;
constexpr qreal kPlaceholderGap = 8;
} // namespace

// setupViews must run first, because setPlaceholderType uses the image view that it creates.
ZRPlaceholderView::ZRPlaceholderView(ZRPlaceholderType placeHolderType, const QString &title)
{
    setupViews();
    setPlaceholderType(placeHolderType);
    m_titleLabel->setText(title);
}

ZRPlaceholderView *ZRPlaceholderView::placeholderViewWithType(ZRPlaceholderType type,
                                                              const QString &title)
{
    return new ZRPlaceholderView(type, title);
}

void ZRPlaceholderView::setupViews()
{
    setBackgroundColor(Qt::white);
    m_indicatorImageView = new ui::ImageView(QStringLiteral("zr_Indicator_Success"), this);
    m_indicatorImageView->setAnimationDuration(100);
    m_indicatorImageView->setAnimationRepeatCount(0);
    m_titleLabel = new ui::Label(QString(), this);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setFont(ui::systemFont(14));
    m_titleLabel->setTextColor(QColor(0xaa, 0xaa, 0xaa));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
}

// The loading type is every type other than Fail and Success. It only sets the frames here;
// event() starts them once the view is attached.
void ZRPlaceholderView::setPlaceholderType(ZRPlaceholderType type)
{
    m_placeholderType = type;
    // The running animation is stopped first, so an old animation does not keep cycling over a
    // newly set static image.
    m_indicatorImageView->stopAnimating();
    if (type == ZRPlaceholderType::ZRPlaceholderTypeFail)
        m_indicatorImageView->setImageName(QStringLiteral("zr_Indicator_Fail"));
    else if (type == ZRPlaceholderType::ZRPlaceholderTypeSuccess)
        m_indicatorImageView->setImageName(QStringLiteral("zr_Indicator_Success"));
    else
        m_indicatorImageView->setAnimationImageNames(indicatorAnimationImages());
    // The layout is redone at once, because the picture size can change with the new image.
    updateGeometry();
    layoutSubviews();
}

// Only those of frames 1 to 6 that load are used, so the list can be shorter than six or empty.
QStringList ZRPlaceholderView::indicatorAnimationImages()
{
    QStringList names;
    for (int n = 1; n <= 6; ++n) {
        const QString name = QStringLiteral("zr_Indicator_Loading_%1").arg(n);
        if (!ui::Images::named(name).isNull())
            names << name;
    }
    return names;
}

// An empty title gives a zero size. Otherwise the title wraps at 200 pt, and the result is capped
// at that width.
QSizeF ZRPlaceholderView::titleSize() const
{
    if (m_titleLabel->text().isEmpty())
        return {};
    return m_titleLabel->sizeThatFits(QSizeF(kTitleMaxWidth, 0))
        .boundedTo(QSizeF(kTitleMaxWidth, QWIDGETSIZE_MAX));
}

// The offered size is ignored. Example: a picture of 60x60 and a title of 150x34 give width
// max(60,150)+16 = 166 and height 60+8+34 = 102. The 8-pt gap is added even without a title.
QSizeF ZRPlaceholderView::sizeThatFits(const QSizeF &) const
{
    const QSizeF picture = m_indicatorImageView->sizeThatFits({});
    const QSizeF title = titleSize();
    const qreal width = qMax(picture.width(), title.width()) + 2 * kSideMargin;
    return QSizeF(width, picture.height() + kPlaceholderGap + title.height());
}

// Both parts are centred on the view's own frame width, with the picture at the top and the title
// one gap below it.
void ZRPlaceholderView::layoutSubviews()
{
    const qreal width = frame().width();
    const QSizeF picture = m_indicatorImageView->sizeThatFits({});
    const QSizeF title = titleSize();
    m_indicatorImageView->setFrame(
        QRectF((width - picture.width()) / 2, 0, picture.width(), picture.height()));
    m_titleLabel->setFrame(QRectF((width - title.width()) / 2, picture.height() + kPlaceholderGap,
                                  title.width(), title.height()));
}

bool ZRPlaceholderView::event(QEvent *event)
{
    // Being added to a superview starts the loading frames. Removal stops them and drops the frame
    // list.
    if (event->type() == QEvent::ParentChange) {
        if (superview()) {
            if (m_placeholderType == ZRPlaceholderType::ZRPlaceholderTypeLoading)
                m_indicatorImageView->startAnimating();
        } else {
            m_indicatorImageView->stopAnimating();
            m_indicatorImageView->setAnimationImageNames({});
        }
    }
    return ui::View::event(event);
}

ZRPlaceholderContainer::ZRPlaceholderContainer()
{
    setObjectName(QStringLiteral("ZRPlaceholderContainer"));
    setBackgroundColor(Qt::white);
    // The container's band is the one the HUD stacks above, since a HUD on a view uses
    // kStackingBand + 1.
    setStackingBand(kStackingBand);
    m_contentView = new ui::View(QRectF(), this);
}

// A null view is ignored. A different earlier placeholder is removed and deleted, while the same
// view is only added again.
void ZRPlaceholderContainer::setPlaceHolderView(ui::View *view)
{
    if (!view)
        return;
    if (m_placeHolderView && m_placeHolderView != view) {
        m_placeHolderView->removeFromSuperview();
        m_placeHolderView->deleteLater();
    }
    m_placeHolderView = view;
    m_contentView->addSubview(view);
}

// This deletes every subview of the content view, not just the current placeholder.
void ZRPlaceholderContainer::prepareForReuse()
{
    for (ui::View *old : m_contentView->subviews()) {
        old->removeFromSuperview();
        old->deleteLater();
    }
    m_placeHolderView = nullptr;
}

void ZRPlaceholderContainer::setupConstraints()
{
    layoutSubviews();
}

void ZRPlaceholderContainer::layoutSubviews()
{
    // Example: bounds of 320x480 with a top inset of 64 give a content view of 320x416 at y 64. A
    // placeholder of 166x102 then lands at x 77, y 157 inside it. Negative sizes are clamped to 0.
    const QRectF inside = bounds().marginsRemoved(m_contentEdgeInsets);
    m_contentView->setFrame(QRectF(m_contentEdgeInsets.left(), m_contentEdgeInsets.top(),
                                   qMax<qreal>(0, inside.width()),
                                   qMax<qreal>(0, inside.height())));
    if (m_placeHolderView) {
        const QSizeF size = m_placeHolderView->sizeThatFits(m_contentView->frame().size());
        const QSizeF area = m_contentView->frame().size();
        m_placeHolderView->setFrame(QRectF((area.width() - size.width()) / 2,
                                           (area.height() - size.height()) / 2, size.width(),
                                           size.height()));
    }
}

void ZRPlaceholderContainer::handleTap()
{
    if (m_tapHandle) {
        // The handler is copied before the call, so it can replace or clear the stored handler
        // while it runs.
        auto handle = m_tapHandle;
        handle();
    }
}

ZRPlaceholderContainer *zr_placeholderContainer(ui::View *view)
{
    if (!view)
        return nullptr;
    // Only direct children are searched, so a container on a nested subview is not found.
    return view->findChild<ZRPlaceholderContainer *>(QString(), Qt::FindDirectChildrenOnly);
}

bool zr_originalScrollEnabled(ui::View *view)
{
    // This is false for a null view and for a view with no saved flag.
    return view && view->property(kOriginalScrollEnabled).toBool();
}

// The shorter overloads pass an empty title and zero insets.
void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type,
                                    std::function<void()> tapHandle)
{
    zr_showPlaceholderViewWithType(view, type, QString(), ui::EdgeInsets(), std::move(tapHandle));
}

void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type,
                                    const ui::EdgeInsets &edgeInset,
                                    std::function<void()> tapHandle)
{
    zr_showPlaceholderViewWithType(view, type, QString(), edgeInset, std::move(tapHandle));
}

void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type, const QString &title,
                                    std::function<void()> tapHandle)
{
    zr_showPlaceholderViewWithType(view, type, title, ui::EdgeInsets(), std::move(tapHandle));
}

void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type, const QString &title,
                                    const ui::EdgeInsets &edgeInset,
                                    std::function<void()> tapHandle)
{
    if (!view)
        return;
    // A new ZRPlaceholderView is built on each call.
    zr_showCustomPlaceholderView(view, ZRPlaceholderView::placeholderViewWithType(type, title),
                                 edgeInset, std::move(tapHandle));
}

void zr_showCustomPlaceholderView(ui::View *view, ui::View *content,
                                  std::function<void()> tapHandle)
{
    zr_showCustomPlaceholderView(view, content, ui::EdgeInsets(), std::move(tapHandle));
}

void zr_showCustomPlaceholderView(ui::View *view, ui::View *content,
                                  const ui::EdgeInsets &edgeInset, std::function<void()> tapHandle)
{
    if (!view || !content)
        return;
    // A call from another thread is queued to the view's thread. The QPointers make it do nothing
    // if either the view or the content was deleted in the meantime.
    if (QThread::currentThread() != view->thread()) {
        QPointer<ui::View> guard(view);
        QPointer<ui::View> guardContent(content);
        QMetaObject::invokeMethod(
            view,
            [guard, guardContent, edgeInset, tapHandle] {
                if (guard && guardContent)
                    zr_showCustomPlaceholderView(guard, guardContent, edgeInset, tapHandle);
            },
            Qt::QueuedConnection);
        return;
    }

    // Pending layout is done first, so the frame size given to a new container is current.
    view->layoutIfNeeded();
    ZRPlaceholderContainer *container = zr_placeholderContainer(view);
    if (auto *scroll = qobject_cast<ui::ScrollView *>(view)) {
        // A second overlay keeps the flag from before the first one.
        if (container)
            scroll->setScrollEnabled(zr_originalScrollEnabled(view));
        // The flag is saved while scrolling is still in its true state, and only then turned off.
        view->setProperty(kOriginalScrollEnabled, scroll->isScrollEnabled());
        scroll->setScrollEnabled(false);
    }
    if (!container) {
        container = new ZRPlaceholderContainer();
        view->addSubview(container);
        // The container covers the whole view from its own origin, whatever the view's position is
        // in its parent.
        container->setFrame(QRectF(QPointF(0, 0), view->frame().size()));
    }
    // Showing the content already shown again keeps it: only what it
    // replaces goes.
    if (container->contentView()->subviews().contains(content))
        content->removeFromSuperview();
    // Everything else in the content view is deleted here, which is why reshown content was
    // detached first.
    container->prepareForReuse();
    // The insets are set before the placeholder is added and laid out, so the centring uses the
    // new insets.
    container->setContentEdgeInsets(edgeInset);
    container->setPlaceHolderView(content);
    container->setupConstraints();
    // Each show replaces the tap handler; an empty one leaves taps with no action.
    container->setZr_containerTapHandle(std::move(tapHandle));
    container->show();
}

void zr_removePlaceholderView(ui::View *view)
{
    if (!view)
        return;
    ZRPlaceholderContainer *container = zr_placeholderContainer(view);
    // With no container there is nothing to undo, so the scroll flag is left as it is.
    if (!container)
        return;
    container->removeFromSuperview();
    container->deleteLater();
    if (auto *scroll = qobject_cast<ui::ScrollView *>(view)) {
        scroll->setScrollEnabled(zr_originalScrollEnabled(view));
        // Clearing the property lets the next show save a fresh flag instead of reusing this one.
        view->setProperty(kOriginalScrollEnabled, QVariant());
    }
}
