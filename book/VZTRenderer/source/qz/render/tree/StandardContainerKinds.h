// The container kinds of the tree itself: standard, flexible, component, button, scale-to-fit
// and scroll containers, the note component, the page root and its content views. Each keeps
// its content type and its place in the container visitor.
#pragma once

#include <memory>
#include <utility>

#include "qz/render/content/FixedFrameContent.h"
#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerVisitor.h"

namespace qz {

class Icon;
class __TextWrapper;

class StandardContainer : public Container {
  public:
    using Container::Container;
    ~StandardContainer() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

class FlexContainer : public Container {
  public:
    using Container::Container;
    ~FlexContainer() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

class ComponentContent : public Container {
  public:
    using Container::Container;
    ~ComponentContent() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

class NoteComponentContainer : public Container {
  public:
    using Container::Container;
    ~NoteComponentContainer() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // The wrapper that lays out and draws the note's text (shared); empty for none.
    const std::shared_ptr<__TextWrapper>& getTextWrapper() const { return textWrapper_; }
    void setTextWrapper(std::shared_ptr<__TextWrapper> wrapper) {
        textWrapper_ = std::move(wrapper);
    }

  private:
    std::shared_ptr<__TextWrapper> textWrapper_;
};

class ButtonContainer : public FixedFrameContent {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~ButtonContainer() override = default;
    int getContentType() const override { return 15; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // 1 for a table viewer button, 2 for a table affordance page button, 0 for a plain one.
    virtual int getButtonKind() const { return 0; }
    // The icon the button shows (shared); empty for none.
    const std::shared_ptr<Icon>& getIcon() const { return icon_; }
    void setIcon(std::shared_ptr<Icon> icon) { icon_ = std::move(icon); }

  private:
    std::shared_ptr<Icon> icon_;
};

class Scale2FitContainer : public FlexContainer {
  public:
    using FlexContainer::FlexContainer;
    ~Scale2FitContainer() override = default;
    bool acceptsCoordinatePositions() const override { return true; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

class ScrollContainer : public FlexContainer {
  public:
    using FlexContainer::FlexContainer;
    ~ScrollContainer() override = default;
    int getContentType() const override { return 1; }
    bool isInScrollContainer() const override { return true; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

class RenderDocPage : public StandardContainer {
  public:
    using StandardContainer::StandardContainer;
    ~RenderDocPage() override = default;
    Container* getRootContainer() const override { return const_cast<RenderDocPage*>(this); }
    Container* getPageRoot() const override { return const_cast<RenderDocPage*>(this); }
    // The document renderer the page was made for (not owned).
    DocumentRender* getDocumentRender() const override { return documentRender_; }
    void setDocumentRender(DocumentRender* renderer) { documentRender_ = renderer; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // Whether drawing the page first clears the canvas behind its first child.
    bool getPaintFirstChild() const { return paintFirstChild_; }
    void setPaintFirstChild(bool on) { paintFirstChild_ = on; }

  private:
    DocumentRender* documentRender_ = nullptr;
    bool paintFirstChild_ = true;
};

class ContentView : public RenderDocPage {
  public:
    using RenderDocPage::RenderDocPage;
    ~ContentView() override = default;
    int getContentType() const override { return 20; }
    // Scrolls to the anchor whose target is the position's element; false when none matches
    // (a view without anchors has none).
    virtual bool scrollToAnchor(const qzsdk::Position&) { return false; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

class VirtualPanelContentView : public ContentView {
  public:
    using ContentView::ContentView;
    ~VirtualPanelContentView() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
};

}  // namespace qz
