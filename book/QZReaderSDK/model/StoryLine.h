// A flow of content named by its `story_name`: its properties and content live in a
// structure of its own.
#pragma once

#include <memory>
#include <vector>

#include "model/Plugin.h"
#include "model/Structure.h"

namespace qzsdk {

class IStoryLine : public virtual IVZTObject {
  public:
    ~IStoryLine() override = default;
    virtual std::shared_ptr<IStructure> getStructure() const = 0;
    // A walk over the story line's structures (or its text), with `owner`, the caller's
    // pointer to this story line, as the walk's story line; filtered by the context, or
    // by the book's default one when it is empty.
    virtual std::shared_ptr<__StructureIterator> getStructureIterator(
        std::shared_ptr<IStoryLine> const& owner,
        std::shared_ptr<ICondition::IConditionContext>& context) = 0;
    // A copy sharing the id and book, with a duplicate of the structure.
    virtual std::shared_ptr<IStoryLine> duplicate() const = 0;
    virtual void getChildren(std::vector<std::shared_ptr<IStructure>>& out) = 0;
    // Appends to the story line's own list of child structures.
    virtual void appendChild(std::shared_ptr<IStructure> const& child) = 0;
    // Plug-ins of the story line's `plugin` structures, in reading order. A plug-in is no
    // structure, so it is kept beside the children rather than among them.
    virtual void appendPlugin(std::shared_ptr<IPlugin> const& plugin) = 0;
    virtual void getPlugins(std::vector<std::shared_ptr<IPlugin>>& out) = 0;
    virtual IStructure* getParent() = 0;
    virtual SymbolID getStoryName() = 0;
    // True while the story line's structures are written inside its own fragment.
    virtual bool structuresInline() = 0;
    virtual void setStructuresInline(bool inlineStructures) = 0;
};

class StoryLine : public IStoryLine, public VZTObject {
  public:
    StoryLine(IDigitalBook* book, SymbolID id, bool inlineStructures);
    ~StoryLine() override;

    std::shared_ptr<IStructure> getStructure() const override { return structure_; }
    std::shared_ptr<__StructureIterator> getStructureIterator(
        std::shared_ptr<IStoryLine> const& owner,
        std::shared_ptr<ICondition::IConditionContext>& context) override;
    std::shared_ptr<IStoryLine> duplicate() const override;
    void getChildren(std::vector<std::shared_ptr<IStructure>>& out) override { out = children_; }
    void appendChild(std::shared_ptr<IStructure> const& child) override {
        children_.push_back(child);
    }
    void appendPlugin(std::shared_ptr<IPlugin> const& plugin) override {
        plugins_.push_back(plugin);
    }
    void getPlugins(std::vector<std::shared_ptr<IPlugin>>& out) override { out = plugins_; }
    IStructure* getParent() override { return structure_->getParent(); }
    SymbolID getStoryName() override;
    bool structuresInline() override { return inlineStructures_; }
    void setStructuresInline(bool inlineStructures) override {
        inlineStructures_ = inlineStructures;
    }
    // Whether the story line writes its structures inside its own fragment.
    bool keepsStructuresInline() { return structuresInline(); }
    // The story name; the story-line reader names the object after it.
    SymbolID getIdSymbol() { return getStoryName(); }

    // A new object id from the book's factory, which becomes the story name.
    int setNewVztID() override;
    SymbolID getObjectType() override;
    int getDependencies(VZTObjectInfoList& out) override;
    // The dependencies of structures written inside the fragment: what they name outside
    // it, once each, then the object's own.
    int collectInlineDependencies(VZTObjectInfoList& out);
    int collectStructureDependencies(std::shared_ptr<IStructure> const& structure,
                                     VZTObjectInfoSet& out);
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;

  private:
    StoryLine(StoryLine const& other);

    std::shared_ptr<IStructure> structure_;
    SymbolID storyName_;
    std::vector<std::shared_ptr<IStructure>> children_;
    std::vector<std::shared_ptr<IPlugin>> plugins_;
    bool inlineStructures_;
};

}  // namespace qzsdk
