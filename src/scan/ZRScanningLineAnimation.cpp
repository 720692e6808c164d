/*
 * Moves one line view through a crop with a keyed, repeating animation. startAnimationInView()
 * creates the line when none exists, moves it into the given view, places it with lineFrame(), and
 * drives its centre through keyframes() by interpolating with positionAt(). stopAnimation()
 * cancels the animation and detaches the line. The line is deleted here only when it has no
 * superview.
 */
#include "ZRScanningLineAnimation.h"

#include "View.h"

#include <cmath>

ZRScanningLineAnimation::~ZRScanningLineAnimation()
{
    if (m_lineView && !m_lineView->superview())
        delete m_lineView.data();
}

std::shared_ptr<ZRScanningLineAnimation> ZRScanningLineAnimation::defaultScanningLineAnimation()
{
    return std::make_shared<ZRScanningLineAnimation>();
}

void ZRScanningLineAnimation::setLineView(ui::View *view)
{
    if (view == m_lineView)
        return;
    // The outgoing line is deleted only when no view holds it; one inside a view stays there.
    if (m_lineView && !m_lineView->superview())
        delete m_lineView.data();
    m_lineView = view;
}

QRectF ZRScanningLineAnimation::lineFrame(const QRectF &limitRect, const QSizeF &lineSize)
{
    const qreal width = qMin(limitRect.width(), lineSize.width());
    // Example: limit (60, 287, 270, 270) and a 266 x 1 line give (62, 288, 266, 1); a line wider
    // than the limit is narrowed to the limit's width.
    return QRectF(limitRect.left() + (limitRect.width() - width) / 2, limitRect.top() + 1, width,
                  lineSize.height());
}

QList<QPointF> ZRScanningLineAnimation::keyframes(int type, const QRectF &lineFrame,
                                                  const QRectF &limitRect)
{
    const qreal x = lineFrame.center().x();
    const qreal y0 = lineFrame.top();
    const qreal h = limitRect.height();
    if (type == 1)
        return {{x, y0}, {x, y0 + h / 2}, {x, y0 + h - 1}, {x, y0 + h / 2}, {x, y0}};
    return {{x, y0}, {x, y0 + h / 4}, {x, y0 + h / 2}, {x, y0 + 3 * h / 4}, {x, y0 + h - 1}};
}

QPointF ZRScanningLineAnimation::positionAt(const QList<QPointF> &keyframes, qreal progress)
{
    if (keyframes.isEmpty())
        return {};
    const qreal scaled = qBound<qreal>(0, progress, 1) * (keyframes.size() - 1);
    // Clamping the index to size - 2 makes progress 1 land on the last keyframe with t = 1; a
    // single keyframe gives index -1 and is returned as is. Example: five keyframes at progress
    // 0.6 give scaled 2.4, index 2, t 0.4.
    const int index = qMin(int(std::floor(scaled)), int(keyframes.size()) - 2);
    if (index < 0)
        return keyframes.first();
    const qreal t = scaled - index;
    const QPointF a = keyframes.at(index);
    const QPointF b = keyframes.at(index + 1);
    return a + (b - a) * t;
}

void ZRScanningLineAnimation::startAnimationInView(ui::View *view, const QRectF &limitRect)
{
    if (!view)
        return;
    if (!m_lineView) {
        m_lineView =
            new ui::View(QRectF(limitRect.left(), limitRect.top() + 1, limitRect.width() - 4, 1));
        m_lineView->setBackgroundColor(Qt::green);
    }
    ui::View *line = m_lineView;
    line->setVisible(false);
    line->removeFromSuperview();
    view->addSubview(line);
    const QRectF frame = lineFrame(limitRect, line->frame().size());
    line->setFrame(frame);
    line->setVisible(true);

    const QList<QPointF> values = keyframes(m_lineAnimationType, frame, limitRect);
    ui::AnimationOptions options;
    options.repeatCount = 0;
    options.curve = m_timingFunction.value_or(ui::AnimationCurve::Linear);
    const qint64 duration =
        m_speed > 0 ? qMax<qint64>(1, qint64(std::lround(kPassMs / float(m_speed)))) : kPassMs;
    QPointer<ui::View> guard(line);
    // Keyed on the line: a second start replaces the running pass.
    ui::Animation::run(
        line, kAnimationKey, duration,
        [guard, values](qreal t) {
            if (guard)
                guard->setCenter(positionAt(values, t));
        },
        {}, options);
}

void ZRScanningLineAnimation::stopAnimation()
{
    if (!m_lineView)
        return;
    ui::Animation::cancelAll(m_lineView);
    m_lineView->setVisible(false);
    m_lineView->removeFromSuperview();
}

bool ZRScanningLineAnimation::isAnimating() const
{
    return m_lineView && ui::Animation::isRunning(m_lineView, kAnimationKey);
}
