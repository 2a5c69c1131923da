// The annotation test bar: its geometry, its buttons' glyphs and actions, and the styles the
// buttons define with the document.
#include "qz/render/decorations/AnnotationUI.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "qz/graphics/Canvas.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/layout/IDocument.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr uint32_t kAnnotationBlack = 0xFF000000u;
constexpr uint32_t kAnnotationYellow = 0xFFFFCC00u;
constexpr float kGeometryTolerance = 0.0001f;

using AnnotationPoint = std::pair<float, float>;

qzsdk::PropertyValue annotationColor(uint32_t argb) {
    return qzsdk::PropertyValue::fromInt(static_cast<int>(argb), qzsdk::PropertyValue::px);
}

qzsdk::PropertyValue annotationLength(float value) {
    return qzsdk::PropertyValue::fromFloat(value, qzsdk::PropertyValue::px);
}

uint32_t requireStyle(uint32_t id, const char* tag, int line) {
    if (id == 0) throw QZException(1005, formatExceptionMessage(tag, line));
    return id;
}

void fillSquare(__AbstractCanvas& canvas, const AnnotationButton& b, float size, uint32_t color) {
    canvas.newPath();
    canvas.setColor(color);
    canvas.addRectangle(b.left, b.top, size, size);
    canvas.fill();
}

void strokeSquare(__AbstractCanvas& canvas, const AnnotationButton& b, float size, uint32_t color,
                  float width) {
    canvas.newPath();
    canvas.setColor(color);
    canvas.setStrokeColor(color);
    canvas.setLineWidth(width);
    canvas.addRectangle(b.left, b.top, size, size);
    canvas.stroke();
}

// One move-and-line pair per segment between the points (fractions of the side), stroked once
// in black; a width of 0 keeps the canvas's line width.
void strokePolyline(__AbstractCanvas& canvas, const AnnotationButton& b, float size,
                    std::initializer_list<AnnotationPoint> points, float width) {
    canvas.newPath();
    const AnnotationPoint* previous = nullptr;
    for (const AnnotationPoint& p : points) {
        if (previous != nullptr) {
            canvas.moveTo(b.left + previous->first * size, b.top + previous->second * size);
            canvas.lineTo(b.left + p.first * size, b.top + p.second * size);
        }
        previous = &p;
    }
    if (width > 0.0f) canvas.setLineWidth(width);
    canvas.setColor(kAnnotationBlack);
    canvas.setStrokeColor(kAnnotationBlack);
    canvas.stroke();
}

void drawThreeDashes(__AbstractCanvas& canvas, const AnnotationButton& b, float size) {
    for (float from : {1.0f / 7, 3.0f / 7, 5.0f / 7}) {
        strokePolyline(canvas, b, size, {{from, 0.75f}, {from + 1.0f / 7, 0.75f}}, 0.0f);
    }
}

}  // namespace

uint32_t defineAnnotationHighlight(IDocument& document, uint32_t background, uint32_t text,
                                   uint32_t border, float weight) {
    auto style = qzsdk::createNewPropertyList(nullptr);
    style->setProperty(qzsdk::qzSymbol("text_color"), annotationColor(text));
    style->setProperty(qzsdk::qzSymbol("text_background_color"), annotationColor(background));
    style->setProperty(qzsdk::qzSymbol("border_color"), annotationColor(border));
    style->setProperty(qzsdk::qzSymbol("border_weight"), annotationLength(weight));
    return requireStyle(document.addCustomStyleKind1(*style), "defineHighlight", 266);
}

uint32_t defineAnnotationGraphicalHighlight(IDocument& document, uint32_t border, float weight,
                                            float radius) {
    auto style = qzsdk::createNewPropertyList(nullptr);
    style->setProperty(qzsdk::qzSymbol("border_color"), annotationColor(border));
    style->setProperty(qzsdk::qzSymbol("border_weight"), annotationLength(weight));
    style->setProperty(qzsdk::qzSymbol("border_radius"), annotationLength(radius));
    return requireStyle(document.addCustomStyleKind2(*style), "defineGraphicalHighlight", 308);
}

uint32_t defineAnnotationUnderline(IDocument& document, uint32_t color, float weight) {
    auto style = qzsdk::createNewPropertyList(nullptr);
    style->setProperty(qzsdk::qzSymbol("border_color_bottom"), annotationColor(color));
    style->setProperty(qzsdk::qzSymbol("border_weight_bottom"), annotationLength(weight));
    return requireStyle(document.addCustomStyleKind3(*style), "defineUnderline", 320);
}

// Buttons.

void DeleteAnnotationButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, 0xFFFF0000u);
    strokeSquare(canvas, *this, size, kAnnotationBlack, 2.0f);
    canvas.newPath();
    canvas.moveTo(left + 0.2f * size, top + 0.2f * size);
    canvas.lineTo(left + 0.8f * size, top + 0.8f * size);
    canvas.moveTo(left + 0.2f * size, top + 0.8f * size);
    canvas.lineTo(left + 0.8f * size, top + 0.2f * size);
    canvas.setLineWidth(4.0f);
    canvas.setColor(0xFFFFFFFFu);
    canvas.stroke();
}

void DeleteAnnotationButton::apply(ContentDecorationProvider& provider,
                                   const qzsdk::Position& first, const qzsdk::Position& last) {
    PositionSpan* found = nullptr;
    const size_t count = provider.getDecorations(first, last, 0, &found);
    for (size_t i = 0; i < count; ++i) provider.removeDecoration(found[i]);
    provider.applyPendingChanges();
    provider.releaseDecorations(found, count);
}

void HighlightAnnotationButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, background_);
    if (weight_ != 0.0f) strokeSquare(canvas, *this, size, border_, weight_);
}

void HighlightAnnotationButton::apply(ContentDecorationProvider& provider,
                                      const qzsdk::Position& first, const qzsdk::Position& last) {
    const uint32_t style =
        defineAnnotationHighlight(*document_, background_, text_, border_, weight_);
    provider.addDecoration(first, last, style, nullptr);
    provider.applyPendingChanges();
}

void NotesAnnotationButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, variant_ == 1 ? 0xFF7F7FFFu : kAnnotationYellow);
    canvas.newPath();
    for (float at : {0.25f, 0.5f, 0.75f}) {
        canvas.moveTo(left + 3.0f, top + at * size);
        canvas.lineTo(left + size - 3.0f, top + at * size);
    }
    canvas.setLineWidth(2.0f);
    canvas.setColor(0xFF663300u);
    canvas.stroke();
}

void NotesAnnotationButton::apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
                                  const qzsdk::Position& last) {
    provider.addDecoration(first, last, 1, std::make_shared<NotesPayload>("Notes text", variant_));
    provider.applyPendingChanges();
}

void CrowdMarksAnnotationButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, kAnnotationYellow);
    drawThreeDashes(canvas, *this, size);
}

void CrowdMarksAnnotationButton::apply(ContentDecorationProvider& provider,
                                       const qzsdk::Position& first, const qzsdk::Position& last) {
    provider.addDecoration(first, last, 3,
                           std::make_shared<CrowdMarkPayload>("1234567890 highlights"));
    provider.applyPendingChanges();
}

void NoteComponentButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, 0xFF0000FFu);
    drawThreeDashes(canvas, *this, size);
}

void NoteComponentButton::apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
                                const qzsdk::Position& last) {
    auto note = std::make_shared<NotesPayload>("Dummy Notes", 0);
    if (first.getElementOffset().kind() == qzsdk::ElementOffset::Point) {
        provider.addDecoration(first, first, 6, note);
    } else {
        provider.addDecoration(first, last, defineAnnotationUnderline(*document_, color_, 2.0f),
                               nullptr);
        provider.addDecoration(first, last, 1, note);
    }
    provider.applyPendingChanges();
}

void GraphicalHighlightAnnotationButton::draw(__AbstractCanvas& canvas, float size) {
    if (weight_ != 0.0f) strokeSquare(canvas, *this, size, border_, 2.0f);
}

void GraphicalHighlightAnnotationButton::apply(ContentDecorationProvider& provider,
                                               const qzsdk::Position& first,
                                               const qzsdk::Position& last) {
    const uint32_t style =
        defineAnnotationGraphicalHighlight(*document_, border_, weight_, radius_);
    provider.addDecoration(first, last, style, nullptr);
    provider.applyPendingChanges();
}

void HitTestButton::apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
                          const qzsdk::Position& last) {
    provider.addDecoration(first, last, defineStyle(), nullptr);
    provider.applyPendingChanges();
}

void UnderlineButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, color_);
    strokePolyline(canvas, *this, size, {{0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}, {0.8f, 0.1f}},
                   0.0f);
}

uint32_t UnderlineButton::defineStyle() {
    return defineAnnotationUnderline(*document_, color_, 2.0f);
}

void TalvenAnnotationButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, kAnnotationYellow);
    strokePolyline(
        canvas, *this, size,
        {{0.05f, 0.75f}, {0.425f, 0.75f}, {0.5f, 0.5f}, {0.575f, 0.75f}, {0.925f, 0.75f}}, 1.0f);
}

void TalvenAnnotationButton::apply(ContentDecorationProvider& provider,
                                   const qzsdk::Position& first, const qzsdk::Position& last) {
    provider.addDecoration(first, last, 4,
                           std::make_shared<TalvenPayload>("Really longgggggggg String", 1));
    provider.applyPendingChanges();
}

void NotebookViewButton::draw(__AbstractCanvas& canvas, float size) {
    fillSquare(canvas, *this, size, 0xFFE8E8E8u);
    strokePolyline(canvas, *this, size, {{0.2f, 0.9f}, {0.2f, 0.1f}, {0.8f, 0.9f}, {0.8f, 0.1f}},
                   2.0f);
}

// The bar.

AnnotationUI::AnnotationUI(IDocument* document) : document_(document), provider_(document) {
    clickListener_.setProvider(&provider_);
    buttons_.push_back(std::make_shared<DeleteAnnotationButton>());
    buttons_.push_back(std::make_shared<HighlightAnnotationButton>(
        document, 0xFFFFFF00u, kAnnotationBlack, kAnnotationBlack, 0.0f));
    buttons_.push_back(std::make_shared<HighlightAnnotationButton>(document, 0xFF993333u,
                                                                   0xFF99CCFFu, 0xFFFFFFFFu, 2.0f));
    buttons_.push_back(
        std::make_shared<GraphicalHighlightAnnotationButton>(document, 0x7F00FF00u, 10.0f, 0.0f));
    buttons_.push_back(std::make_shared<UnderlineButton>(this, document, 0xFFB47FDDu));
    buttons_.push_back(std::make_shared<NotesAnnotationButton>(0));
    buttons_.push_back(std::make_shared<NotesAnnotationButton>(1));
    buttons_.push_back(std::make_shared<CrowdMarksAnnotationButton>());
    buttons_.push_back(std::make_shared<TalvenAnnotationButton>());
    buttons_.push_back(std::make_shared<NoteComponentButton>(document, 0xFFB47FDDu));
    buttons_.push_back(std::make_shared<NotebookViewButton>(this));
}

void AnnotationUI::attach(IDocument* document) {
    if (document != nullptr) document->setDecorationProvider(&provider_);
}

void AnnotationUI::setSelectionRange(const qzsdk::Position& first, const qzsdk::Position& last) {
    selectionFirst_ = first;
    selectionLast_ = last;
}

void AnnotationUI::draw(__AbstractCanvas& canvas, float dpi) {
    if (!visible_) return;
    const auto width = static_cast<float>(canvas.width());
    const auto height = static_cast<float>(canvas.height());
    const bool recompute = !layoutKey_ || layoutKey_->dpi != dpi ||
                           std::fabs(layoutKey_->width - width) >= kGeometryTolerance ||
                           std::fabs(layoutKey_->height - height) >= kGeometryTolerance;
    if (recompute) {
        barHeight_ = 0.3f * dpi;
        buttonSize_ = barHeight_ * 0.5f;
        barWidth_ = buttonSize_ * static_cast<float>(2 * buttons_.size() + 1);
        barLeft_ = (width - barWidth_) / 2.0f;
        barTop_ = height - 1.2f * barHeight_;
        layoutKey_ = LayoutKey{dpi, width, height};
    }
    canvas.drawRectangle(barLeft_, barTop_, barWidth_, barHeight_, 0xFFB3B3B3u, kAnnotationBlack,
                         1.0f);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        AnnotationButton& b = *buttons_[i];
        if (recompute || !b.laidOut) {
            b.left = barLeft_ + buttonSize_ * static_cast<float>(2 * i + 1);
            b.top = barTop_ + (barHeight_ - buttonSize_) / 2.0f;
            b.laidOut = true;
        }
        b.draw(canvas, buttonSize_);
    }
}

int AnnotationUI::tap(float x, float y, float radius) {
    if (!visible_) return -1;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const float cx = barLeft_ + buttonSize_ * static_cast<float>(2 * i + 1) + buttonSize_ / 2;
        const float cy = barTop_ + buttonSize_ / 2;
        if ((cx - x) * (cx - x) + (cy - y) * (cy - y) <= radius * radius) {
            buttons_[i]->apply(provider_, qzsdk::Position(selectionFirst_),
                               qzsdk::Position(selectionLast_));
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace qz
