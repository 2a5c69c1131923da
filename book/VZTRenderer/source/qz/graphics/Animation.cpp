// The slides of the view animations and the instances of the animation templates.
#include "qz/graphics/Animation.h"

#include <cmath>

namespace qz {

namespace {

// Computes the values of three speed-driven slides and instantiates the animation templates for
// their value types. Each constructor derives its curve from the current speed; advanceFrame then
// adds elapsed time, and the value is worked out afresh from m_elapsed instead of being summed
// frame by frame.
constexpr double kMicros = 1000000.0;

}  // namespace

template class FixedDurationAnimation<double>;
template class FixedDurationAnimation<float>;
template class FixedDurationAnimation<Point>;

// The duration is the time the deceleration needs to stop the motion: a velocity of 10 gives 2
// seconds and a travel of 10.
template <>
KinematicSlide<double>::KinematicSlide(double start, double velocity)
    : KnownDurationAnimation<double>(
          static_cast<int64_t>(std::fabs(velocity) / kDeceleration * kMicros)),
      m_start(start),
      m_velocity(velocity),
      m_acceleration(velocity > 0 ? -kDeceleration : (velocity < 0 ? kDeceleration : 0.0)) {
    // Already at rest, so advanceFrame returns false on its first call and applies no value.
    if (std::fabs(velocity) <= kRestingSpeed) {
        m_duration = 0;
        m_finished = true;
    }
}

template <>
double KinematicSlide<double>::valueAt(int64_t t) const {
    const double s = static_cast<double>(t) / kMicros;
    return m_start + m_velocity * s + 0.5 * m_acceleration * s * s;
}

template <>
TargetPositionSlide<Point>::TargetPositionSlide(Point target, Point velocity, Point offset,
                                                double zoom) {
    const Point change = zoom * target - offset;
    const double speed = snappedLength(zoom * velocity);
    const double distance = snappedLength(change);
    // A one-second exponential curve over the distance runs at 2m at its middle.
    const double m = 5.0 * std::log(2.0) * distance;
    if (speed > 2.0 * m) {
        // Only the second half of the curve is played. Mirroring the start behind offset puts
        // offset at the middle and the target at the end. A zero distance gives a zero duration.
        m_duration = static_cast<int64_t>(2.0 * m / speed * kMicros);
        m_start = offset - change;
        m_change = 2.0 * change;
        m_curveStart = m_duration / 2;
        m_elapsed = m_curveStart;
        return;
    }
    m_duration = static_cast<int64_t>(kMicros);
    // The moment in the curve's first half at which it runs at speed; speed equal to m gives 0.45
    // s. A zero speed makes the logarithm infinite, and the curve then starts at 0.
    const double t0 = ((std::log2(speed / m) - 1.0) / 10.0 + 1.0) * 0.5 * kMicros;
    m_curveStart =
        std::isfinite(t0) && t0 > 0 ? static_cast<int64_t>(static_cast<uint64_t>(t0)) : 0;
    m_elapsed = m_curveStart;
    m_start = offset;
    m_change = change;
    // The way the curve has already covered at m_curveStart; getValue takes it off so that the
    // glide begins exactly at offset.
    m_correction = easeInOutExpo(m_curveStart, m_duration, offset, change) - offset;
}

template <>
Point TargetPositionSlide<Point>::getValue() const {
    // With a zero duration the division below would be by zero.
    if (m_duration == 0) return getEndValue();
    const Point v = easeInOutExpo(m_elapsed, m_duration, m_start, m_change);
    const float s = static_cast<float>(static_cast<double>(m_elapsed - m_curveStart) /
                                       static_cast<double>(m_duration - m_curveStart));
    // The correction fades as (1 - s) squared, from all of it at the start to none at the target.
    return {v.x - (m_correction.x + m_correction.x * s * (s - 2.0f)),
            v.y - (m_correction.y + m_correction.y * s * (s - 2.0f))};
}

// A quarter of the velocity is the whole travel of a decay with a 0.25 s time constant, so the
// glide starts at the fling's speed.
template <>
ExponentialDecaySlide<Point>::ExponentialDecaySlide(Point offset, Point velocity, int32_t dpi)
    : m_current(offset),
      m_initialOffset{},
      m_target(offset - 0.25 * velocity),
      m_stopDistance(0.1f * static_cast<float>(dpi)) {
    // Done in the body because m_initialOffset is declared, and so initialised, before m_target.
    m_initialOffset = m_target - offset;
}

template <>
bool ExponentialDecaySlide<Point>::isMoving() {
    const double a = std::exp(-(static_cast<double>(m_elapsed) / kMicros) / m_timeConstant);
    const Point remaining = a * m_initialOffset;
    m_current = m_target - remaining;
    if (snappedLength(remaining) < m_stopDistance) {
        // finish() jumps to m_target, so the target is pulled back to the current point to avoid a
        // leap at the end.
        m_target = m_current;
        return false;
    }
    return true;
}

template class KinematicSlide<double>;
template class TargetPositionSlide<Point>;
template class ExponentialDecaySlide<Point>;

}  // namespace qz
