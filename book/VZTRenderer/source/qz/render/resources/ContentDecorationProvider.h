// What the renderer asks of the host's source of decorations (highlights, notes, underlines),
// the listener through which the source reports decorations added and removed, the in-library
// source kept in memory, and the listener that reacts to taps on decorations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "qzsdk/Position.h"

namespace qzsdk {
class IBookPositionInfo;
}

namespace qz {

class BasePayload;
class Event;
class IDocument;
class StyleStorage;

// One decoration: what it carries (empty for plain highlights and underlines), its first and
// last position and its style id.
struct PositionSpan {
    std::shared_ptr<BasePayload> payload;
    qzsdk::Position first;
    qzsdk::Position last;
    uint32_t styleId = 0;

    // Same element ids and offsets at both ends and the same style; payloads are not compared.
    bool sameAs(const PositionSpan& other) const;
};

// One decoration the source added or removed: its range and its kind.
struct ChangedDecoration {
    qzsdk::Position start;
    qzsdk::Position end;
    int32_t kind = 0;
};

class IContentDecorationListener {
  public:
    virtual ~IContentDecorationListener() = default;
    // Decorations changed: the first list, then the second (each may be empty).
    virtual void decorationsChanged(const ChangedDecoration* first, size_t firstCount,
                                    const ChangedDecoration* second, size_t secondCount) = 0;
    // Every decoration may have changed.
    virtual void decorationsInvalidated() = 0;
};

class IContentDecorationDataProvider {
  public:
    using ReleaseFunction = std::function<void(PositionSpan*, size_t)>;

    virtual ~IContentDecorationDataProvider() = default;
    // The decorations between the positions whose style passes the filter, as a new array the
    // caller gives back through the release function (or releaseDecorations); their count.
    virtual size_t getDecorations(const qzsdk::Position& first, const qzsdk::Position& last,
                                  uint32_t styleFilter, PositionSpan** out) = 0;
    // Empty: give arrays back through releaseDecorations.
    virtual ReleaseFunction getReleaseFunction() = 0;
    virtual void setListener(IContentDecorationListener* listener) = 0;
    virtual void releaseDecorations(PositionSpan* spans, size_t count) = 0;
};

// Receives reader events that fall on a decoration; 1 when it consumed the event.
class IContentDecorationEventListener {
  public:
    virtual ~IContentDecorationEventListener() = default;
    virtual int onDecorationEvent(const PositionSpan& span, const Event& event) = 0;
};

// Decorations kept in memory. Changes wait in two pending lists until applyPendingChanges,
// which tells the listener what was added and removed.
class ContentDecorationProvider : public IContentDecorationDataProvider {
  public:
    // Raises invalid_argument without a document and QZException when its book has no
    // position information.
    explicit ContentDecorationProvider(IDocument* document);
    ~ContentDecorationProvider() override = default;

    size_t getDecorations(const qzsdk::Position& first, const qzsdk::Position& last,
                          uint32_t styleFilter, PositionSpan** out) override;
    ReleaseFunction getReleaseFunction() override { return {}; }
    void setListener(IContentDecorationListener* listener) override;
    void releaseDecorations(PositionSpan* spans, size_t count) override;

    // Queues a decoration. Not locked: call it from the thread that applies the changes.
    void addDecoration(const qzsdk::Position& first, const qzsdk::Position& last,
                       uint32_t styleId, std::shared_ptr<BasePayload> payload);
    // Queues the removal of the first applied decoration equal to the span, when there is one.
    void removeDecoration(const PositionSpan& span);
    // Removals first, then additions; the listener hears of both lists (also when empty).
    void applyPendingChanges();

  private:
    bool matchesByElement(const PositionSpan& span, const qzsdk::Position& first,
                          uint32_t styleFilter) const;
    bool matchesByRange(const PositionSpan& span, uint32_t first, uint32_t last,
                        uint32_t styleFilter) const;

    std::vector<PositionSpan> applied_;
    std::vector<PositionSpan> pendingAdditions_;
    std::vector<PositionSpan> pendingRemovals_;
    std::mutex listLock_;
    IContentDecorationListener* listener_ = nullptr;
    std::mutex listenerLock_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
};

// Reacts to taps on decorations: a highlight, mark, gloss or footnote frame tapped is selected
// and queued for removal.
class ContentDecorationClickLogger : public IContentDecorationEventListener {
  public:
    // Selects a range: first, last and the selection mode.
    using SelectRange =
        std::function<void(const qzsdk::Position&, const qzsdk::Position&, int)>;

    void setProvider(ContentDecorationProvider* provider) { provider_ = provider; }
    void setSelectionHandler(SelectRange select) { select_ = std::move(select); }
    void setStyleStorage(std::weak_ptr<StyleStorage> storage) { styleStorage_ = std::move(storage); }
    int onDecorationEvent(const PositionSpan& span, const Event& event) override;

  private:
    ContentDecorationProvider* provider_ = nullptr;
    SelectRange select_;
    std::weak_ptr<StyleStorage> styleStorage_;
};

}  // namespace qz
