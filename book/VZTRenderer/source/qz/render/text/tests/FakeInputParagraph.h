// A paragraph's text and settings answered without a book: the input the text layout reads,
// for checks and benchmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/EventsData.h"
#include "model/Paragraph.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/ElementOffset.h"
#include "qzsdk/PropertyList.h"

namespace qz::testing {

// Answers what the text layout asks of a paragraph; everything else is neutral.
class FakeInputParagraph : public text::InputParagraph {
  public:
    // The length is passed alongside the bytes, so the text's extent comes from the string's size
    // and not from a closing zero.
    explicit FakeInputParagraph(const std::string& utf8) {
        model.getText() =
            qzds::SharedUnicodeBuf(reinterpret_cast<const unsigned char*>(utf8.data()),
                                   static_cast<unsigned>(utf8.size()));
    }

    // A style span over [start, start + length) with its own properties.
    std::shared_ptr<qzsdk::__PropertyList> addSpan(uint32_t start, uint32_t length) {
        // The list returned is the same one handed to the event and to the span, so a caller sets
        // properties on it after the call. Spans are kept in call order, neither sorted nor
        // checked for overlap or against the text's length; addSpan(3, 4) covers offsets 3 to 6.
        auto event = std::make_shared<qzsdk::EventsData>(nullptr);
        event->setOffset(qzsdk::ElementOffset::scalar(start));
        event->setLength(qzsdk::ElementOffset::scalar(length));
        auto props = std::make_shared<qzsdk::__PropertyList>(nullptr);
        event->setPropertyList(props);
        StyleSpan span;
        span.properties = props;
        span.event = event;
        spans.push_back(span);
        return props;
    }

    const qzsdk::__Paragraph& getParagraph() const override { return model; }
    // The list passed in is left untouched, and the result is the same whatever the text holds.
    int getWordBoundaryList(std::vector<std::pair<uint32_t, uint32_t>>&) const override {
        return 13;
    }
    std::shared_ptr<qzsdk::__PropertyList> lookupStyle(const qzsdk::PropertyValue&) const override {
        // No style reference resolves here, so a paragraph's styling has to come from its own
        // properties or from the spans.
        return nullptr;
    }
    const float* getMinLineGap() const override { return nullptr; }
    uint32_t getParagraphStartOffset() const override { return 0; }
    uint32_t getStartOffset() const override { return 0; }
    // The argument is ignored; 200 is a third of the 600 that queryFrame answers, so the two
    // numbers should change together.
    float getThirdOfContentExtent(int) const override { return 200; }
    float getContentHeight() const override { return 800; }
    bool isTitle() const override { return false; }
    qzsdk::SymbolID getTextAlignmentLast() const override { return 0; }
    qzsdk::SymbolID getTextAlignment() const override { return 0; }
    float getTextIndent() const override { return 0; }
    float getLeftIndent() const override { return 0; }
    float getRightIndent() const override { return 0; }
    float getLineGridUnit() const override { return 0; }
    float getSpaceBefore() const override { return 0; }
    float getBoxEdge(qzsdk::PropertyName) const override { return 0; }
    bool hasSection() const override { return false; }
    // Every instance answers the same id, so records keyed by it cannot tell two fakes apart.
    uint32_t getParagraphId() const override { return 7; }
    std::shared_ptr<RenderPropertyList> createBookPropertyList(
        const text::TextFrame*) const override {
        // The cast gives the null a type, which makes overload resolution pick the constructor
        // taking a book.
        return std::make_shared<RenderPropertyList>(
            static_cast<const qzsdk::IDigitalBook*>(nullptr));
    }
    std::shared_ptr<RenderPropertyList> createRenderPropertyList(
        std::shared_ptr<qzsdk::__PropertyList> properties) const override {
        return std::make_shared<RenderPropertyList>(nullptr, std::move(properties));
    }
    void setDropCapLines(uint32_t count) override { dropCapLines = count; }
    // Reads back what setDropCapLines stored last. The character count below has no setter, so a
    // test writes its field directly.
    uint32_t getDropCapLines() const override { return dropCapLines; }
    uint32_t getDropCapChars() const override { return dropCapChars; }
    bool usesModelWordIteration() const override { return false; }
    float queryFrame() const override { return 600; }
    bool hasAnnotatedInlineObjects() const override { return false; }
    Container* initializeInlineObject(ILayoutState*, uint32_t, float,
                                      const std::shared_ptr<RenderPropertyList>&,
                                      bool& annotated) override {
        // The flag is an output of the call, so it is written even though no container is made.
        annotated = false;
        return nullptr;
    }
    // Both getters hand out the same vector, so a change made through one shows through the other.
    std::vector<InlineObjectRecord>& getInlineObjects() override { return objects; }
    std::vector<InlineObjectRecord>& getInlineObjectsForLayout() override { return objects; }
    InlineObjectRecord* findInlineObject(uint32_t key) override {
        // The first record with the key wins when several share it. The pointer leads into the
        // vector and is lost once that vector reallocates.
        for (auto& r : objects) {
            if (r.key == key) return &r;
        }
        return nullptr;
    }
    const std::vector<StyleSpan>& getStyleSpans() const override { return spans; }
    // No lines unless makesLines is set; then plain lines of the paragraph's style.
    std::unique_ptr<TextLine> createTextLine(const std::shared_ptr<RenderPropertyList>& s,
                                             int32_t lineCount, float baselineOffset,
                                             qzsdk::SymbolID align, bool vertical) override {
        if (!makesLines) return nullptr;
        return std::make_unique<TextLine>(nullptr, s, lineCount, baselineOffset, align,
                                          vertical ? 1 : 0);
    }
    bool makesLines = false;

    // Handed out by reference, so the fake has to outlive whatever keeps hold of the paragraph.
    qzsdk::__Paragraph model{0, nullptr, 0};
    std::vector<StyleSpan> spans;
    std::vector<InlineObjectRecord> objects;
    uint32_t dropCapLines = 0;
    uint32_t dropCapChars = 0;
};

}  // namespace qz::testing
