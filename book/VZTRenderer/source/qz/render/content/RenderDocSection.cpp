// The section render context: the clone of the parent list, view and content sizes, and the
// scale of small pages.
#include "qz/render/content/RenderDocSection.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "model/DocSection.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/tables/Language.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {
// Private properties that viewSize reads from the section's list; when the list gives no number
// for one, that side of the view counts as 0.
constexpr qzsdk::SymbolID kSectionViewWidth = qzsdk::qzSymbol("PRIVATE_view_width");
constexpr qzsdk::SymbolID kSectionViewHeight = qzsdk::qzSymbol("PRIVATE_view_height");

// One lock for all contexts, not a member: copies made by share() have locks of their own but look
// up structures in the same book.
std::mutex gSectionStructureLookupLock;
}  // namespace

// The column count divides only the width, and a count outside 2 to 10 leaves it whole. At 600 ×
// 800 with two columns the smaller side is 300 and the result 99; with one column it is 600 and
// the result 198.
float oneThirdOfExtent(float width, float height, int columns) {
    double w = width;
    if (columns >= 2 && columns <= 10) w /= columns;
    return static_cast<float>(0.33 * std::min<double>(w, height));
}

float smallPageScaleForRatio(float r) {
    if (r >= 1.3f) return 1.0f;
    const double d = 1.3 - static_cast<double>(r);
    double scale;
    if (d <= 0.35) {
        scale = 1.0 - 1.5 * d;
    } else if (d <= 0.55) {
        scale = 0.5 - (d - 0.35);
    } else {
        scale = 0.3 - 1.5 * (d - 0.55);
    }
    // The last slope reaches 0 at r = 0.55 and would go negative below it, hence the floor.
    return static_cast<float>(std::max(0.0, scale));
}

RenderDocSection::RenderDocSection(DocumentRender* renderer,
                                   std::shared_ptr<qzsdk::IDigitalBook> book,
                                   std::shared_ptr<LayoutSettings> layoutSettings,
                                   const std::shared_ptr<RenderPropertyList>& parent,
                                   std::shared_ptr<qzsdk::IDocSection> section)
    : book_(std::move(book)),
      section_(std::move(section)),
      ownLayoutSettings_(std::move(layoutSettings)),
      renderer_(renderer) {
    if (!parent) return;
    // The duplicate keeps the section's own properties, applied next, out of the parent list that
    // other sections may share. Without a parent the context has no list at all, and the methods
    // that use one check for that.
    baseProperties_ = parent->clone(true);
    if (section_) baseProperties_->applyProperties(section_->getPropertyList(), false);
    baseProperties_->setRenderContext(this);
}

RenderDocSection::~RenderDocSection() {
    // The list holds a plain pointer to its context and can outlive it through share(). It is
    // cleared only while it still names this object, so destroying a shared copy leaves the list
    // pointing at the original.
    if (baseProperties_ && baseProperties_->getRenderContext() == this) {
        baseProperties_->setRenderContext(nullptr);
    }
}

// The copy holds the same list object, so a property applied through either context shows in both,
// and the list goes on naming the original as its render context. The refusal of selection is not
// carried over and starts off.
std::shared_ptr<RenderDocSection> RenderDocSection::share() const {
    auto copy = std::make_shared<RenderDocSection>();
    copy->book_ = book_;
    copy->section_ = section_;
    copy->baseProperties_ = baseProperties_;
    copy->ownLayoutSettings_ = ownLayoutSettings_;
    copy->rendererLayoutSettings_ = rendererLayoutSettings_;
    copy->rendererTheme_ = rendererTheme_;
    copy->renderer_ = renderer_;
    copy->attached_ = attached_;
    copy->contentWidth_ = contentWidth_;
    copy->contentHeight_ = contentHeight_;
    copy->viewWidth_ = viewWidth_;
    copy->viewHeight_ = viewHeight_;
    copy->smallPageScale_ = smallPageScale_;
    return copy;
}

qzsdk::SymbolID RenderDocSection::getSectionName() const {
    return section_ ? section_->getSectionName() : 0;
}

void RenderDocSection::applyProperties(const std::shared_ptr<RenderPropertyList>& other) {
    if (baseProperties_ && other) baseProperties_->applyProperties(other, false);
}

float RenderDocSection::viewSize(bool height) const {
    float& cached = height ? viewHeight_ : viewWidth_;
    // Guards both cached sizes; the reference above only picks one, and its value is read under
    // the lock. The mutex is not recursive, so nothing called from here may ask for a view size
    // again.
    std::lock_guard<std::mutex> lock(lock_);
    // Only a positive size ends the search. The initial -1 and a stored 0 are both looked up
    // again, so a list that gains its view size later is still noticed.
    if (cached > 0) return cached;
    if (!baseProperties_) return 0;
    const qzsdk::PropertyValue value =
        OrientedPropertyList(baseProperties_.get(), 0)
            .getProperty(height ? kSectionViewHeight : kSectionViewWidth);
    cached = value.isNumber() ? value.asFloat() : 0;
    return cached;
}

float RenderDocSection::computeViewWidth() {
    return viewSize(false);
}

float RenderDocSection::computeViewHeight() {
    return viewSize(true);
}

// Adds the two margins of one axis in pixels. A side for which getMargin reports false adds
// nothing, and without a renderer pointer or own settings the sum is 0; the attached flag plays no
// part.
float RenderDocSection::marginPixels(int first, int second) const {
    if (renderer_ == nullptr || !ownLayoutSettings_) return 0;
    double total = 0;
    for (int selector : {first, second}) {
        double margin = 0;
        if (ownLayoutSettings_->getMargin(static_cast<Margin::en>(selector), margin,
                                          SettingUnit::Pixels)) {
            total += margin;
        }
    }
    return static_cast<float>(total);
}

// A view of 600 with side margins of 40 each gives 520. The difference is not clamped, so callers
// must expect 0 or less, as getThirdOfContentExtent does.
float RenderDocSection::getContentWidth() const {
    if (contentWidth_ > 0) return contentWidth_;
    return viewSize(false) - marginPixels(Margin::Right, Margin::Left);
}

float RenderDocSection::getContentHeight() const {
    if (contentHeight_ > 0) return contentHeight_;
    return viewSize(true) - marginPixels(Margin::Top, Margin::Bottom);
}

float RenderDocSection::getSmallPageScale(bool ignoreLanguage) {
    if (smallPageScale_ < 0) {
        float reference =
            baseProperties_ ? baseProperties_->getFontInfo().getScaledReferenceSize() : 0.0f;
        // Stored before the test, so that a missing list or a reference size of 0 leaves the scale
        // at 1 and never reaches the division.
        smallPageScale_ = 1.0f;
        if (reference > 0) {
            // Content of 100 × 90 with a reference of 100 gives the smaller of 1.0 and 1.08, so r
            // = 1.0 and the scale is 0.55.
            const float r =
                std::min(getContentWidth() / reference, getContentHeight() * 1.2f / reference);
            smallPageScale_ = smallPageScaleForRatio(r);
        }
    }
    // Tested after the cache is filled and without touching it, so calls with either value of
    // ignoreLanguage can share the one cached scale.
    if (!ignoreLanguage && baseProperties_ &&
        Language::isChineseOrJapanese(baseProperties_->getLanguage())) {
        return 1.0f;
    }
    return smallPageScale_;
}

std::shared_ptr<ContentFlowIterator> RenderDocSection::createContentFlowIterator(
    qzsdk::SymbolID structureId, std::weak_ptr<ILayoutState> owner) const {
    std::shared_ptr<qzsdk::IStructure> structure;
    {
        // Held for the lookup only; the iterator is built after the lock is released. A non-zero
        // result from either call counts as failure, and the null checks also catch a success that
        // delivered no object.
        std::lock_guard<std::mutex> lock(gSectionStructureLookupLock);
        std::shared_ptr<qzsdk::IBookContent> content;
        if (!book_ || book_->getBookContent(content) != 0 || !content ||
            content->getStructure(structure, structureId) != 0 || !structure) {
            return nullptr;
        }
    }
    const std::vector<std::shared_ptr<qzsdk::IStructure>> structures{structure};
    return std::make_shared<ContentFlowIterator>(std::move(owner), nullptr, structures, 0);
}

}  // namespace qz
