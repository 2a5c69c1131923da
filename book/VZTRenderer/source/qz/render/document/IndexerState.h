// What the document indexer shares with its work provider and its index tasks: the index, the
// reader's focus, the layout settings and reading order of the index, the listeners, and the
// page cache in which the tasks lay their pages out.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "qz/render/document/IndexerListener.h"
#include "qz/render/document/PageIndex.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class IBookPositionInfo;
class IDigitalBook;
class IReadingOrder;
}  // namespace qzsdk

namespace qz {

class DocRenderImpl;
class RenderDocSection;
class RenderPropertyList;
class SectionPageCache;

// A position looked up in an index: its id, its section and, when the index holds a page with
// it (resolved), that page.
struct CachedPosition {
    uint64_t layoutKey = 0;
    qzsdk::Position position;
    uint32_t positionId = 0;
    uint32_t sectionId = 0;
    uint32_t sectionIndex = 0;
    int32_t pageIndex = 0;
    bool resolved = false;

    // The empty position keyed by an index.
    static CachedPosition empty(uint64_t layoutKey);
    static CachedPosition cachePosition(const qzsdk::Position& position,
                                        const Layout::IndexedDocument* index,
                                        qzsdk::IBookPositionInfo* info);
    bool sameSection(const CachedPosition& other) const { return sectionId == other.sectionId; }
    bool sameLayoutKey(const CachedPosition& other) const { return layoutKey == other.layoutKey; }
    bool samePosition(const CachedPosition& other) const { return position == other.position; }
};

class DocumentIndexerState {
  public:
    // With a renderer: its settings, reading order, book and position info. Without one:
    // default settings and a focus keyed by them.
    explicit DocumentIndexerState(DocRenderImpl* renderer);
    virtual ~DocumentIndexerState();
    DocumentIndexerState(const DocumentIndexerState&) = delete;
    DocumentIndexerState& operator=(const DocumentIndexerState&) = delete;

    // The index's section holding the focus; null without one.
    virtual std::shared_ptr<Layout::IndexedSection> getFocusSection();

    // Everything below is read and written under the state lock.
    std::recursive_mutex& lock() { return lock_; }
    std::shared_ptr<Layout::IndexedDocument> getIndex();
    void setIndex(std::shared_ptr<Layout::IndexedDocument> index);
    CachedPosition getFocus();
    void setFocus(const CachedPosition& focus);
    LayoutSettings getLayoutSettings();
    // New settings: the render properties the tasks lay out with are made from them when the
    // first task asks (on its own thread, not on the caller's).
    void setLayoutSettings(const LayoutSettings& settings);
    std::shared_ptr<qzsdk::IReadingOrder> getReadingOrder();
    // Takes the renderer's current reading order again.
    void refreshReadingOrder();
    bool takeResetRequest();
    void requestReset();

    const std::shared_ptr<DocumentIndexerCallbackHandler>& getCallbacks() const {
        return callbacks_;
    }
    const std::shared_ptr<qzsdk::IBookPositionInfo>& getPositionInfo() const {
        return positionInfo_;
    }
    // The page cache the tasks lay pages out in; a new index gets a new one.
    std::shared_ptr<SectionPageCache> getPageCache();
    void renewPageCache();
    DocRenderImpl* getRenderer() const { return renderer_; }
    // The render context of a section for the index's settings; null when the book has no
    // such section.
    std::shared_ptr<RenderDocSection> makeSection(uint32_t sectionId);
    // Serialises the tasks of one section: a cancelled task may still be ending its step when
    // the next task of that section begins.
    std::shared_ptr<std::mutex> sectionWorkLock(uint32_t sectionId);

  private:
    // The current shared settings and the render properties made from them (both made now when
    // no task has made them yet); null properties without a book.
    std::shared_ptr<RenderPropertyList> baseProperties(std::shared_ptr<LayoutSettings>& settings);
    // Under the lock: the copy of the settings the tasks share, their properties made again.
    void shareSettings();

    DocRenderImpl* renderer_;
    std::shared_ptr<SectionPageCache> pageCache_;
    std::shared_ptr<Layout::IndexedDocument> index_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    CachedPosition focus_;
    std::shared_ptr<DocumentIndexerCallbackHandler> callbacks_;
    bool resetRequested_ = false;
    std::recursive_mutex lock_;
    // Never changed once set: new settings replace them.
    std::shared_ptr<const LayoutSettings> settings_;
    // The tasks' copy, made when the first task asks (on its own thread, not the reader's).
    std::shared_ptr<LayoutSettings> sharedSettings_;
    std::shared_ptr<RenderPropertyList> properties_;
    std::shared_ptr<qzsdk::IReadingOrder> readingOrder_;
    std::map<uint32_t, std::shared_ptr<std::mutex>> workLocks_;
};

}  // namespace qz
