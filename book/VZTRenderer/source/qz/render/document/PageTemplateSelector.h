// The choice of a section's page template page by page: the templates whose "include" and
// "exclude" fail are dropped once, each page takes the queued, chosen or default template, a
// laid-out page may be laid out again with the template that claims most of its positions,
// templates that asked for a page of their own are queued, and a page that makes no progress
// tries the next template by position.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "qzds/ValueSet.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IConditionalLayout;
class IStructure;
}  // namespace qzsdk

namespace qz {

class RenderConditionContext;
class RenderDocSection;

// A template index; empty when not valid.
using TemplateIndex = std::optional<uint32_t>;

// What a saved page keeps of the selector.
struct PageTemplateSnapshot {
    std::deque<uint32_t> queue;
    int32_t previousIndex = -1;
    int32_t pendingIndex = -1;
};

// The positions a laid-out page covers.
struct PageSpan {
    qzds::ValueSet positions;
    bool valid = false;
};

class PageTemplateSelector;

// The choice for one page, kept across the attempts at laying it out.
struct PageTemplateChoice {
    explicit PageTemplateChoice(const PageTemplateSelector& selector);

    TemplateIndex queuedIndex;
    TemplateIndex chosenIndex;
    std::vector<std::pair<uint32_t, std::shared_ptr<qzds::ValueSet>>> positionSets;
    bool positionSetsComputed = false;
    bool retry = false;
    bool firstAttempt = true;
};

// What the building of one page recorded.
struct PageTemplateStatus {
    std::vector<uint32_t> structureIds;
    TemplateIndex templateIndex;
    bool fromQueue = false;
    bool fromPending = false;
    void clear() { *this = PageTemplateStatus(); }
};

class PageTemplateSelector {
  public:
    using Template = std::shared_ptr<qzsdk::IConditionalLayout>;

    PageTemplateSelector(std::weak_ptr<RenderDocSection> section,
                         const std::shared_ptr<RenderConditionContext>& context,
                         const PageTemplateSnapshot* snapshot);

    void saveState(PageTemplateSnapshot& snapshot) const;
    size_t templateCount() const { return templates_.size(); }
    const std::vector<Template>& getTemplates() const { return templates_; }
    const std::deque<uint32_t>& getQueue() const { return queue_; }
    TemplateIndex getPreviousIndex() const { return previousIndex_; }
    TemplateIndex getPendingIndex() const { return pendingIndex_; }

    // The structure the page is built from; null when the section gives none.
    std::shared_ptr<qzsdk::IStructure> buildPageStructure(PageTemplateChoice& choice,
                                                          PageTemplateStatus& status,
                                                          const RenderConditionContext* context);
    bool usedQueuedOrPending(const PageTemplateStatus& status) const;
    // True when something changed and the page may be laid out again.
    bool onNoProgress(PageTemplateChoice& choice, const PageTemplateStatus& status);
    // True when the page is to be laid out again with the template chosen by position.
    bool onPageLaidOut(PageTemplateChoice& choice, const PageTemplateStatus& status,
                       const PageSpan& span);
    void queueOverlappingTemplates(const PageTemplateChoice& choice,
                                   const PageTemplateStatus& status, const PageSpan& span);
    // At the end of content: drops queued story templates once; true when the queue is empty.
    bool closeQueue();

    // The positions each template claims, each position by the earliest template whose
    // condition holds there.
    void computePositionSets(PageTemplateChoice& choice, const RenderConditionContext* context);

  private:
    void filterTemplates(const std::shared_ptr<RenderConditionContext>& context);
    const Template* templateAt(TemplateIndex index) const;
    bool collisionIncludes(uint32_t index, qzsdk::SymbolID symbol) const;
    TemplateIndex chooseByPositions(const PageTemplateChoice& choice,
                                    const PageTemplateStatus& status, const PageSpan& span) const;
    std::shared_ptr<qzsdk::IStructure> makeTemplateStructure(const Template& chosen,
                                                             PageTemplateChoice& choice,
                                                             PageTemplateStatus& status);
    std::shared_ptr<qzsdk::IStructure> makePlainTextPage(const Template& pending) const;
    void makeCoverPage(const std::shared_ptr<qzsdk::IStructure>& page) const;
    static std::vector<Template> sectionTemplates(const RenderDocSection& section);

    std::weak_ptr<RenderDocSection> section_;
    std::vector<Template> templates_;
    TemplateIndex previousIndex_;
    TemplateIndex pendingIndex_;
    std::deque<uint32_t> queue_;
    bool queueClosed_ = false;
};

}  // namespace qz
