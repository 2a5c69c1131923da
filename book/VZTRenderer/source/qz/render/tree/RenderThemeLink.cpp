// The colour theme applied to the boxes and line decorations of a node while a page is drawn.
#include "qz/graphics/Color.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/layout/DocumentState.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

namespace {

// Recolours boxes and lines for the current theme without touching the originals. A decoration
// that needs no change is returned as it is; otherwise a changed copy goes into themeCopies_,
// which owns it while the caller holds a plain pointer. Colours are chosen first, from the
// decoration, its link state or the theme, and adjusted for contrast last. The lines method walks
// a node's whole list and sends boxes to the box method.
constexpr uint32_t kThemeLinkUnset = qz::kColorFromTheme;

}  // namespace

const IDecoration* RenderVisitor::applyThemeToBox(const Decoration_Box& box) const {
    std::unique_ptr<Decoration_Box> copy;
    // True only when a theme exists, which is why the branches guarded by it use theme_ without
    // another null check.
    const bool adjust = theme_ && theme_->getAdjustColors();
    // A background equal to backgroundColor_ is left alone. This step comes before the borders
    // because a changed background becomes the colour their contrast is measured against.
    if (box.box.hasBackground() && box.box.backgroundColor != backgroundColor_) {
        uint32_t bg = box.box.backgroundColor;
        if (bg == kThemeLinkUnset && theme_) bg = theme_->pageColor();
        if (box.box.adjustWithTheme != 0 && adjust) {
            bg = theme_->ensureSoftContrast(bg, adjustedBackgroundColor_);
        }
        if (bg != box.box.backgroundColor) {
            copy = std::make_unique<Decoration_Box>(box);
            copy->box.backgroundColor = bg;
            copy->box.fillColor = bg;
        }
    }
    if (box.box.hasBorder()) {
        const uint32_t reference = copy ? copy->box.backgroundColor : adjustedBackgroundColor_;
        if (!copy) copy = std::make_unique<Decoration_Box>(box);
        const auto state =
            document_ != nullptr ? qz::DocumentState::get(document_, false) : nullptr;
        // Without a document or a saved state, links count as unvisited.
        const bool visited = state && state->contains(static_cast<int32_t>(box.linkTarget));
        for (int i = 0; i < 4; ++i) {
            uint32_t& side = copy->box.sides[i].color;
            // Link colours apply to sides without an explicit colour. On a linked box with only
            // the top colour set, the top keeps it and the other three take the visited or
            // unvisited colour.
            if (box.linkTarget != 0 && box.sideColorExplicit[i] == 0) {
                side = visited ? box.visitedColor : box.unvisitedColor;
                if (side == kThemeLinkUnset && theme_) {
                    side = visited ? theme_->getColor2() : theme_->getColor3();
                }
            }
            if (adjust) side = theme_->ensureContrast(side, reference);
        }
    }
    if (!copy) return &box;
    // The pointer stays valid after the move, and when themeCopies_ grows, because the box itself
    // does not move.
    const IDecoration* out = copy.get();
    themeCopies_.push_back(std::move(copy));
    return out;
}

std::vector<const IDecoration*> RenderVisitor::applyThemeToLines(
    const IContent& node, std::vector<const IDecoration*> list) const {
    // The loop variable is a reference to the list's pointer, so replacements happen in place and
    // the drawing order is kept.
    for (const IDecoration*& d : list) {
        const int32_t kind = d->getKind();
        if (kind == IDecoration::kBox) {
            d = applyThemeToBox(static_cast<const Decoration_Box&>(*d));
            continue;
        }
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
            // A numeric underline_color on the node overrides the link colour, visited or not, but
            // still goes through the contrast adjustment below.
            const qzsdk::PropertyValue own = node.getProperty(qzsdk::qzSymbol("underline_color"));
            if (own.isNumber()) color = qz::Color(own.isFloat() ? own.asUnsignedInt() : own.getPayload());
        } else if (color == kThemeLinkUnset && theme_) {
            color = theme_->textColor();
        }
        if (theme_ && theme_->getAdjustColors())
            color = theme_->ensureContrast(color, adjustedBackgroundColor_);
        // Compared after all adjustments, so a link line whose final colour equals its stored one
        // keeps its own type and is not copied.
        if (color == line.color) continue;
        std::unique_ptr<Decoration_Line> copy;
        // A primitive line is copied as its own type; copying just the base fields would lose
        // whatever that type adds.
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
