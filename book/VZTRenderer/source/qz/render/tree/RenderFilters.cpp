// The property-list override and the highlights filter.
#include "qz/render/tree/RenderFilters.h"

#include "qzsdk/PropertyList.h"

namespace qzlayout {

// Supplies the functions behind two kinds of chain link. The property override asks the next link
// only for names its own list leaves unset, while the highlights filter builds its whole answer
// itself. Both install a lambda that captures this after the base is constructed, so a link must
// stay at its address while in use.
PropertyListOverride::PropertyListOverride(std::shared_ptr<qzsdk::__PropertyList> list,
                                           const PropertyFilter* nextLink)
    : PropertyFilter(nullptr, nextLink), list_(std::move(list)) {
    function = [this](const PropertyFilter* next, qzsdk::PropertyName name) {
        const qzsdk::PropertyValue own =
            list_ ? list_->getPropertyDefault(name, qzsdk::PropertyValue::Unset)
                  : qzsdk::PropertyValue::Unset;
        if (!own.isUnset()) return own;
        return applyLink(next, name);
    };
}

HighlightsFilter::HighlightsFilter(const DecorationFilter* nextLink)
    : DecorationFilter(nullptr, nextLink) {
    function = [this](const DecorationFilter*) { return compose(); };
}

std::vector<const IDecoration*> HighlightsFilter::compose() const {
    // This frees the split boxes of the previous call, so pointers from an earlier result must not
    // be used after a new one is requested.
    copies_.clear();
    std::vector<const IDecoration*> below;
    std::vector<const IDecoration*> above;
    for (const auto& d : own_) {
        const int32_t kind = d->getKind();
        if (kind == IDecoration::kBox) {
            const auto& box = static_cast<const Decoration_Box&>(*d);
            if (!box.box.hasBorder()) {
                below.push_back(d.get());
                continue;
            }
            // A bordered box is split in two so highlights can lie between its parts. With a
            // background, one box yields a border-only copy above and a fill-only copy below;
            // without one, just the border.
            auto border = std::make_unique<Decoration_Box>(box);
            border->box.gradientId = 0;
            border->box.backgroundColor = qz::kColorNone;
            border->box.adjustWithTheme = 1;
            above.push_back(border.get());
            copies_.push_back(std::move(border));
            if (box.box.hasBackground()) {
                auto fill = std::make_unique<Decoration_Box>(box);
                // Zero widths keep the border from being drawn a second time beneath the
                // highlights.
                for (qz::BoxSide& side : fill->box.sides) side.width = 0.0f;
                below.push_back(fill.get());
                copies_.push_back(std::move(fill));
            }
        } else if (kind == IDecoration::kBackgroundImage || kind > 6) {
            below.push_back(d.get());
        } else {
            above.push_back(d.get());
        }
    }
    std::vector<const IDecoration*> out = std::move(below);
    for (const auto& h : highlightBoxes_) out.push_back(h.get());
    out.insert(out.end(), above.begin(), above.end());
    return out;
}

}  // namespace qzlayout
