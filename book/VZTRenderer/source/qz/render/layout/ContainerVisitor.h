// The double-dispatch visitor over the render container classes, and the visitor whose every
// visit forwards to the visit of the class's direct base.
#pragma once

namespace qz {

// Declarations without definitions are enough here, because the visits take their containers by
// reference. Code that calls a visit for a base class with a derived container needs the full
// definition, since the compiler must know the inheritance to convert the reference.
class Container;
class ComponentContent;
class DropcapContainer;
class FixedFrameContent;
class FlexContainer;
class ListContent;
class ListDecorator;
class NoteComponentContainer;
class StandardContainer;
class TableAffordanceBottom;
class TableAffordanceTop;
class TableCell;
class TableContainer;
class TableRow;
class TextContent;
class TextLine;
class ButtonContainer;
class IconContent;
class ImageContent;
class ZRVContent;
class PluginContent;
class Scale2FitContainer;
class ScrollContainer;
class RenderDocPage;
class ListItem;
class TableAffordancePageButton;
class TableViewerButton;
class TableContent;
class ContentView;
class VirtualPanelContentView;

// The order of the visits is shared with every container class's accept; keep it.
class ContainerVisitor {
  public:
    virtual ~ContainerVisitor() = default;
    // The overload is picked at compile time from the static type of the argument, and only the
    // visitor's side is resolved at run time. A call made with a Container reference therefore
    // lands here even if the object is a TextLine; an accept has to pass *this from within the
    // concrete class to reach the specific visit.
    virtual void visit(const Container&) = 0;
    virtual void visit(const ComponentContent&) = 0;
    virtual void visit(const DropcapContainer&) = 0;
    virtual void visit(const FixedFrameContent&) = 0;
    virtual void visit(const FlexContainer&) = 0;
    virtual void visit(const ListContent&) = 0;
    virtual void visit(const ListDecorator&) = 0;
    virtual void visit(const NoteComponentContainer&) = 0;
    virtual void visit(const StandardContainer&) = 0;
    virtual void visit(const TableAffordanceBottom&) = 0;
    virtual void visit(const TableAffordanceTop&) = 0;
    virtual void visit(const TableCell&) = 0;
    virtual void visit(const TableContainer&) = 0;
    virtual void visit(const TableRow&) = 0;
    virtual void visit(const TextContent&) = 0;
    virtual void visit(const TextLine&) = 0;
    virtual void visit(const ButtonContainer&) = 0;
    virtual void visit(const IconContent&) = 0;
    virtual void visit(const ImageContent&) = 0;
    virtual void visit(const ZRVContent&) = 0;
    virtual void visit(const PluginContent&) = 0;
    virtual void visit(const Scale2FitContainer&) = 0;
    virtual void visit(const ScrollContainer&) = 0;
    virtual void visit(const RenderDocPage&) = 0;
    virtual void visit(const ListItem&) = 0;
    virtual void visit(const TableAffordancePageButton&) = 0;
    virtual void visit(const TableViewerButton&) = 0;
    virtual void visit(const TableContent&) = 0;
    virtual void visit(const ContentView&) = 0;
    // A further pure visit makes each visitor derived directly from this interface abstract until
    // it overrides that visit too, whereas visitors built on the redirecting class below need only
    // the override there.
    virtual void visit(const VirtualPanelContentView&) = 0;
};

// Each visit hands the container on, as its direct base class, through this visitor's own
// table: overriding a base-class visit catches every subclass not overridden itself.
class ContainerVisitorRedirectToSuper : public ContainerVisitor {
  public:
    ~ContainerVisitorRedirectToSuper() override = default;
    // The empty body ends the forwarding: a container that no override catches on its way up
    // arrives here and is ignored without an error.
    void visit(const Container&) override {}
    // Forwarding has to convert the argument to the base type explicitly; passing it on unchanged
    // would pick the same overload again and recurse without end. A subclass that overrides one
    // visit hides the other overloads by name, so call through a ContainerVisitor reference or add
    // a using declaration.
    void visit(const ComponentContent&) override;
    void visit(const DropcapContainer&) override;
    void visit(const FixedFrameContent&) override;
    void visit(const FlexContainer&) override;
    void visit(const ListContent&) override;
    void visit(const ListDecorator&) override;
    void visit(const NoteComponentContainer&) override;
    void visit(const StandardContainer&) override;
    void visit(const TableAffordanceBottom&) override;
    void visit(const TableAffordanceTop&) override;
    void visit(const TableCell&) override;
    void visit(const TableContainer&) override;
    void visit(const TableRow&) override;
    void visit(const TextContent&) override;
    void visit(const TextLine&) override;
    void visit(const ButtonContainer&) override;
    void visit(const IconContent&) override;
    void visit(const ImageContent&) override;
    void visit(const ZRVContent&) override;
    void visit(const PluginContent&) override;
    void visit(const Scale2FitContainer&) override;
    void visit(const ScrollContainer&) override;
    void visit(const RenderDocPage&) override;
    void visit(const ListItem&) override;
    void visit(const TableAffordancePageButton&) override;
    void visit(const TableViewerButton&) override;
    void visit(const TableContent&) override;
    void visit(const ContentView&) override;
    // An override in a subclass replaces the forwarding for that type, so base-class handling then
    // runs only if the override calls it itself.
    void visit(const VirtualPanelContentView&) override;
};

}  // namespace qz
