#include "UIView+KMHUD.h"

#include "UIView+ZRPlaceholderView.h"

#include "Animation.h"
#include "Font.h"
#include "Scheduler.h"
#include "Window.h"

#include <QPainter>

namespace {

constexpr qreal kMargin = 20;
constexpr qreal kIndicator = 37;
constexpr qreal kMaxBezelWidth = 260;

// Twelve fading ticks, turned a step at a time while animations run.
class SpinnerView : public ui::View
{
public:
    explicit SpinnerView(ui::View *superview)
        : ui::View(QRectF(0, 0, kIndicator, kIndicator), superview)
    {
        ui::AnimationOptions options;
        options.repeatCount = 0;
        ui::Animation::run(
            this, QStringLiteral("spin"), 1000,
            [this](qreal t) {
                m_step = int(t * 12) % 12;
                update();
            },
            {}, options);
    }

protected:
    void draw(QPainter &painter) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor c(Qt::white);
            c.setAlphaF(float(0.25 + 0.75 * (((i - m_step + 12) % 12) / 11.0)));
            painter.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -width() / 4.0), QPointF(0, -width() / 2.0 + 2));
            painter.rotate(30);
        }
    }

private:
    int m_step = 0;
};

} // namespace

KMHUDView::KMHUDView(ui::View *host) : ui::View(host->bounds(), nullptr)
{
    setAutoresizing(FlexibleWidth | FlexibleHeight);
    m_bezel = new ui::View(QRectF(), this);
    m_bezel->setBackgroundColor(QColor(0, 0, 0, int(0.85 * 255)));
    m_bezel->setCornerRadius(5);
    m_spinner = new SpinnerView(m_bezel);
    m_label = new ui::Label(QString(), m_bezel);
    m_label->setTextColor(Qt::white);
    m_label->setFont(ui::boldSystemFont(16));
    m_label->setTextAlignment(Qt::AlignCenter);
    m_details = new ui::Label(QString(), m_bezel);
    m_details->setTextColor(Qt::white);
    m_details->setFont(ui::systemFont(16));
    m_details->setNumberOfLines(0);
    m_details->setTextAlignment(Qt::AlignCenter);
    m_details->setObjectName(QStringLiteral("hud.details"));
    setObjectName(QStringLiteral("hud"));
    // The HUD takes the touches of the view it covers, as a modal overlay.
    connect(this, &ui::View::tapped, this, [] {});
    // On the window a HUD belongs to the HUD band, above the overlays. On a
    // view it lies above the view's empty-state overlay: the error of the
    // loading that the overlay stands for must show over it.
    if (auto *window = qobject_cast<ui::Window *>(host)) {
        window->addSubview(this, ui::Window::Layer::Hud);
    } else {
        setStackingBand(ZRPlaceholderContainer::kStackingBand + 1);
        host->addSubview(this);
    }
    setMode(Mode::Indeterminate);
}

void KMHUDView::setMode(Mode mode)
{
    m_mode = mode;
    m_spinner->setHidden(mode != Mode::Indeterminate);
    if (m_custom)
        m_custom->setHidden(mode != Mode::CustomView);
    setNeedsLayout();
}

void KMHUDView::setDetailsText(const QString &text)
{
    m_details->setText(text);
    setNeedsLayout();
}

QString KMHUDView::customImageName() const
{
    return m_custom ? m_custom->imageName() : QString();
}

void KMHUDView::setCustomImageName(const QString &name)
{
    delete m_custom;
    m_custom = new ui::ImageView(name, m_bezel);
    m_custom->setFrame(QRectF(0, 0, kIndicator, kIndicator));
    m_custom->setHidden(m_mode != Mode::CustomView);
    setNeedsLayout();
}

void KMHUDView::prepareForReuse()
{
    m_label->setText(QString());
    m_details->setText(QString());
    delete m_custom;
    m_custom = nullptr;
    setNeedsLayout();
}

void KMHUDView::hide(bool animated)
{
    if (m_finished)
        return;
    m_finished = true;
    // The fade belongs to this view: its end comes only while the view is there.
    auto finish = [this](bool) {
        const auto completion = m_completion;
        removeFromSuperview();
        deleteLater();
        if (completion)
            completion();
    };
    if (animated)
        ui::Animation::alpha(this, 0, 300, finish);
    else
        finish(true);
}

void KMHUDView::hideAfter(qint64 ms)
{
    // A new toast shows for its own duration: an earlier toast's hide would
    // cut it short.
    if (m_hideTask)
        platform::Scheduler::instance().cancel(m_hideTask);
    m_hideTask = platform::Scheduler::instance().schedule(ms, this, [this] {
        m_hideTask = 0;
        hide(true);
    });
}

void KMHUDView::cancelScheduledHide()
{
    if (m_hideTask)
        platform::Scheduler::instance().cancel(m_hideTask);
    m_hideTask = 0;
}

void KMHUDView::layoutSubviews()
{
    const qreal textWidth = kMaxBezelWidth - 2 * kMargin;
    const QSizeF details =
        m_details->text().isEmpty() ? QSizeF() : m_details->sizeThatFits(QSizeF(textWidth, 10000));
    const bool indicator =
        m_mode == Mode::Indeterminate || (m_mode == Mode::CustomView && m_custom);
    qreal contentWidth = qMax(indicator ? kIndicator : 0.0, qMin(details.width(), textWidth));
    qreal contentHeight = (indicator ? kIndicator : 0.0) + details.height();
    if (indicator && !details.isEmpty())
        contentHeight += 8;
    const qreal w = qMax(contentWidth + 2 * kMargin, 80.0);
    const qreal h = qMax(contentHeight + 2 * kMargin, m_mode == Mode::Text ? 0.0 : 80.0);
    m_bezel->setFrame(QRectF((width() - w) / 2, (height() - h) / 2, w, h));
    qreal y = (h - contentHeight) / 2;
    if (indicator) {
        const QRectF box((w - kIndicator) / 2, y, kIndicator, kIndicator);
        m_spinner->setFrame(box);
        if (m_custom)
            m_custom->setFrame(box);
        y += kIndicator + 8;
    }
    m_details->setFrame(QRectF((w - contentWidth) / 2, y, contentWidth, details.height()));
}

KMHUDView *currentHUD(ui::View *view)
{
    if (!view)
        return nullptr;
    const QList<ui::View *> children = view->subviews();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto *hud = qobject_cast<KMHUDView *>(*it); hud && !hud->isFinished())
            return hud;
    }
    return nullptr;
}

KMHUDView *buildHUDIfNeed(ui::View *view)
{
    if (KMHUDView *hud = currentHUD(view)) {
        // Reuse keeps the mode; the caller decides about the completion and
        // a hide scheduled by an earlier toast.
        hud->prepareForReuse();
        return hud;
    }
    return new KMHUDView(view);
}

KMHUDView *sv_showActivity(ui::View *view)
{
    return sv_showActivityMessage(view, QString());
}

KMHUDView *sv_showActivityMessage(ui::View *view, const QString &text)
{
    KMHUDView *hud = buildHUDIfNeed(view);
    // The spinner stays until its request ends: an earlier toast's countdown
    // would take it away while the request runs, and that toast's completion
    // (a pop, a reload) belongs to the toast, not to the new activity.
    hud->cancelScheduledHide();
    hud->setCompletionBlock({});
    hud->setMode(KMHUDView::Mode::Indeterminate);
    hud->setDetailsText(text);
    return hud;
}

namespace {

void showToast(ui::View *view, KMHUDView::Mode mode, const QString &imageName, const QString &text,
               double seconds, std::function<void()> completion)
{
    KMHUDView *hud = buildHUDIfNeed(view);
    hud->setMode(mode);
    if (!imageName.isEmpty())
        hud->setCustomImageName(imageName);
    hud->setDetailsText(text);
    hud->setCompletionBlock(std::move(completion));
    if (seconds > 0)
        hud->hideAfter(qint64(seconds * 1000));
}

} // namespace

void sv_showMessage(ui::View *view, const QString &text, double seconds,
                    std::function<void()> completion)
{
    showToast(view, KMHUDView::Mode::Text, QString(), text, seconds, std::move(completion));
}

void sv_showSuccess(ui::View *view, const QString &text, double seconds,
                    std::function<void()> completion)
{
    showToast(view, KMHUDView::Mode::CustomView, QStringLiteral("icon_hud_success"), text, seconds,
              std::move(completion));
}

void sv_showError(ui::View *view, const QString &text, double seconds,
                  std::function<void()> completion)
{
    showToast(view, KMHUDView::Mode::CustomView, QStringLiteral("icon_hud_failed"), text, seconds,
              std::move(completion));
}

bool sv_hideHUD(ui::View *view)
{
    KMHUDView *hud = currentHUD(view);
    if (!hud)
        return false;
    hud->hide(true);
    return true;
}
