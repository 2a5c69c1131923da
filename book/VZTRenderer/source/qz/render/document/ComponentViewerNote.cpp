// The note viewer: the note's structure and reader metrics, its panel and slide, labels,
// events and page numbering.
#include "qz/render/document/ComponentViewerNote.h"

#include <algorithm>
#include <cmath>

#include "model/Structure.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/ViewerBar.h"
#include "qz/render/document/HostStrings.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/resources/ShadowImage.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/kinds/ViewerMetrics.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

constexpr double kNoteSlideExponent = 10.0;
// NotePanelSlide uses just the length of this vector, so the same value serves the slide up and
// the slide down.
const Point kNoteSlideVelocity{0.0f, -1.5f};
constexpr uint32_t kNoteLinkColor = 0xff0055aau;
constexpr uint32_t kNoteCounterColor = 0xff8e8e8eu;
constexpr uint32_t kNoteDarkShadow = 0x80000000u;
constexpr uint32_t kNoteShadow = 0x40000000u;
constexpr uint32_t kNoteDarkBackground = 0xff272727u;
constexpr const char* kNoteLabelFont = "Helvetica";
constexpr qzsdk::SymbolID kNoteFontSize = qzsdk::qzSymbol("font_size");
constexpr qzsdk::SymbolID kNoteLineHeight = qzsdk::qzSymbol("line_height");
constexpr qzsdk::SymbolID kNoteFontFamily = qzsdk::qzSymbol("font_family");
constexpr qzsdk::SymbolID kNoteTextColor = qzsdk::qzSymbol("text_color");
constexpr qzsdk::SymbolID kNoteFontWeight = qzsdk::qzSymbol("font_weight");
constexpr qzsdk::SymbolID kNoteWritingMode = qzsdk::qzSymbol("writing_mode");
constexpr qzsdk::SymbolID kNotePaddingTop = qzsdk::qzSymbol("padding_top");
constexpr qzsdk::SymbolID kNotePaddingBottom = qzsdk::qzSymbol("padding_bottom");
constexpr qzsdk::SymbolID kNoteWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::SymbolID kNoteHeight = qzsdk::qzSymbol("height");
constexpr qzsdk::SymbolID kNoteFooterOverlay = qzsdk::qzSymbol("qz.footer_overlay");
constexpr qzsdk::SymbolID kNoteHeaderOverlay = qzsdk::qzSymbol("qz.header_overlay");

// The unit byte of a number value (em 3, rem 4, lh 7).
int noteUnitOf(const qzsdk::PropertyValue& value) {
    return static_cast<int>(value.getKind() & 0xffu);
}

// Slow at both ends and fastest in the middle, where exactly half of the change is done. The ends
// are not met exactly: for a change of 1000 the curve runs from about 0.49 to about 999.51. The
// duration must be above zero, which valueAt() checks.
double noteSlideCurve(double t, double d, double change) {
    const double x = 2.0 * t / d - 1.0;
    if (x < 0.0) return change / 2.0 * std::pow(2.0, kNoteSlideExponent * x);
    return change / 2.0 * (2.0 - std::pow(2.0, -kNoteSlideExponent * x));
}

// The fraction is cut off and the unit is not looked at. A missing or non-numeric property counts
// as 0.
int noteIntProperty(const RenderPropertyList& list, qzsdk::PropertyName name) {
    const qzsdk::PropertyValue v = list.getProperty(name);
    return v.isNumber() ? static_cast<int>(v.asFloat()) : 0;
}

}  // namespace

// Enters the curve at the point where it already moves at the given speed, so that the panel does
// not start from rest. The fastest point of the curve is its middle, with a speed of 10 * ln 2 *
// length / duration, and that value decides which of the two cases below applies.
NotePanelSlide::NotePanelSlide(Point start, Point velocity, Point target, int64_t durationMicros)
    : start_(start), change_{target.x - start.x, target.y - start.y}, duration_(durationMicros) {
    const double d = static_cast<double>(durationMicros) / 1e6;
    const double length = std::hypot(change_.x, change_.y);
    const double speed = std::hypot(velocity.x, velocity.y);
    // Without a duration or a distance there is no speed to match, and the divisions below would
    // fail. valueAt() answers the target for a duration of zero.
    if (d <= 0.0 || length <= 0.0) return;
    const double vmax = kNoteSlideExponent * std::log(2.0) * length / d;
    if (speed > vmax) {
        // Full speed from the start: the second half of a curve twice as long.
        duration_ = static_cast<int64_t>(static_cast<double>(durationMicros) / (speed / vmax));
        // Moving the start back by one length and doubling the change puts the caller's start at
        // the middle of the curve and the target at its end: from 0 to 100 becomes from -100 with
        // a change of 200, which is 0 halfway.
        start_ = {start.x - change_.x, start.y - change_.y};
        change_ = {2.0f * change_.x, 2.0f * change_.y};
        elapsed_ = duration_ / 2;
        return;
    }
    double t0 = 0.0;
    if (speed > 0.0) {
        // Solves the first half of the curve for the time at which its speed equals the given one.
        // At the peak speed the logarithm is 0 and the time is half the duration; at 1/32 of it
        // the logarithm is -5 and the time is a quarter of the duration.
        t0 = d / 2.0 *
             (std::log2(speed * d / (kNoteSlideExponent * std::log(2.0) * length)) /
                  kNoteSlideExponent +
              1.0);
    }
    // Speeds below 1/1024 of the peak give a negative time, slower than the curve ever is, so the
    // slide starts at its beginning.
    if (t0 < 0.0) t0 = 0.0;
    elapsed_ = static_cast<int64_t>(t0 * 1e6);
    // At the entry time the curve has already left the start. getValue() subtracts this distance,
    // so the first value is the start itself and the panel does not jump.
    const Point at = valueAt(elapsed_);
    offset_ = {at.x - start.x, at.y - start.y};
}

Point NotePanelSlide::valueAt(int64_t t) const {
    const auto d = static_cast<double>(duration_);
    // Time past the end is held at the end, so a late frame cannot carry the panel beyond the
    // curve.
    const auto tt = static_cast<double>(std::min(t, duration_));
    if (d <= 0.0) return {start_.x + change_.x, start_.y + change_.y};
    return {static_cast<float>(start_.x + noteSlideCurve(tt, d, change_.x)),
            static_cast<float>(start_.y + noteSlideCurve(tt, d, change_.y))};
}

Point NotePanelSlide::getValue() const {
    const Point at = valueAt(elapsed_);
    return {at.x - offset_.x, at.y - offset_.y};
}

void NotePanelSlide::advance(int64_t micros) {
    elapsed_ += micros;
    if (elapsed_ >= duration_) stopped_ = true;
}

// The first %d becomes the page and the second the count, so "%d of %d" with 3 and 12 gives "3 of
// 12". Replacing by hand instead of using a printf call means that further %d marks and other
// percent signs in a host's text are copied as they are.
std::string formatNoteCounter(const std::string& text, int page, int count) {
    std::string out;
    int used = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (used < 2 && text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
            out += std::to_string(used == 0 ? page : count);
            ++used;
            ++i;
        } else {
            out += text[i];
        }
    }
    if (out.size() > NoteComponentRender::kCounterLimit) {
        // The byte at the cut is the first one dropped. If it continues a character, the cut moves
        // back to that character's first byte and the whole character goes.
        size_t cut = NoteComponentRender::kCounterLimit;
        // Never end inside a character: step back over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0u) == 0x80u) --cut;
        out.resize(cut);
    }
    return out;
}

NoteComponentRender::NoteComponentRender(DocRenderImpl& parent,
                                         std::shared_ptr<RenderDocSection> section,
                                         const qzsdk::Position& position, bool showViewerControls,
                                         bool ownLayoutSettings)
    : ComponentRender(parent, section, showViewerControls, ownLayoutSettings),
      noteId_(position.getElementID()),
      position_(position) {
    // Without controls or a section the viewer stays plain: no bar, no copied style and no
    // paddings.
    if (!showViewerControls || !section) return;
    setViewerBar(std::make_unique<NoteComponentViewerBar>());
    // The parent's style, copied: the note's paddings and writing mode must not reach the
    // pages of the book.
    if (parent.getRenderProperties()) setRootProperties(parent.getRenderProperties()->clone(true));
    if (parent.getLayoutSettings()) {
        // The settings pass through this class's own setRenderSettings(), so a dark theme gets the
        // note's background from the start.
        setRenderSettings(*parent.getRenderSettings());
        if (getRootProperties()) {
            getRootProperties()->setProperty(
                kNoteWritingMode, qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("horizontal_tb")),
                false);
        }
        // Comes last, because the paddings need the bar, the copied style and the layout settings
        // to be in place.
        applyBarPaddings(*getLayoutSettings());
    }
}

NoteComponentRender::~NoteComponentRender() = default;

// Zero when there are no settings or no height is set, so callers need no check of their own.
float NoteComponentRender::pageHeight() const {
    const auto s = getLayoutSettings();
    return s && s->pageHeight.set ? static_cast<float>(s->pageHeight.value) : 0.0f;
}

float NoteComponentRender::pageWidth() const {
    const auto s = getLayoutSettings();
    return s && s->pageWidth.set ? static_cast<float>(s->pageWidth.value) : 0.0f;
}

void NoteComponentRender::setRootSize(int width, int height) {
    if (!getRootProperties()) return;
    getRootProperties()->setProperty(kNoteWidth, qzsdk::PropertyValue::fromInt(width, qzsdk::PropertyValue::px), false);
    getRootProperties()->setProperty(kNoteHeight, qzsdk::PropertyValue::fromInt(height, qzsdk::PropertyValue::px), false);
}

void NoteComponentRender::applyBarPaddings(const LayoutSettings& settings) {
    ComponentViewerBar* bar = getViewerBar();
    if (!bar || !getRootProperties()) return;
    // The bar has to be laid out first, as its height goes into the top padding. With a bar of 60
    // on a page of 800 by 1200, the top padding is 60 + 0.015 * 800 = 72 and the bottom padding
    // 0.1 * 1200 = 120.
    layOutViewerBar(settings, *bar);
    const float smaller = std::min(pageWidth(), pageHeight());
    getRootProperties()->setProperty(
        kNotePaddingTop,
        qzsdk::PropertyValue::fromFloat(bar->getBarHeight() + 0.015f * smaller,
                                        qzsdk::PropertyValue::px),
        false);
    getRootProperties()->setProperty(
        kNotePaddingBottom,
        qzsdk::PropertyValue::fromFloat(0.1f * pageHeight(), qzsdk::PropertyValue::px), false);
}

int NoteComponentRender::setLayoutSettings(const LayoutSettings& settings) {
    if (getViewerBar()) applyBarPaddings(settings);
    // The reader's sizes may have changed, so getComponentStructure() must apply them again. The
    // flag is cleared before the base call, which may already lay the note out.
    metricsApplied_ = false;
    return ComponentRender::setLayoutSettings(settings);
}

int NoteComponentRender::setRenderSettings(const RenderSettings& settings) {
    if (settings.colorTheme && settings.colorTheme->getThemeId() == eColorThemeDark) {
        // The change is made on a copy, so the caller's settings keep their own theme pointer. The
        // note's background becomes colour 1, the colour that adaptedLabelColor() measures the
        // labels against.
        RenderSettings dark(settings);
        dark.colorTheme = ColorThemeFactory::getColorTheme(eColorThemeDark);
        if (dark.colorTheme) dark.colorTheme->setColor1(kNoteDarkBackground);
        return ComponentRender::setRenderSettings(dark);
    }
    return ComponentRender::setRenderSettings(settings);
}

bool NoteComponentRender::needsAnimationFrames() const {
    // A panel that does not start at the top of the page counts as animated even after its slide
    // has ended.
    return panel_.y != 0.0f || slide_ != nullptr;
}

bool NoteComponentRender::goToPosition(const qzsdk::Position& position) {
    // Going anywhere from a note means closing it towards that position, so the request always
    // counts as handled.
    closeTowards(position);
    return true;
}

// An empty string from the host counts as no string, so a label falls back to its built-in text.
// The indexes used are 0 for the link, 1 for the counter and 2 for the title.
std::string NoteComponentRender::hostText(int index, const char* builtIn) const {
    const StringProvider* provider = getStringProvider();
    std::string text = provider != nullptr ? provider->getString(index) : std::string();
    return text.empty() ? builtIn : text;
}

std::string NoteComponentRender::counterText(int page) const {
    return formatNoteCounter(hostText(1, "%d of %d"), page, getPageCount());
}

// A size above zero is used as given. Otherwise the style's font size is taken, and without one a
// size derived from the section's view. The pixel size is tracked alongside because fitting the
// label at the end needs a number in pixels.
std::shared_ptr<__TextWrapper> NoteComponentRender::makeLabelText(const std::string& text,
                                                                  uint32_t color,
                                                                  double fontPx) {
    auto wrapper = __TextWrapper::getTextWrapper();
    if (!wrapper) return nullptr;
    const auto props = getRenderProperties();
    const qzsdk::PropertyValue family = props ? props->getProperty(kNoteFontFamily) : qzsdk::PropertyValue();
    if (family.isString()) {
        wrapper->setProperty(kNoteFontFamily, family);
    } else {
        wrapper->setProperty(kNoteFontFamily, qzsdk::PropertyValue::fromString(kNoteLabelFont, -1));
    }
    if (fontPx > 0.0) {
        wrapper->setFontSize(fontPx);
    } else {
        const qzsdk::PropertyValue size = props ? props->getProperty(kNoteFontSize) : qzsdk::PropertyValue();
        const auto settings = getLayoutSettings();
        if (size.isNumber()) {
            wrapper->setProperty(kNoteFontSize, size);
            // A relative size can be set on the wrapper as it is, but not used for fitting, so the
            // pixel size then comes from the reader's settings.
            if (noteUnitOf(size) == qzsdk::PropertyValue::px) {
                fontPx = size.asFloat();
            } else if (settings) {
                settings->fontSizeInPixels(fontPx);
            }
        } else if (getSection()) {
            // For a view of 800 by 1200 this gives 0.034 * 800 = 27.2 pixels.
            fontPx = 0.034 * std::min(getSection()->computeViewWidth(),
                                      getSection()->computeViewHeight());
            wrapper->setFontSize(fontPx);
        }
    }
    // The alpha byte is dropped, so 0xff0055aa is set as 0x0055aa.
    wrapper->setProperty(kNoteTextColor, qzsdk::PropertyValue::fromUnsignedInt(color & 0xffffffu));
    wrapper->setText(text.c_str(), static_cast<int>(text.size()));
    const auto settings = getLayoutSettings();
    // Fitting needs the font, the size and the text, so it is the last step.
    fitViewerLabel(*wrapper, fontPx, pageWidth(), settings ? settings->dpi : 0);
    return wrapper;
}

uint32_t NoteComponentRender::adaptedLabelColor(uint32_t color) const {
    const auto theme = getRenderSettings() ? getRenderSettings()->colorTheme : nullptr;
    return theme ? theme->ensureContrast(color, theme->getColor1()) : color;
}

// Builds the link and the title. The counter is left to drawLabels(), since its text depends on
// the page shown.
void NoteComponentRender::buildLabels() {
    if (!showsViewerControls()) return;
    const auto theme = getRenderSettings() ? getRenderSettings()->colorTheme : nullptr;
    linkLabel_.setText(makeLabelText(hostText(0, "Go to footnotes"), adaptedLabelColor(kNoteLinkColor), 0.0));
    const auto w = static_cast<uint32_t>(pageWidth());
    const auto h = static_cast<uint32_t>(pageHeight());
    // The title is sized from the bar's buttons and not from the note's text, so it keeps its
    // proportion to the bar.
    const double titlePx = 0.8 * sharedStateForId(ViewerMetric::kButtonSize).lookup(w, h);
    auto title = makeLabelText(hostText(2, "Footnote"), theme ? theme->getColor0() : 0xff000000u, titlePx);
    if (title) {
        title->setProperty(kNoteFontWeight, qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("bold")));
        // makeLabelText() fitted the text before it was made bold, so it has to be laid out again
        // for its size to be right.
        title->layout();
    }
    titleLabel_.setText(title);
}

// Makes the note's text come out at the reader's size by dividing the note's own factor out of the
// section's base size. With a reader size of 20 pixels and a note of 0.8 em, the base becomes 20 /
// 0.8 = 25, and 0.8 of that is 20 again. Sizes in other units than those tested are left alone.
void NoteComponentRender::applyReaderMetrics() {
    const auto settings = getLayoutSettings();
    const auto section = getSection();
    qzsdk::__PropertyList* list = noteStructure_ ? noteStructure_->getRawPropertyList() : nullptr;
    if (!settings || !section || list == nullptr) return;
    auto own = section->getLayoutSettings();
    const qzsdk::PropertyValue size = list->getProperty(kNoteFontSize);
    // A note without a font size is treated as 1 em, so the base is then simply the reader's size.
    const int sizeUnit = size.isNumber() ? noteUnitOf(size) : qzsdk::PropertyValue::em;
    const float sizeFactor = size.isNumber() ? size.asFloat() : 1.0f;
    double px = 0.0;
    if ((sizeUnit == qzsdk::PropertyValue::em || sizeUnit == qzsdk::PropertyValue::rem) &&
        settings->fontSizeInPixels(px)) {
        readerFontSize_ = px;
        // A factor of zero or less is skipped, which also keeps the division valid.
        if (readerFontSize_ > 0.0 && sizeFactor > 0.0f && own) {
            own->fontSize.assign(readerFontSize_ / sizeFactor, SettingUnit::Pixels);
        }
    }
    // The line height works the same way: 30 pixels for the reader and a factor of 1.2 give a base
    // of 25. A missing line height counts as 1 lh.
    const qzsdk::PropertyValue line = list->getProperty(kNoteLineHeight);
    const int lineUnit = line.isNumber() ? noteUnitOf(line) : qzsdk::PropertyValue::lh;
    const float lineFactor = line.isNumber() ? line.asFloat() : 1.0f;
    double linePx = 0.0;
    if ((lineUnit == qzsdk::PropertyValue::em || lineUnit == qzsdk::PropertyValue::rem ||
         lineUnit == qzsdk::PropertyValue::lh) &&
        settings->lineHeight.set &&
        settings->toPixels(settings->lineHeight.value, linePx, settings->lineHeight.unit)) {
        readerLineHeight_ = linePx;
        if (readerLineHeight_ > 0.0 && lineFactor > 0.0f && own) {
            own->lineHeight.assign(readerLineHeight_ / lineFactor, SettingUnit::Pixels);
        }
    }
    // Not reached when settings, section or structure were absent, so the next call tries again.
    // Once set, it keeps the sizes from being applied anew until setLayoutSettings() clears it.
    metricsApplied_ = true;
}

ComponentRender::StructurePtr NoteComponentRender::getComponentStructure() {
    // The structure is taken from the section once and kept, while the labels are built on every
    // call and so pick up the current theme and page size. The metrics come last because they read
    // the structure's properties.
    if (!noteStructure_) noteStructure_ = extractComponentStructure(getSection(), noteId_);
    buildLabels();
    if (noteStructure_ && !metricsApplied_) applyReaderMetrics();
    return noteStructure_;
}

// Picks one of three places for the panel by the height it needs: content, bar and bottom padding.
// On a page 1200 high, a need of 350 puts the top at 800, 500 puts it at 600, and 700 puts it at
// the page's top margin, where the panel has nearly the whole page.
void NoteComponentRender::placePanel(const RenderDocPage& page) {
    const Container* first = page.getFirstChild();
    const float a = first ? first->getMarginRect().height : 0.0f;
    const float b = getViewerBar() ? getViewerBar()->getBarHeight() : 0.0f;
    const float c = getRootProperties() ? static_cast<float>(noteIntProperty(*getRootProperties(), kNotePaddingBottom)) : 0.0f;
    const float h = pageHeight();
    const float need = a + b + c;
    if (need <= h / 3.0f) {
        panel_ = {0.0f, h - h / 3.0f};
    } else if (need <= h / 2.0f) {
        panel_ = {0.0f, h / 2.0f};
    } else {
        const auto settings = getLayoutSettings();
        panel_ = {0.0f, settings ? viewerMarginPixels(*settings, Margin::TopSecond) : 0.0f};
    }
    // The bar is placed with the panel, so both share the same origin.
    if (getViewerBar()) getViewerBar()->setOrigin(panel_);
}

std::shared_ptr<RenderDocPage> NoteComponentRender::buildComponentPage(
    const std::shared_ptr<LayoutState>& state, LayoutResult& result, float width, bool useWidth,
    float height, bool useHeight) {
    (void)width, (void)useWidth, (void)height, (void)useHeight;
    // Read before the base builds the page, because the structure may be fetched on the way. The
    // panel slides in on the first build and not when a settings change builds the page again.
    const bool hadStructure = noteStructure_ != nullptr;
    // The caller's width and height are not used; the note is laid out without either.
    auto page = ComponentRender::buildComponentPage(state, result, 0.0f, false, 0.0f, false);
    if (!page || !showsViewerControls()) return page;
    placePanel(*page);
    if (!hadStructure) {
        const auto canvas = getCanvas();
        const float canvasHeight = canvas ? static_cast<float>(canvas->height()) : pageHeight();
        // Starts at the canvas's lower edge and ends at the place that placePanel() has just
        // chosen.
        slide_ = std::make_shared<NotePanelSlide>(Point{0.0f, canvasHeight}, kNoteSlideVelocity,
                                                  panel_, kSlideMicros);
    }
    return page;
}

int NoteComponentRender::renderCurrentPage(int64_t* elapsed) {
    bool slid = false;
    // A slide is released on the frame after the one that reached its end. That frame still counts
    // as sliding and asks for another, so the panel is drawn at its final place.
    if (slide_) {
        slid = true;
        if (slide_->isStopped()) {
            slide_.reset();
        } else {
            slide_->advance(elapsed != nullptr ? *elapsed : 0);
        }
    }
    // The release above comes first, so a closing note is marked as closed on the same frame that
    // drops its slide.
    if (!slide_ && exitRecord().exitState == ViewerExitRecord::kClosing) {
        exitRecord().exitState = ViewerExitRecord::kClosed;
    }
    const int result = DocRenderImpl::renderCurrentPage(elapsed);
    return result == SessionResult::Success && slid ? SessionResult::RenderAgain : result;
}

void NoteComponentRender::drawShadow(__AbstractCanvas& canvas) {
    const auto settings = getLayoutSettings();
    if (!settings) return;
    // Three points at 72 to the inch, which makes 6 pixels at 144 dpi.
    const float strip = static_cast<float>(settings->dpi) * 3.0f / 72.0f;
    ShadowImage::Parameters params;
    params.rect = {0.0f, -strip, pageWidth(), strip};
    params.theme = getRenderSettings() ? getRenderSettings()->colorTheme : nullptr;
    const bool dark = params.theme && params.theme->getThemeId() == eColorThemeDark;
    params.color = dark ? kNoteDarkShadow : kNoteShadow;
    // The shadow image is kept between frames and just given the new parameters.
    if (shadow_) {
        shadow_->update(params);
    } else {
        shadow_ = std::make_shared<ShadowImage>(params);
    }
    canvas.save();
    canvas.translate(0.0f, strip);
    shadow_->draw(canvas);
    canvas.restore();
}

void NoteComponentRender::drawLabels(__AbstractCanvas& canvas) {
    const auto settings = getLayoutSettings();
    const float left = settings ? viewerMarginPixels(*settings, Margin::Left) : 0.0f;
    const float right = settings ? viewerMarginPixels(*settings, Margin::Right) : 0.0f;
    // The canvas is already moved to the panel, so the panel's top is subtracted: on a page 1000
    // high with the panel at 500, the line lies at 967 - 500 = 467. The link and the counter both
    // end on it.
    const float baseline = 0.967f * pageHeight() - panel_.y;
    linkLabel_.setPosition(left, baseline - linkLabel_.getRect().height);
    linkLabel_.draw(canvas);
    const float bar = getViewerBar() ? getViewerBar()->getBarHeight() : 0.0f;
    // Centred in the bar's height: a title 40 high in a bar of 60 starts at 10.
    titleLabel_.setPosition(left, (bar - titleLabel_.getRect().height) / 2.0f);
    titleLabel_.draw(canvas);
    // The counter appears when the panel starts at the very top and the note has more than one
    // page. It is made at each drawing, since the page shown may have changed.
    if (panel_.y == 0.0f && getPageCount() > 1) {
        counterLabel_.setText(makeLabelText(counterText(shownPage_), adaptedLabelColor(kNoteCounterColor), 0.0));
        counterLabel_.setPosition(pageWidth() - right - counterLabel_.getRect().width,
                                  baseline - counterLabel_.getRect().height);
        counterLabel_.draw(canvas);
    }
}

int NoteComponentRender::renderComponentPage(const RenderSettings& settings) {
    const auto canvas = getCanvas();
    if (!canvas) return SessionResult::Failure;
    canvas->save();
    // During a slide the canvas follows the slide's value. Without one it uses panel_ itself, so
    // the panel rests exactly at its chosen place.
    const Point offset = slide_ ? slide_->getValue() : panel_;
    canvas->translate(offset.x, offset.y);
    // The shadow is drawn before the content and the labels after it. A panel at the top of the
    // page has no edge to set off and gets none.
    if (panel_.y > 0.0f) drawShadow(*canvas);
    const int result = ComponentRender::renderComponentPage(settings);
    if (result == SessionResult::Success && showsViewerControls()) drawLabels(*canvas);
    canvas->restore();
    return result;
}

void NoteComponentRender::requestClose(bool closeParent, int reason) {
    ComponentRender::requestClose(closeParent, reason);
    if (!showsViewerControls()) return;
    const auto canvas = getCanvas();
    if (!canvas) {
        // Without a canvas there is no height to slide to. Dropping the slide lets
        // renderCurrentPage() finish a closing note on its next frame.
        slide_.reset();
        return;
    }
    // The slide runs from the panel's place to below the canvas, and the note counts as closed
    // when it has ended.
    slide_ = std::make_shared<NotePanelSlide>(panel_, kNoteSlideVelocity,
                                              Point{0.0f, static_cast<float>(canvas->height())},
                                              kSlideMicros);
}

bool NoteComponentRender::handleReaderEvent(const LocationEvent& event) {
    // Events are used up while the panel moves, because panel_ is then not where the panel is
    // drawn.
    if (slide_ || event.getKind() == 2) return true;
    // The link's rectangle is relative to the panel, so the point is converted for it. The tests
    // against panel_.y further down use the event's own point.
    const Point p{event.getPoint().x - panel_.x, event.getPoint().y - panel_.y};
    if (event.getKind() == 3 && showsViewerControls()) {
        const Rectangle link = linkLabel_.getRect();
        const auto settings = getLayoutSettings();
        // A tenth of an inch around the link still counts, 30 pixels at 300 dpi. Without settings
        // the tolerance is 0 and the strict comparison matches nothing.
        const float tolerance = settings ? static_cast<float>(settings->dpi) / 10.0f : 0.0f;
        if (link.width > 0.0f && link.distanceSquared(p) < tolerance * tolerance) {
            qzsdk::Position note(noteId_, qzsdk::ElementOffset::scalar(0));
            return goToPosition(note);
        }
    }
    if (handleComponentEvent(event, true)) return true;
    if (!showsViewerControls()) return false;
    const int kind = event.getKind();
    if (kind == 3 || kind == 4) return true;
    if (kind == 8) {
        // Above the panel the reader touches the page behind it, which closes the note.
        if (event.getPoint().y < panel_.y) {
            requestClose(true, 1);
            return true;
        }
        const float direction = event.getVelocity().x;
        // At the first page a movement with no leftward speed is used up, and at the last page one
        // with no rightward speed, since there is no page to go to. On page 2 of 3 both directions
        // answer false and leave the event to the caller.
        if (direction >= 0.0f && shownPage_ <= 1) return true;
        return direction <= 0.0f && shownPage_ >= getPageCount();
    }
    if (kind == 10) {
        // Above the panel this closes the note; inside it the event is used up without effect.
        if (event.getPoint().y < panel_.y) requestClose(true, 0);
        return true;
    }
    return false;
}

// Numbers the chain from 1 and answers how many pages it has, 0 for a null set. The limit of 10000
// also ends the walk should the links ever form a loop.
int NoteComponentRender::numberPages(const std::shared_ptr<PageStateSet>& pageSet) {
    int count = 0;
    for (auto set = pageSet; set && count < 10000; set = set->nextPage(PageStateSet::NavCachedLink)) {
        set->setPageNumber(static_cast<uint32_t>(++count));
    }
    return count;
}

void NoteComponentRender::configureOverlays(const std::shared_ptr<PageStateSet>& pageSet) {
    // Must run after placePanel(), whose result decides the header: it is enabled when the panel
    // is away from the page's origin. The footer overlay is disabled in either case.
    const bool header = panel_.x != 0.0f || panel_.y != 0.0f;
    const auto disabled = qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("disabled"));
    const auto enabled = qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("enabled"));
    for (auto set = pageSet; set; set = set->nextPage(PageStateSet::NavCachedLink)) {
        const auto page = set->getPage(true);
        if (!page) continue;
        page->getOrientedProperties().setProperty(kNoteFooterOverlay, disabled, true);
        page->getOrientedProperties().setProperty(kNoteHeaderOverlay, header ? enabled : disabled,
                                                  true);
    }
}

}  // namespace qz
