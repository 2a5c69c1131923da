// The colour theme applied to the line decorations of a node while a page is drawn.
#include "qz/graphics/Color.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/session/Document.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

namespace {

constexpr uint32_t kThemeLinkUnset = qz::kColorFromTheme;

}  // namespace

std::vector<const IDecoration*> RenderVisitor::applyThemeToLines(
    const IContent& node, std::vector<const IDecoration*> list) const {
    for (const IDecoration*& d : list) {
        const int32_t kind = d->getKind();
        if (kind != IDecoration::kLine && kind != IDecoration::kLinkLine &&
            kind != IDecoration::kPrimitiveLine) {
            continue;
        }
        const auto& line = static_cast<const Decoration_Line&>(*d);
        uint32_t color = line.color;
        if (kind == IDecoration::kLinkLine) {
            const auto& link = static_cast<const Decoration_LinkLine&>(line);
            const auto state = document_ != nullptr ? qz::DocumentState::get(document_, false)
                                                    : nullptr;
            const bool visited = state && state->contains(static_cast<int32_t>(link.linkTarget));
            color = visited ? link.visitedColor : link.unvisitedColor;
            if (color == kThemeLinkUnset && theme_)
                color = visited ? theme_->getColor2() : theme_->getColor3();
            const qzsdk::PropertyValue own = node.getProperty(qzsdk::qzSymbol("underline_color"));
            if (own.isNumber()) color = qz::Color(own.isFloat() ? own.asUnsignedInt() : own.getPayload());
        } else if (color == kThemeLinkUnset && theme_) {
            color = theme_->textColor();
        }
        if (theme_ && theme_->getAdjustColors())
            color = theme_->ensureContrast(color, adjustedBackgroundColor_);
        if (color == line.color) continue;
        std::unique_ptr<Decoration_Line> copy;
        if (kind == IDecoration::kPrimitiveLine) {
            copy = std::make_unique<Decoration_PrimitiveLine>(
                static_cast<const Decoration_PrimitiveLine&>(line));
        } else {
            // A recoloured link line is drawn as a plain line.
            copy = std::make_unique<Decoration_Line>();
            if (const auto* m = line.getTransform()) copy->setTransform(*m);
            copy->x1 = line.x1;
            copy->y1 = line.y1;
            copy->x2 = line.x2;
            copy->y2 = line.y2;
            copy->thickness = line.thickness;
            copy->style = line.style;
            copy->contextSetting = line.contextSetting;
        }
        copy->color = color;
        d = copy.get();
        themeCopies_.push_back(std::move(copy));
    }
    return list;
}

}  // namespace qzlayout
