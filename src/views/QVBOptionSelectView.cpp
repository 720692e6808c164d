/*
 * Shows a list of options as a pop-up on the key window, anchored to a view, a point or a center.
 * Each show call first runs beforeShowWidth, which counts and caps the rows, puts a tap-to-close
 * cover on the window and the list into its container. showByDiretionType then picks a side with
 * room, setDiretionType fits size and anchor to it, and showAndDraw places the container, draws
 * the arrow and grows it out of the anchor. dismiss shrinks it away, guarded by m_closing. The
 * list is its own table source, fed by assignable callbacks.
 */
#include "QVBOptionSelectView.h"

#include "UIView+QLKit.h"

#include "Animation.h"
#include "Label.h"
#include "Screen.h"
#include "Window.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// One length for growing, shrinking and the height change after a deleted row.
constexpr qint64 kAnimationMs = 300;
constexpr qreal kArrowHalfBase = 7.5;
// The scale of a closed list's side: a 200 point side shrinks to 0.2 points.
constexpr qreal kShrunk = 0.001;
const QString kOptionTextCell = QStringLiteral("DefaultCell");

// When low is above high, high wins: clampTo(0.5, 0.6, 0.4) gives 0.4.
qreal clampTo(qreal value, qreal low, qreal high)
{
    return qMin(qMax(value, low), high);
}

ui::TableViewCell *makeOptionTextCell()
{
    return new ui::TableViewCell(ui::TableViewCell::Style::Default, kOptionTextCell);
}
} // namespace

// The small triangle between the list and its anchor.
class ArrowView : public ui::View
{
public:
    // The fill is the list's background colour when the arrow is made; a later setBackColor leaves
    // an existing arrow's colour as it is.
    ArrowView(const QColor &fill) : m_fill(fill)
    {
        setUserInteractionEnabled(false);
        setObjectName(QStringLiteral("QVBOptionSelectArrow"));
    }
    QPolygonF path() const { return m_path; }
    void setPath(const QPolygonF &path)
    {
        m_path = path;
        update();
    }

protected:
    void draw(QPainter &painter) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawPolygon(m_path);
    }

private:
    QColor m_fill;
    QPolygonF m_path;
};

// The container on the window. When it goes first (the window's pop-ups are
// cleared on sign-out) it lets go of the list, which belongs to its screen.
class OptionContainer : public ui::View
{
public:
    explicit OptionContainer(ui::View *list) : m_list(list)
    {
        setObjectName(QStringLiteral("QVBOptionSelectContainer"));
    }
    // Only takes the list out when it is still inside; the list itself is not deleted here.
    ~OptionContainer() override
    {
        if (m_list && m_list->superview() == this)
            m_list->removeFromSuperview();
    }

private:
    QPointer<ui::View> m_list;
};

QVBOptionSelectView::QVBOptionSelectView() : ui::TableView(Style::Plain)
{
    setSource(this);
    setCornerRadius(m_cornerRadius);
    setClipsToBounds(true);
    setSeparatorStyle(SeparatorStyle::None);
    setBackgroundColor(m_backColor);
    setRowHeight(m_cell_height);
}

QVBOptionSelectView::~QVBOptionSelectView()
{
    setSource(nullptr);
    // The list lives inside its container: take it out before the container
    // (and the cover) go, so it is not deleted twice.
    if (m_showView) {
        removeFromSuperview();
        delete m_showView.data();
    }
    delete m_cover.data();
}

// Registers the plain row and installs a cell callback that fills each reused row's label with
// text(row).
void QVBOptionSelectView::setRowTexts(std::function<QString(int)> text)
{
    registerCell(kOptionTextCell, makeOptionTextCell);
    cell = [this, text = std::move(text)](const ui::IndexPath &path) {
        ui::TableViewCell *row = dequeueReusableCell(kOptionTextCell, path);
        row->textLabel()->setText(text(path.row));
        return row;
    };
}

double QVBOptionSelectView::rowTextsWidth(const QStringList &texts)
{
    // A throwaway row measures the texts with the same label and margins the real rows have; it is
    // deleted on return.
    const std::unique_ptr<ui::TableViewCell> probe(makeOptionTextCell());
    ui::Label *label = probe->textLabel();
    // The row's own margins beside its label.
    const qreal margins = probe->frame().width() - label->frame().width();
    qreal widest = 0;
    for (const QString &text : texts) {
        label->setText(text);
        widest = qMax(widest, label->sizeThatFits({}).width());
    }
    // Rounded up so the widest text is not cut by a fraction: 97.2 wide plus 30 margins gives 128.
    return std::ceil(widest + margins);
}

// The form's drop-down: single-line separators without insets, no deleting, 50 point rows. The
// caller owns the list.
std::unique_ptr<QVBOptionSelectView>
QVBOptionSelectView::formRowList(std::function<QString(int)> text, std::function<int()> count)
{
    auto list = std::make_unique<QVBOptionSelectView>();
    list->setSeparatorStyle(SeparatorStyle::SingleLine);
    list->setSeparatorColor(km_lineColor());
    list->setSeparatorInsets(ui::EdgeInsets());
    list->canEdit = false;
    list->setRowTexts(std::move(text));
    list->rowNumber = std::move(count);
    list->optionCellHeight = [] { return 50.f; };
    return list;
}

// Reloads so the count is current, then shows a list as wide as the screen less 30, with an arrow
// at the middle of the row, growing in both directions, with no screen margins.
void QVBOptionSelectView::showAtFormRow(ui::View *row, uint direction)
{
    reloadData();
    vhShow = false;
    optionType = 1;
    edgeInsets = ui::EdgeInsets();
    showOffSetScale(0.5, ui::Screen::width() - 30, row, direction);
}

void QVBOptionSelectView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    ui::TableView::setCornerRadius(radius);
}

void QVBOptionSelectView::setBackColor(const QColor &color)
{
    m_backColor = color;
    setBackgroundColor(color);
}

void QVBOptionSelectView::setCoverColor(const QColor &color)
{
    m_coverColor = color;
    if (m_cover)
        m_cover->setBackgroundColor(color);
}

ui::View *QVBOptionSelectView::arrowView() const
{
    return m_arrowView && m_arrowView->superview() ? m_arrowView : nullptr;
}

QRectF QVBOptionSelectView::targetView(ui::View *view)
{
    if (!view)
        return {};
    if (ui::View *parent = view->superview())
        return parent->convertToWindow(view->frame());
    return view->frame();
}

int QVBOptionSelectView::rowCount() const
{
    return rowNumber ? rowNumber() : 0;
}

// Returns false, showing nothing, without a key window or rows (or with maxLine below 1).
// Otherwise it cancels any grow or shrink still running, so a closing list can be shown again.
bool QVBOptionSelectView::beforeShowWidth(double width, ui::View *target)
{
    ui::Window *window = ui::Window::keyWindow();
    // floor: 7 rows with maxLine 4.5 show 4.
    m_end_Line = std::floor(qMin<double>(rowCount(), maxLine));
    if (m_end_Line <= 0 || !window)
        return false;
    m_closing = false;
    ui::Animation::cancelAll(this);
    reloadData();
    m_targetView = target;
    m_arrowHeight = optionType == 1 ? 8 : 0;
    if (optionCellHeight)
        m_cell_height = optionCellHeight();
    const qreal screenWidth = ui::Screen::width();
    const qreal screenHeight = ui::Screen::height();
    m_viewWidth = qMin<double>(width, screenWidth - edgeInsets.left() - edgeInsets.right());
    // Not floored: on a 667 high screen with no insets and 50 point rows, 13.34 rows fit, so 20
    // rows end in a part row.
    m_end_Line = qMin<double>(m_end_Line, (screenHeight - edgeInsets.top() - edgeInsets.bottom()) /
                                              m_cell_height);
    m_viewHeight = m_end_Line * m_cell_height;

    // Made once and reused; its tap is ignored while closing, and otherwise reports dismissAct
    // before closing.
    if (!m_cover) {
        m_cover = new ui::View(window->bounds());
        m_cover->setObjectName(QStringLiteral("QVBOptionSelectCover"));
        m_cover->setBackgroundColor(m_coverColor);
        m_cover->setAlpha(0);
        km_tapHandle(m_cover, [this] {
            if (m_closing)
                return;
            emit dismissAct();
            dismiss();
        });
    }
    // dismiss turned its touches off; each showing turns them back on and refits the cover to the
    // window.
    m_cover->setUserInteractionEnabled(true);
    m_cover->setFrame(window->bounds());
    m_cover->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    if (m_cover->superview() != window)
        window->addSubview(m_cover, ui::Window::Layer::Popup);

    if (!m_showView)
        m_showView = new OptionContainer(this);
    if (superview() != m_showView)
        m_showView->addSubview(this);
    return true;
}

// scale is the point along the target's side the arrow points to, 0.5 being the middle, kept a
// corner radius from either end: radius 8 on a 40 wide target turns 0.1 into 0.2.
void QVBOptionSelectView::showOffSetScale(double scale, double viewWidth, ui::View *target,
                                          uint direction)
{
    if (!beforeShowWidth(viewWidth, target))
        return;
    m_targetRect = targetView(target);
    const QRectF t = m_targetRect;
    if (direction == Below || direction == Above) {
        // A zero-wide target gives r 0 instead of a division by zero.
        const double r = t.width() > 0 ? m_cornerRadius / t.width() : 0;
        m_target_scale = clampTo(scale, r, 1 - r);
        m_point = QPointF(t.left() + m_target_scale * t.width(),
                          direction == Below ? t.bottom() : t.top());
    } else {
        const double r = t.height() > 0 ? m_cornerRadius / t.height() : 0;
        m_target_scale = clampTo(scale, r, 1 - r);
        m_point = QPointF(direction == Left ? t.left() : t.right(),
                          t.top() + m_target_scale * t.height());
    }
    showByDiretionType(direction);
    showAndDraw();
}

// With no target, the start offsets come out 0, so a flipped side keeps the point as given.
void QVBOptionSelectView::showTapPoint(const QPointF &point, double viewWidth, uint direction)
{
    if (!beforeShowWidth(viewWidth, nullptr))
        return;
    m_targetRect = QRectF();
    m_point = point;
    showByDiretionType(direction);
    showAndDraw();
}

// Centres the list without an arrow, at most twice the distance from the center to the nearest
// inset edge: center x 100 on a 375 screen with no insets caps the width at 200.
void QVBOptionSelectView::showViewCenter(const QPointF &center, double viewWidth)
{
    // Set before beforeShowWidth, so the arrow height comes out 0.
    optionType = 0;
    if (!beforeShowWidth(viewWidth, nullptr))
        return;
    const qreal screenWidth = ui::Screen::width();
    const qreal screenHeight = ui::Screen::height();
    m_targetRect = QRectF();
    m_anchorPoint = QPointF(0.5, 0.5);
    m_point = center;
    m_viewWidth =
        qMin<double>(m_viewWidth, 2 * qMin(center.x() - edgeInsets.left(),
                                           screenWidth - center.x() - edgeInsets.right()));
    m_viewHeight = std::min<double>(
        {m_end_Line * m_cell_height, screenHeight - edgeInsets.top() - edgeInsets.bottom(),
         2 * qMin(center.y() - edgeInsets.top(), screenHeight - center.y() - edgeInsets.bottom())});
    m_diretionType = Below;
    showAndDraw();
}

// Keeps the asked side when the list fits there; otherwise it flips only when the other side has
// more room, moving the point across the target by its height or width. Without either, the side
// stays and setDiretionType cuts the list to the room.
void QVBOptionSelectView::showByDiretionType(uint direction)
{
    const qreal screenWidth = ui::Screen::width();
    const qreal screenHeight = ui::Screen::height();
    m_start_offSetX = m_targetView ? m_targetView->frame().width() : 0;
    m_start_offSetY = m_targetView ? m_targetView->frame().height() : 0;
    const double listHeight = m_end_Line * m_cell_height;
    const double listWidth = m_viewWidth;
    const double usableHeight = screenHeight - edgeInsets.top() - edgeInsets.bottom();
    const double usableWidth = screenWidth - edgeInsets.left() - edgeInsets.right();
    QPointF &p = m_point;
    uint side = direction;
    switch (direction) {
    case Below:
        // Example: 10 rows of 44 (440) at y 300, 667 screen, arrow 8, target 44 high, no insets:
        // 440 < 359 fails, 256 >= 311.5 fails, so it stays below, cut to about 8.16 rows.
        if (listHeight < screenHeight - p.y() - m_arrowHeight - edgeInsets.bottom())
            side = Below;
        else if (p.y() - edgeInsets.top() - m_start_offSetY >=
                 (usableHeight - m_start_offSetY) / 2) {
            p.ry() -= m_start_offSetY;
            side = Above;
        }
        break;
    case Above:
        if (listHeight < p.y() - m_arrowHeight - edgeInsets.top())
            side = Above;
        else if (p.y() - edgeInsets.top() <= (usableHeight - m_start_offSetY) / 2) {
            p.ry() += m_start_offSetY;
            side = Below;
        }
        break;
    case Left:
        if (p.x() - m_arrowHeight - edgeInsets.left() > listWidth)
            side = Left;
        else if (p.x() - edgeInsets.left() <= (usableWidth - m_start_offSetX) / 2) {
            p.rx() += m_start_offSetX;
            side = Right;
        }
        break;
    // Any other value counts as Right.
    case Right:
    default:
        side = Right;
        if (listWidth < screenWidth - p.x() - m_arrowHeight - edgeInsets.right())
            side = Right;
        else if (p.x() - edgeInsets.left() - m_start_offSetX >=
                 (usableWidth - m_start_offSetX) / 2) {
            p.rx() -= m_start_offSetX;
            side = Left;
        }
        break;
    }
    setDiretionType(side);
}

// Fits the list to the chosen side and finds where the arrow sits along its edge, as a fraction:
// 0.5 while the list can be centred on the point, otherwise shifted near a screen edge, kept a
// corner radius from the ends.
void QVBOptionSelectView::setDiretionType(uint direction)
{
    m_diretionType = direction;
    const qreal screenWidth = ui::Screen::width();
    const qreal screenHeight = ui::Screen::height();
    double offset = 0.5;
    if (direction == Below || direction == Above) {
        const double x = m_point.x();
        const double w = m_viewWidth;
        // Example: 300 wide list on a 375 screen, no insets: x 100 gives about 0.33, x 187 gives
        // 0.5, x 300 gives 1 - 75/300 = 0.75.
        if (x <= w / 2 + edgeInsets.left())
            offset = (x - edgeInsets.left()) / w;
        else if (x <= screenWidth - w / 2 - edgeInsets.right())
            offset = 0.5;
        else
            offset = 1 - (screenWidth - x - edgeInsets.right()) / w;
        const double r = m_cornerRadius / w;
        offset = clampTo(offset, r, 1 - r);
        const double room = direction == Above
                                ? m_point.y() - m_arrowHeight - edgeInsets.top()
                                : screenHeight - m_point.y() - m_arrowHeight - edgeInsets.bottom();
        // Only shrinks: room for fewer rows cuts the count, possibly to a fraction; more room
        // never adds rows.
        m_end_Line = qMin(m_end_Line, room / m_cell_height);
        m_viewHeight = m_end_Line * m_cell_height;
        m_anchorPoint = QPointF(offset, direction == Above ? 1 : 0);
    } else {
        const double y = m_point.y();
        const double h = m_end_Line * m_cell_height;
        if (y <= h / 2 + edgeInsets.top())
            offset = (y - edgeInsets.top()) / h;
        else if (y <= screenHeight - h / 2 - edgeInsets.bottom())
            offset = 0.5;
        else
            offset = 1 - (screenHeight - y - edgeInsets.bottom()) / h;
        const double r = m_cornerRadius / h;
        offset = clampTo(offset, r, 1 - r);
        if (direction == Left)
            m_viewWidth =
                qMin<double>(m_viewWidth, m_point.x() - m_arrowHeight - edgeInsets.left());
        else
            m_viewWidth = qMin<double>(m_viewWidth, screenWidth - m_point.x() - m_arrowHeight -
                                                        edgeInsets.right());
        // The anchor sits on the arrow side: x 1 for a list to the left, y 1 for one above, so the
        // list grows away from its target.
        m_anchorPoint = QPointF(direction == Left ? 1 : 0, offset);
    }
    m_arrow_offset = offset;
}

// The list fills the container except for an arrow-height band on the point's side. The container
// is placed so its anchor lands on m_point, clamped inside the screen insets.
void QVBOptionSelectView::showAndDraw()
{
    ui::Window *window = ui::Window::keyWindow();
    if (!window)
        return;
    const qreal screenWidth = ui::Screen::width();
    const qreal screenHeight = ui::Screen::height();
    const bool vertical = m_diretionType == Below || m_diretionType == Above;
    setFrame(QRectF(0, 0, m_viewWidth, m_viewHeight));
    if (vertical) {
        // The container gets the band too: a list below (anchor y 0) starts 8 points down, one
        // above (anchor y 1) at 0.
        m_viewHeight += m_arrowHeight;
        setFrameOrigin(QPointF(0, m_arrowHeight * (1 - m_anchorPoint.y())));
    } else {
        m_viewWidth += m_arrowHeight;
        setFrameOrigin(QPointF(m_arrowHeight * (1 - m_anchorPoint.x()), 0));
    }
    const double containerWidth = m_viewWidth;
    const double containerHeight = m_viewHeight;
    // Example: 300 wide container, anchor x 0.75, point x 300, 375 screen, no insets: 300 - 225 =
    // 75, within 0 and 75, so x is 75.
    m_startPoint.setX(qMin<double>(
        screenWidth - edgeInsets.right() - containerWidth,
        qMax<double>(edgeInsets.left(), m_point.x() - containerWidth * m_anchorPoint.x())));
    m_startPoint.setY(qMin<double>(
        screenHeight - edgeInsets.bottom() - containerHeight,
        qMax<double>(edgeInsets.top(), m_point.y() - containerHeight * m_anchorPoint.y())));
    m_showView->setFrame(QRectF(m_startPoint, QSizeF(containerWidth, containerHeight)));
    if (m_showView->superview() != window)
        window->addSubview(m_showView, ui::Window::Layer::Popup);
    else
        window->bringSubviewToFront(m_showView);

    // Any type but 1 drops an arrow left from an earlier showing.
    if (optionType == 1)
        drawArrow();
    else if (m_arrowView)
        m_arrowView->removeFromSuperview();
    animationShow();
}

// The tip sits on the container's edge at the anchor; the base lies one arrow height inward, 15
// wide about the tip.
void QVBOptionSelectView::drawArrow()
{
    const double w = m_showView->frame().width();
    const double h = m_showView->frame().height();
    const QPointF tip(w * m_anchorPoint.x(), h * m_anchorPoint.y());
    QPointF farEnd;
    QPointF nearEnd;
    if (m_diretionType == Below || m_diretionType == Above) {
        const double baseY = m_diretionType == Below ? m_arrowHeight : h - m_arrowHeight;
        // A tip close to the container's end loses that half of the base: a
        // right-angled arrow that stays on the list.
        const double right = w - tip.x() <= kArrowHalfBase ? tip.x() : tip.x() + kArrowHalfBase;
        const double left = tip.x() <= kArrowHalfBase ? tip.x() : tip.x() - kArrowHalfBase;
        farEnd = QPointF(right, baseY);
        nearEnd = QPointF(left, baseY);
    } else {
        const double baseX = m_diretionType == Left ? w - m_arrowHeight : m_arrowHeight;
        const double bottom = h - tip.y() <= kArrowHalfBase ? tip.y() : tip.y() + kArrowHalfBase;
        const double top = tip.y() <= kArrowHalfBase ? tip.y() : tip.y() - kArrowHalfBase;
        farEnd = QPointF(baseX, bottom);
        nearEnd = QPointF(baseX, top);
    }
    m_arrow1 = tip;
    m_arrow2 = farEnd;
    m_arrow3 = nearEnd;
    if (!m_arrowView)
        m_arrowView = new ArrowView(m_backColor);
    if (m_arrowView->superview() != m_showView)
        m_showView->addSubview(m_arrowView);
    m_arrowView->setFrame(QRectF(0, 0, w, h));
    static_cast<ArrowView *>(m_arrowView.data())->setPath(QPolygonF({tip, farEnd, nearEnd}));
}

// With vhShow only the axis away from the target shrinks (height above or below, width at the
// sides); without it, both do.
QRectF QVBOptionSelectView::shrunkFrame(const QRectF &full) const
{
    const bool vertical = m_diretionType == Below || m_diretionType == Above;
    qreal sx = kShrunk;
    qreal sy = kShrunk;
    if (vhShow) {
        sx = vertical ? 1 : kShrunk;
        sy = vertical ? kShrunk : 1;
    }
    // Shrunk about the anchor, so the list grows out of the arrow's tip.
    const QPointF anchor(full.left() + full.width() * m_anchorPoint.x(),
                         full.top() + full.height() * m_anchorPoint.y());
    // Example: a 300 by 208 frame at (75, 100), anchor (0.75, 0), both shrunk: 0.3 by 0.208, with
    // its anchor still at (300, 100).
    const QSizeF size(full.width() * sx, full.height() * sy);
    return QRectF(anchor.x() - size.width() * m_anchorPoint.x(),
                  anchor.y() - size.height() * m_anchorPoint.y(), size.width(), size.height());
}

namespace {
// The list opening or closing is a pop-up's screen-level transition: what
// it moves takes no press while it moves, nor from the burst of presses that
// opened or closed it.
ui::AnimationOptions growOrShrink()
{
    ui::AnimationOptions options;
    options.transition = true;
    return options;
}
} // namespace

// Grows from the shrunk frame to the full one while the cover fades in to 0.3; the QPointer copies
// let a step skip a container or cover already deleted.
void QVBOptionSelectView::animationShow()
{
    const QRectF full = m_showView->frame();
    const QRectF from = shrunkFrame(full);
    QPointer<ui::View> container = m_showView;
    QPointer<ui::View> cover = m_cover;
    ui::Animation::run(
        this, QStringLiteral("grow"), kAnimationMs,
        [=](qreal t) {
            if (cover)
                cover->setAlpha(0.3 * t);
            if (container)
                container->setFrame(QRectF(from.topLeft() + (full.topLeft() - from.topLeft()) * t,
                                           from.size() + (full.size() - from.size()) * t));
        },
        {}, growOrShrink());
}

void QVBOptionSelectView::dismiss()
{
    if (!isShowing() || m_closing)
        return;
    m_closing = true;
    const QRectF full = m_showView->frame();
    const QRectF to = shrunkFrame(full);
    QPointer<ui::View> container = m_showView;
    QPointer<ui::View> cover = m_cover;
    const qreal coverFrom = m_cover ? m_cover->alpha() : 0;
    // A closing list's fading cover only dims what lies under it: a tap
    // there reaches that, as it will once the cover is gone.
    if (m_cover)
        m_cover->setUserInteractionEnabled(false);
    ui::Animation::run(
        this, QStringLiteral("grow"), kAnimationMs,
        [=](qreal t) {
            if (cover)
                cover->setAlpha(coverFrom * (1 - t));
            if (container)
                container->setFrame(QRectF(full.topLeft() + (to.topLeft() - full.topLeft()) * t,
                                           full.size() + (to.size() - full.size()) * t));
        },
        [this, full, container, cover](bool finished) {
            if (!finished)
                return;
            m_closing = false;
            // It goes at the size it shrank to, then takes back its own for
            // the next showing: what it had uncovered stays as it was.
            if (container) {
                container->removeFromSuperview();
                container->setFrame(full);
            }
            if (cover)
                cover->removeFromSuperview();
        },
        growOrShrink());
}

// Only for an editable list: the owner removes the option on removeOption and the table reloads.
// With no rows left the list closes; with fewer rows than shown, list and container shrink by up
// to one row.
void QVBOptionSelectView::deleteRow(const ui::IndexPath &path)
{
    if (!canEdit)
        return;
    emit removeOption(path);
    reloadData();
    const double visible = std::floor(qMin<double>(rowCount(), maxLine));
    if (visible <= 0) {
        dismiss();
        return;
    }
    // A list showing fewer rows than remain (cut by the screen) keeps its size.
    if (m_end_Line <= visible || !m_showView)
        return;
    // Example: 4 rows shown, 3 left gives one row; 3.4 shown, 3 left gives 0.4 rows.
    const double d = m_cell_height * qMin(1.0, m_end_Line - visible);
    m_viewHeight -= d;
    setFrameSize(QSizeF(frame().width(), frame().height() - d));
    QRectF container = m_showView->frame();
    container.setHeight(container.height() - d);
    m_showView->setFrame(container);
    if (optionType == 1)
        drawArrow();
    // Moves down by the part of d above the arrow, so the edge at the arrow stays.
    const QRectF to = container.translated(0, d * m_anchorPoint.y());
    ui::Animation::frame(m_showView.data(), to, kAnimationMs);
}

int QVBOptionSelectView::numberOfRows(ui::TableView *, int)
{
    return rowCount();
}

// With no cell callback, or none returned, a blank row is used, so the table always gets a cell;
// each row takes the list's background.
ui::TableViewCell *QVBOptionSelectView::cellForRow(ui::TableView *, const ui::IndexPath &path)
{
    ui::TableViewCell *made = cell ? cell(path) : nullptr;
    if (!made) {
        made = dequeueReusableCell(QString());
        if (!made)
            made = new ui::TableViewCell(ui::TableViewCell::Style::Default, QString());
    }
    made->contentView()->setBackgroundColor(m_backColor);
    made->setBackgroundColor(m_backColor);
    made->setSelectionStyle(ui::TableViewCell::SelectionStyle::Default);
    return made;
}

qreal QVBOptionSelectView::heightForRow(ui::TableView *, const ui::IndexPath &)
{
    return optionCellHeight ? qreal(optionCellHeight()) : rowHeight();
}

void QVBOptionSelectView::didSelectRow(ui::TableView *, const ui::IndexPath &path)
{
    // The list stays in sight while it shrinks away: a second tap then (a
    // double click) is no second choice. One report per opening.
    if (m_closing)
        return;
    emit selectedOption(path);
    // A multi-select list stays open for more choices; a tap on the cover closes it.
    if (!multiSelect)
        dismiss();
}
