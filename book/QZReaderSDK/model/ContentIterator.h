// The content iterators: one structure at a time through the content of a list of
// sections in reading order, the tree of page templates, child structures, story lines,
// components and alternate content flattened into one list per section. Structures that
// their conditions exclude, and everything below them, are left out.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "content/IContentIterator.h"
#include "qzsdk/Condition.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IBookContent;
class IComponent;
class ComponentLayoutImpl;
class IDigitalBook;
class IDocSection;
class IReadingOrder;
class IStoryLine;
class IStructure;
class __PropertyList;

class ContentIterator : public IContentIterator {
  public:
    using ContextPtr = std::shared_ptr<ICondition::IConditionContext>;

    // 17 for a null book or an empty list; otherwise `out` holds the new iterator (the
    // variant without inline structures when asked), standing on the first structure,
    // and the result is 0, or 17 when that first load failed.
    static int getInstance(IDigitalBook* book, std::vector<SymbolID> const& sections,
                           ContextPtr const& context, std::shared_ptr<IContentIterator>& out,
                           bool withoutInlineStructures, bool freshObjects);
    // Over the reading order's sections; 17 for a null book or order.
    static int getInstance(IDigitalBook* book, std::shared_ptr<IReadingOrder> const& order,
                           ContextPtr const& context, std::shared_ptr<IContentIterator>& out,
                           bool withoutInlineStructures, bool freshObjects);

    ContentIterator(IDigitalBook* book, std::vector<SymbolID> sections, ContextPtr context,
                    bool freshObjects);

    std::shared_ptr<IStructure> current() const override;
    bool hasNext() const override;
    int seek(ElementID element) override;
    std::shared_ptr<IStructure> next() override;
    bool hasPrevious() const override;
    std::shared_ptr<IStructure> previous() override;
    int seekBegin() override;
    int seekEnd() override;

  protected:
    bool isInline(ElementID element) const { return inlineOwner_.count(element) != 0; }
    // The id under the cursor; 0 past the last structure.
    ElementID currentId() const { return cursor_ < order_.size() ? order_[cursor_] : 0; }
    ElementID ownerOf(ElementID element) const { return inlineOwner_.at(element); }

  private:
    using ParentList = std::shared_ptr<__PropertyList>;
    struct PairHash {
        std::size_t operator()(std::pair<SymbolID, SymbolID> const& key) const {
            return std::hash<std::uint64_t>()(std::uint64_t{key.first} * key.second);
        }
    };

    int initialise();
    void reset();
    int loadSection(SymbolID section, bool forwards);
    int walkStructure(std::shared_ptr<IStructure> const& structure, ParentList const& parent,
                      bool skipConditions);
    int walkAnnotations(IStructure& structure, ParentList const& parent);
    int walkStoryLine(SymbolID id, ParentList const& parent);
    int walkComponent(SymbolID id, ParentList const& parent);
    bool sectionLoaded() const { return sectionCursor_ < sections_.size(); }

    std::vector<SymbolID> sections_;
    std::vector<ElementID> order_;
    std::unordered_map<ElementID, ElementID> inlineOwner_;
    ElementID currentOwner_ = 0;
    std::unordered_map<ElementID, std::shared_ptr<IStructure>> structures_;
    std::unordered_map<SymbolID, std::shared_ptr<IStoryLine>> walkedStoryLines_;
    std::unordered_map<SymbolID, std::shared_ptr<IComponent>> components_;
    std::unordered_map<SymbolID, std::shared_ptr<ComponentLayoutImpl>> componentLayouts_;
    std::unordered_map<std::pair<SymbolID, SymbolID>, std::shared_ptr<IStoryLine>, PairHash>
        componentStoryLines_;
    std::shared_ptr<IDocSection> section_;
    std::vector<std::shared_ptr<IComponent>> componentStack_;
    std::size_t sectionCursor_ = 0;
    std::size_t cursor_ = 0;
    IDigitalBook* book_;
    std::shared_ptr<IBookContent> content_;
    ContextPtr context_;
    std::set<SymbolID> embeddedComponents_;
    bool freshObjects_;
};

// Meets each text-bearing structure once, as a whole: the structures inside one (spans
// and other inline elements) are passed over, and seeking one lands on its owner.
class ContentIteratorWithoutInlineStructures : public ContentIterator {
  public:
    using ContentIterator::ContentIterator;
    int seek(ElementID element) override;
    std::shared_ptr<IStructure> next() override;
    std::shared_ptr<IStructure> previous() override;
};

}  // namespace qzsdk
