// An input paragraph that answers only what run formatting asks: the content height and space
// before of line-height fitting, the drop-cap counts, and inline objects that are annotated or
// missing, and the records kept for them. Everything else gives a neutral answer.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/Paragraph.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/TextLine.h"

namespace qz::testing {

// Stands in for a real paragraph and is steered through its public fields: a test sets heights,
// drop-cap count, annotation flag and inline container first, and the matching getters hand those
// values back unchanged. Requests for inline objects are counted, so a test can tell how often the
// formatting code came back for one. The inline object records sit in one vector, reached through
// both list getters and the key lookup, so a record added through one route is seen through the
// others. The other overrides ignore their arguments and give fixed answers.
class FormattingInputParagraph : public text::InputParagraph {
  public:
    float contentHeight = 0;
    float spaceBefore = 0;
    // Feeds both hasAnnotatedInlineObjects() and the out-parameter of initializeInlineObject(), so
    // the two answers agree.
    bool annotatedObjects = false;
    uint32_t dropCapChars = 0;
    // Not owned: the test keeps the container alive while it is in use, and null plays the missing
    // object.
    Container* object = nullptr;  // the container every inline object gets
    int objectRequests = 0;

    const qzsdk::__Paragraph& getParagraph() const override { return model_; }
    // Returns its fixed number without touching the vector, so the caller's list stays as it was
    // passed in.
    int getWordBoundaryList(std::vector<std::pair<uint32_t, uint32_t>>&) const override {
        return 13;
    }
    std::shared_ptr<qzsdk::__PropertyList> lookupStyle(const qzsdk::PropertyValue&) const override {
        return nullptr;
    }
    const float* getMinLineGap() const override { return nullptr; }
    uint32_t getParagraphStartOffset() const override { return 0; }
    uint32_t getStartOffset() const override { return 0; }
    float getThirdOfContentExtent(int) const override { return 0; }
    float getContentHeight() const override { return contentHeight; }
    bool isTitle() const override { return false; }
    qzsdk::SymbolID getTextAlignmentLast() const override { return 0; }
    qzsdk::SymbolID getTextAlignment() const override { return 0; }
    float getTextIndent() const override { return 0; }
    float getLeftIndent() const override { return 0; }
    float getRightIndent() const override { return 0; }
    float getLineGridUnit() const override { return 0; }
    float getSpaceBefore() const override { return spaceBefore; }
    float getBoxEdge(qzsdk::PropertyName) const override { return 0; }
    bool hasSection() const override { return false; }
    uint32_t getParagraphId() const override { return 0; }
    std::shared_ptr<RenderPropertyList> createBookPropertyList(
        const text::TextFrame*) const override {
        return nullptr;
    }
    std::shared_ptr<RenderPropertyList> createRenderPropertyList(
        std::shared_ptr<qzsdk::__PropertyList>) const override {
        return nullptr;
    }
    // The value is dropped, so getDropCapLines() still answers 0 after a call.
    void setDropCapLines(uint32_t) override {}
    uint32_t getDropCapLines() const override { return 0; }
    uint32_t getDropCapChars() const override { return dropCapChars; }
    bool usesModelWordIteration() const override { return false; }
    float queryFrame() const override { return 0; }
    bool hasAnnotatedInlineObjects() const override { return annotatedObjects; }
    Container* initializeInlineObject(ILayoutState*, uint32_t, float,
                                      const std::shared_ptr<RenderPropertyList>&,
                                      bool& annotated) override {
        // Counted before the result is known, so a request answered with null counts too. No
        // record is added here.
        ++objectRequests;
        annotated = annotatedObjects;
        return object;
    }
    std::vector<InlineObjectRecord>& getInlineObjects() override { return objects_; }
    std::vector<InlineObjectRecord>& getInlineObjectsForLayout() override { return objects_; }
    // With duplicate keys the first record wins. The pointer goes into the vector and is invalid
    // once that vector reallocates.
    InlineObjectRecord* findInlineObject(uint32_t key) override {
        for (InlineObjectRecord& r : objects_) {
            if (r.key == key) return &r;
        }
        return nullptr;
    }
    const std::vector<StyleSpan>& getStyleSpans() const override { return spans_; }
    std::unique_ptr<TextLine> createTextLine(const std::shared_ptr<RenderPropertyList>&, int32_t,
                                             float, qzsdk::SymbolID, bool) override {
        return nullptr;
    }

  private:
    qzsdk::__Paragraph model_{0, nullptr, 0};
    std::vector<InlineObjectRecord> objects_;
    std::vector<StyleSpan> spans_;
};

}  // namespace qz::testing
