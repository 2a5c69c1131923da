// The text wrapper behind the exported factory: a paragraph of the caller's text and style
// events, a render paragraph over it and a text content laid out at the wrap size.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/text/TextWrapper.h"

namespace qzsdk {
class __Paragraph;
}

namespace qz {

class RenderPropertyList;
class TextContent;

class TextWrapperImpl : public __TextWrapper {
  public:
    // The most bytes a zero-terminated text is read up to.
    static constexpr size_t kMaxTextBytes = 4096;

    // A wrapper for the language code that owns its fonts.
    static std::shared_ptr<TextWrapperImpl> create(uint8_t languageCode);
    // A companion of the other wrapper: language 45, styles keyed by the other's fonts, which
    // it leaves cached when destroyed. Neither text nor style is copied.
    static std::shared_ptr<TextWrapperImpl> clone(const TextWrapperImpl& other);

    TextWrapperImpl(uint8_t languageCode, const void* fontOwner, bool sharesFonts);
    ~TextWrapperImpl() override;
    TextWrapperImpl(const TextWrapperImpl&) = delete;
    TextWrapperImpl& operator=(const TextWrapperImpl&) = delete;

    void setSize(double width, double height, int dpi) override;
    void setSizeFromValues(const qzsdk::PropertyValue& width, const qzsdk::PropertyValue& height,
                           int dpi) override;
    void setFontSize(double size) override;
    void setText(const char* bytes, int length) override;
    void setProperty(qzsdk::PropertyName name, const qzsdk::PropertyValue& value) override;
    void addStyleEvent(const std::shared_ptr<qzsdk::__PropertyList>& properties, int start,
                       int end) override;
    void setRangeProperty(qzsdk::PropertyName name, const qzsdk::PropertyValue& value, int start,
                          int end) override;
    void setProperties(const std::shared_ptr<qzsdk::__PropertyList>& properties) override;
    qzds::IStringTable* getStringTable() override;
    void layout() override;
    std::shared_ptr<__TextIterator> getTextIterator() override;
    std::shared_ptr<RenderParagraph> getRenderParagraph() override;
    void draw(__AbstractCanvas& canvas, bool noDebugLayer) override;
    void drawAt(__AbstractCanvas& canvas, float x, float y, bool setColour,
                bool noDebugLayer) override;
    void getSize(float* width, float* height) override;
    void setColorTheme(const std::shared_ptr<IColorTheme>& theme) override;
    bool usedFontFallback() override;

    const std::shared_ptr<RenderPropertyList>& getBlockStyle() const { return blockStyle_; }
    const std::shared_ptr<RenderPropertyList>& getTextStyle() const { return textStyle_; }
    const TextContent* getContent() const { return content_.get(); }
    double getWrapWidth() const { return width_; }
    double getWrapHeight() const { return height_; }

  private:
    void reset();
    void invalidate();
    void build();
    void setWritingMode(const qzsdk::PropertyValue& value);

    std::shared_ptr<RenderParagraph> renderParagraph_;
    std::unique_ptr<TextContent> content_;
    std::shared_ptr<RenderPropertyList> blockStyle_;
    std::shared_ptr<RenderPropertyList> textStyle_;
    std::shared_ptr<RenderPropertyList> defaults_;
    std::shared_ptr<qzsdk::__Paragraph> paragraph_;
    std::shared_ptr<IColorTheme> colorTheme_;
    bool vertical_ = false;
    double width_ = 10000.0;
    double height_ = 10000.0;
    uint8_t languageCode_ = 45;
    bool sharesFonts_ = false;
    // The wrapper whose fonts the style lists are keyed by: this one or, for a companion,
    // the other.
    const void* fontOwner_ = nullptr;
};

}  // namespace qz
