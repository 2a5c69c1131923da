// The ruby annotations of a book's text, kept apart from it: a structure whose children
// are the ruby elements, each with its `ruby_id`.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "model/Structure.h"

namespace qzsdk {

class IRubyContent : public virtual IVZTObject {
  public:
    ~IRubyContent() override = default;
    virtual std::shared_ptr<IStructure> getStructure() const = 0;
    // A copy sharing the id and book, with a duplicate of the structure.
    virtual std::shared_ptr<IRubyContent> duplicate() const = 0;
    virtual SymbolID getRubyName() const = 0;
    // The element with that `ruby_id`; empty when there is none.
    virtual std::shared_ptr<IStructure> getRubyElement(unsigned rubyId) const = 0;
    // Removes the child with that ruby id; 13 when there is none.
    virtual int removeRubyElement(unsigned rubyId) = 0;
    // One more than the largest ruby id of the children; 1 without children.
    virtual unsigned getNextFreeRubyID() const = 0;
    virtual unsigned countRubyElements() const = 0;
};

class RubyContent : public IRubyContent, public VZTObject {
  public:
    RubyContent(IDigitalBook* book, SymbolID id, bool inlineStructures);
    ~RubyContent() override;

    std::shared_ptr<IStructure> getStructure() const override { return structure_; }
    std::shared_ptr<IRubyContent> duplicate() const override;
    SymbolID getRubyName() const override { return rubyName_; }
    std::shared_ptr<IStructure> getRubyElement(unsigned rubyId) const override;
    int removeRubyElement(unsigned rubyId) override;
    unsigned getNextFreeRubyID() const override;
    unsigned countRubyElements() const override;
    bool structuresInline() const { return inlineStructures_; }

    // A new object id from the book's factory, which becomes the ruby name.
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
    RubyContent(RubyContent const& other);

    mutable std::vector<unsigned> idIndex_;
    mutable std::mutex mutex_;
    std::shared_ptr<IStructure> structure_;
    SymbolID rubyName_;
    bool inlineStructures_;
};

}  // namespace qzsdk
