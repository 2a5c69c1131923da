// The containers of one page that text flows around (its knockout region), and what the page's
// text layout records during one attempt at the page.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qz/render/resources/ShapeEdgeList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Container;

// The containers of one page that text flows around.
class PageLayoutState {
  public:
    PageLayoutState() = default;
    PageLayoutState(const PageLayoutState&) = delete;
    PageLayoutState& operator=(const PageLayoutState&) = delete;
    ~PageLayoutState();
    // Gives the container's outline, moved into page coordinates by its parent's content
    // bounds, to the page's knockout region; a knockout container is recorded once (null and
    // containers that are no knockouts are ignored), and its edges leave the region when it is
    // destroyed.
    void addKnockoutContainer(Container* container);
    const std::vector<Container*>& getKnockoutContainers() const { return knockouts_->containers; }
    const ShapeEdgeList& getKnockoutRegion() const { return knockouts_->region; }
    // At the start of every page attempt: no knockouts, no ellipsis, the page flag clear,
    // nothing taken back; the first content size, writing mode and offset stay.
    void resetForPage();
    // Text layout took characters and children back from the page (they go to the next one).
    void noteTakenBack(uint32_t characters, int32_t children) {
        takenBackCharacters += characters;
        takenBackChildren += children;
    }
    // What the page's text layout took back during this attempt.
    uint64_t takenBackCharacters = 0;
    int64_t takenBackChildren = 0;

    // Overflowing text of the page ends in an ellipsis.
    bool ellipsisOverflow = false;
    // The content size of the first page laid out with the owning state.
    float firstContentWidth = 0;
    float firstContentHeight = 0;
    bool hasFirstContentSize = false;
    qzsdk::SymbolID writingMode = qzsdk::qzSymbol("horizontal_tb");
    // A value pair the text layout keeps, with its presence flag and a value behind it.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool hasOffset = false;
    int32_t offsetExtra = 0;
    bool pageFlag = false;

  private:
    // The knockout containers and their edges; destroy listeners hold it weakly.
    struct Knockouts {
        std::vector<Container*> containers;
        std::vector<std::pair<const Container*, ShapeEdge>> records;
        ShapeEdgeList region;
        void forget(const Container* gone);
    };
    std::shared_ptr<Knockouts> knockouts_ = std::make_shared<Knockouts>();
};

}  // namespace qz
