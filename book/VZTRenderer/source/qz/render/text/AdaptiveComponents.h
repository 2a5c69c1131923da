// Host components anchored in a paragraph's text, placed while its lines are built: after each
// line the components anchored in it are laid out as plug-in boxes at the line's top, at the
// left and the right edge of the text content by turns, and the line is built again around
// them; a component that meets the previous one waits for a lower line.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "qz/render/layout/AdaptiveLayoutState.h"

namespace qzsdk {
class IBookPositionInfo;
class Position;
}  // namespace qzsdk

namespace qz {

class IContentDecorationDataProvider;
class ILayoutState;
class RenderParagraph;
class TextContent;
class TextFlow;
class TextLine;
struct PositionSpan;

namespace text {
class TextFrame;
struct LineSlot;
}  // namespace text

class AdaptiveComponentLayout {
  public:
    // What handling a line answers (bits ORed over the components of the line).
    static constexpr int kNothing = 0;
    static constexpr int kWaits = 1;
    static constexpr int kPlaced = 3;
    static constexpr int kFailed = 7;
    // The decoration kind of host components.
    static constexpr uint32_t kComponentKind = 1;

    // Active only with a page state in adaptive mode, the section's switch on, a renderer that
    // is no component viewer and has a decoration source, and components anchored in the
    // paragraph. Throws QZException when the book gives no position information.
    AdaptiveComponentLayout(RenderParagraph& paragraph, TextContent& content,
                            std::shared_ptr<AdaptiveLayoutState> pageState);
    ~AdaptiveComponentLayout();
    AdaptiveComponentLayout(const AdaptiveComponentLayout&) = delete;
    AdaptiveComponentLayout& operator=(const AdaptiveComponentLayout&) = delete;

    bool isActive() const { return active_; }

    // The waiting component first, then the components anchored in the line.
    int processOneLine(TextLine& line, text::TextFrame* frame);
    // Places the waiting component when the line lies below the previous one; 0 with none.
    int processPending(TextLine& line, text::TextFrame* frame);
    // Positions the entry's component at the line: 7 without one or when it reaches below the
    // content, 1 when the line is not below the last placed component yet, else 3.
    int tryPlace(TextLine& line, text::TextFrame* frame, AdaptiveLayoutEntry* entry);
    // The component becomes a child of the content and an obstacle for its text.
    void commit(AdaptiveLayoutEntry entry);
    // Left edge for an even count of placed components, right edge for an odd one; the
    // line's top.
    void positionComponent(const std::vector<AdaptiveLayoutEntry>& placed, const TextLine& line,
                           Container& component) const;

    // The text content's line loop: handles the line and, when a component now stands beside
    // it, gives its characters back and builds it again from the saved slot. False when the
    // line cannot be handled (the page is to be laid out again without components); the line
    // is then dropped.
    static bool handleLine(AdaptiveComponentLayout* layout, RenderParagraph& paragraph,
                           std::unique_ptr<TextLine>& line, const text::LineSlot& savedSlot,
                           uint32_t startChar);
    // After a pass of the content: while components are placed on the page and the content
    // holds an image or a table, the page's components may be placed again (the adaptive
    // state is reopened). Whether it was.
    static bool checkPageTemplate(const TextContent& content, TextFlow* flow);

  private:
    std::unique_ptr<Container> makeComponent(float lineHeight, const PositionSpan& decoration);
    uint32_t offsetOf(const qzsdk::Position& position, int line) const;
    void dropPending();

    RenderParagraph& paragraph_;
    TextContent& content_;
    std::shared_ptr<AdaptiveLayoutState> pageState_;
    std::shared_ptr<qzsdk::IBookPositionInfo> resolver_;
    std::set<uint32_t> seen_;
    bool active_ = false;
    IContentDecorationDataProvider* decorationSource_ = nullptr;
};

}  // namespace qz
