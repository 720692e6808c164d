#pragma once

#include "ZRScanningAnimationProtocol.h"

#include "Animation.h"
#include "View.h"

#include <QList>
#include <QPointer>
#include <QPointF>

#include <memory>
#include <optional>

// A line that runs through the crop, repeated without end: from top to
// bottom again and again (type 0), or down and back up (type 1).
class ZRScanningLineAnimation : public ZRScanningAnimationProtocol
{
public:
    static inline const QString kAnimationKey =
        QStringLiteral("kScanPostionKeyframeValueAnimation");
    static constexpr qint64 kPassMs = 1000;

    ZRScanningLineAnimation() = default;
    ~ZRScanningLineAnimation() override;
    static std::shared_ptr<ZRScanningLineAnimation> defaultScanningLineAnimation();

    // Made on the first start when none was given. The line belongs to the
    // view it runs in while running, else to this object.
    ui::View *lineView() const { return m_lineView; }
    void setLineView(ui::View *view);
    int lineAnimationType() const { return m_lineAnimationType; }
    void setLineAnimationType(int type) { m_lineAnimationType = type; }
    // nullopt runs the pass linearly.
    std::optional<ui::AnimationCurve> timingFunction() const { return m_timingFunction; }
    void setTimingFunction(std::optional<ui::AnimationCurve> curve) { m_timingFunction = curve; }
    double speed() const { return m_speed; }
    void setSpeed(double speed) { m_speed = speed; }

    void startAnimationInView(ui::View *view, const QRectF &limitRect) override;
    void stopAnimation() override;
    bool isAnimating() const;

    // The line's frame in `limitRect` for a line of `lineSize`.
    static QRectF lineFrame(const QRectF &limitRect, const QSizeF &lineSize);
    // The five centre positions of one pass of a line with `lineFrame` in `limitRect`.
    static QList<QPointF> keyframes(int type, const QRectF &lineFrame, const QRectF &limitRect);
    // The position at `progress` (0..1) of a pass through evenly spaced keyframes.
    static QPointF positionAt(const QList<QPointF> &keyframes, qreal progress);

private:
    QPointer<ui::View> m_lineView;
    int m_lineAnimationType = 0;
    std::optional<ui::AnimationCurve> m_timingFunction = ui::AnimationCurve::EaseInOut;
    double m_speed = 1.0;
};
