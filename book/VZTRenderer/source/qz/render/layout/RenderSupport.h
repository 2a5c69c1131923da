// Small services of the renderer: the ring of recent frame times drawn as a graph, the clock
// helper, the hit-test tolerance and the regions of docked viewers.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "qz/graphics/Geometry.h"

namespace qz {

class __AbstractCanvas;
struct ExperienceSettings;

// Seconds elapsed on the system clock since the time point.
float secondsSince(std::chrono::system_clock::time_point start);

// A quarter inch with the large tolerance of the experience settings, else a hundredth.
float hitTestToleranceForDpi(const ExperienceSettings& settings, float dpi);

// The durations of the last 180 renders.
class FrameTimeRing {
  public:
    static constexpr int kCapacity = 180;

    FrameTimeRing();
    void startFrame();
    // Records the time since startFrame and, with two samples or more, draws the graph.
    void recordAndDraw(__AbstractCanvas& canvas);
    // Records one duration in seconds.
    void record(float seconds);
    // The samples oldest first.
    std::vector<float> samplesInOrder() const;

  private:
    void draw(__AbstractCanvas& canvas) const;

    std::chrono::system_clock::time_point m_start;
    std::vector<float> m_samples;
    int32_t m_next = 0;
};

// A region docked to one screen edge (0 top, 1 right, 2 bottom, 3 left).
class ViewerRegion {
  public:
    ViewerRegion(const Rectangle& rect, int32_t side, int32_t value)
        : m_rect(rect), m_side(side), m_value(value) {}

    // The length along the docked edge.
    float getExtent() const;
    // The depth away from the docked edge.
    float getThickness() const;
    // The coordinate of the edge at the screen's side, and of the opposite one.
    float getOuterEdge() const;
    float getInnerEdge() const;

    const Rectangle& rect() const { return m_rect; }
    int32_t side() const { return m_side; }
    int32_t value() const { return m_value; }

  private:
    Rectangle m_rect;
    int32_t m_side;
    int32_t m_value;
};

}  // namespace qz
