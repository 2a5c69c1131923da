// Time-driven value generators of the views, advanced by elapsed microseconds: eased
// transitions of fixed length, a decelerating zoom fling, an eased glide to a target that
// picks up the current speed, and an exponential glide after a fling.
#pragma once

#include <cstdint>
#include <functional>

#include "qz/graphics/Geometry.h"
#include "qz/graphics/Easing.h"

namespace qz {

template <typename T>
class Animation {
  public:
    virtual ~Animation() = default;

    // Sets the finished flag and moves to the end state.
    virtual void finish() {
        m_finished = true;
        jumpToEnd();
    }
    virtual T getValue() const = 0;
    virtual T getEndValue() const = 0;
    virtual bool isInterruptible() const { return m_interruptible; }
    virtual void setInterruptible(bool on) { m_interruptible = on; }
    virtual bool isTimeUp() const = 0;
    // False once the animation has come to rest (it may settle its state on the way).
    virtual bool isMoving() = 0;
    virtual void jumpToEnd() = 0;

    bool isFinished() const { return m_finished; }
    int64_t getElapsed() const { return m_elapsed; }

    // One frame: false when the animation was already over (the owner drops it); otherwise
    // advances by dt, finishes it when its time is up or it has come to rest, and gives the
    // value to apply.
    bool advanceFrame(int64_t dt, T& value) {
        if (m_finished) return false;
        m_elapsed += dt;
        if (isTimeUp()) finish();
        if (!isMoving()) finish();
        value = getValue();
        return true;
    }

  protected:
    int64_t m_elapsed = 0;
    bool m_finished = false;
    bool m_interruptible = true;
};

template <typename T>
class KnownDurationAnimation : public Animation<T> {
  public:
    explicit KnownDurationAnimation(int64_t duration) : m_duration(duration) {}
    virtual T valueAt(int64_t t) const = 0;
    int64_t getDuration() const { return m_duration; }

  protected:
    int64_t m_duration;
};

template <typename T>
class FixedDurationAnimation : public KnownDurationAnimation<T> {
  public:
    using Easing = std::function<T(int64_t t, int64_t d, T b, T c)>;

    FixedDurationAnimation(Easing easing, T start, T end, int64_t duration)
        : KnownDurationAnimation<T>(duration),
          m_easing(std::move(easing)),
          m_start(start),
          m_change(end - start),
          m_easingDuration(duration) {}

    T getValue() const override { return valueAt(this->m_elapsed); }
    T getEndValue() const override { return valueAt(this->m_duration); }
    bool isTimeUp() const override { return this->m_elapsed >= this->m_duration; }
    bool isMoving() override { return true; }
    void jumpToEnd() override { this->m_elapsed = this->m_duration; }
    T valueAt(int64_t t) const override { return m_easing(t, m_easingDuration, m_start, m_change); }

  private:
    Easing m_easing;
    T m_start;
    T m_change;
    int64_t m_easingDuration;
};

// A zoom fling that decelerates at a constant rate and comes to rest at its end.
template <typename T>
class KinematicSlide : public KnownDurationAnimation<T> {
  public:
    static constexpr double kDeceleration = 5.0;
    static constexpr double kRestingSpeed = 0.001;

    // From the current value and the gesture's velocity (units per second).
    KinematicSlide(T start, T velocity);

    T getValue() const override { return valueAt(this->m_elapsed); }
    T getEndValue() const override { return valueAt(this->m_duration); }
    bool isTimeUp() const override { return this->m_elapsed >= this->m_duration; }
    bool isMoving() override { return true; }
    void jumpToEnd() override { this->m_elapsed = this->m_duration; }
    // start + velocity·s + ½·acceleration·s², s in seconds.
    T valueAt(int64_t t) const override;

  private:
    T m_start;
    T m_velocity;
    T m_acceleration;
};

// An eased glide to a target point that starts at the current speed.
template <typename T>
class TargetPositionSlide : public Animation<T> {
  public:
    // Target in content units, velocity, current offset and zoom factor.
    TargetPositionSlide(T target, T velocity, T offset, double zoom);

    T getValue() const override;
    T getEndValue() const override { return m_start + m_change; }
    bool isTimeUp() const override { return this->m_elapsed >= m_duration; }
    bool isMoving() override { return true; }
    void jumpToEnd() override { this->m_elapsed = m_duration; }
    int64_t getDuration() const { return m_duration; }
    int64_t getCurveStart() const { return m_curveStart; }

  private:
    T m_start;
    T m_change;
    T m_correction;
    int64_t m_curveStart = 0;
    int64_t m_duration = 0;
};

// The glide after a pan fling: approaches its target exponentially and stops when the rest
// of the way is shorter than the stop distance.
template <typename T>
class ExponentialDecaySlide : public Animation<T> {
  public:
    static constexpr double kTimeConstant = 0.25;  // seconds

    // From the current offset, the fling velocity in screen units per second and the
    // resolution of the layout settings (the stop distance is a tenth of it).
    ExponentialDecaySlide(T offset, T velocity, int32_t dpi);

    T getValue() const override { return m_current; }
    T getEndValue() const override { return m_target; }
    bool isTimeUp() const override { return false; }
    bool isMoving() override;
    void jumpToEnd() override { m_current = m_target; }

  private:
    T m_current;
    T m_initialOffset;
    T m_target;
    double m_timeConstant = kTimeConstant;
    float m_stopDistance;
};

// The slides exist for these value types.
template <>
KinematicSlide<double>::KinematicSlide(double start, double velocity);
template <>
double KinematicSlide<double>::valueAt(int64_t t) const;
template <>
TargetPositionSlide<Point>::TargetPositionSlide(Point target, Point velocity, Point offset,
                                                double zoom);
template <>
Point TargetPositionSlide<Point>::getValue() const;
template <>
ExponentialDecaySlide<Point>::ExponentialDecaySlide(Point offset, Point velocity, int32_t dpi);
template <>
bool ExponentialDecaySlide<Point>::isMoving();

extern template class FixedDurationAnimation<double>;
extern template class FixedDurationAnimation<float>;
extern template class FixedDurationAnimation<Point>;
extern template class KinematicSlide<double>;
extern template class TargetPositionSlide<Point>;
extern template class ExponentialDecaySlide<Point>;

}  // namespace qz
