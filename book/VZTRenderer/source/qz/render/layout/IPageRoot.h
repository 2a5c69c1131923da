// What the containers of a laid-out page ask of the page at the root of their tree: its
// section and content area, the drawing pass and selection mode under way, the context of the
// event being dispatched, and where to report resources that are not there yet. The page root
// of the layout tree implements it; a container finds it by casting its root container.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qz/base/AtomicWorkList.h"

namespace qz {

class Container;
class RenderDocPage;
class RenderDocSection;

class IPageRoot {
  public:
    // The context of an event the page dispatches into its tree.
    struct EventContext {
        int renderMode = 0;
        AtomicWorkHead* missingQueue = nullptr;
        bool viewLevel = false;
        bool selecting = false;
        bool refresh = false;
    };

    virtual ~IPageRoot() = default;

    // The page's root container (the page itself).
    virtual Container& getPageContainer() = 0;
    virtual const Container& getPageContainer() const = 0;
    // The section the page belongs to; empty for a page styled by its caller.
    virtual const std::shared_ptr<RenderDocSection>& getSection() const = 0;
    // The content area: the section's width and height less the page's paddings and margins.
    virtual void computeContentArea(float& width, float& height) const = 0;
    // The number of the drawing pass in progress (or last run).
    virtual uint32_t getRenderGeneration() const = 0;
    virtual int getSelectionMode() const = 0;
    // The context of the dispatch under way; null between dispatches.
    virtual const EventContext* getEventContext() const = 0;
    // Reports a resource the page's containers found missing (any thread may report).
    virtual void noteMissingResource(const std::string& name) = 0;

    // The page root of a container tree: its root container when that is a page; null else.
    static IPageRoot* of(Container* root);
    static const IPageRoot* of(const Container* root);
    // The page root a viewer shows (null for none); defined beside the page.
    static const IPageRoot* of(const RenderDocPage* page);
};

}  // namespace qz
