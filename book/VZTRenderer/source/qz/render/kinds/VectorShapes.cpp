// The readers of vector scenes: path data, shapes with their style, clip paths and the cache
// of bundle paths.
#include "qz/render/kinds/VectorShapes.h"

#include <algorithm>
#include <cmath>

#include "model/PathBundle.h"
#include "qz/graphics/CairoResources.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/ContentLog.h"
#include "qz/render/content/LengthMeasure.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::PropertyName kVecShapeList = qzsdk::qzSymbol("shape_list");
constexpr qzsdk::PropertyName kVecClipPathList = qzsdk::qzSymbol("clip_path_list");
constexpr qzsdk::PropertyName kVecClipPath = qzsdk::qzSymbol("clip_path");
constexpr qzsdk::PropertyName kVecType = qzsdk::qzSymbol("type");
constexpr qzsdk::PropertyName kVecShape = qzsdk::qzSymbol("shape");
constexpr qzsdk::PropertyName kVecPath = qzsdk::qzSymbol("path");
// The bundle's id is under the Ion system symbol `name`.
constexpr qzsdk::PropertyName kVecName = 4;
constexpr qzsdk::PropertyName kVecIndex = qzsdk::qzSymbol("index");
constexpr qzsdk::PropertyName kVecStrokeWidth = qzsdk::qzSymbol("stroke_width");
constexpr qzsdk::PropertyName kVecStrokeColor = qzsdk::qzSymbol("stroke_color");
constexpr qzsdk::PropertyName kVecFillColor = qzsdk::qzSymbol("fill_color");
constexpr qzsdk::PropertyName kVecClipPathIndex = qzsdk::qzSymbol("clip_path_index");
constexpr qzsdk::PropertyName kVecClipRule = qzsdk::qzSymbol("clip_rule");
constexpr qzsdk::PropertyName kVecFillRule = qzsdk::qzSymbol("fill_rule");
constexpr qzsdk::PropertyName kVecLineCap = qzsdk::qzSymbol("stroke_linecap");
constexpr qzsdk::PropertyName kVecLineJoin = qzsdk::qzSymbol("stroke_linejoin");
constexpr qzsdk::PropertyName kVecDashArray = qzsdk::qzSymbol("stroke_dasharray");
constexpr qzsdk::PropertyName kVecDashOffset = qzsdk::qzSymbol("stroke_dashoffset");
constexpr qzsdk::PropertyName kVecMiterLimit = qzsdk::qzSymbol("stroke_miterlimit");
constexpr qzsdk::PropertyName kVecTransform = qzsdk::qzSymbol("transform");
constexpr qzsdk::PropertyName kVecTransformOrigin = qzsdk::qzSymbol("transform_origin");
constexpr qzsdk::PropertyName kVecLeft = qzsdk::qzSymbol("left");
constexpr qzsdk::PropertyName kVecTop = qzsdk::qzSymbol("top");
constexpr qzsdk::SymbolID kVecNonZero = qzsdk::qzSymbol("non_zero");
constexpr qzsdk::SymbolID kVecEvenOdd = qzsdk::qzSymbol("even_odd");
constexpr qzsdk::SymbolID kVecNone = qzsdk::qzSymbol("none");
constexpr qzsdk::SymbolID kVecRound = qzsdk::qzSymbol("round");
constexpr qzsdk::SymbolID kVecButt = qzsdk::qzSymbol("butt");
constexpr qzsdk::SymbolID kVecSquare = qzsdk::qzSymbol("square");
constexpr qzsdk::SymbolID kVecMiter = qzsdk::qzSymbol("miter");
constexpr qzsdk::SymbolID kVecBevel = qzsdk::qzSymbol("bevel");
// Largest difference that makeZRVTransform still treats as equal when it picks a matrix's tag; the
// entries themselves are not rounded.
constexpr double kVecTolerance = 1e-4;

// The comparison is strict and false for NaN, so a matrix with a NaN entry fails these checks and
// is never tagged as an identity.
bool vecNear(double a, double b) {
    return std::fabs(a - b) < kVecTolerance;
}

// The colour a theme gives a book colour against the background; the book colour itself
// without a theme.
// The book's colour made opaque, then kept readable against the background by the theme.
uint32_t adaptVectorColor(uint32_t color, const ZRVBuildContext& context) {
    // A zero top byte is read as a colour written without alpha: 0x00336699 becomes 0xff336699,
    // while 0x80336699 keeps its half transparency. A book therefore cannot ask for a fully
    // transparent colour here.
    if ((color >> 24) == 0) color |= 0xff000000u;
    return context.theme ? context.theme->ensureContrast(color, context.backgroundColor) : color;
}

uint32_t themeTextColor(const ZRVBuildContext& context) {
    // Opaque black stands in when the scene has no theme.
    return context.theme ? context.theme->getColor0() : 0xff000000u;
}

// The geometry of a `shape` element: an inline path, or a group over a cached bundle path.
std::unique_ptr<ZRVShape> buildPathGeometry(const PropertyValue& path,
                                            const ZRVBuildContext& context) {
    // A property list is a reference into a bundle, while an inline path is a plain list and takes
    // the branch at the end.
    if (auto reference = path.asPropertyList()) {
        const PropertyValue name = reference->getProperty(kVecName);
        if (!name.isSymbol() && !name.isString()) return nullptr;
        const PropertyValue index = reference->getProperty(kVecIndex);
        const int at = index.isNumber() ? index.asInt() : 0;
        // Checked before the cast to unsigned, where -1 would turn into 4294967295 and be looked
        // up as a real index.
        if (at < 0) return nullptr;
        const ZRVPathCache::Key key{name.asUnsignedInt(), static_cast<uint32_t>(at)};
        std::shared_ptr<ZRVShape> shared = context.pathCache ? context.pathCache->find(key) : nullptr;
        if (!shared) {
            std::shared_ptr<qzsdk::IPathBundle> bundle;
            std::vector<PropertyValue> values;
            std::vector<float> floats;
            // The checks run left to right and each relies on the one before: the bundle is only
            // asked for its path once it has been fetched. Both calls report success with 0. A
            // failure leaves before the insert, so nothing is cached for it and the next element
            // with the same key tries again.
            if (context.bookContent == nullptr ||
                context.bookContent->getPathBundle(key.bundle, bundle) != 0 || !bundle ||
                bundle->getPath(key.index, values) != 0 || !readZRVPathData(values, floats)) {
                return nullptr;
            }
            // The shape is stored without any style, because the key names only the geometry and
            // elements with different colours may share it.
            shared = makeShape(std::make_shared<ZRVCommandList>(std::move(floats)));
            if (context.pathCache) context.pathCache->insert(key, shared);
        }
        // styleVectorShape writes to the object returned here. The fresh group takes those writes,
        // so the stroke, fill and transform of one element do not leak into other elements that
        // show the same cached shape.
        auto group = std::make_unique<ZRVGroup>();
        group->addChild(shared);
        return group;
    }
    // Inline data has no key to cache it under, so each element gets a shape of its own and needs
    // no group around it.
    std::vector<float> floats;
    if (!readZRVPathValue(path, floats)) return nullptr;
    return makeShape(std::make_shared<ZRVCommandList>(std::move(floats)));
}

void applyVectorClip(ZRVShape& shape, const qzsdk::__PropertyList& element,
                     const ZRVBuildContext& context) {
    const PropertyValue index = element.getProperty(kVecClipPathIndex);
    if (!index.isNumber()) return;
    const int i = index.asInt();
    // The sign is tested before the cast to size_t, so the comparison with the size sees only
    // values from zero up. With three clip paths, 0 to 2 pass, and 3 or -1 is logged and leaves
    // the shape's clip as it was.
    if (context.clipPaths == nullptr || i < 0 ||
        static_cast<size_t>(i) >= context.clipPaths->size()) {
        logContentError("Wrong clipath index for ZRV Shape\n");
        return;
    }
    // The path is shared, not copied: shapes with the same index point to one path object, so
    // changing it through one of them would change the clip of the others.
    shape.clipPath = (*context.clipPaths)[static_cast<size_t>(i)];
    const PropertyValue rule = element.getProperty(kVecClipRule);
    // A missing rule counts as non_zero (1). A symbol that is neither of the two known rules gives
    // 0 instead of that default.
    if (!rule.isSymbol()) {
        shape.clipRule = 1;
    } else {
        const qzsdk::SymbolID r = rule.asUnsignedInt();
        shape.clipRule = r == kVecEvenOdd ? 2 : r == kVecNonZero ? 1 : 0;
    }
}

// Replaces the paint mode that styleVectorShape chose from the fill colour, so it has to run
// before the stroke is added to that mode. Without a rule, or with an unknown one, the earlier
// choice stands.
void applyVectorFillRule(ZRVShape& shape, const qzsdk::__PropertyList& element) {
    const PropertyValue rule = element.getProperty(kVecFillRule);
    if (!rule.isSymbol()) return;
    const qzsdk::SymbolID r = rule.asUnsignedInt();
    if (r == kVecNonZero) {
        shape.paintMode = kPaintFillNonZero;
    } else if (r == kVecEvenOdd) {
        shape.paintMode = kPaintFillEvenOdd;
    } else if (r == kVecNone) {
        shape.paintMode = kPaintNone;
    } else {
        logContentError("Illegal Path Fill Rule\n");
    }
}

// The numbers follow cairo's enumerations: caps are butt 0, round 1, square 2, and joins are miter
// 0, round 1, bevel 2. A missing or unknown symbol leaves the shape's present value.
void applyVectorLineStyle(ZRVShape& shape, const qzsdk::__PropertyList& element) {
    const PropertyValue cap = element.getProperty(kVecLineCap);
    if (cap.isSymbol()) {
        const qzsdk::SymbolID c = cap.asUnsignedInt();
        if (c == kVecRound) shape.lineCap = 1;
        if (c == kVecButt) shape.lineCap = 0;
        if (c == kVecSquare) shape.lineCap = 2;
    }
    const PropertyValue join = element.getProperty(kVecLineJoin);
    if (join.isSymbol()) {
        const qzsdk::SymbolID j = join.asUnsignedInt();
        if (j == kVecMiter) shape.lineJoin = 0;
        if (j == kVecBevel) shape.lineJoin = 2;
        if (j == kVecRound) shape.lineJoin = 1;
    }
}

// Array and offset may come separately. With neither, the shape's dash is left alone; with an
// array alone, the offset is 0; with an offset alone, the lengths the shape already has are kept
// and only their start moves.
void applyVectorDash(ZRVShape& shape, const qzsdk::__PropertyList& element) {
    const PropertyValue dashes = element.getProperty(kVecDashArray);
    const PropertyValue offset = element.getProperty(kVecDashOffset);
    std::vector<float> lengths;
    bool haveDash = false;
    if (!dashes.isUnset()) {
        std::vector<PropertyValue> const* items = nullptr;
        if (dashes.asList(&items) && items != nullptr) {
            // A book cannot make the renderer allocate without bound: the pattern is cut.
            const size_t n = std::min(items->size(), kMaxDashCount);
            for (size_t i = 0; i < n; ++i) lengths.push_back((*items)[i].asFloat());
            // Set for an empty list too, so an empty array replaces an existing dash instead of
            // keeping its lengths.
            haveDash = true;
        } else {
            logContentError("Dash Array in Shape Element is not a list\n");
        }
    }
    const float dashOffset = offset.isNumber() ? offset.asFloat() : 0.0f;
    if (haveDash || offset.isNumber()) {
        // The old lengths are copied out first, because the pointer leads into the dash that
        // setDash is about to replace.
        if (!haveDash && shape.dash() != nullptr) {
            const ZRVDash* old = shape.dash();
            lengths.assign(old->lengths, old->lengths + old->count);
        }
        shape.setDash(lengths.data(), static_cast<int>(lengths.size()), dashOffset);
    }
}

void applyVectorTransform(ZRVShape& shape, const qzsdk::__PropertyList& element,
                          const ZRVBuildContext& context) {
    const PropertyValue transform = element.getProperty(kVecTransform);
    std::vector<PropertyValue> const* items = nullptr;
    if (!transform.asList(&items) || items == nullptr) return;
    // Starts from the identity, so a short list changes only what it names: a list holding just 2
    // doubles the first entry and leaves the other five at 1, 0, 0, 1, 0, 0 in their places.
    float values[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    // Numbers past the sixth have no meaning and are ignored.
    for (size_t i = 0; i < std::min<size_t>(items->size(), 6); ++i) values[i] = (*items)[i].asFloat();
    GenericMatrix33<double> m = makeZRVTransform(values);
    const PropertyValue origin = element.getProperty(kVecTransformOrigin);
    if (auto list = origin.asPropertyList()) {
        // A missing left or top counts as zero. Each is measured against its own side of the
        // reference size, so 50% of a 200 by 100 scene gives 100 for left and 50 for top.
        const float left = asMeasure(list->getPropertyDefault(kVecLeft, PropertyValue::Zero),
                                     MeasureContext(nullptr, context.referenceSize.first));
        const float top = asMeasure(list->getPropertyDefault(kVecTop, PropertyValue::Zero),
                                    MeasureContext(nullptr, context.referenceSize.second));
        // Moves the origin to zero, applies the matrix, then moves back, which keeps the origin
        // point fixed. With a scale of 2 about (10, 10), the point (12, 10) goes to (2, 0), then
        // (4, 0), then (14, 10).
        GenericMatrix33<double> moved = GenericMatrix33<double>::translation(-left, -top);
        GenericMatrix33<double>::multiply(moved, m, moved);
        GenericMatrix33<double>::multiply(moved, GenericMatrix33<double>::translation(left, top),
                                          moved);
        // The tag made by makeZRVTransform described the matrix before the shifts. A pure scale
        // about a point other than zero now carries a translation as well, so the type has to be
        // worked out again.
        moved.classify();
        m = moved;
    }
    shape.setTransform(m);
}

// Stroke, fill, clip and line style of a built shape.
void styleVectorShape(ZRVShape& shape, const qzsdk::__PropertyList& element,
                      const ZRVBuildContext& in) {
    // Works on a copy so that the background chosen for this shape does not reach the caller's
    // context, which serves the whole scene.
    ZRVBuildContext context = in;
    // Must come before any colour is adapted, since adaptVectorColor measures contrast against
    // this background.
    if (!context.themeColors && context.theme) context.backgroundColor = context.theme->getColor1();
    const PropertyValue width = element.getProperty(kVecStrokeWidth);
    // Read before the stroke colour, because a width above zero is enough to stroke a shape that
    // names no colour.
    if (width.isNumber()) shape.strokeWidth = width.asFloat();
    bool stroked = false;
    const PropertyValue stroke = element.getProperty(kVecStrokeColor);
    if (stroke.isNumber()) {
        shape.strokeColor = adaptVectorColor(static_cast<uint32_t>(stroke.asInt()), context);
        // A colour counts as a stroke even when the width is zero, and that alone suppresses the
        // default fill below.
        stroked = true;
    } else if (shape.strokeWidth > 0.0f) {
        shape.strokeColor = themeTextColor(context);
        stroked = true;
    }
    const PropertyValue fill = element.getProperty(kVecFillColor);
    if (fill.isNumber()) {
        shape.paintMode = kPaintFillNonZero;
        // An explicit fill starts as non-zero; fill_rule may still change it to even-odd or none
        // further down.
        shape.fillColor = adaptVectorColor(static_cast<uint32_t>(fill.asInt()), context);
    } else if (!stroked) {
        // With neither fill nor stroke, the shape would not show, so it is filled in the text
        // colour. A shape that is only stroked stays unfilled.
        shape.paintMode = kPaintFillNonZero;
        shape.fillColor = themeTextColor(context);
    }
    applyVectorClip(shape, element, context);
    applyVectorFillRule(shape, element);
    // The stroke is an amount added to the fill mode, so this must follow applyVectorFillRule,
    // which would otherwise overwrite it. For example, kPaintFillEvenOdd becomes kPaintFillEvenOdd
    // + kPaintStroke. The range check keeps a mode that already includes the stroke from getting
    // it twice.
    if (shape.strokeWidth > 0.0f && (shape.strokeColor >> 24) != 0) {
        if (shape.paintMode >= kPaintNone && shape.paintMode <= kPaintFillEvenOdd) {
            shape.paintMode += kPaintStroke;
        } else {
            logContentError("Illegal Path Fill State\n");
        }
    }
    applyVectorLineStyle(shape, element);
    applyVectorDash(shape, element);
    const PropertyValue miter = element.getProperty(kVecMiterLimit);
    if (miter.isNumber()) shape.miterLimit = miter.asFloat();
    applyVectorTransform(shape, element, context);
}

// A path that keeps what earlier elements added when the replay of the next one begins a new
// path: the elements of one clip path add up to their union.
class AppendingClipPath : public AbstractPath {
  public:
    // Holds a reference only, so the target must outlive this object; replayIntoPath keeps it for
    // a single call.
    explicit AppendingClipPath(AbstractPath& target) : target_(target) {}
    void moveTo(float x, float y) override { target_.moveTo(x, y); }
    void lineTo(float x, float y) override { target_.lineTo(x, y); }
    void newPath() override {}
    void closePath() override { target_.closePath(); }
    void quadTo(float cx, float cy, float x, float y) override { target_.quadTo(cx, cy, x, y); }
    void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) override {
        target_.curveTo(x1, y1, x2, y2, x3, y3);
    }

  private:
    AbstractPath& target_;
};

// Replays path data into a path, after what it holds; numbers past the end of a cut-short
// command are not read.
void replayIntoPath(const std::vector<float>& floats, AbstractPath& path) {
    AppendingClipPath appending(path);
    runPathCommands(floats.data(), floats.size(), appending, 1.0f, 1.0f);
}

}  // namespace

// Null means the key is not cached. The result shares ownership, so a caller's shape stays alive
// after releasePaths empties the map.
std::shared_ptr<ZRVShape> ZRVPathCache::find(const Key& key) const {
    const auto found = shapes_.find(key);
    return found == shapes_.end() ? nullptr : found->second;
}

// emplace keeps the first entry: inserting under a key that is already present changes nothing,
// and the shape passed in is dropped.
void ZRVPathCache::insert(const Key& key, std::shared_ptr<ZRVShape> shape) {
    shapes_.emplace(key, std::move(shape));
}

bool readZRVPathData(const std::vector<PropertyValue>& values, std::vector<float>& out) {
    // Returns before out is touched, so a caller that ignores the result would still see its old
    // contents. It also guarantees that the second value read below exists.
    if (values.size() < 4) return false;
    const size_t n = std::min(values.size(), kMaxPathValues);
    // One value decides for the entire list, so numbers are not judged one by one: in 0, 12.5, 3,
    // 4 the 12.5 makes all four be read as floats.
    const bool floats = values[1].isFloat();
    // Replaces what a reused vector held. The reservation uses the capped count, so a longer list
    // cannot make it exceed 1048576 numbers.
    out.clear();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(floats ? values[i].asFloat() : static_cast<float>(values[i].asInt()));
    }
    return true;
}

bool readZRVPathValue(const PropertyValue& value, std::vector<float>& out) {
    std::vector<PropertyValue> const* items = nullptr;
    if (value.isUnset() || !value.asList(&items) || items == nullptr) return false;
    return readZRVPathData(*items, out);
}

GenericMatrix33<double> makeZRVTransform(const float v[6]) {
    GenericMatrix33<double> m;
    m.m00 = v[0];
    m.m01 = v[2];
    m.m10 = v[1];
    m.m11 = v[3];
    m.m20 = v[4];
    m.m21 = v[5];
    // Within the tolerance, 1, 0, 0, 1, 5, 0 is tagged as a translation and 2, 0, 0, 3, 0, 0 as a
    // scale. Adding a shift to that scale, as in 2, 0, 0, 3, 5, 0, makes it affine, because the
    // scale tag is given only without a shift.
    const bool linearIdentity =
        vecNear(v[1], 0.0) && vecNear(v[2], 0.0) && vecNear(v[0], 1.0) && vecNear(v[3], 1.0);
    const bool noShift = vecNear(v[4], 0.0) && vecNear(v[5], 0.0);
    const bool diagonal = vecNear(v[1], 0.0) && vecNear(v[2], 0.0);
    if (linearIdentity) {
        m.type = noShift ? kMatrixIdentity : kMatrixTranslation;
    } else {
        m.type = diagonal && noShift ? kMatrixScale : kMatrixAffine;
    }
    return m;
}

std::unique_ptr<ZRVShape> createZRVShape(qzsdk::SymbolID type, const qzsdk::__PropertyList& element,
                                         const ZRVBuildContext& context) {
    // Stays null when the geometry cannot be read or no handler takes the element, and styling is
    // then skipped.
    std::unique_ptr<ZRVShape> shape;
    if (type == kVecShape) {
        shape = buildPathGeometry(element.getProperty(kVecPath), context);
    } else if (context.containerHandler) {
        shape = context.containerHandler(element);
    }
    if (!shape) return nullptr;
    styleVectorShape(*shape, element, context);
    // Called last, once the stroke width, clip, dash and transform of the shape have been set.
    shape->place();
    return shape;
}

void createZRVShapes(std::vector<std::unique_ptr<ZRVShape>>& out, const qzsdk::__PropertyList& list,
                     const ZRVBuildContext& context) {
    std::vector<PropertyValue> const* items = nullptr;
    if (!list.getProperty(kVecShapeList).asList(&items) || items == nullptr) return;
    // Entries keep their list order in out, after whatever it already held. One bad entry is
    // skipped without stopping the rest, and a shape that could not be built leaves no null
    // behind.
    for (const PropertyValue& item : *items) {
        const auto element = item.asPropertyList();
        if (!element) continue;
        const PropertyValue type = element->getProperty(kVecType);
        if (!type.isSymbol()) {
            logContentError("ZRV Element without type\n");
            continue;
        }
        if (auto shape = createZRVShape(type.asUnsignedInt(), *element, context))
            out.push_back(std::move(shape));
    }
}

std::vector<std::shared_ptr<AbstractPath>> createZRVClipPaths(const qzsdk::__PropertyList& list,
                                                              const ZRVGlyphHandler& glyphHandler) {
    std::vector<std::shared_ptr<AbstractPath>> paths;
    std::vector<PropertyValue> const* entries = nullptr;
    if (!list.getProperty(kVecClipPathList).asList(&entries) || entries == nullptr) return paths;
    for (const PropertyValue& entry : *entries) {
        const auto entryList = entry.asPropertyList();
        std::vector<PropertyValue> const* elements = nullptr;
        if (!entryList || !entryList->getProperty(kVecClipPath).asList(&elements) ||
            elements == nullptr || elements->empty()) {
            continue;
        }
        std::shared_ptr<AbstractPath> path = createPath(0);
        if (!path) continue;
        // The only reset the path gets from this function: replayIntoPath swallows later ones, so
        // each element adds to those before it.
        path->newPath();
        for (const PropertyValue& item : *elements) {
            const auto element = item.asPropertyList();
            if (!element) continue;
            const PropertyValue type = element->getProperty(kVecType);
            if (!type.isSymbol()) {
                logContentError("Error: ZRV Element without type\n");
            } else if (type.asUnsignedInt() == kVecShape) {
                std::vector<float> floats;
                std::vector<PropertyValue> const* data = nullptr;
                if (element->getProperty(kVecPath).asList(&data) && data != nullptr) {
                    const size_t n = std::min(data->size(), kMaxPathValues);
                    for (size_t i = 0; i < n; ++i) floats.push_back((*data)[i].asFloat());
                    replayIntoPath(floats, *path);
                }
            } else if (glyphHandler) {
                // The handler's answer is not used: an element that adds nothing leaves the path
                // with what the others gave it.
                glyphHandler(*path, *element);
            }
            // Ends the current contour after each element, so an outline left open by one does not
            // run on into the next.
            path->closePath();
        }
        // The path is kept even if none of its elements added an outline.
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace qz
