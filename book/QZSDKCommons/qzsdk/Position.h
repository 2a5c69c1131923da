// Reading positions, ranges within one element, and ordered sets of ranges.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "qzds/PropertyValue.h"
#include "qzsdk/ElementOffset.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

// Ids of the position symbol table; at most kMaxPositionProperty.
using PositionElementName = std::uint32_t;

// The named properties of a position, keyed by position symbol ids.
class PositionPropertyList : public qzds::PropertyList {
  public:
    static constexpr std::uint32_t kMaxPositionProperty = 20;

    bool hasProperty(std::uint32_t id) const override;
    // 0x81000001 for a key above the limit or a value not valid for a position.
    int setProperty(std::uint32_t id, qzds::PropertyValue const& value) override;
    int getProperty(std::uint32_t id, qzds::PropertyValue& out) const override;
};

class Position {
  public:
    Position() = default;
    Position(ElementID element, ElementOffset const& offset) : element_(element), offset_(offset) {}

    ElementID getElementID() const { return element_; }
    ElementOffset const& getElementOffset() const { return offset_; }
    void setElementID(ElementID element) { element_ = element; }
    void setElementOffset(ElementOffset const& offset) { offset_ = offset; }
    std::shared_ptr<PositionPropertyList> const& getProperties() const { return properties_; }
    void setProperties(std::shared_ptr<PositionPropertyList> properties) {
        properties_ = std::move(properties);
    }

    // Makes the property list when missing; 38 for a value not valid for a position.
    int setProperty(PositionElementName name, qzds::PropertyValue& value);

    // Element and offset; the properties are not compared.
    bool operator==(Position const& other) const {
        return element_ == other.element_ && offset_ == other.offset_;
    }
    bool operator!=(Position const& other) const { return !(*this == other); }

  private:
    ElementID element_ = 0;
    ElementOffset offset_;
    std::shared_ptr<PositionPropertyList> properties_;
};

class PositionRange {
  public:
    PositionRange(Position const& start, ElementOffset const& length)
        : start_(start), length_(length) {}

    Position const& getStart() const { return start_; }
    ElementOffset const& getLength() const { return length_; }
    // A range whose length is not a valid length covers its whole element.
    bool contains(Position const& position) const;
    bool mergeWith(PositionRange const& other);

  private:
    Position start_;
    ElementOffset length_;
};

class __PositionSet {
  public:
    using Ranges = std::multimap<ElementID, std::pair<ElementOffset, ElementOffset>>;
    using iterator = Ranges::iterator;
    using const_iterator = Ranges::const_iterator;

    void add(PositionRange const& range);
    void addAll(__PositionSet const& other);
    void clear() { ranges_.clear(); }
    std::pair<iterator, iterator> equal_range(ElementID element) {
        return ranges_.equal_range(element);
    }
    std::pair<const_iterator, const_iterator> equal_range(ElementID element) const {
        return ranges_.equal_range(element);
    }
    bool contains(Position const& position) const;
    void removeLastLength(ElementID element, int n);
    // 13 with (0, 0) when no range of the element meets [first, last].
    int intersection(ElementID element, int first, int last, std::pair<int, int>& out) const;
    Position first() const;
    void print() const {}
    std::size_t size() const { return ranges_.size(); }
    Ranges const& ranges() const { return ranges_; }

  private:
    Ranges ranges_;
};

}  // namespace qzsdk
