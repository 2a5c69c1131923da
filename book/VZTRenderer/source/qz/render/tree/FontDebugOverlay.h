// A diagnostic drawing of the fonts a page uses: a numbered, coloured flag at every change of
// font along the page's text lines, and a legend of the numbered font descriptions in two
// columns along the bottom of the page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz {

class __AbstractCanvas;
class Container;
class TextRun;

const char* fontWeightName(int key);
const char* fontStretchName(int key);
const char* fontStyleName(int key);

class FontDebugOverlay {
  public:
    static constexpr float kScale = 0.7f;
    static constexpr const char* kHeader = "#: Name, Size, Weight, Stretch, Style\n";
    static const std::array<uint32_t, 21> kPalette;

    // Built for one render of the page (its root container).
    explicit FontDebugOverlay(const Container& page);

    // Flags, then the legend.
    void draw(__AbstractCanvas& canvas);

    // The 1-based number of a font description, appending it when new.
    uint32_t numberOf(const std::string& description);
    // The opaque palette colour of a font number.
    static uint32_t colorOf(uint32_t number);
    // Family, whole size, weight, stretch and style of the run's font, joined by ", ".
    static std::string describe(const TextRun& run);
    // How many of n fonts the left legend column holds.
    static size_t leftColumnCount(size_t n) { return (n + 1) / 2; }
    // The legend's font size: from start down by 1 until the measured text fits, never below
    // 1 (a text that fits nowhere is drawn at size 1).
    static double fitFontSize(double start,
                              const std::function<std::pair<float, float>(double)>& measure,
                              float maxWidth, float maxHeight);

    const std::vector<std::string>& getFonts() const { return fonts_; }
    double getFontSize() const { return fontSize_; }

  private:
    void drawFlags(__AbstractCanvas& canvas);
    void drawLegend(__AbstractCanvas& canvas);
    void drawLegendColumn(__AbstractCanvas& canvas, size_t first, size_t count, float left,
                          bool header);

    std::vector<std::string> fonts_;
    double fontSize_ = 0.0;
    const Container& owner_;
    bool showHeader_ = true;
    bool skipBlankRuns_ = true;
};

}  // namespace qz
