// The background of a text line: its size and rectangle, the images of the line and of its
// runs, and the properties the line takes from its parent.
#include "qz/render/text/TextLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "qz/base/RenderLog.h"
#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLineSupport.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

// Works out which background images a line and its runs show, how large they are and where they
// go, and keeps their loaders up to date. applyProperties ties the line to its parent and sets up
// its text background image; prepareBackground later resolves the fill of the line and one
// background per run. Sizes and rectangles depend on the ink extents, so those must be computed
// first. The run list is indexed by run, with null for a run without an image, and everything that
// reads it has to allow for that.
std::pair<float, float> TextLine::getBackgroundSize(qzsdk::SymbolID origin) const {
    float width = 0;
    if (origin == qzsdk::qzSymbol("border_bounds")) {
        width = getBorderBoxWidth() + 1;
    } else if (origin == qzsdk::qzSymbol("margin_bounds")) {
        width = getBorderBoxWidth() + getMarginLeft() + getMarginRight() + 1;
    } else if (origin == qzsdk::qzSymbol("content_bounds")) {
        width = getWidth() + 1;
    } else {
        // Padding bounds, and every origin not named above, end here. A border box of 200 with
        // borders of 2 on each side gives 200 + 1 - 2 - 2 = 197.
        width = getBorderBoxWidth() + 1 - getBorderLeft() - getBorderRight();
    }
    // The height is the same for all origins: the ink extent, not the line height. An ascent of 10
    // and a descent of -3 give 13.
    return {width, inkAscent - inkDescent};
}

namespace {

// The loader of the book image resource a value names, made through the image manager of the
// container's document renderer; none without a resource or a manager.
std::shared_ptr<VariableQualityImage> imageLoaderFor(const Container& container,
                                                     const qzsdk::PropertyValue& value) {
    // A zero payload counts as no resource, even when the value has the right type.
    if (!(value.isSymbol() || value.isParameter()) || value.asUnsignedInt() == 0) return nullptr;
    const DocumentRender* renderer = textLineRenderer(container);
    std::shared_ptr<ImageManager> manager = renderer ? renderer->getImageManager() : nullptr;
    if (!manager) return nullptr;
    const qzsdk::SymbolID resource = value.asUnsignedInt();
    // The format has to be read before the next statement moves the manager pointer into the
    // loader.
    const qzsdk::SymbolID format = manager->getResourceFormat(resource);
    return std::make_shared<VariableQualityImage>(std::move(manager), resource, format,
                                                  container.isAccessibleToSelection(), 1.0);
}

// Whether a style names a background image of its box or of its text, read as the fill
// reads it: lines and runs without one skip measuring their area.
bool namesBackgroundImage(const RenderPropertyList* style, int quarterTurns, bool text) {
    using qzsdk::qzSymbol;
    // The lookup goes through the oriented view so that the quarter turns are taken into account,
    // as they are when the fill is resolved.
    const qzsdk::PropertyValue image =
        OrientedPropertyList(style, quarterTurns)
            .getProperty(text ? qzSymbol("text_background_image") : qzSymbol("background_image"));
    return image.isSymbol() || image.isString();
}

}  // namespace

void TextLine::prepareBackground() {
    using qzsdk::qzSymbol;
    const RenderPropertyList* paragraphStyle =
        paragraph && paragraph->properties() ? paragraph->properties().get() : nullptr;
    // The image comes from the paragraph's style, while the origin is read from the line's own
    // style; padding bounds apply when that names none.
    if (paragraphStyle != nullptr &&
        namesBackgroundImage(paragraphStyle, getOrientation(), false)) {
        const auto& own = getPropertyList();
        qzsdk::SymbolID origin = qzSymbol("padding_bounds");
        if (own) {
            const qzsdk::PropertyValue v = own->getProperty(qzSymbol("background_origin"));
            if (v.isSymbol()) origin = v.getPayload();
        }
        auto lineFill = std::make_unique<BackgroundImageFill>();
        if (lineFill->resolve(getBackgroundSize(origin), paragraphStyle, getOrientation(), false,
                              origin)) {
            setBackgroundFill(std::move(lineFill));
        }
    }
    // Readers index the list by run: it is rebuilt, never appended to.
    runBackgrounds.clear();
    for (const TextRun& run : runs) {
        std::unique_ptr<RunBackground> entry;
        // The null entry is pushed before moving on because skipping it would shift the
        // backgrounds of all later runs to the wrong index. Testing here also avoids measuring
        // runs that have no image.
        if (!run.style || !namesBackgroundImage(run.style.get(), run.quarterTurns, true)) {
            runBackgrounds.push_back(std::move(entry));
            continue;
        }
        const Rectangle rect = getRunRectInLine(run);
        BackgroundImageFill fill;
        if (fill.resolve({rect.width, rect.height}, run.style.get(), run.quarterTurns, true,
                         runsym::kNull)) {
            auto image =
                imageLoaderFor(*this, run.style->getProperty(runsym::kTextBackgroundImage));
            // An entry is made only when both the fill and the loader exist; otherwise the run
            // keeps its null place in the list.
            if (image) entry.reset(new RunBackground{std::move(image), fill});
        }
        runBackgrounds.push_back(std::move(entry));
    }
}

const RunBackground* TextLine::getRunBackground(size_t runIndex) const {
    // An index past the end is answered like a run without a background, which covers calls made
    // before prepareBackground has filled the list. The returned pointer belongs to the line and
    // is valid only until the list is rebuilt.
    if (runIndex >= runBackgrounds.size() || !runBackgrounds[runIndex]) return nullptr;
    const RunBackground* entry = runBackgrounds[runIndex].get();
    // The loader was given the selection access of the moment it was made, so the current value is
    // passed on at each request.
    if (entry->image) entry->image->setSelectionAccessible(isAccessibleToSelection());
    return entry;
}

void TextLine::detachImageLoaders() {
    for (const auto& entry : runBackgrounds) {
        if (entry && entry->image) entry->image->detach();
    }
    Container::detachImageLoaders();
}

void TextLine::updateImageLoaders(int a, int b, int c) {
    const DocumentRender* renderer = textLineRenderer(*this);
    // Without a renderer the loaders are still updated, with a null state. The third argument
    // concerns only the base class.
    const auto state = renderer ? renderer->getRenderingState() : nullptr;
    for (const auto& entry : runBackgrounds) {
        if (entry && entry->image) entry->image->updateQuality(state, a, b);
    }
    Container::updateImageLoaders(a, b, c);
}

void TextLine::applyProperties(Container* parent,
                               const std::shared_ptr<RenderPropertyList>& /*style*/) {
    // A repeated call with the same parent stops here, so the image loader is not made again. A
    // new line always passes, and so does one that has moved to another parent.
    if (getLayoutState() != kLayoutNew && parent == getParent()) return;
    if (getLayoutState() == kLayoutNew) setLayoutState(kLayoutRunning);
    setParentAndStyle(parent, nullptr);
    // Read after setParentAndStyle, because that call may give the line a list of its own.
    const auto& own = getPropertyList();
    const qzsdk::PropertyValue visibility =
        own ? own->getProperty(qzsdk::qzSymbol("visibility")) : qzsdk::PropertyValue::True;
    // Only an explicit false hides the line; a missing list or an unset property leaves it
    // visible.
    setStateFlag(kVisible, visibility.isUnset() || !(visibility == qzsdk::PropertyValue::False));
    setStateFlag(kSpacingFromWidth, false);
    if (own) {
        if (auto image = imageLoaderFor(*this, own->getProperty(runsym::kTextBackgroundImage))) {
            setImageLoader(std::move(image));
        }
    }
    applyWritingMode();
}

Rectangle TextLine::getBackgroundRect() const {
    using qzsdk::qzSymbol;
    // The same default and the same property as in prepareBackground, so that the rectangle
    // matches the size the fill was resolved with.
    qzsdk::SymbolID origin = qzSymbol("padding_bounds");
    if (const auto& style = getPropertyList()) {
        const qzsdk::PropertyValue v = style->getProperty(qzSymbol("background_origin"));
        if (v.isSymbol()) origin = v.getPayload();
    }
    const auto [width, height] = getBackgroundSize(origin);
    // Starts at the margin edge, which is already right for margin bounds; the branches below move
    // it inwards. From x = 0 with a paragraph margin of 10, a border of 2 and a paragraph padding
    // of 5, border bounds start at 10, padding bounds at 12 and content bounds at 17.
    Rectangle rect{getMarginRect(getParent(), getParent() != nullptr).x,
                   getInkTop() + getMarginTop(), width, height};
    const RenderParagraph* p = paragraph.get();
    const float marginLeft = p ? p->margins.getNumber(BoxEdges::kLeft) : 0.0f;
    if (origin == qzSymbol("border_bounds")) {
        rect.x += marginLeft;
    } else if (origin == qzSymbol("content_bounds") || origin == qzSymbol("padding_bounds") ||
               origin == qzSymbol("null")) {
        if (origin == qzSymbol("content_bounds") && p) {
            rect.x += p->padding.getNumber(BoxEdges::kLeft);
        }
        rect.x += getBorderLeft() + marginLeft;
        // The top moves past the border for these origins only; the paragraph's padding shifts x
        // but never y.
        rect.y += getBorderTop();
    }
    return rect;
}

}  // namespace qz
