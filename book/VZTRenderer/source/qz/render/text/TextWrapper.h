// The text wrapper: lays out and draws a short piece of styled text outside any book page
// (labels, captions, button texts, note previews). Callers hold wrappers through shared
// pointers and talk to them through this interface only.
#pragma once

#include <memory>

#include "qzsdk/PropertyValue.h"

namespace qzds {
class IStringTable;
}
namespace qzsdk {
class __PropertyList;
}

namespace qz {

class __AbstractCanvas;
class __TextIterator;
class IColorTheme;
class RenderParagraph;

class __TextWrapper {
  public:
    // A new wrapper for English text that owns its fonts.
    __attribute__((visibility("default"))) static std::shared_ptr<__TextWrapper> getTextWrapper();

    virtual ~__TextWrapper() = default;

    // The wrap size; a zero width or height keeps the current one.
    virtual void setSize(double width, double height, int dpi) = 0;
    virtual void setSizeFromValues(const qzsdk::PropertyValue& width,
                                   const qzsdk::PropertyValue& height, int dpi) = 0;
    virtual void setFontSize(double size) = 0;
    // UTF-8 bytes; a length of 0 takes the bytes up to the first 0 byte, at most 4096.
    virtual void setText(const char* bytes, int length) = 0;
    virtual void setProperty(qzsdk::PropertyName name, const qzsdk::PropertyValue& value) = 0;
    virtual void addStyleEvent(const std::shared_ptr<qzsdk::__PropertyList>& properties, int start,
                               int end) = 0;
    virtual void setRangeProperty(qzsdk::PropertyName name, const qzsdk::PropertyValue& value,
                                  int start, int end) = 0;
    virtual void setProperties(const std::shared_ptr<qzsdk::__PropertyList>& properties) = 0;
    virtual qzds::IStringTable* getStringTable() = 0;
    virtual void layout() = 0;
    virtual std::shared_ptr<__TextIterator> getTextIterator() = 0;
    virtual std::shared_ptr<RenderParagraph> getRenderParagraph() = 0;
    virtual void draw(__AbstractCanvas& canvas, bool noDebugLayer) = 0;
    virtual void drawAt(__AbstractCanvas& canvas, float x, float y, bool setColour,
                        bool noDebugLayer) = 0;
    // The laid-out size; both 0 before layout.
    virtual void getSize(float* width, float* height) = 0;
    virtual void setColorTheme(const std::shared_ptr<IColorTheme>& theme) = 0;
    virtual bool usedFontFallback() = 0;
};

}  // namespace qz
