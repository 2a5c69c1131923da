// Plug-in content: a box the host fills with its own component. It lays out as a fixed frame
// and publishes in a placement record where the box lies on the page, at what scale, what is
// cropped away and which plug-in it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "qz/render/kinds/FixedFrameContent.h"
#include "qzds/StringTable.h"
#include "qzsdk/Position.h"

namespace qz {

// Where and how the host shows its own component over a plug-in box: the plug-in's texts and
// ids, its page rectangle, ordinal and scale, and the crop of the frame.
class PluginPlacement {
  public:
    const char* getMimeText() const { return mime_.c_str(); }
    const char* getTargetText() const { return target_.c_str(); }
    qzsdk::SymbolID getPrimaryId() const { return primaryId_; }
    qzsdk::SymbolID getSecondaryId() const { return secondaryId_; }
    const Rectangle* getPageRect() const { return &pageRect_; }
    int getOrdinal() const { return ordinal_; }
    double getScale() const { return scale_; }
    // The crop (x, y, width, height); zeros without one.
    Rectangle getCrop() const { return crop_ ? *crop_ : Rectangle{}; }
    void setCrop(const Rectangle& crop) { crop_ = crop; }

    void setTexts(std::string mime, std::string target) {
        mime_ = std::move(mime);
        target_ = std::move(target);
    }
    void setIds(qzsdk::SymbolID primary, qzsdk::SymbolID secondary) {
        primaryId_ = primary;
        secondaryId_ = secondary;
    }
    void setPageRect(const Rectangle& rect) { pageRect_ = rect; }
    void setOrdinal(int ordinal) { ordinal_ = ordinal; }
    void setScale(double scale) { scale_ = scale; }

  private:
    std::string mime_;
    std::string target_;
    qzsdk::SymbolID primaryId_ = 0;
    qzsdk::SymbolID secondaryId_ = 0;
    Rectangle pageRect_;
    int ordinal_ = 0;
    double scale_ = 1.0;
    std::optional<Rectangle> crop_;
};

// Which plug-in a box shows: the content element itself, or a text an annotation gave.
class PluginId {
  public:
    explicit PluginId(int32_t type) : type_(type) {}
    virtual ~PluginId() = default;
    // Ordered by type first, then by key.
    virtual bool isLess(const PluginId& other) const {
        return type_ != other.type_ ? type_ < other.type_ : getKey() < other.getKey();
    }
    virtual uint32_t getKey() const = 0;
    int32_t getType() const { return type_; }

  private:
    int32_t type_;
};

// The identity of a plug-in that is the content element: type 0, keyed by the element id.
class ContentPluginId : public PluginId {
  public:
    explicit ContentPluginId(qzsdk::ElementID element) : PluginId(0), element_(element) {}
    uint32_t getKey() const override { return element_; }

  private:
    qzsdk::ElementID element_;
};

// The identity an annotation gives (types 1 and 2): a text, keyed by its string id.
class DynamicPluginId : public PluginId {
  public:
    DynamicPluginId(int32_t type, std::shared_ptr<qzds::ImmutableString> text)
        : PluginId(type), text_(std::move(text)) {}
    uint32_t getKey() const override;
    // The text; null without one.
    const char* getText() const;

  private:
    std::shared_ptr<qzds::ImmutableString> text_;
};

// A box the host fills with its own component; the tree draws only a placeholder.
struct PositionSpan;

class PluginContent : public FixedFrameContent {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~PluginContent() override = default;
    // The container factory's entry for a plugin element: the fixed frame over the element's
    // style with no id, no positions and a new placement.
    static Container* create(const std::shared_ptr<const RenderPropertyList>& properties);
    int getContentType() const override { return 5; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    const PluginPlacement& getPlacement() const { return placement_; }
    PluginPlacement& getPlacement() { return placement_; }

    // Reads `mime`, `target`, `manifest` and `resource_name` into the placement; true.
    bool loadResource() override;
    // Fixed-frame layout, then the placement's size and crop and the plug-in properties.
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    // Fixed-frame fit; a box that does not fit inside a parent with `fixed_width` is scaled
    // down uniformly to the available area.
    void performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) override;
    void updateBackgrounds() override;
    // Refreshes the placement's page point and scale; the page-coordinate top-left of the
    // content box.
    Point computePagePlacement();

    // The stored identity; a content identity of the element on first request.
    std::shared_ptr<PluginId> getPluginId();
    void setPluginId(std::shared_ptr<PluginId> id) { pluginId_ = std::move(id); }
    // Gives the content the identity an annotation asks for: a notes payload's text under
    // plug-in type 1 or 2. Other payloads change nothing; type 0 and other types are refused
    // with a log line (other types fall back to the content's own identity).
    void attachPayload(const PositionSpan& record, int32_t type);
    // Stores the book range the plug-in stands for; the caller's objects get the old values.
    void setPositionRange(qzsdk::Position& start, qzsdk::Position& end);
    // The stored range; the container's own positions while none was stored.
    qzsdk::Position getStartPosition() const override;
    qzsdk::Position getEndPosition() const override;

  private:
    std::shared_ptr<PluginId> pluginId_;
    qzsdk::Position start_;
    qzsdk::Position end_;
    PluginPlacement placement_;
};

}  // namespace qz
