// A unit of book content that text lays out inside a page on its own (a component the book
// names, or a plug-in box), with its own layout state so that its flows never mix with those of
// the section; declared here for the text layout and made by the document layer.
#pragma once

#include <cstdint>
#include <memory>

namespace qzsdk {
class IComponent;
}  // namespace qzsdk

namespace qz {

class Container;
class LayoutResult;
class RenderDocSection;
class RenderPropertyList;
struct PositionSpan;

class EmbeddedComponent {
  public:
    // What layout answers.
    static constexpr int kFootnoteHandled = 0;
    static constexpr int kNothingLaidOut = 1;
    static constexpr int kPluginDoesNotFit = 2;
    static constexpr int kPluginLaidOut = 3;
    static constexpr int kContentLaidOut = 4;

    virtual ~EmbeddedComponent() = default;

    // The named component of the book for the container it is laid out in.
    static std::shared_ptr<EmbeddedComponent> createForComponent(
        const std::shared_ptr<RenderDocSection>& section, Container* context,
        std::shared_ptr<qzsdk::IComponent> definition);
    // A plug-in box over a clone of the properties, for the container it is laid out in.
    static std::shared_ptr<EmbeddedComponent> createPlugin(
        const std::shared_ptr<RenderDocSection>& section, Container* context,
        const RenderPropertyList& properties);

    // Builds the content container for the context (kept while the context stays the same).
    virtual bool buildContent(Container* context) = 0;
    // Builds the content when there is none, then lays it out into the size.
    virtual int layout(float width, float height, LayoutResult& result) = 0;
    // The content container; the caller owns it.
    virtual std::unique_ptr<Container> takeContent() = 0;
    virtual const std::shared_ptr<RenderPropertyList>& getRenderProperties() const = 0;
    // Gives a plug-in box the positions and payload of the decoration it was made for; other
    // content keeps none.
    virtual void markDecoration(const PositionSpan& decoration, int32_t kind) {
        (void)decoration;
        (void)kind;
    }
};

}  // namespace qz
