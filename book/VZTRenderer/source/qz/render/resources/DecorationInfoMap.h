// The decorations (highlights, notes, frames) that fall on one page, built once from the
// renderer's decoration sources for the page's range of positions, each with the rectangles
// it is drawn and hit-tested in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationItems.h"
#include "qzsdk/Position.h"

namespace qz {

class Container;
class IColorTheme;
class Icon;
class LayoutSettings;
class RenderDocPage;
class StyleStorage;
class TalvenPayload;
class TextLine;
class __TextWrapper;
struct GlossPlacement;

// The records one provider call returned; they go back to the provider with the collection.
class DecorationCollection {
  public:
    DecorationCollection(IContentDecorationDataProvider* provider, uint32_t styleFilter,
                         const qzsdk::Position& start, const qzsdk::Position& end);
    DecorationCollection(std::weak_ptr<IContentDecorationDataProvider> provider,
                         uint32_t styleFilter, const qzsdk::Position& start,
                         const qzsdk::Position& end);
    DecorationCollection(const DecorationCollection&) = delete;
    DecorationCollection& operator=(const DecorationCollection&) = delete;
    ~DecorationCollection();

    size_t size() const { return count_; }
    const PositionSpan& at(size_t i) const { return records_[i]; }
    const PositionSpan* begin() const { return records_; }
    const PositionSpan* end() const { return records_ + count_; }

  private:
    void fetch(IContentDecorationDataProvider& provider, uint32_t styleFilter,
               const qzsdk::Position& start, const qzsdk::Position& end);

    IContentDecorationDataProvider* provider_ = nullptr;
    std::weak_ptr<IContentDecorationDataProvider> weakProvider_;
    PositionSpan* records_ = nullptr;
    size_t count_ = 0;
    bool holdsRawProvider_ = false;
    IContentDecorationDataProvider::ReleaseFunction release_;
};

// One decoration placed on the page; its record stays owned by the map's collections.
class DecorationMapItem : public DecorationInfoMap::Item {
  public:
    DecorationMapItem(std::vector<RectInfo> rects, const PositionSpan* span)
        : rects_(std::move(rects)), span_(span) {}
    const PositionSpan* getDecoration() const override { return span_; }
    std::shared_ptr<IClientIterator<Rectangle>> rectsBegin() const override;
    std::shared_ptr<IClientIterator<Rectangle>> rectsEnd() const override;
    Rectangle getTransformedRect(const IClientIterator<Rectangle>& at,
                                 const GenericMatrix33<double>& transform) const override;
    const std::vector<RectInfo>& getRectInfos() const override { return rects_; }
    Rectangle transformRect(const Rectangle& rect,
                            const GenericMatrix33<double>& transform) const override;
    int32_t getCollisionPriority() const override { return 0; }
    bool allowsEqualPriorityOverlap() const override { return true; }
    const std::vector<RectInfo>& getCollisionRects() const override { return rects_; }

    const qzsdk::Position& getFirst() const { return span_->first; }
    const qzsdk::Position& getLast() const { return span_->last; }
    uint32_t getStyleId() const { return span_->styleId; }
    const std::shared_ptr<BasePayload>& getExtra() const { return span_->payload; }

  protected:
    std::vector<RectInfo> rects_;
    const PositionSpan* span_;
};

// A highlight of a style with a border: its merged rectangles and their outline.
class DecorationMapHighlightItem : public DecorationMapItem {
  public:
    DecorationMapHighlightItem(std::vector<RectInfo> rects, std::vector<PathSegment> outline,
                               const PositionSpan* span)
        : DecorationMapItem(std::move(rects), span), outline_(std::move(outline)) {}
    const std::vector<PathSegment>& getOutline() const { return outline_; }
    uint32_t getStyleId() const { return span_->styleId; }

  private:
    std::vector<PathSegment> outline_;
};

// A note: an icon beside its last character, or the frame of a component it belongs to.
class DecorationNoteItem : public DecorationMapItem {
  public:
    DecorationNoteItem(std::vector<RectInfo> rects, const PositionSpan* span, int32_t component,
                       int32_t noteKind)
        : DecorationMapItem(std::move(rects), span), component_(component), noteKind_(noteKind) {}
    // Icons keep their size: only the origin is mapped.
    Rectangle transformRect(const Rectangle& rect,
                            const GenericMatrix33<double>& transform) const override;
    int32_t getCollisionPriority() const override { return 20; }
    bool isComponent() const { return component_ == 1; }
    int32_t getNoteKind() const { return noteKind_; }

  private:
    int32_t component_;
    int32_t noteKind_;
};

// The frame of a footnote; kept for hit tests, never drawn.
class FootnoteDecoration : public DecorationMapItem {
  public:
    using DecorationMapItem::DecorationMapItem;
};

// The page's map, filled once from the collections added to it.
class DecorationInfoMapImpl : public DecorationInfoMap {
  public:
    explicit DecorationInfoMapImpl(std::weak_ptr<const RenderDocPage> page);

    void addFromProvider(IContentDecorationDataProvider* provider,
                         const std::shared_ptr<const LayoutSettings>& layoutSettings,
                         const qzsdk::Position& start, const qzsdk::Position& end);
    void addFromWeakProvider(const std::weak_ptr<IContentDecorationDataProvider>& provider,
                             const std::shared_ptr<const LayoutSettings>& layoutSettings,
                             const qzsdk::Position& start, const qzsdk::Position& end);
    void addCollection(const std::shared_ptr<DecorationCollection>& collection,
                       const std::shared_ptr<const LayoutSettings>& layoutSettings);

    GenericMatrix33<double> getPageTransform() const override;
    std::shared_ptr<const RenderDocPage> getPage() const { return page_.lock(); }
    // The font size the last gloss layout started from.
    uint32_t getGlossStartSize() const { return glossStartSize_; }
    const std::shared_ptr<StyleStorage>& getStyleStorage() const { return styleStorage_; }

    // The rectangles of the record's range on the page and the containers they came from;
    // 1001, or 1005 when the page is gone or holds none of the range.
    int getRangeRects(const PositionSpan& record, std::vector<RectInfo>& rects,
                      std::vector<const Container*>& containers) const;
    // Whether the item may join the map; the items it pushes aside are removed.
    bool acceptItem(const std::shared_ptr<DecorationMapItem>& item);

  private:
    void addRecord(const PositionSpan& record, const LayoutSettings* layoutSettings);
    bool isSuppressedByPage(const PositionSpan& record, uint32_t resolved) const;
    void addHighlightItem(const PositionSpan& record);
    void addNoteIconItem(const PositionSpan& record, uint32_t iconIndex);
    int computeNoteIconRect(const PositionSpan& record, const Icon& icon, Rectangle& out) const;
    // How far a note icon at the bottom of a text line moves (along y, or along x on vertical
    // lines) to stand over the upper part of the character's run; 0 when no run holds it.
    static float noteIconShift(const TextLine& line, const qzsdk::Position& character,
                               bool vertical);
    void addComponentNoteItem(const PositionSpan& record);
    void addFootnoteItem(const PositionSpan& record);
    void append(std::shared_ptr<DecorationMapItem> item);
    void refreshRecords();
    // Glosses and shared-highlight marks.
    void addTalvenItem(const PositionSpan& record);
    void addCrowdMarkItem(const PositionSpan& record, bool lineExtentFlag);
    bool layoutTalvenText(const TalvenPayload& payload, __TextWrapper& wrapper, float& width,
                          float& height);
    bool placeTalvenGloss(float width, float height, std::vector<RectInfo>& rects,
                          const std::vector<const Container*>& containers, GlossPlacement& out,
                          std::vector<Rectangle>& lineRects) const;
    float crowdMarkLineExtent(const Container& container, bool vertical,
                              const GenericMatrix33<double>& inverse,
                              const Container* pageRoot) const;
    void placeCrowdMarkCaption(__TextWrapper& wrapper, const std::shared_ptr<IColorTheme>& theme,
                               const std::string& text, const Container* c,
                               const Rectangle& pageEdge, RectInfo& mark) const;

    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    std::vector<std::shared_ptr<DecorationCollection>> collections_;
    std::shared_ptr<StyleStorage> styleStorage_;
    std::shared_ptr<const LayoutSettings> layoutSettings_;
    std::weak_ptr<const RenderDocPage> page_;
    uint32_t glossStartSize_ = 0;
};

// Whether decorations are drawn for a dark page: never for books with graphical highlights.
bool isDarkTheme(IDocument* document, const std::shared_ptr<IColorTheme>& theme);
// The built-in note icon for the theme and note kind (search notes have their own).
uint32_t selectNoteIcon(bool dark, int32_t noteKind);

}  // namespace qz
