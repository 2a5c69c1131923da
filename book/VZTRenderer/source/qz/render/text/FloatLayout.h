// The float queries the paragraph layout asks before floats are laid out: whether a style
// makes its content a float that may break across pages, whether an object anchored in the
// text floats, and the float flag bits.
#pragma once

#include <utility>

#include <cstdint>

namespace qzsdk {
class __PropertyList;
class IStructure;
}  // namespace qzsdk

namespace qz {

class RenderPropertyList;

namespace text {
struct LineSlot;
struct FloatExtents;
}  // namespace text

class FloatLayout {
  public:
    // The float property's flags.
    static constexpr uint32_t kLeft = 0x1;
    static constexpr uint32_t kRight = 0x2;
    static constexpr uint32_t kCenter = 0x4;
    static constexpr uint32_t kTop = 0x10;
    static constexpr uint32_t kBottom = 0x20;
    static constexpr uint32_t kMiddle = 0x40;
    static constexpr uint32_t kSnapBlock = 0x100;

    // The float flags of a property list; 0 when it sets none.
    static uint32_t floatFlags(const qzsdk::__PropertyList& list);
    // Flags that make a float: a side or vertical placement in the low byte, or a snap block.
    static bool isFloat(uint32_t flags) { return (flags & 0xFFu) != 0 || flags == kSnapBlock; }
    // The structure's own properties make it a float.
    static bool isFloatStructure(qzsdk::IStructure& structure);
    // Some list of the style's chain (the style, then its parents in turn) floats and lets its
    // content break (break_inside auto; avoid by default).
    static bool isBreakableFloat(const RenderPropertyList& style);
    static bool isBreakableFloat(const qzsdk::__PropertyList& list);

    // Which sides of floats a block must move below, {clearRight, clearLeft}: the sides its
    // qz.float_clear names when a float there narrowed its band, the side it floats to when
    // the band does not start at the top of the floats there, and, when the band is narrower
    // than leastWidth (when given), the side whose floats end first. Floats continued from
    // the previous page are not told apart yet, so ignoreContinued changes nothing.
    static std::pair<bool, bool> getClearance(const text::LineSlot& slot,
                                              const RenderPropertyList& style,
                                              const text::FloatExtents& extents,
                                              const float* leastWidth, bool ignoreContinued);
};

}  // namespace qz
