// Per-render overrides of a layout tree's look: chains of filters over run properties and node
// decorations, the property-list override of a run, and the filter that lays highlight boxes
// between a text line's backgrounds and its borders and line decorations.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "qz/render/layout/LayoutDecoration.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {
class __PropertyList;
}

namespace qzlayout {

// One link of a chain. Applying a link calls its function with its next link; each link
// decides whether and how it asks the next one.
template <typename T, typename... Args>
class Filter {
  public:
    using Function = std::function<T(const Filter* next, Args... args)>;

    explicit Filter(Function f, const Filter* nextLink = nullptr)
        : function(std::move(f)), next(nextLink) {}
    virtual ~Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    T apply(Args... args) const { return function(next, args...); }
    // Applies a link that may be null; a null link answers T's default.
    static T applyLink(const Filter* link, Args... args) {
        return link != nullptr ? link->apply(args...) : T{};
    }

    Function function;
    // Re-linked while a chain is assembled for one lookup; not owned.
    mutable const Filter* next;
};

using PropertyFilter = Filter<qzsdk::PropertyValue, qzsdk::PropertyName>;
using DecorationFilter = Filter<std::vector<const IDecoration*>>;

// Answers from its own property list (no parents), else from the next link.
class PropertyListOverride : public PropertyFilter {
  public:
    PropertyListOverride(std::shared_ptr<qzsdk::__PropertyList> list, const PropertyFilter* next);
    const std::shared_ptr<qzsdk::__PropertyList>& getPropertyList() const { return list_; }

  private:
    std::shared_ptr<qzsdk::__PropertyList> list_;
};

// A text line's decorations with highlight boxes laid between the backgrounds of its boxes
// and their borders and line decorations. Does not ask its next link.
class HighlightsFilter : public DecorationFilter {
  public:
    explicit HighlightsFilter(const DecorationFilter* next);
    void addHighlightBox(std::unique_ptr<const IDecoration> box) {
        highlightBoxes_.push_back(std::move(box));
    }
    void addOwnDecoration(std::unique_ptr<IDecoration> d) { own_.push_back(std::move(d)); }
    size_t highlightCount() const { return highlightBoxes_.size(); }

  private:
    std::vector<const IDecoration*> compose() const;

    mutable std::vector<std::unique_ptr<IDecoration>> copies_;
    std::vector<std::unique_ptr<const IDecoration>> highlightBoxes_;
    std::vector<std::unique_ptr<IDecoration>> own_;
};

}  // namespace qzlayout
