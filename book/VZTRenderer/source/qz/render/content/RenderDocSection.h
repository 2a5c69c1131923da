// The render context of one book section: its book and section, the layout settings that apply
// to it (the attached renderer's, else its own), its render property list (a clone of the
// parent list with the section's own properties applied), the view size and the content extent
// that caps font sizes, and the scale of small pages.
#pragma once

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
class IDocSection;
}  // namespace qzsdk

namespace qz {

class ContentFlowIterator;
class DocumentRender;
class IColorTheme;
class ILayoutState;
class LayoutSettings;
class RenderPropertyList;

// 0.33 × the smaller of width and height, the width first divided by the column count for
// 2 to 10 columns.
float oneThirdOfExtent(float width, float height, int columns);

// The scale of a page whose content is r reference lines across (the smaller of its width and
// 1.2 × its height, in reference font sizes): 1 from 1.3 on, falling in three slopes to 0.
float smallPageScaleForRatio(float r);

class RenderDocSection : public std::enable_shared_from_this<RenderDocSection> {
  public:
    RenderDocSection() = default;
    explicit RenderDocSection(std::shared_ptr<RenderPropertyList> baseProperties)
        : baseProperties_(std::move(baseProperties)) {}
    // The context of a book section: clones the parent list (its properties duplicated), applies
    // the section's own properties onto the clone and points the clone back here. The renderer
    // is not owned and may be null.
    RenderDocSection(DocumentRender* renderer, std::shared_ptr<qzsdk::IDigitalBook> book,
                     std::shared_ptr<LayoutSettings> layoutSettings,
                     const std::shared_ptr<RenderPropertyList>& parent,
                     std::shared_ptr<qzsdk::IDocSection> section);
    virtual ~RenderDocSection();
    RenderDocSection(RenderDocSection const&) = delete;
    RenderDocSection& operator=(RenderDocSection const&) = delete;

    // A context that shares the other's book, section, settings and property list, with a lock
    // of its own and the other's renderer and cached sizes.
    std::shared_ptr<RenderDocSection> share() const;

    const std::shared_ptr<qzsdk::IDigitalBook>& getBook() const { return book_; }
    const std::shared_ptr<qzsdk::IDocSection>& getDocSection() const { return section_; }
    // The section's name symbol; 0 without a section.
    qzsdk::SymbolID getSectionName() const;
    DocumentRender* getRenderer() const { return renderer_; }
    // Serialises the edits of the section's chain of pages.
    std::recursive_mutex& getChainLock() const { return chainLock_; }
    void setRenderer(DocumentRender* renderer) { renderer_ = renderer; }

    // The attached renderer's layout settings, else the section's own; may be empty.
    virtual std::shared_ptr<LayoutSettings> getLayoutSettings() const {
        return rendererLayoutSettings_ ? rendererLayoutSettings_ : ownLayoutSettings_;
    }
    const std::shared_ptr<LayoutSettings>& getOwnLayoutSettings() const {
        return ownLayoutSettings_;
    }
    void setOwnLayoutSettings(std::shared_ptr<LayoutSettings> settings) {
        ownLayoutSettings_ = std::move(settings);
    }

    // Whether a renderer is attached, and the colour theme of its current render settings.
    bool hasRenderer() const { return attached_ || renderer_ != nullptr; }
    virtual std::shared_ptr<IColorTheme> getRendererColorTheme() const { return rendererTheme_; }
    // Attaches the section to a renderer's settings; detach with empty pointers and false.
    void attachRenderer(bool attached, std::shared_ptr<LayoutSettings> layoutSettings,
                        std::shared_ptr<IColorTheme> theme) {
        attached_ = attached;
        rendererLayoutSettings_ = std::move(layoutSettings);
        rendererTheme_ = std::move(theme);
    }

    // The section's render property list; may be empty.
    std::shared_ptr<RenderPropertyList> const& getPropertyList() const { return baseProperties_; }
    void setPropertyList(std::shared_ptr<RenderPropertyList> list) {
        baseProperties_ = std::move(list);
    }
    // Applies another render property list onto the section's list.
    void applyProperties(const std::shared_ptr<RenderPropertyList>& other);

    // Whether the section's document declares the content feature (such as "nested_span")
    // enabled; a section without a document declares none.
    virtual bool isDocumentFeatureEnabled(std::string_view key) const {
        (void)key;
        return false;
    }

    // The view size the render property list gives ("PRIVATE_view_width", "_height"), cached;
    // 0 when it gives none.
    float computeViewWidth();
    float computeViewHeight();

    // Sets the content size outright (it then wins over the view size).
    void setContentExtent(float width, float height) {
        contentWidth_ = width;
        contentHeight_ = height;
    }
    // The content size: as set, else the view size less the own layout settings' effective
    // margins when a renderer is attached.
    float getContentWidth() const;
    float getContentHeight() const;
    // oneThirdOfExtent of the content size; no limit while the extent is unknown.
    virtual float getThirdOfContentExtent(int columns) const {
        const float width = getContentWidth();
        const float height = getContentHeight();
        if (width <= 0 || height <= 0) return std::numeric_limits<float>::max();
        return oneThirdOfExtent(width, height, columns);
    }
    // The scale of small pages (cached); 1 for Chinese and Japanese unless ignoreLanguage.
    float getSmallPageScale(bool ignoreLanguage);

    // A flow that stands at the structure of that id of the section's book, for the layout
    // state that will walk it (its conditions filter the flow); null when the book has no such
    // structure. Lookups of every section run one at a time.
    std::shared_ptr<ContentFlowIterator> createContentFlowIterator(
        qzsdk::SymbolID structureId, std::weak_ptr<ILayoutState> owner = {}) const;

    // Whether the pictures of this section refuse to be selected whatever their style says;
    // off unless the owner turns it on.
    bool refusesSelection() const { return refusesSelection_.load(); }
    void setRefusesSelection(bool refuses) { refusesSelection_ = refuses; }

  private:
    float viewSize(bool height) const;
    float marginPixels(int first, int second) const;

    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<qzsdk::IDocSection> section_;
    std::shared_ptr<RenderPropertyList> baseProperties_;
    std::shared_ptr<LayoutSettings> ownLayoutSettings_;
    std::shared_ptr<LayoutSettings> rendererLayoutSettings_;
    std::shared_ptr<IColorTheme> rendererTheme_;
    DocumentRender* renderer_ = nullptr;
    mutable std::mutex lock_;
    mutable std::recursive_mutex chainLock_;
    float contentWidth_ = 0;
    float contentHeight_ = 0;
    mutable float viewWidth_ = -1.0f;
    mutable float viewHeight_ = -1.0f;
    float smallPageScale_ = -1.0f;
    bool attached_ = false;
    std::atomic<bool> refusesSelection_{false};
};

}  // namespace qz
