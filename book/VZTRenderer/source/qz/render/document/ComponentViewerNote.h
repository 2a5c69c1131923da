// The note viewer: cuts a note's structure out of its section, lays it out in the reader's
// font size and shows it in a panel that slides up from the bottom of the screen, with a
// title, a link to the note in the book and a page counter when it has controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qz/graphics/Geometry.h"
#include "qz/render/document/ComponentViewer.h"
#include "qz/render/kinds/Button.h"

namespace qz {

class ShadowImage;

// The panel's glide: an exponential in-out curve over a duration that starts at the speed
// the panel already has, so that a fast start decelerates on a curve ending at the target.
class NotePanelSlide {
  public:
    // From start to target in canvas pixels; velocity in pixels per second.
    NotePanelSlide(Point start, Point velocity, Point target, int64_t durationMicros);

    Point getValue() const;
    // Adds the time; stops when the time is up.
    void advance(int64_t micros);
    bool isStopped() const { return stopped_; }
    int64_t getElapsed() const { return elapsed_; }
    int64_t getDuration() const { return duration_; }

  private:
    Point valueAt(int64_t t) const;

    Point start_;
    Point change_;
    Point offset_;
    int64_t elapsed_ = 0;
    int64_t duration_ = 0;
    bool stopped_ = false;
};

// The counter text: the host's text with its first two "%d" markers replaced by the page
// number and count, every other character taken as it is (the text is never a format), cut
// to 49 bytes on a character boundary.
std::string formatNoteCounter(const std::string& text, int page, int count);

class NoteComponentRender : public ComponentRender {
  public:
    static constexpr int64_t kSlideMicros = 400000;
    static constexpr size_t kCounterLimit = 49;

    NoteComponentRender(DocRenderImpl& parent, std::shared_ptr<RenderDocSection> section,
                        const qzsdk::Position& position, bool showViewerControls,
                        bool ownLayoutSettings);
    ~NoteComponentRender() override;

    int renderCurrentPage(int64_t* elapsed) override;
    int setLayoutSettings(const LayoutSettings& settings) override;
    int setRenderSettings(const RenderSettings& settings) override;
    bool needsAnimationFrames() const;
    // Following the link (or any navigation) closes the viewer towards the position.
    bool goToPosition(const qzsdk::Position& position) override;
    bool handleReaderEvent(const LocationEvent& event) override;
    int renderComponentPage(const RenderSettings& settings) override;
    std::shared_ptr<RenderDocPage> buildComponentPage(const std::shared_ptr<LayoutState>& state,
                                                      LayoutResult& result, float width,
                                                      bool useWidth, float height,
                                                      bool useHeight) override;
    StructurePtr getComponentStructure() override;
    void requestClose(bool closeParent, int reason) override;
    int numberPages(const std::shared_ptr<PageStateSet>& pageSet) override;
    void configureOverlays(const std::shared_ptr<PageStateSet>& pageSet) override;

    // The note renderer's canvas size, given before the note is laid out.
    void setRootSize(int width, int height);
    const Point& getPanelPosition() const { return panel_; }
    const std::shared_ptr<NotePanelSlide>& getSlide() const { return slide_; }
    qzsdk::ElementID getNoteId() const { return noteId_; }
    const UITextElement& getCounterLabel() const { return counterLabel_; }
    const UITextElement& getLinkLabel() const { return linkLabel_; }
    const UITextElement& getTitleLabel() const { return titleLabel_; }
    // The counter text for a page number (from 1) of the note.
    std::string counterText(int page) const;

  private:
    void applyReaderMetrics();
    void applyBarPaddings(const LayoutSettings& settings);
    void placePanel(const RenderDocPage& page);
    void buildLabels();
    // A label's text in the labels' font; fontPx 0 takes the renderer's or the view's size.
    std::shared_ptr<__TextWrapper> makeLabelText(const std::string& text, uint32_t color,
                                                 double fontPx);
    uint32_t adaptedLabelColor(uint32_t color) const;
    std::string hostText(int index, const char* builtIn) const;
    void drawLabels(__AbstractCanvas& canvas);
    void drawShadow(__AbstractCanvas& canvas);
    float pageHeight() const;
    float pageWidth() const;

    UITextElement linkLabel_;
    UITextElement counterLabel_;
    UITextElement titleLabel_;
    qzsdk::ElementID noteId_ = 0;
    qzsdk::Position position_;
    Point panel_;
    std::shared_ptr<NotePanelSlide> slide_;
    StructurePtr noteStructure_;
    double readerFontSize_ = 0.0;
    double readerLineHeight_ = 0.0;
    bool metricsApplied_ = false;
    std::shared_ptr<ShadowImage> shadow_;
    int shownPage_ = 1;
};

}  // namespace qz
