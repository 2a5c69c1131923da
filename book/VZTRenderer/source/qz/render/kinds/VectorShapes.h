// Reading the vector scene of a book element into shapes: path data, shapes with their stroke,
// fill, clip, dash and transform, clip paths, and the document's cache of bundle paths.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/graphics/DrawingPaths.h"
#include "qz/graphics/ZRVObjects.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class __PropertyList;
class IBookContent;
}  // namespace qzsdk

namespace qz {

class Container;
class IColorTheme;

// The most numbers a dash array may carry; longer arrays are cut to this length.
inline constexpr size_t kMaxDashCount = 64;
// The most numbers one path may carry; the rest of a longer list is ignored.
inline constexpr size_t kMaxPathValues = 1u << 20;

// The document's shapes of bundle paths, keyed by (bundle id, index in the bundle). The cache
// is used by one thread at a time (the one that lays out or draws the document). As a store of
// the graphics layer's drawing paths it gives its shapes up when the session ends.
class ZRVPathCache : public DrawingPathStore {
  public:
    struct Key {
        qzsdk::SymbolID bundle = 0;
        uint32_t index = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            const uint32_t sum = key.bundle + key.index;
            return key.index + sum * (sum + 1) / 2;
        }
    };

    std::shared_ptr<ZRVShape> find(const Key& key) const;
    void insert(const Key& key, std::shared_ptr<ZRVShape> shape);
    size_t size() const { return shapes_.size(); }
    void releasePaths() override { shapes_.clear(); }

  private:
    std::unordered_map<Key, std::shared_ptr<ZRVShape>, KeyHash> shapes_;
};

// Builds the shape of an element whose type is not `shape` (a child container shown in the
// scene); null when it cannot.
using ZRVContainerHandler = std::function<std::unique_ptr<ZRVShape>(const qzsdk::__PropertyList&)>;
// Adds the outlines of an element that is not `shape` to a clip path; false when it cannot.
using ZRVGlyphHandler = std::function<bool(AbstractPath&, const qzsdk::__PropertyList&)>;

// What every shape of one scene is built against.
struct ZRVBuildContext {
    ZRVContainerHandler containerHandler;
    qzsdk::IBookContent* bookContent = nullptr;
    // The lengths `transform_origin` percentages resolve against (width for left, height for
    // top).
    std::pair<float, float> referenceSize{0.0f, 0.0f};
    const std::vector<std::shared_ptr<AbstractPath>>* clipPaths = nullptr;
    std::shared_ptr<IColorTheme> theme;
    uint32_t backgroundColor = 0xffffffffu;
    bool themeColors = true;
    ZRVPathCache* pathCache = nullptr;
};

// Path data to floats: all numbers as floats when the second one is a float, else all as
// integers. False (and nothing written) for fewer than four numbers; numbers past the limit
// are dropped.
bool readZRVPathData(const std::vector<qzsdk::PropertyValue>& values, std::vector<float>& out);
// The same from one value: false for an unset value or one that is not a list.
bool readZRVPathValue(const qzsdk::PropertyValue& value, std::vector<float>& out);

// Appends one shape per usable entry of the list's `shape_list`.
void createZRVShapes(std::vector<std::unique_ptr<ZRVShape>>& out, const qzsdk::__PropertyList& list,
                     const ZRVBuildContext& context);
// Builds the shape of one element of the given type; null when nothing was built.
std::unique_ptr<ZRVShape> createZRVShape(qzsdk::SymbolID type, const qzsdk::__PropertyList& element,
                                         const ZRVBuildContext& context);
// One clip path per usable entry of the list's `clip_path_list`. The elements of one entry are
// added to one path, so that the clip is their union.
std::vector<std::shared_ptr<AbstractPath>> createZRVClipPaths(const qzsdk::__PropertyList& list,
                                                              const ZRVGlyphHandler& glyphHandler);

// The glyph handler of a scene: adds the outlines of the glyphs shown by the child whose element
// id is the element's `source` (its lines and those of every container beneath it), placed in
// the scene's coordinates. False when no child has that id.
bool addContainerGlyphsToPath(AbstractPath& path, const qzsdk::__PropertyList& element,
                              const std::vector<Container*>& children);

// The matrix of a `transform` list (a, b, c, d, e, f over the identity values), tagged with a
// tolerance of 1e-4.
GenericMatrix33<double> makeZRVTransform(const float values[6]);

}  // namespace qz
