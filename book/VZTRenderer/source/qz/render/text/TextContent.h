// The text content: the container of a story's flowing text. It owns its text frame, its
// columns and the exclusions its lines avoid, holds its lines and blocks by placement index,
// and lays out the story page by page from a reading position.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "qz/render/layout/LayoutResult.h"
#include "qz/render/resources/ShapeEdgeList.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qz/render/text/TextFrameAdapter.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qz {

class PageBox;
class RenderDocSection;
class RenderParagraph;
class TextFlow;

class TextContent : public Container, public TextContentServices {
    // The float layout places floats into the content's columns and children.
    friend class FloatLayout;

  public:
    explicit TextContent(std::shared_ptr<const RenderPropertyList> style);
    ~TextContent() override;
    static std::unique_ptr<TextContent> create(std::shared_ptr<const RenderPropertyList> style);

    // Container operations.
    int getContentType() const override { return 18; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // The child takes the next placement index.
    void addChild(Container* child) override;
    using Container::getChildren;
    // All children in list order, or the children by placement index (holes null).
    const ChildList& getChildren(bool all) const { return all ? getChildren() : indexedChildren; }
    void removeAllChildren(bool deleteThem) override;
    // The first line holding the position when it is of the content's element.
    Container* findContainerForPosition(const qzsdk::Position& position) override;
    // The first line whose range holds the position when it is of the content's element.
    Container* findChildAtPosition(const qzsdk::Position& position) override;
    bool handleEvent(const Event& event) override;
    bool dispatchLocationEvent(const LocationEvent& event, const Point& point) override;
    IntrinsicWidths computeIntrinsicWidths(Container* parent, const MeasureContext& measure,
                                           int mode) override;
    float getMinHeight(int orientation, const MeasureContext* measure) const override;
    // Sizes the content, then aligns its children inside their columns.
    void setSize(float width, float height) override;
    int64_t estimateMemoryUsage() const override;
    // The base test, and false when a column rule is dashed or dotted.
    bool hasPlainBorders() const override;

    // The content's own operations.
    // Stores the child at the index (growing the index with holes) and appends it; the
    // placement counter is the caller's.
    void addChildAt(Container* child, size_t index);
    // The content's width less the child's leading edge sets.
    float getAvailableWidth(const Container& child) const;
    // Strips from the paragraph's style what the content already applied; true when changed.
    virtual bool adjustPositionsAfterLayout(RenderParagraph& paragraph);
    // Takes the last count positions of the paragraph's element out of the result.
    virtual void layoutRemainder(const RenderParagraph& paragraph, uint32_t count);
    TextFlowRegions& getColumnLayoutRegions() { return flowRegions; }
    const TextFlowRegions& getColumnLayoutRegions() const { return flowRegions; }
    text::TextFrame& getFrame() { return *frame; }
    float getFootnoteSpacingValue();
    bool isFitTextForced() const;
    bool usesModelWordIteration() const;
    // The content takes its text from a named story (`story_name`).
    bool namesStory() const;
    float getFirstLineRunWidth() const;
    // The first line's descent less the baseline position its paragraph's font gives for the
    // style's script; 0 without a line.
    float getFirstLineBaselineOffset() const;
    // The base layout, then, for Chinese and Japanese content on a character grid, the width
    // fitted to whole characters.
    void performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) override;
    // Narrows the width to a whole number of characters of the font size when it holds at
    // least one and is not whole already, splitting the rest between the side paddings.
    void fitCharacterGrid(float fontSize);
    // A new structure of the content's id and properties holding what the content shows: a
    // slice of each paragraph whose lines it holds, and the page structures of nested text
    // contents. None without a structure or an object factory.
    std::shared_ptr<qzsdk::IStructure> createPageStructure() const;
    // How many lines the keep rules may move to the next page: those that 15% of the page
    // holds at the line's height, at most cap; none for a line or page of no height.
    static uint32_t keepLinesLimit(float pageHeight, float lineHeight, uint32_t cap);
    // The tallest line the keep rules may take back for the state's kind of layout; 0 for
    // no limit.
    static float keepLinesHeightLimit(const ILayoutState& state);
    // Takes a child out of the content and deletes it; its edges keep no owner.
    void discardChild(Container* child);
    float getChildrenWidth() const;
    const LayoutResult& getLayoutResult() const { return layoutResult; }
    const ShapeEdgeList& getExclusionEdges() const { return exclusionEdges; }

    // The layout pass: fills the content from the flow's position, leaving the flow at the
    // first character not placed. The section is not used.
    LayoutResult doLayout(const std::shared_ptr<const RenderDocSection>& section, TextFlow* flow);
    // The container's flow layout: the same pass over the content flow iterator, which the
    // pass leaves at the first character not placed.
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    // Lays the flow's paragraphs out as footnote lines at the bottom of the columns until one
    // does not fit; what was placed is added to into. Whether anything was placed.
    bool layoutFootnoteLines(TextFlow* flow, LayoutResult& into);
    // Lays the floats the content left for this page out before its text; true when one of
    // them was placed.
    bool layoutPendingFloats(const std::shared_ptr<ILayoutState>& state);
    // The floats left from the page before, laid out into the current column unless it had
    // them offered already (the column is then marked); true when one of them was placed.
    bool continuePendingFloats(const std::shared_ptr<ILayoutState>& state);
    // After the story's end, floats still pending go on in the columns after the current
    // one, column by column until one takes none; those left keep the flow going.
    void continueFloatsInLaterColumns(TextFlow& flow);
    // Lays one paragraph out without a flow (text wrappers and list markers).
    void layoutSingleParagraph(const std::shared_ptr<RenderParagraph>& paragraph,
                               const std::shared_ptr<ILayoutState>& layoutState, bool& stopped);

    // Page boxes.
    // Places a box in the area the columns give its style, below the boxes already placed
    // (in the next column when it has no room in this one); one with no room in either waits
    // in the state for the next page. A box at the bottom moves down to the content's bottom
    // when atBottom is set. Whether it was placed.
    bool placePageBox(const std::shared_ptr<ILayoutState>& state,
                      const std::shared_ptr<PageBox>& box, bool atBottom, LayoutResult& into);
    // Places the components embedded in the line's characters as page boxes.
    void layoutAnchoredComponents(const TextLine& line, RenderParagraph& paragraph,
                                  const std::shared_ptr<ILayoutState>& state, LayoutResult& into);

    // Exclusions.
    void importPageEdges(const ShapeEdgeList& edges, bool clearFirst);
    // Merges edges given in the content box's coordinates, outlines of the owner (or of none).
    void addEdges(const std::vector<ShapeEdge>& edges, const Container* owner = nullptr);
    // Moves the edges that belong to the container or its descendants (a block positioned
    // after its layout takes its floats' edges with it).
    void moveEdgesOf(const Container& container, float dx, float dy);
    // For every exclusion edge, in list order, the container whose outline it is (null: none).
    const std::vector<const Container*>& getEdgeOwners() const { return edgeOwners; }
    void importLineExclusions(const TextLine& line);
    // Floats already aligned to the text of a line on this page (they move no more).
    bool isFloatAligned(const Container* box) const { return alignedFloats_.count(box) != 0; }
    void markFloatAligned(const Container* box) { alignedFloats_.insert(box); }
    // Merges the edges of a box placed on the page into the content and records its margin
    // rectangle.
    void addPlacedBox(Container& box);
    const std::vector<Rectangle>& getFloatRects() const { return floatRects; }

    // What the frame asks of the content.
    bool columnsHoldChild() const override;
    bool columnHasNoFootnotes(int32_t column) const override;
    float getFootnoteSpacing() const override;
    bool placeLineBox(text::LineSlot& slot, float height, float offset, bool stay) override;
    bool fitTextForced() const override { return fitTextForced_ != 0; }
    bool wrapsText() const override;
    Point contentBoxOffset() const override;
    bool narrowByExclusions(text::LineSlot& slot, std::vector<uint32_t>& floatFlags) override;
    // The float layout's narrow-strip rule over the content's floats.
    bool centreFloatsAsBlocks(const text::LineSlot& slot) const override;
    bool continueFloatsFromPreviousPage(ILayoutState* layoutState) override;
    bool hasExclusionBelow(ILayoutState* layoutState, float y) const override;
    float getColumnsTotalWidth() const override { return flowRegions.getColumnsTotalWidth(); }
    int getColumnCount() const override { return flowRegions.getColumnCount(); }
    float getAvailableWidth(const Container* child) const override;
    bool layoutNestedStructure(ILayoutState* layoutState,
                               const std::shared_ptr<qzsdk::IStructure>& structure,
                               text::LineSlot& lineSlot, LayoutResult& result) override;
    Container* createInlineObjectContainer(ILayoutState* layoutState,
                                           const std::shared_ptr<qzsdk::IStructure>& structure,
                                           InlineObjectRecord* inlineObject,
                                           const text::SizeLimits& sizeLimits, uint32_t flags,
                                           LayoutResult& result) override;

    // The fallback container of an embedded object: a scale-to-fit box over copies of the
    // object's structures, stripped of their sizes, laid out within the limit. The caller owns
    // it.
    Container* createScaleToFitContainer(ILayoutState& layoutState,
                                         const qzsdk::IStructure& structure,
                                         const text::SizeLimit& limit, LayoutResult& result);

    // Index of the last child placed; one more per line or block placed.
    int32_t lastChildIndex = -1;
    // The children by placement index; holes are null. Owned by the child list.
    std::vector<Container*> indexedChildren;

  protected:
    // Whether the content is set on a character grid; the container layout gives text
    // contents no grid yet.
    virtual bool hasCharacterGrid() const { return false; }

    // A content that must not break, already holding text, does not fit here but would fit
    // on a page of its own (with keep rules on, horizontal text, inside a text content).
    bool isBreakInsideAvoidTooLarge(TextFlow* flow);
    // Keep rules at the end of a page: lines of the last paragraph moved on to the next page.
    // The characters pushed back.
    uint32_t applyWidowsAndOrphans(TextFlow* flow, const TextLine& lastLine);
    // Lines of a paragraph that opens the content stay when moving them would take all of
    // the column away from a float anchored in the paragraph (and when nothing is placed).
    bool keepsLinesWithAnchoredFloat(ILayoutState& state, const TextLine& lastLine, uint32_t n);
    uint32_t pushLinesToNextPage(TextFlow* flow, const TextLine& lastLine, int32_t lines);
    // The page ended before the next paragraph or block (of the flags): the last lines of the
    // paragraph before it go along when either asks to be kept with the other.
    uint32_t applyKeepWithPrevious(TextFlow* flow, uint32_t nextFlags, const TextLine& lastLine);

    // Layout pass steps (one pass per page the content stands for).
    bool initLayout(TextFlow* flow);
    void layoutFlow(TextFlow* flow);
    bool layoutParagraph(TextFlow* flow, const std::shared_ptr<ILayoutState>& layoutState,
                         TextLine*& lastLine, text::LineSlot& lineSlot, RenderParagraph& paragraph,
                         uint32_t startChar);
    bool layoutParagraphLines(TextFlow* flow, RenderParagraph& paragraph, uint32_t& startChar,
                              TextLine*& lastLine);
    void finishTextLayout(TextFlow* flow);
    void prepareParagraphStyle(RenderParagraph& paragraph);
    bool getStopPosition(const ILayoutState* layoutState, qzsdk::Position& out) const;
    // Places a line of the paragraph at the next index; false (the line deleted, its
    // characters given back) when it does not fit.
    bool placeLine(TextFlow* flow, RenderParagraph& paragraph, std::unique_ptr<TextLine>& line,
                   uint32_t& startChar, TextLine*& lastLine, bool footnote, LayoutResult& into);
    // Lays the page's last line out again with break-anywhere, ending it with an ellipsis when
    // the paragraph asks for one.
    void placeOverflowLine(RenderParagraph& paragraph, TextLine*& lastLine);
    // Moves the content up by its first line's height (less its baseline distance) or left by
    // its width (or half of it), as text_vert_anchor and text_hori_anchor ask, and its drawing
    // back down or right by the same amount.
    void applyTextAnchors();
    // Forgets the flows a block laid out here left for its continuation: the story has moved
    // past it.
    static void endBlockFlows(ILayoutState& state,
                              const std::shared_ptr<qzsdk::IStructure>& structure);
    // Lays the flow's current block (a structure that is no paragraph) out as a child in the
    // band below what the columns hold; true when the pass must stop (no room, a forced break).
    bool layoutNestedBlock(TextFlow* flow, const std::shared_ptr<ILayoutState>& state,
                           text::LineSlot& slot, bool& noRoom);
    // The flow a structure that may go on over pages (a float whose text breaks, a block) is
    // laid out from, recorded under its id, and a copy of it as it stood before (none when it
    // had no flow yet), with copies of the flows of the structures below it (null where
    // there was none): putting it back puts back how far each of them stood.
    struct KeptFlow {
        qzsdk::ElementID id = 0;
        std::shared_ptr<ContentFlowIterator> saved;
        std::vector<std::pair<qzsdk::ElementID, std::shared_ptr<ContentFlowIterator>>> inner;
    };
    // The band of a block in the slot: the columns' band for the size it needs below the
    // floats it must clear, taken as a continuation when the state holds the block's flow
    // part way through. A band in a column not yet visited first takes the floats still
    // pending from the page before; when one went there the slot is emptied and no band is
    // found. Whether exclusions narrowed the band.
    // A band found for a block whose container exists lets the container read its user
    // margins afresh.
    bool findBlockBand(ILayoutState& state, const qzsdk::IStructure& structure, text::LineSlot& slot,
                       const std::shared_ptr<RenderPropertyList>& style, float neededWidth,
                       float available, bool widthGiven, bool heightGiven, float neededHeight,
                       Container* block = nullptr);
    // The size a block asks of its band: its stated width and height (each flagged when
    // stated) with its margins, borders and paddings; the available width and the content
    // font's size where it states none. A stated width is limited to the available one.
    struct BlockNeeds {
        float width = 0;
        float height = 0;
        bool widthGiven = false;
        bool heightGiven = false;
    };
    BlockNeeds blockNeedsOf(const Container& child, float available, float fontSize) const;
    // Where layoutBlockContainer put a block: its band, whether no band had room for it, and
    // whether its column held nothing yet.
    struct BlockPlacement {
        text::LineSlot band;
        bool noRoom = false;
        bool atTop = false;
    };
    // Lays the block's child out: in the band its stated size asks for (sought again after
    // floats beside it were centred as blocks), in the largest free area beside floats, in
    // the place the columns give a salient block, else in any band a line would take; with
    // no band at all, in what a relaxed layout lets it overflow. A block that placed nothing
    // is tried once more below (layoutBlockAgain). The child positioned at its band, or none
    // when nothing of it was placed; its result is in own.
    std::unique_ptr<Container> layoutBlockContainer(const std::shared_ptr<ILayoutState>& state,
                                                    const std::shared_ptr<qzsdk::IStructure>& structure,
                                                    std::unique_ptr<Container> child,
                                                    const text::LineSlot& slot, LayoutResult& own,
                                                    BlockPlacement& placement);
    // The band of a block no band has room for, when the child's layout policy lets it
    // overflow sideways: what is left of the current column, or the whole content when it
    // may also run past the page. False when the policy allows neither.
    bool bandWhenNoRoom(const Container& child, float available, text::LineSlot& band) const;
    // A block beside floats whose size is not stated (at most one of width and height, as a
    // share) and that is not cropped takes the largest free area around them.
    static bool wantsFreeArea(qzsdk::IStructure& structure, const RenderPropertyList* style);
    // Lays the block out into the largest free rectangle beside the content's exclusions, in
    // its column below the band's top, else in the columns after it; true, with the child,
    // its result and the band replaced, when that places something.
    bool layoutIntoFreeArea(const std::shared_ptr<ILayoutState>& state,
                            const std::shared_ptr<qzsdk::IStructure>& structure,
                            std::unique_ptr<Container>& child, LayoutResult& own,
                            text::LineSlot& band);
    // Lays the block out into the largest free rectangle of the target beside the content's
    // exclusions whose top is at least a fifth of the target's width wide; true, with the
    // child, its result and the band replaced, when that places something.
    bool layoutInFreeRect(const std::shared_ptr<ILayoutState>& state,
                          const std::shared_ptr<qzsdk::IStructure>& structure,
                          const Rectangle& target, std::unique_ptr<Container>& child,
                          LayoutResult& own, text::LineSlot& band);
    // The band of a salient block: the rectangle the columns give a float of its style.
    void bandForSalientBlock(const RenderPropertyList& style, text::LineSlot& band) const;
    // A block that placed nothing in its band is laid out once more, in a fresh container and
    // from where its flow stood, in a band sought below the first one's height at the full
    // width; true, with the child, its result and the band replaced, when that places
    // something.
    bool layoutBlockAgain(const std::shared_ptr<ILayoutState>& state,
                          const std::shared_ptr<qzsdk::IStructure>& structure,
                          const text::LineSlot& slot, const KeptFlow& kept,
                          std::unique_ptr<Container>& child, LayoutResult& own,
                          text::LineSlot& band);
    // A block after the last line found no room: the paragraph's last lines go with it when
    // either asks to be kept with the other.
    void keepParagraphWithBlock(TextFlow* flow, const TextLine& lastLine);
    // At the end of a pass in one column: a block that ends the page and is kept with what
    // follows goes on to the next page.
    void handleKeepRulesForLastNestedStructureOnCurrentPage(TextFlow* flow);
    // The keep flags of a placed item's style, kept with the item before it when that asks.
    uint32_t keepFlagsOf(const Container& item, uint32_t previousFlags) const;
    // Of two or more sibling structures, the first keeps with the next (break_after avoid)
    // and the last with the previous (break_before avoid), unless the block sets that itself.
    static void applySiblingRule(const std::vector<std::shared_ptr<qzsdk::IStructure>>& siblings,
                                 qzsdk::IStructure& block, RenderPropertyList& style);
    // Positions a child at the band's origin, its exclusion edges with it.
    void placeAtBand(Container& child, const text::LineSlot& band);
    // How far from the start of a band of that width a block laid out at its own width stands
    // by its box_align (center or right; 0 for any other, or when it is no narrower).
    static float blockAlignOffset(const Container& child, float bandWidth);
    // Records the content's columns, available height and writing mode as the page's first
    // text frame, once per layout state.
    void recordFirstFrame(ILayoutState* layoutState);
    // The paragraph's available sizes: the first text frame's width and the page's height,
    // each turned into the content's writing mode.
    void setAvailableSizes(ILayoutState* layoutState, RenderParagraph& paragraph);
    // The largest right edge of the children's margin boxes, children set at a fixed
    // position left out; 0 without children.
    float childrenRightEdge() const;
    // Gives the page the content's blocks and its lines' knockout boxes; with split floats
    // pinned, a float that goes on on the next page first moves down to end at the bottom.
    void registerKnockouts(TextFlow& flow, float bottom);
    // A float that starts here and goes on on the next page moves down so that its bottom
    // meets the bottom given (never up), its edges with it.
    void pinSplitFloat(Container& child, float bottom);
    float spaceBeforeFirstLine(TextFlow* flow, const ILayoutState* state,
                               const RenderParagraph& paragraph) const;

    // The boxes waiting in the state are placed before the text, until one is not.
    void layoutPageBoxes(const std::shared_ptr<ILayoutState>& state);
    // Where a page box goes: the columns' rectangle for its style (in the next column when
    // asked) below the boxes placed, the margins it takes at its sides, and whether it sits
    // at the bottom (its float flags say so).
    struct PageBoxArea {
        Rectangle area;
        float left = 0;
        float right = 0;
        bool atBottom = false;
    };
    PageBoxArea pageBoxArea(const PageBox& box, bool nextColumn) const;

    // Floats.
    // What became of a float: it stands beside the text (Placed), it stands beside the text
    // and goes on on the next page (Continues), it placed nothing here and waits for the next
    // page (HeldBack), or it is to be laid out as a block with the override style (AsBlock).
    // The float layout has moved the flow past a float that continues or is held back.
    enum class FloatOutcome { Placed, Continues, HeldBack, AsBlock };
    // Lays the flow's current float out: beside the text, as a block, or left for the next
    // page; true when the pass must stop (a float turned into a block found no room).
    bool layoutFloatItem(TextFlow* flow, const std::shared_ptr<ILayoutState>& state,
                         text::LineSlot& slot, bool& noRoom);
    // A paragraph whose style floats while the flow gives no float structure for it: its own
    // structure (found by its element) is laid out as a float anchored at the flow's place,
    // and the flow moves past the paragraph unless the pass must stop.
    bool layoutFloatingParagraph(TextFlow* flow, const std::shared_ptr<ILayoutState>& state,
                                 const RenderParagraph& paragraph, text::LineSlot& slot);
    // Lays one float out through the float layout (once more when it asks for a cut) and
    // settles it, its result merged into the content's; the flow (when given) moves past a
    // float held back. The override style then holds what a block made of it takes.
    FloatOutcome placeFloat(TextFlow* flow, const std::shared_ptr<qzsdk::IStructure>& structure,
                            const std::shared_ptr<ILayoutState>& state, text::LineSlot& slot,
                            const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle);
    // A float cut at the page's end that ends above its column's height limit reaches it: its
    // bottom margin grows by the gap, as an absolute length.
    void reachColumnLimit(Container& floatBox);
    // A float left pending that must be a block at the top of a page, with the style the
    // float layout gave it: cut at the page's end.
    bool placePendingFloatAsBlock(const std::shared_ptr<qzsdk::IStructure>& structure,
                                  const std::shared_ptr<ILayoutState>& state,
                                  const std::shared_ptr<qzsdk::__PropertyList>& blockStyle);
    // A float whose style states its width or height keeps that size, resolved against the
    // references, after the layout of its story.
    static void keepStatedSize(Container& child, qzsdk::IStructure& structure,
                               float widthReference, float heightReference);
    // qz.float_bias qz.at: the text goes on below the float placed, in its column when the
    // float stands mostly in what is left of it, else in the next one.
    void applyFloatBias(const Container& floatBox, qzsdk::SymbolID bias);
    // The container of a float under the parent style (when given), with the width its kind
    // asks for and the override style (given the inner margin a float with text keeps)
    // applied over its own properties.
    std::unique_ptr<Container> makeFloatChild(
        const std::shared_ptr<qzsdk::IStructure>& structure,
        const std::shared_ptr<ILayoutState>& state, uint32_t flags,
        const std::shared_ptr<RenderPropertyList>& parentStyle,
        const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle);
    // Records the structure's flow for its layout here, keeping a copy of how it stood.
    KeptFlow keepStructureFlow(ILayoutState& state,
                                      const std::shared_ptr<qzsdk::IStructure>& structure);
    // The structure's flow as it stood before it was laid out here.
    static void restoreStructureFlow(ILayoutState& state, const KeptFlow& kept);
    // The keep rules of a float laid out here, in a room availableWidth wide, that goes on on
    // the next page: -1 it stays as it is, 0 it goes on whole, else the height at which it
    // is cut.
    float splitFloatCut(const Container& floatBox, ILayoutState& state, float availableWidth);
    // A float whose own flow has content left after a layout that placed something goes on
    // on the next page, its bottom side cut; one whose kept flow stood past its start goes on
    // from the page before, its top side cut.
    static void noteSplitFloatGoesOn(const ILayoutState& state, Container& floatBox,
                                     LayoutResult& result, const KeptFlow& kept);
    // Applies the style a float turned into a block takes, when one is set.
    void applyBlockOverride(Container& child);
    void setupColumnsFor(const std::shared_ptr<ILayoutState>& state,
                         const std::shared_ptr<RenderPropertyList>& style);
    // The properties the next block takes over its own (a float laid out as a block).
    std::shared_ptr<qzsdk::__PropertyList> blockOverride_;

    std::unique_ptr<TextFrameAdapter> frame;
    LayoutResult layoutResult;
    TextFlowRegions flowRegions;
    ShapeEdgeList exclusionEdges;
    std::vector<const Container*> edgeOwners;
    std::vector<Rectangle> floatRects;
    std::set<const Container*> alignedFloats_;
    mutable float footnoteSpacing = -1.0f;
    qzsdk::SymbolID wrapRule = qzsdk::qzSymbol("null");
    uint32_t sectionId = 0;
    int32_t paragraphChars = 0;
    int32_t paragraphMemory = 0;
    uint8_t hasLaidOutContent = 0;
    uint8_t fitTextForced_ = 0;
    uint8_t atTopOfPage = 0;

  private:
    void alignChildren();
    void insertEdge(const ShapeEdge& edge, const Container* owner);

    // The character of the paragraph being laid out at which the stop position lies (-1
    // none), and whether a placed line reached it.
    int32_t stopAt_ = -1;
    bool stopReached_ = false;
};

}  // namespace qz
