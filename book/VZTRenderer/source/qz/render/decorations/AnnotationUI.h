// The annotation test bar: square buttons drawn near the bottom of the page that apply one
// kind of annotation to the last selected range, or delete the decorations in it, through a
// decoration source of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/document/AnnotationBar.h"
#include "qz/render/layout/SelectionTypes.h"
#include "qzsdk/Position.h"

namespace qz {

class __AbstractCanvas;
class AnnotationUI;
class DocRenderImpl;
class IDocument;

class AnnotationButton {
  public:
    virtual ~AnnotationButton() = default;
    // Draws the button as a square of the side at its place.
    virtual void draw(__AbstractCanvas& canvas, float size) = 0;
    virtual void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
                       const qzsdk::Position& last) = 0;
    virtual int32_t getType() const = 0;

    float left = 0.0f;
    float top = 0.0f;
    bool laidOut = false;
};

class DeleteAnnotationButton : public AnnotationButton {
  public:
    void draw(__AbstractCanvas& canvas, float size) override;
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 1; }
};

class HighlightAnnotationButton : public AnnotationButton {
  public:
    HighlightAnnotationButton(IDocument* document, uint32_t background, uint32_t border,
                              uint32_t text, float weight)
        : document_(document),
          background_(background),
          border_(border),
          text_(text),
          weight_(weight) {}
    void draw(__AbstractCanvas& canvas, float size) override;
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 2; }

  private:
    IDocument* document_;
    uint32_t background_, border_, text_;
    float weight_;
};

class NotesAnnotationButton : public AnnotationButton {
  public:
    explicit NotesAnnotationButton(int32_t variant) : variant_(variant) {}
    void draw(__AbstractCanvas& canvas, float size) override;
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 3; }

  private:
    int32_t variant_;
};

class CrowdMarksAnnotationButton : public AnnotationButton {
  public:
    void draw(__AbstractCanvas& canvas, float size) override;
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 4; }
};

class NoteComponentButton : public AnnotationButton {
  public:
    NoteComponentButton(IDocument* document, uint32_t color) : document_(document), color_(color) {}
    void draw(__AbstractCanvas& canvas, float size) override;
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 5; }

  private:
    IDocument* document_;
    uint32_t color_;
};

class GraphicalHighlightAnnotationButton : public AnnotationButton {
  public:
    GraphicalHighlightAnnotationButton(IDocument* document, uint32_t border, float weight,
                                       float radius)
        : document_(document), border_(border), weight_(weight), radius_(radius) {}
    void draw(__AbstractCanvas& canvas, float size) override;
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 6; }

  private:
    IDocument* document_;
    uint32_t border_;
    float weight_, radius_;
};

// A button whose style is defined with the document when it is applied.
class HitTestButton : public AnnotationButton {
  public:
    HitTestButton(AnnotationUI* owner, IDocument* document, uint32_t color)
        : owner_(owner), document_(document), color_(color) {}
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    virtual uint32_t defineStyle() = 0;
    // The line under the rectangle through the owner's renderer: its first and last
    // positions; false without a renderer or a line there.
    virtual bool hitTest(const Rectangle& rect, qzsdk::Position& first, qzsdk::Position& last);

  protected:
    AnnotationUI* owner_;
    IDocument* document_;
    uint32_t color_;
};

class UnderlineButton : public HitTestButton {
  public:
    using HitTestButton::HitTestButton;
    void draw(__AbstractCanvas& canvas, float size) override;
    int32_t getType() const override { return 7; }
    uint32_t defineStyle() override;
};

class TalvenAnnotationButton : public AnnotationButton {
  public:
    void draw(__AbstractCanvas& canvas, float size) override;
    void apply(ContentDecorationProvider& provider, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 8; }
};

// Opens a view of the range; nothing here changes the decorations.
class NotebookViewButton : public AnnotationButton {
  public:
    explicit NotebookViewButton(AnnotationUI* owner) : owner_(owner) {}
    void draw(__AbstractCanvas& canvas, float size) override;
    // Opens the range in a viewer of half the canvas's width and its whole height, its text
    // cut with an ellipsis, unless the renderer's settings suppress viewers.
    void apply(ContentDecorationProvider&, const qzsdk::Position& first,
               const qzsdk::Position& last) override;
    int32_t getType() const override { return 9; }

  private:
    AnnotationUI* owner_;
};

class AnnotationUI : public IAnnotationBar {
  public:
    // Raises what the decoration source raises for the document.
    explicit AnnotationUI(IDocument* document);

    // Hands the decoration source to the document (which keeps the first it is given).
    void attach(IDocument* document);
    // The same; with a renderer, taps on decorations reach the bar's click listener, which
    // selects through the renderer's selection handler.
    void attach(IDocument* document, DocRenderImpl* view) override;
    DocRenderImpl* getView() const { return view_; }

    // The bar hides while a selection is made and takes the finished selection's range; a
    // selection of several words made with handles off becomes a highlight at once.
    void selectionStarted(ISelectionHandler* handler) override;
    void selectionUpdated(ISelectionHandler* handler) override;
    void selectionFinalized(ISelectionHandler* handler) override;
    bool isVisible() const { return visible_; }
    const qzsdk::Position& getSelectionFirst() const { return selectionFirst_; }
    const qzsdk::Position& getSelectionLast() const { return selectionLast_; }
    void draw(__AbstractCanvas& canvas, float dpi) override;
    // The index of the button applied for a tap, -1 when none is under it.
    int tap(float x, float y, float radius) override;
    // The range the buttons act on.
    void setSelectionRange(const qzsdk::Position& first, const qzsdk::Position& last);
    void setVisible(bool visible) { visible_ = visible; }

    ContentDecorationProvider& getProvider() override { return provider_; }
    ContentDecorationClickLogger& getClickListener() override { return clickListener_; }
    const std::vector<std::shared_ptr<AnnotationButton>>& getButtons() const { return buttons_; }
    float getBarLeft() const { return barLeft_; }
    float getBarTop() const { return barTop_; }
    float getBarWidth() const { return barWidth_; }
    float getBarHeight() const { return barHeight_; }
    float getButtonSize() const { return buttonSize_; }

  private:
    struct LayoutKey {
        float dpi, width, height;
    };

    std::vector<std::shared_ptr<AnnotationButton>> buttons_;
    IDocument* document_;
    DocRenderImpl* view_ = nullptr;
    ContentDecorationProvider provider_;
    ContentDecorationClickLogger clickListener_;
    qzsdk::Position selectionFirst_;
    qzsdk::Position selectionLast_;
    float barLeft_ = 0.0f;
    float barTop_ = 0.0f;
    float barHeight_ = 50.0f;
    float barWidth_ = 25.0f;
    float buttonSize_ = 25.0f;
    std::optional<LayoutKey> layoutKey_;
    bool visible_ = true;
};

// Style definitions of the bar; each raises QZException 1005 when the document refuses.
uint32_t defineAnnotationHighlight(IDocument& document, uint32_t background, uint32_t text,
                                   uint32_t border, float weight);
uint32_t defineAnnotationGraphicalHighlight(IDocument& document, uint32_t border, float weight,
                                            float radius);
uint32_t defineAnnotationUnderline(IDocument& document, uint32_t color, float weight);

}  // namespace qz
