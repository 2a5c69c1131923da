// Vector scenes from a book, as arbitrary shape and clip elements (path data of any length and
// number kind, fill and clip rules, dashes, transforms, clip indexes) read into shapes and
// drawn; and the same bytes read as a vector icon picture and drawn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/IconKinds.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Turns fuzz bytes into a scene of shape and clip elements, builds them and draws them on a small
// canvas. SceneBytes supplies the values, sceneElement gathers them into one property list, and
// the entry point sorts each element into the shape list or the clip list. Clip paths are built
// before the shapes, because the build context points at them. The untouched input is then tried a
// second time as an icon picture.
constexpr qzsdk::PropertyName kSceneNames[] = {
    qzSymbol("path"),          qzSymbol("stroke_width"),     qzSymbol("stroke_color"),
    qzSymbol("fill_color"),    qzSymbol("clip_path_index"),  qzSymbol("clip_rule"),
    qzSymbol("fill_rule"),     qzSymbol("stroke_linecap"),   qzSymbol("stroke_linejoin"),
    qzSymbol("stroke_dasharray"), qzSymbol("stroke_dashoffset"), qzSymbol("stroke_miterlimit"),
    qzSymbol("transform"),     qzSymbol("transform_origin"), qzSymbol("type"),
};
constexpr qzsdk::SymbolID kSceneSymbols[] = {
    qzSymbol("shape"), qzSymbol("non_zero"), qzSymbol("even_odd"), qzSymbol("none"),
    qzSymbol("round"), qzSymbol("butt"),     qzSymbol("square"),   qzSymbol("bevel"),
    qzSymbol("text"),
};

// Reads the fuzz input front to back; zeros once it is used up.
class SceneBytes {
  public:
    SceneBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    // Past the end this yields 0, so callers can read without checking; their loops test empty to
    // stop.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    float number() {
        int16_t v = 0;
        v = static_cast<int16_t>(byte() | (byte() << 8));
        // Quarter steps give fractions from -8192 to 8191.75: a raw 6 becomes 1.5.
        return static_cast<float>(v) / 4.0f;
    }
    // The first byte modulo 6 selects the kind, and 5 leaves the value unset. On exhausted input
    // the result is 0 px, since each read gives 0.
    PropertyValue value() {
        switch (byte() % 6) {
            case 0: return PropertyValue::fromFloat(number(), PropertyValue::px);
            case 1: return PropertyValue::fromInt(static_cast<int>(number()), PropertyValue::px);
            case 2: return PropertyValue::fromSymbol(kSceneSymbols[byte() % std::size(kSceneSymbols)]);
            case 3: return list();
            // Repeats one byte in all four colour channels: 0x80 gives 0x80808080.
            case 4: return PropertyValue::fromUnsignedInt(byte() * 0x01010101u);
            default: return PropertyValue::Unset;
        }
    }
    PropertyValue list() {
        std::vector<PropertyValue> items;
        // At most 255 items; the loop ends earlier if the input runs out, so a large count cannot
        // pad the list with zeros.
        const size_t n = byte();
        const bool floats = (byte() & 1) != 0;
        for (size_t i = 0; i < n && !empty(); ++i) {
            items.push_back(floats ? PropertyValue::fromFloat(number(), PropertyValue::px)
                                   : PropertyValue::fromInt(static_cast<int>(number()) % 6,
                                                            PropertyValue::px));
        }
        return PropertyValue::fromList(items);
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

std::shared_ptr<qzsdk::__PropertyList> sceneElement(SceneBytes& in) {
    auto element = std::make_shared<qzsdk::__PropertyList>(nullptr);
    // Set first so that an element is a shape by default; "type" is also among the random names,
    // so a later value may be written over it.
    element->setProperty(qzSymbol("type"), PropertyValue::fromSymbol(qzSymbol("shape")));
    const size_t n = in.byte() % 8;
    for (size_t i = 0; i < n && !in.empty(); ++i) {
        element->setProperty(kSceneNames[in.byte() % std::size(kSceneNames)], in.value());
    }
    return element;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        qzsdk::__PropertyList::initialize();
        return true;
    }();
    (void)once;
    SceneBytes in(data, size);
    std::vector<PropertyValue> shapes;
    std::vector<PropertyValue> clips;
    // Each pass consumes at least one byte, so the loop ends even when every element becomes a
    // clip and the shape count stays at 0.
    while (!in.empty() && shapes.size() < 16) {
        auto element = sceneElement(in);
        // One value in four makes the element a clip path. An element that used up the input
        // always becomes one, because the read then gives 0.
        if (in.byte() % 4 == 0) {
            auto clip = std::make_shared<qzsdk::__PropertyList>(nullptr);
            clip->setProperty(qzSymbol("clip_path"),
                              PropertyValue::fromList({PropertyValue::fromPropertyList(element)}));
            clips.push_back(PropertyValue::fromPropertyList(clip));
        } else {
            shapes.push_back(PropertyValue::fromPropertyList(element));
        }
    }
    qzsdk::__PropertyList scene(nullptr);
    scene.setProperty(qzSymbol("shape_list"), PropertyValue::fromList(shapes));
    scene.setProperty(qzSymbol("clip_path_list"), PropertyValue::fromList(clips));
    const auto clipPaths = qz::createZRVClipPaths(scene, qz::ZRVGlyphHandler());
    qz::ZRVBuildContext context;
    // The context holds only a pointer, so clipPaths must stay alive while the shapes are built;
    // being declared before them, it also outlives them.
    context.clipPaths = &clipPaths;
    context.referenceSize = {64.0f, 64.0f};
    std::vector<std::unique_ptr<qz::ZRVShape>> built;
    qz::createZRVShapes(built, scene, context);
    qz::__CairoCanvas canvas(32, 32, qz::kBufferRGB24, nullptr, 0);
    for (auto& shape : built) qz::drawShape(*shape, canvas, qz::ZRVDrawContext{});

    // Reads from the start of the input again, not from where SceneBytes stopped. Bytes that give
    // no picture are skipped, and an icon is drawn over the scene on the same canvas.
    if (auto picture = qz::readVectorIconPicture(reinterpret_cast<const char*>(data), size)) {
        qz::VectorIcon icon(picture);
        icon.setScale(0.5);
        icon.draw(canvas, 1.0f, 1.0f);
    }
    return 0;
}
