// The float queries the paragraph layout asks before floats are laid out: whether a style
// makes its content a float that may break across pages, whether an object anchored in the
// text floats, and the float flag bits.
#pragma once

#include <cstdint>

namespace qzsdk {
class __PropertyList;
class IStructure;
}  // namespace qzsdk

namespace qz {

class RenderPropertyList;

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
};

}  // namespace qz
