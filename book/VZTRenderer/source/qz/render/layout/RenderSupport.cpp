// The frame-time ring and its graph, the clock helper, hit-test tolerance and viewer regions.
#include "qz/render/layout/RenderSupport.h"

#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/render/settings/ExperienceSettings.h"

namespace qz {

namespace {

// Keeps recent frame durations in a fixed-size ring, plots them as a line graph, and answers small
// geometry questions for hit tests and docked regions. A frame calls startFrame first and
// recordAndDraw at its end; that measures the elapsed time, stores it through record and plots the
// ring. The plot reads samplesInOrder, so time runs from left to right.
constexpr float kGraphInset = 50.0f;
constexpr uint32_t kAxisColor = 0xFF00FF00u;
constexpr uint32_t kReferenceColor = 0xFFFF0000u;
constexpr uint32_t kSampleColor = 0xFF8080FFu;
// Times a duration in seconds this gives the share of the graph's height: 1/30 s reaches the top,
// 1/60 s the reference line halfway up.
constexpr float kFramesPerSecondAtTop = 30.0f;

}  // namespace

float secondsSince(std::chrono::system_clock::time_point start) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now() - start);
    // Scaled in double and narrowed last, so a large nanosecond count is not rounded to float
    // before the scaling.
    return static_cast<float>(static_cast<double>(ns.count()) * 1e-9);
}

float hitTestToleranceForDpi(const ExperienceSettings& settings, float dpi) {
    // At 160 dpi this gives 40 or 1.6 pixels.
    return dpi * (settings.largeHitTolerance ? 0.25f : 0.01f);
}

FrameTimeRing::FrameTimeRing() {
    m_samples.reserve(kCapacity);
}

void FrameTimeRing::startFrame() {
    m_start = std::chrono::system_clock::now();
}

void FrameTimeRing::record(float seconds) {
    if (m_samples.size() < static_cast<size_t>(kCapacity)) {
        m_samples.push_back(seconds);
    } else {
        m_samples[static_cast<size_t>(m_next)] = seconds;
    }
    // Advances while the ring is still filling too, so the 180th sample wraps it from 179 to 0,
    // the slot of the oldest sample.
    m_next = m_next + 1 > kCapacity - 1 ? 0 : m_next + 1;
}

std::vector<float> FrameTimeRing::samplesInOrder() const {
    // Until the ring is full nothing has been overwritten, so storage order is already age order.
    if (m_samples.size() < static_cast<size_t>(kCapacity)) return m_samples;
    // In a full ring m_next is the oldest slot: with 3 the result is slots 3 to 179, then 0 to 2.
    std::vector<float> out(m_samples.begin() + m_next, m_samples.end());
    out.insert(out.end(), m_samples.begin(), m_samples.begin() + m_next);
    return out;
}

void FrameTimeRing::recordAndDraw(__AbstractCanvas& canvas) {
    record(secondsSince(m_start));
    // draw divides by the sample count minus one, so a single sample must not reach it.
    if (m_samples.size() >= 2) draw(canvas);
}

void FrameTimeRing::draw(__AbstractCanvas& canvas) const {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    const float s = h - 2 * kGraphInset;
    canvas.setLineWidth(1.0f);
    canvas.setColor(kAxisColor);
    canvas.newPath();
    canvas.moveTo(kGraphInset, h - kGraphInset);
    canvas.lineTo(w - kGraphInset, h - kGraphInset);
    canvas.moveTo(kGraphInset, h - kGraphInset);
    canvas.lineTo(kGraphInset, kGraphInset);
    canvas.stroke();
    canvas.setColor(kReferenceColor);
    canvas.newPath();
    canvas.moveTo(kGraphInset, h - s / 2 - kGraphInset);
    canvas.lineTo(w - kGraphInset, h - s / 2 - kGraphInset);
    canvas.stroke();
    canvas.setColor(kSampleColor);
    canvas.newPath();
    const std::vector<float> samples = samplesInOrder();
    const float step = (w - 2 * kGraphInset) / static_cast<float>(samples.size() - 1);
    for (size_t i = 0; i < samples.size(); ++i) {
        const float x = kGraphInset + step * static_cast<float>(i);
        // Canvas y grows downwards, hence the subtraction from h. With h 500, s is 400 and a 1/60
        // s sample lands at 250, on the reference line. Samples above 1/30 s are not clamped and
        // rise past the axis.
        const float y = h - (kGraphInset + s * samples[i] * kFramesPerSecondAtTop);
        if (i == 0) {
            canvas.moveTo(x, y);
        } else {
            canvas.lineTo(x, y);
        }
    }
    canvas.stroke();
}

float ViewerRegion::getExtent() const {
    // Sides 1 and 3 are the vertical edges, so the length along them is the height; getThickness
    // takes the other dimension.
    return (m_side == 1 || m_side == 3) ? m_rect.height : m_rect.width;
}

float ViewerRegion::getThickness() const {
    return (m_side == 1 || m_side == 3) ? m_rect.width : m_rect.height;
}

float ViewerRegion::getOuterEdge() const {
    switch (m_side) {
        case 0:
            return m_rect.top();
        case 1:
            return m_rect.right();
        case 2:
            return m_rect.bottom();
        case 3:
            return m_rect.left();
        default:
            return 0.0f;
    }
}

// Mirrors getOuterEdge: each side answers with the opposite edge of the rectangle, and an unknown
// side gives 0 in both.
float ViewerRegion::getInnerEdge() const {
    switch (m_side) {
        case 0:
            return m_rect.bottom();
        case 1:
            return m_rect.left();
        case 2:
            return m_rect.top();
        case 3:
            return m_rect.right();
        default:
            return 0.0f;
    }
}

}  // namespace qz
