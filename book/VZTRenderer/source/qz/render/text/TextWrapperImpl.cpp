// The text wrapper: short styled text laid out in a text content of its own at the wrap size
// and drawn onto a caller's canvas.
#include "qz/render/text/TextWrapperImpl.h"

#include <cstring>

#include "model/EventsData.h"
#include "model/Paragraph.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/base/RenderLog.h"
#include "qz/tables/Language.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextIterator.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/layout/RenderOptions.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kWrapperWritingMode = qzsdk::qzSymbol("writing_mode");

std::shared_ptr<qzsdk::__Paragraph> newWrapperParagraph() {
    return std::make_shared<qzsdk::__Paragraph>(0, qzsdk::createNewPropertyList(nullptr), 0);
}

// The cast gives the null pointer a type, which picks the constructor taking a book; the style
// belongs to none.
std::shared_ptr<RenderPropertyList> newWrapperStyle() {
    return std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
}

}  // namespace

std::shared_ptr<__TextWrapper> __TextWrapper::getTextWrapper() {
    return TextWrapperImpl::create(Language::kEnglish);
}

// Without a font owner the constructor makes the wrapper its own owner, and since it does not
// share, its destructor releases the fonts.
std::shared_ptr<TextWrapperImpl> TextWrapperImpl::create(uint8_t languageCode) {
    auto wrapper = std::make_shared<TextWrapperImpl>(languageCode, nullptr, false);
    return wrapper;
}

// Takes over only the other wrapper's font owner; text, styles and size start afresh, in English.
// A clone of a clone still points at the first owner, and no clone releases the fonts when it is
// destroyed.
std::shared_ptr<TextWrapperImpl> TextWrapperImpl::clone(const TextWrapperImpl& other) {
    return std::make_shared<TextWrapperImpl>(Language::kEnglish, other.fontOwner_, true);
}

// reset() reads the language code, the font owner and both styles, so it can run only once the
// members are initialised.
TextWrapperImpl::TextWrapperImpl(uint8_t languageCode, const void* fontOwner, bool sharesFonts)
    : blockStyle_(newWrapperStyle()),
      textStyle_(newWrapperStyle()),
      paragraph_(newWrapperParagraph()),
      languageCode_(languageCode),
      sharesFonts_(sharesFonts),
      fontOwner_(fontOwner != nullptr ? fontOwner : this) {
    reset();
}

// The laid-out objects go first, so that they are gone before the fonts are released. The key is
// the font owner that reset() stored in the block style.
TextWrapperImpl::~TextWrapperImpl() {
    content_.reset();
    renderParagraph_.reset();
    if (!sharesFonts_) {
        releaseDocumentFonts(
            reinterpret_cast<fontaccess::DocumentKey>(blockStyle_->getTextWrapper()));
    }
}

// Rebuilds the default style and hangs the block style under it, then writes the initial text
// properties through setProperty(), which puts them in the text style. The closing invalidate()
// clears font info after the font owner has been set.
void TextWrapperImpl::reset() {
    defaults_ = newWrapperStyle();
    qzsdk::__PropertyList::applyAllDefaultPropertiesTo(defaults_->getProperties());
    blockStyle_->setParent(defaults_);
    setProperty(qzsdk::qzSymbol("font_size"),
                qzsdk::PropertyValue::fromFloat(18, qzsdk::PropertyValue::px));
    setProperty(qzsdk::qzSymbol("line_height"), qzsdk::PropertyValue::Unset);
    const char* tag = Language::getTagForCode(languageCode_);
    // A code without a tag leaves the language property alone.
    if (tag != nullptr) {
        setProperty(qzsdk::qzSymbol("language"),
                    qzsdk::PropertyValue::fromString(
                        qzsdk::__PropertyList::gApplicationWideStringTable, tag, -1));
    }
    colorTheme_ = ColorThemeFactory::getColorTheme(eColorThemeWhite);
    blockStyle_->setTextWrapper(fontOwner_);
    textStyle_->setTextWrapper(fontOwner_);
    invalidate();
}

// Only discards: nothing is laid out again here. Until the next layout(), getSize() answers 0 and
// drawAt() draws no text, unless getTextIterator() or getRenderParagraph() has built an empty
// content meanwhile.
void TextWrapperImpl::invalidate() {
    content_.reset();
    renderParagraph_.reset();
    textStyle_->getFontInfo().reset();
    blockStyle_->getFontInfo().reset();
}

void TextWrapperImpl::setSize(double width, double height, int dpi) {
    if (width == width_ && height == height_ && dpi == blockStyle_->getDpi()) return;
    // With a current width of 200, a call with width 0 and height 50 keeps 200 and changes only
    // the height.
    if (width != 0) width_ = width;
    if (height != 0) height_ = height;
    defaults_->setDpi(dpi);
    // Without content there is nothing to refresh, and the new size waits for the next build().
    if (content_) {
        // Laid out again at the new size over the same text.
        content_.reset();
        renderParagraph_.reset();
        layout();
    }
}

void TextWrapperImpl::setSizeFromValues(const qzsdk::PropertyValue& width,
                                        const qzsdk::PropertyValue& height, int dpi) {
    defaults_->setDpi(dpi);
    // The reference length for both values is the wrap width from before this call. A value that
    // comes out as 0 keeps the current size, as in setSize().
    const MeasureContext measure(blockStyle_, static_cast<float>(width_));
    setSize(asMeasure(width, measure), asMeasure(height, measure), dpi);
}

void TextWrapperImpl::setFontSize(double size) {
    setProperty(
        qzsdk::qzSymbol("font_size"),
        qzsdk::PropertyValue::fromFloat(static_cast<float>(size), qzsdk::PropertyValue::px));
}

void TextWrapperImpl::setText(const char* bytes, int length) {
    // Null drops the layout but keeps the paragraph and its text.
    if (bytes == nullptr) {
        invalidate();
        return;
    }
    // A caller's text is never read past the cap, whatever its length says.
    const size_t n = length > 0 ? static_cast<size_t>(length) : strnlen(bytes, kMaxTextBytes);
    // A new paragraph starts without the style events added to the old one, so ranges have to be
    // added after the text is set.
    paragraph_ = newWrapperParagraph();
    paragraph_->getText() = qzds::SharedUnicodeBuf(reinterpret_cast<const unsigned char*>(bytes),
                                                   static_cast<unsigned>(n));
    // The content still holds the earlier layout; layout() must follow for the new text to be
    // placed.
    if (renderParagraph_) renderParagraph_->replaceParagraph(paragraph_);
}

void TextWrapperImpl::setWritingMode(const qzsdk::PropertyValue& value) {
    // A value that is not a symbol becomes 0 and ends in the unsupported branch, which falls back
    // to horizontal.
    const qzsdk::SymbolID mode = value.isSymbol() ? value.getPayload() : 0;
    if (mode == qzsdk::qzSymbol("horizontal_tb")) {
        vertical_ = false;
    } else if (mode == qzsdk::qzSymbol("vertical_lr") || mode == qzsdk::qzSymbol("vertical_rl")) {
        // The flag does not tell the two vertical modes apart; only the value stored in the block
        // style does.
        vertical_ = true;
    } else {
        logError("Unsupported writing mode!");
        vertical_ = false;
    }
    OrientedPropertyList(blockStyle_, vertical_ ? 1 : 0)
        .setProperty(kWrapperWritingMode, value, true);
}

void TextWrapperImpl::setProperty(qzsdk::PropertyName name, const qzsdk::PropertyValue& value) {
    if (name == kWrapperWritingMode) {
        setWritingMode(value);
    } else {
        // The property is written for the orientation in force now, and a later change of writing
        // mode does not rewrite it. Set the writing mode first.
        OrientedPropertyList(textStyle_, vertical_ ? 1 : 0).setProperty(name, value, true);
    }
    invalidate();
}

void TextWrapperImpl::addStyleEvent(const std::shared_ptr<qzsdk::__PropertyList>& properties,
                                    int start, int end) {
    // A bad range is ignored without dropping the layout. The end is exclusive: start 3 and end 7
    // give offset 3 and length 4.
    if (!properties || start < 0 || end < start) return;
    qzsdk::EventsData event(nullptr);
    event.setOffset(qzsdk::ElementOffset::scalar(static_cast<uint32_t>(start)));
    event.setLength(qzsdk::ElementOffset::scalar(static_cast<uint32_t>(end - start)));
    event.setPropertyList(properties);
    std::vector<qzsdk::EventsData> events{event};
    qzsdk::__Paragraph::mergeEvents({paragraph_}, &events);
    invalidate();
}

void TextWrapperImpl::setRangeProperty(qzsdk::PropertyName name, const qzsdk::PropertyValue& value,
                                       int start, int end) {
    auto list = qzsdk::createNewPropertyList(nullptr);
    // The name goes into the event's list as it is, without the orientation step of setProperty().
    list->setProperty(name, value);
    addStyleEvent(list, start, end);
}

void TextWrapperImpl::setProperties(const std::shared_ptr<qzsdk::__PropertyList>& properties) {
    if (!properties) return;
    const qzsdk::PropertyValue mode = properties->getProperty(kWrapperWritingMode);
    // The writing mode also has to reach the block style and the vertical flag, which applying the
    // list to the text style would not do.
    if (!mode.isUnset()) setWritingMode(mode);
    textStyle_->applyProperties(properties, true);
    invalidate();
}

qzds::IStringTable* TextWrapperImpl::getStringTable() {
    const auto& list = blockStyle_->getProperties();
    return list ? const_cast<qzds::IStringTable*>(list->getStringTable()) : nullptr;
}

void TextWrapperImpl::build() {
    // If either object is missing, both are made anew, so the render paragraph always belongs to
    // the current content.
    if (content_ && renderParagraph_) return;
    content_ = TextContent::create(blockStyle_);
    content_->applyProperties(nullptr, nullptr);
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    content_->layout(w, h, Container::getContentRectSize(nullptr, w, h), nullptr, 0, Rectangle{},
                     nullptr);
    content_->setSize(content_->Container::getAvailableWidth(), content_->getAvailableHeight());
    // The paragraph gets a clone of the text style, which is why property setters invalidate
    // instead of relying on later edits to show.
    renderParagraph_ =
        std::make_shared<RenderParagraph>(paragraph_, nullptr, textStyle_->clone(true));
}

void TextWrapperImpl::layout() {
    // The styles receive the theme only here, so a theme set after layout reaches them at the next
    // one.
    defaults_->setColorTheme(colorTheme_);
    if (content_) {
        // Laid out afresh over the same paragraph.
        content_.reset();
    }
    build();
    // Empty text leaves a built content with no paragraph placed in it.
    if (paragraph_->charLength() == 0) return;
    bool stopped = false;
    content_->layoutSingleParagraph(renderParagraph_, ILayoutState::create(nullptr), stopped);
}

std::shared_ptr<__TextIterator> TextWrapperImpl::getTextIterator() {
    // Guarantees that there is a content to iterate, but places no text; that takes layout().
    build();
    return createTextIterator(*content_, false, 0, false, false);
}

std::shared_ptr<RenderParagraph> TextWrapperImpl::getRenderParagraph() {
    build();
    return renderParagraph_;
}

void TextWrapperImpl::draw(__AbstractCanvas& canvas, bool noDebugLayer) {
    drawAt(canvas, 0, 0, true, noDebugLayer);
}

void TextWrapperImpl::drawAt(__AbstractCanvas& canvas, float x, float y, bool setColour, bool) {
    // The colour is set before save(), outside the state that restore() brings back, and even when
    // there is no content to draw.
    if (setColour && colorTheme_) canvas.setColor(colorTheme_->getColor0());
    if (!content_) return;
    canvas.save();
    if (x != 0 || y != 0) canvas.translate(x, y);
    RenderSettings settings;
    settings.colorTheme = colorTheme_;
    RenderOptions options(settings);
    options.setRenderFlag2(false);
    options.setRenderFlag3(!setColour);
    content_->renderLayer(canvas, options, 0);
    canvas.restore();
}

// Width is the extent of the content's children, height that of its margin rectangle. Either
// pointer may be null.
void TextWrapperImpl::getSize(float* width, float* height) {
    const float w = content_ ? content_->getChildrenWidth() : 0.0f;
    const float h = content_ ? content_->getMarginRect().height : 0.0f;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void TextWrapperImpl::setColorTheme(const std::shared_ptr<IColorTheme>& theme) {
    // A null theme selects the white one, so drawing has a theme to take its colour from.
    colorTheme_ = theme ? theme : ColorThemeFactory::getColorTheme(eColorThemeWhite);
}

bool TextWrapperImpl::usedFontFallback() {
    // The answer comes from the current layout, so it is false before the first one and again
    // after invalidate().
    const TextLayout* layout = renderParagraph_ ? renderParagraph_->layout() : nullptr;
    return layout != nullptr && layout->fallbackUsed;
}

}  // namespace qz
