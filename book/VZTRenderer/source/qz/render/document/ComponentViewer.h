// The component viewer: a document renderer of its own that shows one component of a page
// (an image, a table, a container, a note) alone over the page, laid out as a single section
// holding a single component, with its own page cache, bar and close protocol. The parent
// renderer forwards rendering, events and settings to it and reads its exit record after each
// render.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/layout/RenderSupport.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class IStructure;
class __PropertyList;
}  // namespace qzsdk

namespace qz {

class ComponentViewerBar;
class IDocument;
class __TextWrapper;
class LayoutResult;
class LayoutState;
class LocationEvent;
class RenderDocSection;
class RenderPropertyList;

// What the parent reads of its viewer after rendering it.
struct ViewerExitRecord {
    static constexpr int kOpen = 0;
    static constexpr int kClosing = 1;
    static constexpr int kClosed = 2;

    int exitState = kOpen;
    bool closeParent = false;
    bool navigateOnClose = false;
    qzsdk::Position target;
};

class ComponentRender : public DocRenderImpl {
  public:
    using StructurePtr = std::shared_ptr<qzsdk::IStructure>;

    // A viewer for a component of the parent's page of the section. Without own layout
    // settings it draws into the parent's canvas.
    ComponentRender(DocRenderImpl& parent, std::shared_ptr<RenderDocSection> section,
                    bool showViewerControls, bool ownLayoutSettings);
    ~ComponentRender() override;

    // Operations of the document renderer that a viewer answers for its one-component document.
    int renderPage(const RenderSettings& settings) override;
    int setLayoutSettings(const LayoutSettings& settings) override;
    int setRenderSettings(const RenderSettings& settings) override;
    virtual bool closeTopViewer();
    virtual bool closeAllViewers();
    bool notifiesPageChanges() const { return false; }
    std::shared_ptr<RenderDocSection> getSectionRender(qzsdk::SymbolID name) const;
    qzsdk::SymbolID getCurrentSectionName() const { return sectionName_; }
    qzsdk::SymbolID getSectionIdForNumber(int number, bool skip) const;
    int getSectionNumberForId(qzsdk::SymbolID id) const { return id == sectionName_ ? 0 : -1; }
    void setSection(std::shared_ptr<RenderDocSection> section);
    virtual bool reportsRedraws() const { return false; }
    bool isTransient() const { return true; }
    bool isComponentViewer() const override { return true; }
    bool isMainRenderer() const override { return false; }
    virtual bool handleReaderEvent(const LocationEvent& event);
    bool allowsPageSelection() const { return false; }

    // The viewer's own steps, for the kinds of viewers to replace.
    virtual bool handleComponentEvent(const LocationEvent& event, bool barActive);
    virtual int renderComponentPage(const RenderSettings& settings);
    virtual std::shared_ptr<RenderDocPage> buildComponentPage(
        const std::shared_ptr<LayoutState>& layoutState, LayoutResult& layoutResult, float width,
        bool useWidth, float height, bool useHeight);
    virtual StructurePtr getComponentStructure() = 0;
    virtual void requestClose(bool closeParent, int reason);
    virtual int numberPages(const std::shared_ptr<PageStateSet>& pageSet);
    virtual bool hidesFirstChild() const { return false; }
    virtual StructurePtr resolveConditions(const std::shared_ptr<LayoutState>& layoutState,
                                           const StructurePtr& structure);
    virtual void configureOverlays(const std::shared_ptr<PageStateSet>& pageSet);
    virtual bool isSinglePage() const { return true; }
    // 0 missed, then the bar's answer: 1 on the bar, 2 back, 3 close.
    virtual bool handleBarEvent(const LocationEvent& event, bool barActive);

    // Lays the component out into the viewer's one page and shows it.
    void layoutComponent();
    ComponentViewerBar* getViewerBar() const { return viewerBar_.get(); }
    // The screen area (0, 0, viewport width, height) with the orientation kind and direction.
    ViewerRegion getViewerRegion() const;
    float getViewportWidth() const { return viewportWidth_; }
    float getViewportHeight() const { return viewportHeight_; }
    // The screen is under 6 inches on its longer side.
    bool isSmallScreen() const;
    void layOutViewerBar(const LayoutSettings& settings, ComponentViewerBar& bar);

    const ViewerExitRecord& getExitRecord() const { return exit_; }
    int getPageCount() const { return pageCount_; }
    const std::shared_ptr<RenderPropertyList>& getRootProperties() const {
        return rootProperties_;
    }
    const std::shared_ptr<RenderDocSection>& getSection() const { return section_; }
    bool showsViewerControls() const { return showViewerControls_; }
    bool hasOwnLayoutSettings() const { return ownLayoutSettings_; }
    void setInheritedProperties(std::shared_ptr<RenderPropertyList> list) {
        inheritedProperties_ = std::move(list);
    }
    // The viewer's exit record: closing towards a position of the parent.
    void closeTowards(const qzsdk::Position& position);
    // The viewer's own viewer closed and asked it to close too: the viewer is closed, with
    // the position that viewer asked for.
    void closeChainWith(const ViewerExitRecord& inner);

    // Cutting a component's structure out of its section, with the ancestors it needs.
    static StructurePtr extractComponentStructure(const std::shared_ptr<RenderDocSection>& section,
                                                  qzsdk::ElementID elementId);
    // The same for the element of a document, its section laid out under the settings; null
    // when the element's section is not found.
    static StructurePtr extractComponentFromDocument(IDocument* document,
                                                     const LayoutSettings& settings,
                                                     const qzsdk::Position& element);
    static StructurePtr findComponentPath(const StructurePtr& structure,
                                          qzsdk::ElementID elementId);
    static StructurePtr wrapInParent(const StructurePtr& parent, qzsdk::ElementID elementId,
                                     const StructurePtr& child);
    static void keepOnlyChild(const StructurePtr& copy, qzsdk::ElementID elementId);
    static StructurePtr findEmbeddedById(const StructurePtr& structure,
                                         qzsdk::ElementID elementId);
    static void setHorizontalWritingMode(const StructurePtr& structure);
    static void stripPageSpacing(qzsdk::__PropertyList& list);
    static void removeIfNegative(qzsdk::__PropertyList& list, qzsdk::PropertyName property);

  protected:
    ViewerExitRecord& exitRecord() { return exit_; }
    // Copies of the inherited style chain over the page's list; the page's list without one.
    std::shared_ptr<RenderPropertyList> copyInheritedChain(
        const std::shared_ptr<RenderPropertyList>& pageList) const;
    void setViewerBar(std::unique_ptr<ComponentViewerBar> bar);
    void setZeroPageMargins(bool on) { zeroPageMargins_ = on; }
    void setRootProperties(std::shared_ptr<RenderPropertyList> list) {
        rootProperties_ = std::move(list);
    }

  private:
    qzsdk::SymbolID sectionName_ = 0;
    std::shared_ptr<RenderDocSection> section_;
    std::unique_ptr<ComponentViewerBar> viewerBar_;
    std::shared_ptr<RenderPropertyList> rootProperties_;
    int pageCount_ = 0;
    float viewportHeight_ = 0.0f;
    float viewportWidth_ = 0.0f;
    bool zeroPageMargins_ = false;
    bool showViewerControls_;
    bool ownLayoutSettings_;
    std::shared_ptr<RenderPropertyList> inheritedProperties_;
    int orientationKind_ = 0;
    qzsdk::SymbolID bidiDirection_;
    ViewerExitRecord exit_;
};

// A viewer's one-line label: the text wraps in the width and its box is one line of the font
// size high, so that the label measures as the line it shows.
void fitViewerLabel(__TextWrapper& wrapper, double fontPx, float width, int dpi);

// A margin of the settings (Margin::en) in pixels; 0 when unset.
float viewerMarginPixels(const LayoutSettings& settings, int margin);

// The render state a viewer starts from: the parent's document, settings and properties,
// with a key of its own so that background work stays apart.
std::shared_ptr<SharedRenderState> makeViewerRenderState(const DocRenderImpl& parent);

}  // namespace qz
