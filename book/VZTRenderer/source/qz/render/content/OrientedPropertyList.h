// A view of a shared render property list rotated by a number of quarter turns: side,
// corner and axis property names and aspect ratios are remapped on every read and write, and
// a border weight reads as 0 while the border style of its side is none or null.
#pragma once

#include <memory>
#include <vector>

#include "qzsdk/PropertyValue.h"

namespace qz {

class Container;
class RenderPropertyList;

// The count of quarter turns between logical and physical box sides (sides 0 top, 1 right,
// 2 bottom, 3 left). Results are taken modulo 4.
class QuarterTurns {
  public:
    constexpr QuarterTurns() = default;
    constexpr explicit QuarterTurns(int turns) : turns_(turns) {}

    constexpr int value() const { return turns_; }
    constexpr operator int() const { return turns_; }

    // The physical side of a logical side.
    constexpr int toPhysicalSide(int side) const { return (turns_ + side) & 3; }
    // The rotation between two orientations.
    constexpr int difference(QuarterTurns other) const { return (turns_ - other.turns_) & 3; }
    // The turns of a writing mode over a base: vertical_lr 3, vertical_rl 1, any other 0.
    static QuarterTurns fromWritingMode(qzsdk::SymbolID writingMode, int base);

  private:
    int turns_ = 0;
};

class OrientedPropertyList {
  public:
    OrientedPropertyList(std::shared_ptr<const RenderPropertyList> list);
    OrientedPropertyList(std::shared_ptr<const RenderPropertyList> list, int turns);
    OrientedPropertyList(std::shared_ptr<RenderPropertyList> const& list);
    OrientedPropertyList(std::shared_ptr<RenderPropertyList> const& list, int turns);
    // The list must be held by a shared pointer (std::bad_weak_ptr otherwise).
    explicit OrientedPropertyList(const RenderPropertyList* list);
    OrientedPropertyList(const RenderPropertyList* list, int turns);
    explicit OrientedPropertyList(RenderPropertyList* list);
    OrientedPropertyList(RenderPropertyList* list, int turns);
    // The container's shared render property list, unrotated.
    explicit OrientedPropertyList(Container const& container);
    OrientedPropertyList(OrientedPropertyList const&) = default;
    OrientedPropertyList& operator=(OrientedPropertyList const&) = default;

    std::shared_ptr<const RenderPropertyList> const& getPropertyList() const { return list_; }
    QuarterTurns getQuarterTurns() const { return turns_; }

    // The value of the mapped name, unset (or the default) when nothing is found; border
    // weights follow the border-style rule.
    qzsdk::PropertyValue getProperty(qzsdk::PropertyName name) const;
    qzsdk::PropertyValue getProperty(qzsdk::PropertyName name,
                                     qzsdk::PropertyValue const& fallback) const;
    qzsdk::PropertyValue getProperty(qzsdk::PropertyName name, qzsdk::PropertyValue const& fallback,
                                     bool borderStyleRule) const;
    bool hasProperty(qzsdk::PropertyName name, bool transitive) const;
    bool existsIncludingAncestor(qzsdk::PropertyName name) const;
    // A colour as 32-bit ARGB: numbers below 0x1000000 made opaque, none transparent, any
    // other value opaque black.
    uint32_t getColor(qzsdk::PropertyName name, qzsdk::PropertyValue const& fallback) const;
    int getDpi() const;

    void setProperty(qzsdk::PropertyName name, qzsdk::PropertyValue const& value, bool flag) const;
    void setPropertyIfAbsent(qzsdk::PropertyName name, qzsdk::PropertyValue const& value,
                             bool flag) const;
    void unsetProperty(qzsdk::PropertyName name) const;
    // Copies each named property (list ended by the name 0), mapped by this view, that the
    // source holds into this view's list; with remove it is then unset in the source. The
    // first form stores and removes exactly the named entries; the second goes through the
    // named setters (shorthands and font changes handled).
    void moveProperties(RenderPropertyList& source, const qzsdk::ElementTypeExt* names,
                        bool remove) const;
    void moveProperties(RenderPropertyList& source, const qzsdk::PropertyName* names,
                        bool remove) const;

    // The name a property has under this view.
    qzsdk::PropertyName mapName(qzsdk::PropertyName name) const;
    // Whether a quarter turn changes the name, or the name is an aspect ratio.
    static bool isOrientationDependent(qzsdk::PropertyName name);

  private:
    RenderPropertyList* mutableList() const;
    qzsdk::PropertyValue convertAspect(qzsdk::PropertyName name, qzsdk::PropertyValue value) const;

    std::shared_ptr<const RenderPropertyList> list_;
    QuarterTurns turns_;
};

// Records the names the renderer gave its page-margin properties, so that views rotate them
// like the other sides.
void registerPageMarginNames(qzsdk::PropertyName top, qzsdk::PropertyName right,
                             qzsdk::PropertyName bottom, qzsdk::PropertyName left);

// hasProperty(width, true), else hasProperty(min_width, true).
bool hasWidthOrMinWidth(OrientedPropertyList const& view);

}  // namespace qz
