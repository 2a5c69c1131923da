// The properties of one model object or style: an open-addressed table from property name
// to value, a presence mask of the most used properties, and shared links to the style the
// list is based on and to the list of its container parent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "qzds/StringTable.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class IDigitalBook;
class IStyle;

class __PropertyList {
  public:
    // Result of the style and parent setters when the link would make the list reach
    // itself again.
    static constexpr int kCyclicLink = 1;

    explicit __PropertyList(IDigitalBook const* book);
    ~__PropertyList();
    __PropertyList(__PropertyList const&) = delete;
    __PropertyList& operator=(__PropertyList const&) = delete;

    // Process-wide tables: attributes, defaults and the string table of lists without a book.
    static void initialize();
    static void terminate();
    static std::shared_ptr<__PropertyList> gDefaultProperties;
    static qzds::IStringTable* gApplicationWideStringTable;
    // One attribute byte per property id: bits 0-6 the presence bit (64: none), bit 7 set
    // when the property does not propagate from a container parent.
    static std::vector<std::uint8_t> gPropertyAttributes;

    PropertyValue getProperty(PropertyName name, bool* notLocal = nullptr) const;
    PropertyValue getProperty(ElementTypeExt name) const;
    PropertyValue getPropertyDefault(PropertyName name, PropertyValue const& fallback) const;
    PropertyValue getPropertyDefault(ElementTypeExt name, PropertyValue const& fallback) const;
    bool hasProperty(PropertyName name, bool transitive) const;
    bool hasProperty(ElementTypeExt name, bool transitive) const;
    bool existsIncludingAncestor(PropertyName name) const;
    void setProperty(PropertyName name, PropertyValue const& value, bool absolute = false,
                     bool* fontChanged = nullptr);
    void setProperty(ElementTypeExt name, PropertyValue const& value);
    bool unsetProperty(PropertyName name, bool withStyles);
    bool unsetProperty(ElementTypeExt name, bool withStyles);
    bool nothingSet() const;
    std::uint64_t getLocalBits() const;
    std::uint64_t getTransitiveBits() const;
    static bool isPropagated(ElementTypeExt name);

    std::shared_ptr<__PropertyList> const& getParentProperties() const { return parent_; }
    // 0, or kCyclicLink (link unchanged) when this list would become its own ancestor.
    int setParentProperties(std::shared_ptr<__PropertyList> const& parent) const;
    std::shared_ptr<__PropertyList> const& getStyleProperties() const { return style_; }
    // 0 when attached or nothing to do; kCyclicLink when the style is, or is based on,
    // this list; 13 when the book has no such style.
    int setBasedOnStyle(SymbolID id);
    int updateStyle(std::shared_ptr<IStyle> const& style);
    qzds::IStringTable const* getStringTable() const;
    IDigitalBook const* getBook() const { return book_; }

    std::shared_ptr<__PropertyList> duplicate() const;
    static std::shared_ptr<__PropertyList> copyDefaultProperties();
    void applyPropertiesExcept(__PropertyList const* source, __PropertyList const* except,
                               bool absolute);
    static bool applyAllDefaultPropertiesTo(std::shared_ptr<__PropertyList> const& list);

    bool hasConditionalProperties() const;
    bool hasConditionalExpressions() const;
    // Applies, in order, the conditional property lists whose conditions hold in the
    // context, then removes the conditional properties.
    void resolveConditionalProperties(ICondition::IConditionContext const* context);

    void getAllPropertyNames(std::set<PropertyName>& names, __PropertyList const* stop) const;
    static __PropertyList const* getLowestCommonParentPropertyList(__PropertyList const* a,
                                                                   __PropertyList const* b);
    bool operator==(__PropertyList const& other) const;
    bool operator!=(__PropertyList const& other) const { return !(*this == other); }
    bool operator==(std::shared_ptr<__PropertyList> const& other) const {
        return other && *this == *other;
    }
    bool operator!=(std::shared_ptr<__PropertyList> const& other) const {
        return !(*this == other);
    }
    void getLocalProperties(std::vector<std::pair<PropertyName, PropertyValue>>& out) const;
    void print(FILE* file, int indent) const;

    std::uint16_t count() const { return count_; }
    unsigned capacity() const { return 1u << log2Capacity_; }
    bool usesInlineTable() const { return table_ == inline_; }

  private:
    struct Entry {
        PropertyName name = 0;  // 0: empty slot
        PropertyValue value;
    };
    static constexpr unsigned kInlineSlots = 16;

    unsigned slotOf(PropertyName name) const;
    Entry const* findOwn(PropertyName name) const;
    Entry const* lookup(PropertyName name) const;
    PropertyValue resolve(PropertyName name, PropertyValue const& fallback, int depth) const;
    PropertyValue resolveFontSize(PropertyValue const& fallback) const;
    void insert(PropertyName name, PropertyValue const& value);
    bool removeOwn(PropertyName name);
    void grow();
    void setFloat(PropertyValue const& value);
    void setFontSize(PropertyValue const& value, bool absolute);
    bool reaches(__PropertyList const* target, bool viaParents) const;
    void printLines(FILE* file, int indent, int depth) const;
    void printValue(FILE* file, int indent, char const* name, PropertyValue const& value,
                    int depth) const;

    std::uint64_t mask_ = 0;
    Entry* table_;
    std::uint16_t count_ = 0;
    std::uint8_t log2Capacity_ = 4;
    Entry inline_[kInlineSlots];
    std::unique_ptr<Entry[]> heap_;
    mutable std::shared_ptr<__PropertyList> parent_;
    std::shared_ptr<__PropertyList> style_;
    IDigitalBook const* book_;
};

std::shared_ptr<__PropertyList> createNewPropertyList(IDigitalBook const* book);

}  // namespace qzsdk
