// One element of a book's content tree: its properties, child structures, content
// elements (text, text-block references, inline structures) and style events.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "model/EventsData.h"
#include "model/Paragraph.h"
#include "model/ParagraphElement.h"
#include "model/VZTObject.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class __PropertyList;
class __StructureIterator;
struct _stream_info;

class IStructure : public virtual IVZTObject {
  public:
    ~IStructure() override = default;
    using ICoreObject::getType;

    // A copy sharing the id, book, children, elements, events and paragraphs, with a deep
    // copy of the properties.
    virtual std::shared_ptr<IStructure> duplicate() const = 0;
    // The integer `id`, else the `vzt_id` symbol, else 1,000,000 plus the book's next
    // element number; computed once.
    virtual ElementID getElementID() = 0;
    virtual void setAutoGenerateId(bool generate) = 0;
    virtual std::shared_ptr<__PropertyList>& getPropertyList() = 0;
    // The `type` property's symbol, `container` when there is none.
    virtual SymbolID getType() = 0;
    virtual std::vector<std::shared_ptr<IStructure>>& getChildList() = 0;
    // The first child of the alternative story line named by the first annotation whose
    // `include` holds in the context; 62 when there is none.
    virtual int getAlternateContent(std::shared_ptr<ICondition::IConditionContext> const& context,
                                    std::shared_ptr<IStructure>& out) = 0;
    // The explicit paragraph list (a copy) once paragraphs were edited; else a new list
    // built from the content elements.
    virtual ParagraphList getParagraphs() = 0;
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
    // Appends the text to the paragraphs, closing one after each carriage return.
    virtual void appendTextToParagraphs(ParagraphList& paragraphs,
                                        qzds::SharedUnicodeBuf const& text) = 0;
    virtual void appendEmbeddedToParagraphs(ParagraphList& paragraphs,
                                            std::shared_ptr<IStructure> structure) = 0;
    // The open last paragraph, or a new one appended after it.
    virtual std::shared_ptr<__Paragraph> currentParagraph(ParagraphList& paragraphs) = 0;
    // Appends the paragraphs of the content elements, with the style events and word
    // boundaries spread over them.
    virtual void buildParagraphs(ParagraphList& paragraphs) = 0;
    // Edit the explicit paragraph list; from the first edit on it replaces the paragraphs
    // built from the content elements. An index at or past the end appends.
    virtual void insertParagraph(std::shared_ptr<__Paragraph> const& paragraph, unsigned index) = 0;
    // 1 when the index is out of range.
    virtual int removeParagraph(unsigned index) = 0;
    virtual void removeAllParagraphs() = 0;
    virtual void setEvents(std::shared_ptr<std::vector<EventsData>> const& events) = 0;
    // Inserts a copy before `index`; at or past the end appends.
    virtual void insertEvent(EventsData const& event, unsigned index) = 0;
    // 1 without events or when the index is out of range.
    virtual int removeEvent(unsigned index) = 0;
    virtual void clearEvents() = 0;
    virtual IStructure* getParent() = 0;
    virtual void setParent(IStructure* parent) = 0;
    // Sets the cached type only; the `type` property is not touched.
    virtual void setType(SymbolID type) = 0;
    virtual bool hasOnlyChildren() = 0;
    // A walk over the structure's paragraphs, or over its children when it holds nothing
    // else; filtered by the context, or by the book's default one when it is empty.
    virtual std::shared_ptr<__StructureIterator> getStructureIterator(
        std::shared_ptr<ICondition::IConditionContext>& context) = 0;
    // The properties, a style event or an inline structure depend on the reading situation.
    virtual bool hasConditionalContent() = 0;
    // A copy resolved for the context: properties and events resolved, inline structures
    // resolved or, when their condition fails, left empty in place. Children stay as they are.
    virtual std::shared_ptr<IStructure> cloneResolved(
        ICondition::IConditionContext const* context) = 0;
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

    std::shared_ptr<IStructure> duplicate() const override;
    ElementID getElementID() override;

    void setAutoGenerateId(bool generate) override { autoGenerateId_ = generate; }
    bool getAutoGenerateId() const { return autoGenerateId_; }
    std::shared_ptr<__PropertyList>& getPropertyList() override { return properties_; }
    using VZTObject::getType;
    SymbolID getType() override;
    std::vector<std::shared_ptr<IStructure>>& getChildList() override { return children_; }
    int getAlternateContent(std::shared_ptr<ICondition::IConditionContext> const& context,
                            std::shared_ptr<IStructure>& out) override;
    ParagraphList getParagraphs() override;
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
    void appendTextToParagraphs(ParagraphList& paragraphs,
                                qzds::SharedUnicodeBuf const& text) override;
    void appendEmbeddedToParagraphs(ParagraphList& paragraphs,
                                    std::shared_ptr<IStructure> structure) override;
    std::shared_ptr<__Paragraph> currentParagraph(ParagraphList& paragraphs) override;
    void buildParagraphs(ParagraphList& paragraphs) override;
    void insertParagraph(std::shared_ptr<__Paragraph> const& paragraph, unsigned index) override;
    int removeParagraph(unsigned index) override;
    void removeAllParagraphs() override;
    void setEvents(std::shared_ptr<std::vector<EventsData>> const& events) override {
        events_ = events;
    }
    void insertEvent(EventsData const& event, unsigned index) override;
    int removeEvent(unsigned index) override;
    void clearEvents() override {
        if (events_) events_->clear();
    }
    IStructure* getParent() override { return parent_; }
    void setParent(IStructure* parent) override { parent_ = parent; }
    void setType(SymbolID type) override { type_ = type; }
    bool hasOnlyChildren() override { return elements_.empty() && !children_.empty(); }
    std::shared_ptr<__StructureIterator> getStructureIterator(
        std::shared_ptr<ICondition::IConditionContext>& context) override;
    bool hasConditionalContent() override;
    std::shared_ptr<IStructure> cloneResolved(
        ICondition::IConditionContext const* context) override;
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
    // Gives each paragraph the words of the (delta, length) pairs that fall inside it; a
    // word crossing a paragraph end stops the attachment there.
    void attachWordBoundaryInfoWithParagraphs(ParagraphList& paragraphs,
                                              std::vector<PropertyValue> const& values);
    // Gives the structure a new id "i..." from the book's generator, kept as its object id
    // and its `vzt_id`; 1 when the book gives no symbol for it.
    int generateNewID();
    // A new object id from the book's factory; a structure that has a `vzt_id` takes it.
    int setNewVztID() override;

  private:
    // The copy made by duplicate.
    Structure(Structure const& other);
    ParagraphList& explicitParagraphs();
    int writeContent(std::shared_ptr<IonWriter>& writer, bool writeInline);

    std::shared_ptr<__PropertyList> properties_;
    std::vector<std::shared_ptr<IStructure>> children_;
    std::shared_ptr<std::vector<EventsData>> events_;
    IStructure* parent_ = nullptr;
    // Cached on first request; read and filled from any thread.
    std::atomic<SymbolID> type_{0};
    std::atomic<ElementID> elementId_{0};
    std::vector<std::shared_ptr<ParagraphElement>> elements_;
    std::shared_ptr<ParagraphList> paragraphs_;
    std::shared_ptr<_stream_info> wordBoundaryLocation_;
    mutable std::mutex wordBoundaryMutex_;
    bool autoGenerateId_ = true;
    int version_ = 0;
};

// Adds the dependencies of `structure` and of every structure below it to the set; the
// first failing code is returned.
int collectStructureDependencies(std::shared_ptr<IStructure> const& structure,
                                 VZTObjectInfoSet& out);

// The dependencies of an object that owns `structure` (a story line or ruby content). With
// `inlineStructures` the structures below it are written inside the owner's fragment, so
// they are no fragments of their own: only what they name outside it counts, once each.
int getOwnedStructureDependencies(IStructure& structure, bool inlineStructures,
                                  VZTObjectInfoList& out);

}  // namespace qzsdk
