// The containers of book lists: the list, which numbers its items and reserves the indent
// their markers take; the list item, a text content that places its marker outside its text
// or inside its first line; and the decorator that holds one item's marker (its text, or an
// image).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "qz/render/content/ListStyle.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qz {

class RenderDocSection;

class ListContent : public Container {
  public:
    explicit ListContent(std::shared_ptr<const RenderPropertyList> style);
    ~ListContent() override;
    static std::unique_ptr<ListContent> create(std::shared_ptr<const RenderPropertyList> style);

    int getContentType() const override { return 6; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // Works out the template, the first number and the indent, then lays the items out one
    // below the other.
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context) override;
    // Numbers and indents the child about to be laid out.
    bool onChildLayoutStarted(Container* child) override;

    static std::string_view getDefaultMarkerTemplate(qzsdk::SymbolID listStyle) {
        return defaultMarkerTemplate(listStyle);
    }
    float getIndent() const { return indent_; }
    qzsdk::SymbolID getListStyle() const { return listStyle_; }
    int getNextNumber() const { return nextNumber_; }

  private:
    int firstNumber(ContentFlowIterator* flow, int start) const;
    float widenIndentForMarker(float indent, ContentFlowIterator* flow,
                               const std::shared_ptr<RenderDocSection>& section);

    float indent_ = 0.0f;
    qzsdk::SymbolID listStyle_;
    std::string markerTemplate_;
    int nextNumber_ = 0;
};

class ListDecorator : public Container {
  public:
    explicit ListDecorator(std::shared_ptr<const RenderPropertyList> style);
    ~ListDecorator() override;

    int getContentType() const override { return 8; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    bool allowsSelection() const override { return false; }
    bool isCacheable() const override { return false; }

    // Builds the marker and sizes the decorator to it; false when there is no marker to show.
    bool layoutMarker(qzsdk::SymbolID listStyle, const std::shared_ptr<ListStyleAbstract>& marker,
                      const std::shared_ptr<RenderDocSection>& section);
    // The marker's text laid out in a text content of its own; null when it cannot be laid out.
    std::unique_ptr<TextContent> buildMarkerContainer(
        const std::shared_ptr<ListStyleAbstract>& marker,
        const std::shared_ptr<RenderDocSection>& section);

    float getMarkerWidth() const { return markerWidth_; }
    // From the decorator's top: the baseline of the marker's line, or an image's height.
    float getMarkerBaseline() const { return markerBaseline_; }

  private:
    bool placeImageMarker(std::unique_ptr<TextContent> text,
                          const std::shared_ptr<RenderDocSection>& section);

    float markerWidth_ = 0.0f;
    float markerBaseline_ = 0.0f;
};

class ListItem : public TextContent {
  public:
    explicit ListItem(std::shared_ptr<const RenderPropertyList> style);
    ~ListItem() override;
    static std::unique_ptr<ListItem> create(std::shared_ptr<const RenderPropertyList> style);

    int getContentType() const override { return 7; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    using TextContent::getAvailableWidth;
    // Inside a list: the width with the indent, less the marker's estimated width and the
    // child's side margins.
    float getAvailableWidth(const Container* child) const override;
    bool adjustPositionsAfterLayout(RenderParagraph& paragraph) override;
    void layoutRemainder(const RenderParagraph& paragraph, uint32_t count) override;

    // Takes the style, template, number and indent from the list about to lay the item out.
    void prepare(int& nextNumber, double indent);
    // The start side of the item's margin grows by the indent.
    void setIndentMargin(qzsdk::SymbolID direction);
    int getNumber() const { return number_; }
    qzsdk::SymbolID getListStyle() const { return listStyle_; }
    const std::string& getMarkerTemplate() const { return markerTemplate_; }
    double getIndent() const { return indent_; }
    const ListDecorator* getDecorator() const { return decorator_; }
    void removeDecorator();
    // The first baseline of the content after the decorator, and whether that content is a
    // text line.
    float getFirstBaseline(bool& isLine) const;

  private:
    ListDecorator* createDecorator(const std::shared_ptr<RenderDocSection>& section,
                                   const std::shared_ptr<LayoutContext>& context);
    void placeDecorator(bool outside, bool textFirst);
    void alignDecorator();
    void alignBaselines();
    LayoutResult layoutMarkerOnly();
    static const Container* findFirstLeaf(const Container* container);

    ListDecorator* decorator_ = nullptr;
    std::shared_ptr<ListStyleAbstract> marker_;
    qzsdk::SymbolID listStyle_;
    int number_ = 0;
    std::string markerTemplate_;
    double indent_ = 0.0;
};

}  // namespace qz
