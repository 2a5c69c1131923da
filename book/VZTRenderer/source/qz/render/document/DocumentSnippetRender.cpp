// The snippet viewer: its pieces laid out section by section into the requested height, each
// page measured and moved up to its content, the strip drawn piece by piece with the close
// label, and the label's tap that closes it towards the stretch's start.
#include "qz/render/document/DocumentSnippetRender.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// The alpha byte matters only to the contrast check: buildCloseLabel masks it off before the
// colour reaches the text, so 0xff0055aa is set as 0x0055aa.
constexpr uint32_t kSnippetLabelColor = 0xff0055aau;
constexpr const char* kSnippetLabelFont = "Helvetica";
constexpr const char* kSnippetLabelText = "Close Notebook";
constexpr double kSnippetLabelScale = 0.95;
// A fraction of the page height at which the label's lower edge stands. On a page 1000 high with a
// label 20 high, renderComponentPage puts the label's top at 967 - 20 = 947.
constexpr float kSnippetLabelBaseline = 0.967f;
constexpr float kSnippetTolerance = 1e-4f;
constexpr qzsdk::SymbolID kSnippetPaddingTop = qzsdk::qzSymbol("padding_top");
constexpr qzsdk::SymbolID kSnippetPaddingBottom = qzsdk::qzSymbol("padding_bottom");
constexpr qzsdk::SymbolID kSnippetPaddingLeft = qzsdk::qzSymbol("padding_left");
constexpr qzsdk::SymbolID kSnippetPaddingRight = qzsdk::qzSymbol("padding_right");
constexpr qzsdk::SymbolID kSnippetHeight = qzsdk::qzSymbol("height");
constexpr qzsdk::SymbolID kSnippetWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::SymbolID kSnippetFontFamily = qzsdk::qzSymbol("font_family");
constexpr qzsdk::SymbolID kSnippetTextColor = qzsdk::qzSymbol("text_color");

}  // namespace

// The base class is initialised before the members, so it still sees the full list when it takes
// the front section; only then is the list moved into sections_. From there on the body must read
// sections_, since the parameter has been moved from. An empty list gives the base a null section.
DocumentSnippetRender::DocumentSnippetRender(
    DocRenderImpl& parent, const qzsdk::Position& start, const qzsdk::Position& end,
    std::vector<std::shared_ptr<RenderDocSection>> sections, bool showViewerControls,
    bool ownLayoutSettings)
    : ComponentRender(parent, sections.empty() ? nullptr : sections.front(), showViewerControls,
                      ownLayoutSettings),
      start_(start),
      end_(end),
      sections_(std::move(sections)) {
    // The viewer's own root properties start as the section's; the book's pages keep theirs.
    const auto& first = sections_.empty() ? nullptr : sections_.front();
    // layoutSnippet reads its paddings from these copied values and then overwrites them for each
    // section, which is why it works on the viewer's own list.
    if (first && first->getPropertyList() && getRootProperties()) {
        getRootProperties()->applyProperties(first->getPropertyList(), false);
    }
    // Without a canvas both sizes stay at kDefaultPieceSize, 400 by 400.
    if (const auto canvas = getCanvas()) {
        canvasWidth_ = canvas->width();
        canvasHeight_ = canvas->height();
    }
    // The label comes last because it is fitted to canvasWidth_, which is only known after the
    // step above.
    if (showViewerControls) buildCloseLabel();
}

// Builds the label once, from the settings in force at construction. When no text wrapper is
// available closeLabel_ stays without text.
void DocumentSnippetRender::buildCloseLabel() {
    auto wrapper = __TextWrapper::getTextWrapper();
    if (!wrapper) return;
    const auto& theme = getRenderSettings() ? getRenderSettings()->colorTheme : nullptr;
    const uint32_t colour =
        theme ? theme->ensureContrast(kSnippetLabelColor, theme->getColor1()) : kSnippetLabelColor;
    wrapper->setProperty(kSnippetTextColor,
                         qzsdk::PropertyValue::fromUnsignedInt(colour & 0xffffffu));
    wrapper->setProperty(kSnippetFontFamily,
                         qzsdk::PropertyValue::fromString(kSnippetLabelFont, -1));
    double size = 0.0;
    const auto settings = getLayoutSettings();
    if (settings) settings->fontSizeInPixels(size);
    // The size stays 0 when there are no layout settings, and the wrapper then keeps its own font
    // size. With 20 pixels in the settings the label gets 0.95 * 20 = 19.
    if (size > 0.0) wrapper->setFontSize(kSnippetLabelScale * size);
    wrapper->setText(kSnippetLabelText, 0);
    fitViewerLabel(*wrapper, kSnippetLabelScale * size, static_cast<float>(canvasWidth_),
                   settings ? settings->dpi : 0);
    closeLabel_.setText(wrapper);
}

void DocumentSnippetRender::setRootProperty(qzsdk::PropertyName name,
                                            const qzsdk::PropertyValue& value) {
    if (getRootProperties()) getRootProperties()->setProperty(name, value, false);
}

void DocumentSnippetRender::applyRootProperties(const qzsdk::__PropertyList& list) {
    if (!getRootProperties()) return;
    getRootProperties()->getProperties()->applyPropertiesExcept(&list, nullptr, false);
}

// A missing list, a missing property or a value that is not a number all read as 0. Fractions are
// cut off, so 12.8 reads as 12.
int DocumentSnippetRender::rootInteger(qzsdk::PropertyName name) const {
    const auto& root = getRootProperties();
    const qzsdk::PropertyValue v = root ? root->getProperty(name) : qzsdk::PropertyValue();
    return v.isNumber() ? static_cast<int>(v.asFloat()) : 0;
}

void DocumentSnippetRender::setRootInteger(qzsdk::PropertyName name, int value) {
    setRootProperty(name, RenderDocPage::makeLengthPropertyValue(static_cast<float>(value), 0));
}

// The piece below already carries the strip's height in its rect, because layoutSnippet stores
// used + pieceHeight_ there. With pieces 120 and 200 high the rects are 120 and 320, and dropping
// the second brings used back to 120. The canvas-sized rect of a viewer's last section never gets
// in the way, as no piece is stacked on it.
bool DocumentSnippetRender::dropLastPiece(int& used) {
    if (pieces_.empty()) return false;
    pieces_.pop_back();
    used = pieces_.empty() ? 0 : static_cast<int>(pieces_.back().rect.height);
    return true;
}

// Runs the sections through layoutComponent one at a time, each in the height the earlier ones
// left. buildComponentPage supplies currentPage_, and measurePage replaces pieceWidth_ and
// pieceHeight_ with the measured size, which is added to the strip here. On a missing page, out is
// left untouched and the pieces laid so far remain.
bool DocumentSnippetRender::layoutSnippet(Rectangle& out, const Rectangle& requested) {
    pieceWidth_ = requested.width > 0.0f ? static_cast<int>(requested.width) : kDefaultPieceSize;
    pieceHeight_ = requested.height > 0.0f ? static_cast<int>(requested.height) : kDefaultPieceSize;
    // The requested size is copied because measurePage overwrites both members on every pass.
    const int maxHeight = pieceHeight_;
    const int width = pieceWidth_;
    // Both paddings are read before the loop, which sets them to 0 for the inner edges of the
    // strip and needs the original values again for its ends.
    const int paddingTop = rootInteger(kSnippetPaddingTop);
    const int paddingBottom = rootInteger(kSnippetPaddingBottom);
    int used = 0;
    int widest = 0;
    bool final = false;
    pieces_.clear();
    // Each pass lays one section out; a step back lays the one that overflowed out again.
    for (size_t i = 0, passes = 0; i < sections_.size() && passes < 4 * sections_.size() + 4;
         ++passes) {
        const bool first = i == 0;
        const bool last = i + 1 == sections_.size();
        // With several sections the first keeps only its top padding, so the next one joins it
        // without a gap. It is set afresh here because stepping back may lay the first section out
        // a second time, after a later one has zeroed the value.
        if (first && sections_.size() >= 2) {
            setRootInteger(kSnippetPaddingTop, paddingTop);
            setRootInteger(kSnippetPaddingBottom, 0);
        }
        if (!first) {
            setRootInteger(kSnippetPaddingTop, 0);
            setRootInteger(kSnippetPaddingBottom, 0);
        }
        // This has to follow the zeroing above: whichever piece ends the strip, the last section
        // or the one being cut short, gets the bottom padding back.
        if (last || final) setRootInteger(kSnippetPaddingBottom, paddingBottom);
        setRootInteger(kSnippetHeight, maxHeight - used);
        setRootInteger(kSnippetWidth, width);
        sectionIndex_ = i;
        setSection(sections_[i]);
        // Clearing the page keeps the one from the previous pass from being taken for this
        // section's. Only buildComponentPage sets it again, so a null after the layout means that
        // the section gave no page.
        currentPage_.reset();
        layoutComponent();
        if (!currentPage_) return false;
        // This is the viewport the page sees while drawn, not the piece's own box: its height
        // reaches from the strip's top to this piece's bottom.
        Rectangle rect{0.0f, 0.0f, static_cast<float>(pieceWidth_),
                       static_cast<float>(used + pieceHeight_)};
        if (showsViewerControls() && last) {
            rect = {0.0f, 0.0f, static_cast<float>(canvasWidth_),
                    static_cast<float>(canvasHeight_)};
        }
        // Taking topOffset_ away closes the blank space above the content. With 300 used and
        // content starting at 40, the page is drawn at 260 and its content lands at 300.
        pieces_.push_back({currentPage_, static_cast<float>(used - topOffset_), rect});
        used += pieceHeight_;
        widest = std::max(widest, pieceWidth_);
        // The shortened piece is accepted whatever height it came out at, so the strip steps back
        // at most once.
        if (final) break;
        // The first section is kept even if it fills the height; the next one then overflows and
        // brings it back for cutting. Take a limit of 600 and sections of 200, 250 and 300: the
        // third makes 750, so it and the second are dropped, used returns to 200, and the second
        // is laid out again in 400.
        if (used < maxHeight || i == 0) {
            ++i;
            continue;
        }
        // The section overflowed: step back and lay the one before out again to end in an
        // ellipsis in the height left.
        dropLastPiece(used);
        i = i > 0 ? i - 1 : 0;
        if (!dropLastPiece(used)) break;
        final = true;
    }
    out = Rectangle{0.0f, 0.0f, static_cast<float>(widest), static_cast<float>(used)};
    // A strip with no width or no height also counts as a failure, as happens with an empty list
    // of sections.
    return widest > 0 && used > 0;
}

// The size arguments are ignored, since layoutSnippet passes the size through the root properties.
// One page is taken from each section, and a null return leaves currentPage_ empty, which makes
// layoutSnippet fail.
std::shared_ptr<RenderDocPage> DocumentSnippetRender::buildComponentPage(
    const std::shared_ptr<LayoutState>& state, LayoutResult& result, float width, bool useWidth,
    float height, bool useHeight) {
    (void)result, (void)width, (void)useWidth, (void)height, (void)useHeight;
    if (!state) return nullptr;
    // Only the first section begins part way in. When the stretch lies in a single section, both
    // this and the stop position below apply to the same layout.
    if (sectionIndex_ == 0) state->startPaginationAtPosition(start_);
    // The stretch ends in the last section.
    if (sectionIndex_ + 1 == sections_.size()) state->stopPosition = end_;
    const std::shared_ptr<PaginatedPage> laid = state->paginateNextPage();
    if (!laid || !laid->page) return nullptr;
    currentPage_ = laid->page;
    measurePage(*currentPage_);
    return currentPage_;
}

// Works on the paddings layoutSnippet set for the current pass, so it must run before they change.
// A page without children measures as its paddings alone.
void DocumentSnippetRender::measurePage(RenderDocPage& page) {
    const Container* first = page.getFirstChild();
    topOffset_ = 0;
    const Rectangle raw = first ? first->getContentRect(&page, true) : Rectangle{};
    const Rectangle content{raw.left(), raw.top(), std::fabs(raw.width), std::fabs(raw.height)};
    const float top = content.y;
    // A negative top leaves the offset at 0, matching the clamp in the height below.
    if (top > 0.0f) topOffset_ = static_cast<int>(top);
    float right = 0.0f;
    float bottom = 0.0f;
    for (const Container* child : page.getChildren()) {
        if (child == nullptr) continue;
        const Rectangle box = child->getMarginRect(&page, true);
        right = std::max(right, box.right());
        bottom = std::max(bottom, box.bottom());
    }
    // The left inset is added once more as an equal margin on the right: content from 20 to 300
    // gives a width of 320.
    const float contentWidth = right + content.x;
    const float contentHeight = bottom - std::max(top, 0.0f);
    pieceWidth_ = static_cast<int>(contentWidth) + rootInteger(kSnippetPaddingLeft) +
                  rootInteger(kSnippetPaddingRight);
    // The height runs from the content's top, not the page's. A bottom of 500.7 and a top of 40
    // give 460, and paddings of 10 and 0 make it 470.
    pieceHeight_ = static_cast<int>(contentHeight) + rootInteger(kSnippetPaddingTop) +
                   rootInteger(kSnippetPaddingBottom);
}

// A close that has begun is completed by the next rendering: the state moves from closing to
// closed before the base class draws. Other states are left as they are.
int DocumentSnippetRender::renderCurrentPage(int64_t* elapsed) {
    if (exitRecord().exitState == ViewerExitRecord::kClosing) {
        exitRecord().exitState = ViewerExitRecord::kClosed;
    }
    return ComponentRender::renderCurrentPage(elapsed);
}

bool DocumentSnippetRender::goToPosition(const qzsdk::Position& position) {
    closeTowards(position);
    return true;
}

// Every path returns true, whether or not the label was hit. The label gets its place in
// renderComponentPage, so a tap is tested against where it was last put.
bool DocumentSnippetRender::handleReaderEvent(const LocationEvent& event) {
    if (event.getKind() != 3 || !showsViewerControls()) return true;
    const Rectangle label = closeLabel_.getRect();
    const Point p = event.getPoint();
    const bool inside =
        p.x >= label.left() - kSnippetTolerance && p.x <= label.right() + kSnippetTolerance &&
        p.y >= label.top() - kSnippetTolerance && p.y <= label.bottom() + kSnippetTolerance;
    if (inside) return goToPosition(start_);
    return true;
}

// Draws the strip from its last piece to its first, emptying pieces_ on the way. Another
// layoutSnippet is needed before the pieces can be drawn again.
int DocumentSnippetRender::renderComponentPage(const RenderSettings& settings) {
    const auto canvas = getCanvas();
    if (!canvas) return SessionResult::Failure;
    canvas->save();
    int result = SessionResult::Success;
    RenderOptions options(settings);
    // Rendering takes the pieces: each is drawn once after a layout.
    while (!pieces_.empty()) {
        const Piece piece = pieces_.back();
        pieces_.pop_back();
        if (!piece.page) continue;
        // The piece's page sees a viewport of the piece's size while it is drawn.
        piece.page->setViewportSize(piece.rect.width, piece.rect.height);
        // Each piece has its own save and restore, so its shift does not add to that of the next
        // one.
        canvas->save();
        canvas->translate(0.0f, piece.top);
        const int drawn = piece.page->render(*canvas, options);
        canvas->restore();
        if (showsViewerControls()) {
            piece.page->setViewportSize(static_cast<float>(canvasWidth_),
                                        static_cast<float>(canvasHeight_));
        }
        // A failed piece does not stop the others, but its code is kept and holds back the close
        // label.
        if (drawn != SessionResult::Success) result = drawn;
    }
    if (result == SessionResult::Success && showsViewerControls()) {
        const auto layout = getLayoutSettings();
        const float left = layout ? viewerMarginPixels(*layout, 0) : 0.0f;
        const float pageHeight =
            layout && layout->pageHeight.set ? static_cast<float>(layout->pageHeight.value) : 0.0f;
        closeLabel_.setPosition(left,
                                kSnippetLabelBaseline * pageHeight - closeLabel_.getRect().height);
        closeLabel_.draw(*canvas);
    }
    canvas->restore();
    return result;
}

// Gives null when either position has no section or when a section cannot be made. The caller owns
// the returned object.
DocRenderImpl* DocRenderImpl::createSnippetRender(const qzsdk::Position& start,
                                                  const qzsdk::Position& end,
                                                  bool showViewerControls, bool ownLayoutSettings) {
    qzsdk::SymbolID first = 0;
    qzsdk::SymbolID last = 0;
    if (findSectionContaining(start, first) != 0 || first == 0) return nullptr;
    if (findSectionContaining(end, last) != 0 || last == 0) return nullptr;
    const int i = sectionIndex(first);
    const int j = sectionIndex(last);
    // An end section outside the reading order has a negative index, so j < i rejects it together
    // with an end that comes before the start.
    if (i < 0 || j < i) return nullptr;
    std::vector<std::shared_ptr<RenderDocSection>> sections;
    for (int k = i; k <= j; ++k) {
        auto section = makeRenderSection(this, k == i ? first : sectionAt(k));
        if (!section) return nullptr;
        sections.push_back(std::move(section));
    }
    return new DocumentSnippetRender(*this, start, end, std::move(sections), showViewerControls,
                                     ownLayoutSettings);
}

// Viewers already open are closed first and stay closed even if this one cannot be made.
bool DocRenderImpl::openSnippetViewer(const qzsdk::Position& start, const qzsdk::Position& end,
                                      int width, int height) {
    closeViewerChain();
    if (!getCurrentPage().getRenderDocPage()) return false;
    std::shared_ptr<DocRenderImpl> viewer(createSnippetRender(start, end, true, false));
    auto* snippet = dynamic_cast<DocumentSnippetRender*>(viewer.get());
    if (snippet == nullptr) return false;
    // The ellipsis has to be set before the layout, which is when the overflowing text is cut.
    snippet->setRootProperty(qzsdk::qzSymbol("text_overflow"),
                             qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("ellipsis")));
    Rectangle laid;
    snippet->layoutSnippet(
        laid, Rectangle{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    activeViewer_ = std::move(viewer);
    return true;
}

}  // namespace qz
