// One element of a book's content tree: its properties, child structures, content
// elements (text, text-block references, inline structures) and style events.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "model/EventsData.h"
#include "model/ParagraphElement.h"
#include "model/VZTObject.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class __PropertyList;
struct _stream_info;

class IStructure : public virtual IVZTObject {
  public:
    ~IStructure() override = default;
    using ICoreObject::getType;

    virtual void setAutoGenerateId(bool generate) = 0;
    virtual std::shared_ptr<__PropertyList>& getPropertyList() = 0;
    // The `type` property's symbol, `container` when there is none.
    virtual SymbolID getType() = 0;
    virtual std::vector<std::shared_ptr<IStructure>>& getChildList() = 0;
    // The style events; a shared empty vector when there are none.
    virtual std::shared_ptr<std::vector<EventsData>> getEvents() const = 0;
    virtual std::shared_ptr<std::vector<EventsData>>& getMutableEvents() = 0;
    // The property list itself, never null.
    virtual __PropertyList* getRawPropertyList() = 0;
    virtual void appendChild(std::shared_ptr<IStructure> const& child) = 0;
    // Inserts before `index`; at or past the end appends.
    virtual void insertChild(std::shared_ptr<IStructure> const& child, unsigned index) = 0;
    // 1 when the index is out of range.
    virtual int removeChild(unsigned index) = 0;
    virtual void removeAllChildren() = 0;
    virtual void appendText(qzds::SharedUnicodeBuf const& text) = 0;
    virtual void appendText(unsigned length, unsigned char const* bytes) = 0;
    virtual void appendEmbeddedStructure(std::shared_ptr<IStructure> structure) = 0;
    virtual void removeText() = 0;
    virtual void removeEmbeddedStructures() = 0;
    // Text and text-block elements are appended; an embedded structure only when the
    // structure already holds an element or its type is `text`; other kinds are dropped.
    virtual void appendContentElement(std::shared_ptr<ParagraphElement> const& element) = 0;
    virtual std::vector<std::shared_ptr<ParagraphElement>>& getContentElements() = 0;
    virtual void setEvents(std::shared_ptr<std::vector<EventsData>> const& events) = 0;
    virtual IStructure* getParent() = 0;
    virtual void setParent(IStructure* parent) = 0;
    // Sets the cached type only; the `type` property is not touched.
    virtual void setType(SymbolID type) = 0;
    virtual bool hasOnlyChildren() = 0;
    // Appends every structure below this one, depth first in document order.
    virtual int collectDescendants(std::vector<std::shared_ptr<IStructure>>& out) = 0;

    // The version check result of the structure's fragment.
    virtual void setVersion(int version) = 0;
    virtual int getVersion() const = 0;
    // Where the structure's word-boundary list lies when it was left in the fragment.
    virtual void setWordBoundaryLocation(std::shared_ptr<_stream_info> const& location) = 0;
    virtual std::shared_ptr<_stream_info> getWordBoundaryLocation() const = 0;
};

class Structure : public IStructure, public VZTObject {
  public:
    // A structure of the book; a non-zero id is also stored as its `vzt_id`.
    Structure(IDigitalBook* book, SymbolID id);
    ~Structure() override;

    void setAutoGenerateId(bool generate) override { autoGenerateId_ = generate; }
    bool getAutoGenerateId() const { return autoGenerateId_; }
    std::shared_ptr<__PropertyList>& getPropertyList() override { return properties_; }
    using VZTObject::getType;
    SymbolID getType() override;
    std::vector<std::shared_ptr<IStructure>>& getChildList() override { return children_; }
    std::shared_ptr<std::vector<EventsData>> getEvents() const override;
    std::shared_ptr<std::vector<EventsData>>& getMutableEvents() override;
    __PropertyList* getRawPropertyList() override { return properties_.get(); }
    void appendChild(std::shared_ptr<IStructure> const& child) override;
    void insertChild(std::shared_ptr<IStructure> const& child, unsigned index) override;
    int removeChild(unsigned index) override;
    void removeAllChildren() override { children_.clear(); }
    void appendText(qzds::SharedUnicodeBuf const& text) override;
    void appendText(unsigned length, unsigned char const* bytes) override;
    void appendEmbeddedStructure(std::shared_ptr<IStructure> structure) override;
    void removeText() override;
    void removeEmbeddedStructures() override;
    void appendContentElement(std::shared_ptr<ParagraphElement> const& element) override;
    std::vector<std::shared_ptr<ParagraphElement>>& getContentElements() override {
        return elements_;
    }
    void setEvents(std::shared_ptr<std::vector<EventsData>> const& events) override {
        events_ = events;
    }
    IStructure* getParent() override { return parent_; }
    void setParent(IStructure* parent) override { parent_ = parent; }
    void setType(SymbolID type) override { type_ = type; }
    bool hasOnlyChildren() override { return elements_.empty() && !children_.empty(); }
    int collectDescendants(std::vector<std::shared_ptr<IStructure>>& out) override;
    void setVersion(int version) override { version_ = version; }
    int getVersion() const override { return version_; }
    void setWordBoundaryLocation(std::shared_ptr<_stream_info> const& location) override;
    std::shared_ptr<_stream_info> getWordBoundaryLocation() const override;

    // The model-object operations.
    SymbolID getObjectType() override;
    int getDependencies(VZTObjectInfoList& out) override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    // `word_boundary_list` is answered by loadWordBoundaryList; any other name by the
    // property list (unset when absent).
    int getProperty(PropertyName name, PropertyValue& out) override;

    // The word-boundary list; one left in the fragment is read once through the book
    // content and then kept as the `word_boundary_list` property. The reader's code on
    // failure; unset when there is none.
    int loadWordBoundaryList(PropertyValue& out);
    // Gives the structure a new id "i..." from the book's generator, kept as its object id
    // and its `vzt_id`; 1 when the book gives no symbol for it.
    int generateNewID();
    // A new object id from the book's factory; a structure that has a `vzt_id` takes it.
    int setNewVztID() override;

  private:
    int writeContent(std::shared_ptr<IonWriter>& writer, bool writeInline);

    std::shared_ptr<__PropertyList> properties_;
    std::vector<std::shared_ptr<IStructure>> children_;
    std::shared_ptr<std::vector<EventsData>> events_;
    IStructure* parent_ = nullptr;
    SymbolID type_ = 0;
    std::vector<std::shared_ptr<ParagraphElement>> elements_;
    std::shared_ptr<_stream_info> wordBoundaryLocation_;
    mutable std::mutex wordBoundaryMutex_;
    bool autoGenerateId_ = true;
    int version_ = 0;
};

// The dependencies of an object that owns `structure` (a story line or ruby content). With
// `inlineStructures` the structures below it are written inside the owner's fragment, so
// they are no fragments of their own: only what they name outside it counts, once each.
int getOwnedStructureDependencies(IStructure& structure, bool inlineStructures,
                                  VZTObjectInfoList& out);

}  // namespace qzsdk
