// The section render context as style resolution sees it: the layout settings that apply to
// the section, the colour theme of the renderer it is attached to, its base style and the
// content extent that caps font sizes.
#pragma once

#include <limits>
#include <memory>
#include <string_view>

namespace qz {

class IColorTheme;
class LayoutSettings;
class RenderPropertyList;

class RenderDocSection {
  public:
    RenderDocSection() = default;
    explicit RenderDocSection(std::shared_ptr<RenderPropertyList> baseProperties)
        : baseProperties_(std::move(baseProperties)) {}
    virtual ~RenderDocSection() = default;
    RenderDocSection(RenderDocSection const&) = delete;
    RenderDocSection& operator=(RenderDocSection const&) = delete;

    // The attached renderer's layout settings, else the section's own; may be empty.
    virtual std::shared_ptr<LayoutSettings> getLayoutSettings() const {
        return rendererLayoutSettings_ ? rendererLayoutSettings_ : ownLayoutSettings_;
    }
    void setOwnLayoutSettings(std::shared_ptr<LayoutSettings> settings) {
        ownLayoutSettings_ = std::move(settings);
    }

    // Whether a renderer is attached, and the colour theme of its current render settings.
    bool hasRenderer() const { return attached_; }
    virtual std::shared_ptr<IColorTheme> getRendererColorTheme() const { return rendererTheme_; }
    // Attaches the section to a renderer's settings; detach with empty pointers and false.
    void attachRenderer(bool attached, std::shared_ptr<LayoutSettings> layoutSettings,
                        std::shared_ptr<IColorTheme> theme) {
        attached_ = attached;
        rendererLayoutSettings_ = std::move(layoutSettings);
        rendererTheme_ = std::move(theme);
    }

    // The section's base style (the render list of the book's base properties); may be empty.
    std::shared_ptr<RenderPropertyList> const& getPropertyList() const { return baseProperties_; }
    void setPropertyList(std::shared_ptr<RenderPropertyList> list) {
        baseProperties_ = std::move(list);
    }

    // Whether the section's document declares the content feature (such as "nested_span")
    // enabled; a section without a document declares none.
    virtual bool isDocumentFeatureEnabled(std::string_view key) const {
        (void)key;
        return false;
    }

    // The content width and height of the section's pages.
    void setContentExtent(float width, float height) {
        contentWidth_ = width;
        contentHeight_ = height;
    }
    float getContentWidth() const { return contentWidth_; }
    float getContentHeight() const { return contentHeight_; }
    // 0.33 × the lesser of height and width, the width first divided by the column count for
    // 2 to 10 columns; no limit while the extent is unknown.
    virtual float getThirdOfContentExtent(int columns) const {
        if (contentWidth_ <= 0 || contentHeight_ <= 0) return std::numeric_limits<float>::max();
        float width = contentWidth_;
        if (columns >= 2 && columns <= 10) width /= static_cast<float>(columns);
        return 0.33f * (width < contentHeight_ ? width : contentHeight_);
    }

  private:
    std::shared_ptr<RenderPropertyList> baseProperties_;
    std::shared_ptr<LayoutSettings> ownLayoutSettings_;
    std::shared_ptr<LayoutSettings> rendererLayoutSettings_;
    std::shared_ptr<IColorTheme> rendererTheme_;
    float contentWidth_ = 0;
    float contentHeight_ = 0;
    bool attached_ = false;
};

}  // namespace qz
