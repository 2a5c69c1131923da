// Animations sampled frame by frame: eased transitions, the zoom fling, the exponential glide
// and the target glide, with their easing curves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "qz/graphics/Animation.h"

namespace {

using qz::Point;

// Runs the per-frame protocol until the owner would drop the animation.
template <typename T>
std::vector<T> frames(qz::Animation<T>& a, int64_t dt, int limit = 100000) {
    std::vector<T> out;
    T value{};
    while (limit-- > 0 && a.advanceFrame(dt, value)) out.push_back(value);
    return out;
}

TEST(Easing, Curves) {
    struct Case {
        int64_t t;
        double expected;
    } quad[] = {{0, 1.0}, {75000, 1.125}, {150000, 1.5}, {225000, 1.875}, {300000, 2.0}};
    for (const Case& c : quad)
        EXPECT_DOUBLE_EQ(qz::easeInOutQuad(c.t, 300000, 1.0, 1.0), c.expected) << c.t;
    EXPECT_DOUBLE_EQ(qz::easeInOutQuad(5, 0, 1.0, 1.0), 2.0);  // no time: at the end

    const Point b{10, 20};
    const Point c{2048, -2048};
    EXPECT_EQ(qz::easeInOutExpo(0, 1000, b, c), (Point{11, 19}));
    EXPECT_EQ(qz::easeInOutExpo(500, 1000, b, c), (Point{1034, -1004}));
    EXPECT_EQ(qz::easeInOutExpo(1000, 1000, b, c), (Point{2057, -2027}));
    EXPECT_EQ(qz::easeLinear(250, 1000, b, c), (Point{522, -492}));
    EXPECT_EQ(qz::easeInOutQuad(250, 1000, b, c), (Point{266, -236}));

    EXPECT_FLOAT_EQ(qz::snapCoordinate(1.23456), 1.2345f);
    EXPECT_FLOAT_EQ(qz::snapCoordinate(0.000095), 0.0001f);
    EXPECT_FLOAT_EQ(qz::snapCoordinate(-0.00005), -0.0001f);  // floors towards below
    EXPECT_DOUBLE_EQ(qz::snappedLength({3, 4}), 5.0);
}

TEST(FixedDurationAnimation, QuadFromOneToTwo) {
    qz::FixedDurationAnimation<double> a(
        [](int64_t t, int64_t d, double b, double c) { return qz::easeInOutQuad(t, d, b, c); }, 1.0,
        2.0, 300000);
    EXPECT_DOUBLE_EQ(a.valueAt(150000), 1.5);
    EXPECT_DOUBLE_EQ(a.getEndValue(), 2.0);
    EXPECT_TRUE(a.isInterruptible());
    const auto values = frames<double>(a, 100000);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_DOUBLE_EQ(values[0], 1.0 + 0.5 * (2.0 / 3) * (2.0 / 3));
    EXPECT_DOUBLE_EQ(values[2], 2.0);
    EXPECT_TRUE(a.isFinished());

    // Past the end in one frame: finished, and it stays at the end value.
    qz::FixedDurationAnimation<Point> p(
        [](int64_t t, int64_t d, Point b, Point c) { return qz::easeLinear(t, d, b, c); },
        Point{0, 0}, Point{10, -10}, 1000);
    const auto points = frames<Point>(p, 5000);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], (Point{10, -10}));
    EXPECT_EQ(p.getValue(), (Point{10, -10}));

    qz::FixedDurationAnimation<float> f(
        [](int64_t t, int64_t d, float b, float c) { return b + c * float(t) / float(d); }, 0.f,
        4.f, 4);
    EXPECT_EQ(frames<float>(f, 1), (std::vector<float>{1, 2, 3, 4}));
}

TEST(KinematicSlide, DeceleratesToRest) {
    struct Case {
        double velocity;
        int64_t duration;
        double end;
    } cases[] = {{2.0, 400000, 1.4}, {-2.0, 400000, 0.6}, {5.0, 1000000, 3.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        qz::KinematicSlide<double> s(1.0, c.velocity);
        EXPECT_EQ(s.getDuration(), c.duration);
        EXPECT_NEAR(s.getEndValue(), c.end, 1e-12);
        const auto values = frames<double>(s, 16667);
        ASSERT_FALSE(values.empty());
        EXPECT_NEAR(values.back(), c.end, 1e-12);
        for (size_t i = 1; i < values.size(); ++i) {
            // Moves one way and slows down.
            const double step = values[i] - values[i - 1];
            EXPECT_GE(step * c.velocity, 0);
            if (i > 1 && i + 1 < values.size()) {
                EXPECT_LE(std::fabs(step), std::fabs(values[i - 1] - values[i - 2]) + 1e-12);
            }
        }
    }
    qz::KinematicSlide<double> still(1.0, 0.0005);
    EXPECT_TRUE(still.isFinished());
    EXPECT_TRUE(frames<double>(still, 1000).empty());
    EXPECT_DOUBLE_EQ(still.getValue(), 1.0);
}

TEST(ExponentialDecaySlide, GlidesUntilTheRestIsShort) {
    const Point start{100, 50};
    qz::ExponentialDecaySlide<Point> s(start, {400, -800}, 160);  // stop within 16 units
    EXPECT_EQ(s.getEndValue(), (Point{0, 250}));
    EXPECT_FALSE(s.isTimeUp());
    const auto values = frames<Point>(s, 16667);
    ASSERT_GE(values.size(), 3u);
    // Approaches the target, each frame a shorter step than the last.
    double lastStep = 1e9;
    Point previous = start;
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const double step = std::hypot(values[i].x - previous.x, values[i].y - previous.y);
        EXPECT_LT(step, lastStep);
        lastStep = step;
        previous = values[i];
    }
    // It stops where it came to rest, not at the computed target.
    const Point end = values.back();
    EXPECT_EQ(s.getEndValue(), end);
    EXPECT_NE(end, (Point{0, 250}));
    EXPECT_LT(std::hypot(end.x - 0, end.y - 250), 16.0);
    EXPECT_GE(std::hypot(values[values.size() - 2].x, values[values.size() - 2].y - 250), 16.0);
}

TEST(TargetPositionSlide, StartsAtTheCurrentOffset) {
    // Slow: a one-second curve whose start time matches the speed; the first value is O.
    const Point offset{0, 0};
    qz::TargetPositionSlide<Point> slow({100, 0}, {10, 0}, offset, 1.0);
    EXPECT_EQ(slow.getDuration(), 1000000);
    EXPECT_GT(slow.getCurveStart(), 0);
    EXPECT_NEAR(slow.getValue().x, 0.0f, 1e-3);
    EXPECT_EQ(slow.getEndValue(), (Point{100, 0}));
    const auto values = frames<Point>(slow, 20000);
    ASSERT_FALSE(values.empty());
    // The exponential curve has no end-point case: it stops 1/2048 short of the target.
    EXPECT_NEAR(values.back().x, 100 - 100.0 / 2048, 1e-3);
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i].x, values[i - 1].x);

    // Zero speed: the curve starts at time 0 and runs for one second.
    qz::TargetPositionSlide<Point> still({50, 50}, {0, 0}, {10, 10}, 2.0);
    EXPECT_EQ(still.getCurveStart(), 0);
    EXPECT_EQ(still.getDuration(), 1000000);
    EXPECT_EQ(still.getEndValue(), (Point{100, 100}));

    // Fast: a shorter curve from O − D to O + D, entered at its middle.
    qz::TargetPositionSlide<Point> fast({100, 0}, {100000, 0}, {0, 0}, 1.0);
    const double m = 5 * std::log(2.0) * 100;
    EXPECT_EQ(fast.getDuration(), static_cast<int64_t>(2 * m / 100000 * 1e6));
    EXPECT_EQ(fast.getCurveStart(), fast.getDuration() / 2);
    EXPECT_NEAR(fast.getValue().x, 0.0f, 0.1f);
    EXPECT_EQ(fast.getEndValue(), (Point{100, 0}));

    // Already there, while moving: nothing to run, the target at once.
    qz::TargetPositionSlide<Point> there({30, 40}, {5, 5}, {30, 40}, 1.0);
    EXPECT_EQ(there.getDuration(), 0);
    EXPECT_EQ(there.getValue(), (Point{30, 40}));
    const auto once = frames<Point>(there, 1);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0], (Point{30, 40}));
}

TEST(Animation, FinishJumpsToTheEnd) {
    auto a = std::make_shared<qz::FixedDurationAnimation<double>>(
        [](int64_t t, int64_t d, double b, double c) { return qz::easeInOutQuad(t, d, b, c); }, 0.0,
        8.0, 1000);
    a->setInterruptible(false);
    EXPECT_FALSE(a->isInterruptible());
    a->finish();
    EXPECT_TRUE(a->isFinished());
    EXPECT_DOUBLE_EQ(a->getValue(), 8.0);
    double v = 0;
    EXPECT_FALSE(a->advanceFrame(10, v));
}

}  // namespace
