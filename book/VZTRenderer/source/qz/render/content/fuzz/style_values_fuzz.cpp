// Style values from a book, as arbitrary kinds and payloads on a chain of render property
// lists, resolved through every rotation: lengths, box sides, colours, fitting, shadows, text
// paint, language and script.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/TextPaint.h"
#include "qz/render/content/StyleTextPaint.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/base/RenderLog.h"
#include "qz/tables/Language.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Feeds arbitrary property values through the style resolving code, looking for crashes rather
// than checking results. The input's first two bytes choose the depth of a parent chain of lists
// and a reference length; eight-byte records then set properties on those lists, and the leftover
// bytes become a language tag. Only when the chain is filled does resolveAll read it, starting
// from the last list, whose ancestors are the others. resolveAll refers to some of these names by
// position, so new ones belong at the end.
constexpr qzsdk::PropertyName kNames[] = {
    qzSymbol("margin_top"),
    qzSymbol("margin_right"),
    qzSymbol("margin_bottom"),
    qzSymbol("margin_left"),
    qzSymbol("padding_top"),
    qzSymbol("padding_left"),
    qzSymbol("border_weight_top"),
    qzSymbol("border_style_top"),
    qzSymbol("border_weight_right"),
    qzSymbol("border_style_right"),
    qzSymbol("width"),
    qzSymbol("height"),
    qzSymbol("PRIVATE_view_width"),
    qzSymbol("PRIVATE_view_height"),
    qzSymbol("qz.min_aspect_ratio"),
    qzSymbol("qz.max_aspect_ratio"),
    qzSymbol("font_size"),
    qzSymbol("line_height"),
    qzSymbol("font_weight"),
    qzSymbol("font_scale"),
    qzSymbol("text_color"),
    qzSymbol("stroke_color"),
    qzSymbol("stroke_width"),
    qzSymbol("fill_opacity"),
    qzSymbol("fill_color"),
    qzSymbol("layout_hints"),
    qzSymbol("hang_punctuation"),
    qzSymbol("color"),
    qzSymbol("blur"),
    qzSymbol("spread"),
    qzSymbol("language"),
    qzSymbol("margin"),
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

// Reads big-endian numbers from the input: the bytes 01 02 taken as two give 258. take does not
// check bounds, so callers ask has first; that also keeps at from passing size, without which the
// subtraction in has would wrap. A take of more than four bytes would lose the leading ones.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool has(size_t n) const { return size - at >= n; }
    uint32_t take(size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v = (v << 8) | data[at++];
        return v;
    }
};

std::shared_ptr<qz::RenderPropertyList> newList() {
    // The cast names the book pointer constructor; these lists belong to no book.
    return std::make_shared<qz::RenderPropertyList>(
        static_cast<const qzsdk::IDigitalBook*>(nullptr));
}

void resolveAll(std::shared_ptr<qz::RenderPropertyList> const& list, float reference) {
    const qz::MeasureContext context(list, reference);
    // Covers the four quarter turns, with a fresh view and box for each.
    for (int turns = 0; turns < 4; ++turns) {
        const qz::OrientedPropertyList view(list, turns);
        qz::BoxEdges box;
        // Positions 0, 3, 2 and 1 are the top, left, bottom and right margins, in the order this
        // call passes them.
        qz::BoxEdges::readFromProperties(box, view, kNames[0], kNames[3], kNames[2], kNames[1],
                                         PropertyValue::Unset);
        box.resolveScaled(context, context, 0.5f, 2.0f);
        (void)box.remainingWidth(context);
        for (qzsdk::PropertyName name : kNames) {
            (void)qz::asMeasure(view.getProperty(name), context);
            (void)view.getColor(name, PropertyValue::Unset);
        }
    }
    qz::OrientedPropertyList view(list, 1);
    // Positions 10 and 11 are width and height.
    qz::fitLengthsInto({kNames[10], kNames[11]}, context, view, reference, {1.0f, 2.0f});
    (void)list->collectPropertyValues(qzSymbol("layout_hints"), true);
    (void)qz::isHangPunctuationEnabled(list.get());
    qz::ShadowRecord shadow;
    const qz::RenderPropertyList* raw = list.get();
    (void)qz::resolveShadow(shadow, reference, raw, list->getProperties());
    qz::TextPaint paint;
    qz::StyleTextPaint::fromStyle(paint, reference, *list);
    (void)list->getScript();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        // Runs once per process, before the first list is made, although the fuzzer calls this
        // function many times.
        qzsdk::__PropertyList::initialize();
        // Values that are no lengths are logged; the run stays quiet.
        qz::setLogLevel(1);
        return true;
    }();
    (void)ready;
    Reader in{data, size};
    if (!in.has(2)) return 0;
    // Depth is 1 to 3 and the reference 0 to 1020 in steps of 4: bytes 05 19 give 3 lists and a
    // reference of 100.
    const size_t depth = 1 + in.take(1) % 3;
    const float reference = static_cast<float>(in.take(1)) * 4.0f;
    std::vector<std::shared_ptr<qz::RenderPropertyList>> chain;
    for (size_t i = 0; i < depth; ++i) {
        auto list = newList();
        // Each list hangs below the one before it, so the front is the root and the back the
        // deepest child.
        if (!chain.empty()) list->setParent(chain.back());
        chain.push_back(list);
    }
    // Records of a list index, a name index, a kind and a payload.
    while (in.has(8)) {
        auto& list = *chain[in.take(1) % depth];
        const qzsdk::PropertyName name = kNames[in.take(1) % kNameCount];
        const uint32_t kind = in.take(2);
        const uint32_t payload = in.take(4);
        // The flag comes from the payload's lowest bit, so a record needs no ninth byte; odd
        // payloads pass true.
        list.setProperty(name, PropertyValue(kind, payload), (payload & 1) != 0);
    }
    // What is left is a language tag.
    const std::string tag(reinterpret_cast<const char*>(data + in.at), size - in.at);
    char region[4];
    (void)qz::Language::lookup(tag.c_str(), region, sizeof region);
    chain.back()->setProperty(
        qzSymbol("language"),
        PropertyValue::fromString(qzsdk::__PropertyList::gApplicationWideStringTable, tag.c_str(),
                                  static_cast<int>(tag.size())),
        false);
    // The root gets a resolution from -300 to 720, so zero and negative values occur: a reference
    // of 300 gives 0.
    chain.front()->setDpi(static_cast<int>(reference) - 300);
    resolveAll(chain.back(), reference);
    return 0;
}
