// The export view of an open book: what the book exporter asks for, answered from the
// book's own tables, content and model objects.
#include "export/BookExportSource.h"

#include <algorithm>
#include <cstring>

#include "export/BookExporter.h"
#include "fragments/AnchorCreator.h"
#include "fragments/MetadataCreator.h"
#include "model/BookMetadata.h"
#include "model/BookNavigation.h"
#include "model/BookNavigationInfo.h"
#include "model/CategorisedMetadata.h"
#include "model/ContentFeatures.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFont.h"
#include "model/EmbeddedFontRecord.h"
#include "model/LayoutImpl.h"
#include "model/ObjectFactory.h"
#include "model/PropertyStructWriter.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "model/RubyContent.h"
#include "model/SectionNavigation.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/VZTObject.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/PropertyList.h"
#include "storage/IBookStorage.h"
#include "storage/IObjectStream.h"
#include "storage/QZTextStorage.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// The book's metadata as a model object: the metadata writes its own value, its properties
// and the book's reading orders.
class MetadataObject : public VZTObject {
  public:
    // Takes over the caller's shared pointer to the metadata, so the metadata lives at least as
    // long as this wrapper. The book is held by the base class.
    MetadataObject(IDigitalBook* book, std::shared_ptr<IMetadata> metadata)
        : VZTObject(book), metadata_(std::move(metadata)) {}

    SymbolID getObjectType() override { return qzSymbol("metadata"); }
    // Reports no dependencies and leaves the list as it came, so nothing else is pulled into an
    // export on this object's account.
    int getDependencies(VZTObjectInfoList&) override { return 0; }
    // The flag is ignored: the value has one written form, made by the metadata itself. A null
    // writer is answered with kMissing before it can be dereferenced.
    int serialize(std::shared_ptr<IonWriter>& writer, bool) override {
        if (!writer) return BookExportSource::kMissing;
        return metadata_->writeMetadata(writer);
    }
    // Both property accessors answer 19 for every name and leave their arguments alone. The
    // wrapper exists to be serialized, and its contents are reached only through the metadata it
    // holds.
    int setProperty(PropertyName, PropertyValue const&) override { return 19; }
    int getProperty(PropertyName, PropertyValue&) override { return 19; }

  private:
    std::shared_ptr<IMetadata> metadata_;
};

// The value must be non-null and end in a zero byte, since its length is measured with strlen.
qzds::ImmutableString text(char const* value) {
    return qzds::ImmutableString(value, static_cast<unsigned>(std::strlen(value)));
}

}  // namespace

// The book is borrowed, not owned, so it must outlive this object.
BookExportSource::BookExportSource(IDigitalBook& book) : book_(book) {}

// A book whose storage cannot be had answers -1; otherwise the storage's own type number is passed
// on.
int BookExportSource::getStorageType() {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage) return -1;
    return storage->getStorageType();
}

// Only a text storage has a map to give. For a book over another kind of storage the cast yields
// null, as it does for a null storage pointer, and the result is a null map. Callers must
// therefore accept null as an ordinary answer.
std::shared_ptr<VZTIDToEIDMap> BookExportSource::getIdMap() {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0) return nullptr;
    auto textStorage = std::dynamic_pointer_cast<QZTextStorage>(storage);
    std::shared_ptr<VZTIDToEIDMap> map;
    if (textStorage) textStorage->getIdToEidMap(map);
    return map;
}

// The open book is asked first, so its model object wins over the stored fragment. Only kNotFound
// for an anchor falls through to readAnchor: a missing storyline stays kNotFound, and an anchor
// that fails with another code returns that code.
int BookExportSource::getObject(std::shared_ptr<VZTObjectInfo> const& key,
                                std::shared_ptr<IVZTObject>& out) {
    if (!key) return kMissing;
    int rc = book_.getObject(key, out);
    // A book without position information finds no anchors; the anchors a book stores
    // are exported all the same, read from their fragments.
    if (rc == kNotFound && key->type == qzSymbol("anchor")) return readAnchor(key->id, out);
    return rc;
}

// Follows the anchor from storage to object stream to byte stream, then has AnchorCreator build
// the model object. A failure before parsing becomes kNotFound whatever its own code was, while a
// parsing failure keeps its code, so a damaged anchor is told apart from an absent one. The output
// is set only on success.
int BookExportSource::readAnchor(SymbolID id, std::shared_ptr<IVZTObject>& out) {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage) return kNotFound;
    std::shared_ptr<IObjectStream> object;
    if (storage->getObjectStreamByIdAndType(object, qzSymbol("anchor"), id) != 0 || !object) {
        return kNotFound;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (int rc = object->getStream(stream); rc != 0 || !stream) return kNotFound;
    std::shared_ptr<IAnchor> anchor;
    if (int rc = AnchorCreator(&book_).createAnchor(stream, anchor, nullptr); rc != 0) return rc;
    if (!anchor) return kNotFound;
    out = anchor;
    return 0;
}

int BookExportSource::getContentFeatures(std::shared_ptr<IVZTObject>& out) {
    out.reset();
    // The book answers with an empty set when it stores none; nothing is written then.
    if (!storageHolds(qzSymbol("content_features"))) return 0;
    std::shared_ptr<IContentFeatures> features;
    int rc = book_.getContentFeatures(features);
    if (rc == kNotFound || (rc == 0 && !features)) return 0;
    if (rc != 0) return rc;
    // The marker belongs to the open book only; the copy written leaves it out and the
    // book keeps its own.
    std::shared_ptr<IContentFeatures> written = features->duplicate();
    if (!written) written = features;
    written->removeFeature(text("SDK.Marker"), text("CanonicalFormat"));
    out = written;
    return 0;
}

// Wraps the metadata in a MetadataObject because the exporter takes model objects, which IMetadata
// is not handed out as here.
int BookExportSource::getMetadata(std::shared_ptr<IVZTObject>& out) {
    std::shared_ptr<IMetadata> metadata;
    if (int rc = book_.getBookMetadata(metadata); rc != 0) return rc;
    if (!metadata) return kMissing;
    out = std::make_shared<MetadataObject>(&book_, std::move(metadata));
    return 0;
}

// Works in two passes: stored fragments supply only the names, and the open book then supplies
// each category. With "b" and "a" stored, the names become "a", "b" and then the title category.
// If the title category is stored too, it keeps its sorted place and is not added again.
int BookExportSource::getCategories(std::vector<std::shared_ptr<ICategorisedMetadata>>& out) {
    out.clear();
    // The names of the categories the book stores, then the title category, which every
    // book has; each category itself comes from the open book, with its changes.
    std::vector<qzds::ImmutableString> names;
    // An empty stored record (left by older saves) holds no categories.
    std::shared_ptr<qzio::__ISimpleIStream> stream = storedFragment(qzSymbol("book_metadata"));
    if (stream && stream->dataLength() > 0) {
        CategorisedMetadataMap stored;
        if (int rc = MetadataCreator(&book_).createCategorisedMetadata(stored, stream); rc != 0) {
            return rc;
        }
        for (auto const& entry : stored) {
            // The name comes from the category itself, not from the map's key. Null entries and
            // categories that cannot name themselves are passed over.
            qzds::ImmutableString name;
            if (entry.second && entry.second->getCategory(name) == 0) names.push_back(name);
        }
        // The stored order of the map is not the file's: name order keeps exports alike.
        std::sort(names.begin(), names.end(),
                  [](qzds::ImmutableString const& a, qzds::ImmutableString const& b) {
                      return std::strcmp(a.cstring(), b.cstring()) < 0;
                  });
    }
    qzds::ImmutableString title = text(BookMetadata::kTitleCategory);
    if (std::none_of(names.begin(), names.end(), [&](qzds::ImmutableString const& name) {
            return std::strcmp(name.cstring(), title.cstring()) == 0;
        })) {
        // Added after the sort, so a title category that was not stored comes last whatever its
        // name.
        names.push_back(title);
    }
    for (auto const& name : names) {
        std::shared_ptr<ICategorisedMetadata> category;
        // One failing category ends the whole call with its code, leaving in the output those
        // gathered so far; a null category with result 0 is merely skipped.
        if (int rc = book_.getCategorisedMetadata(name.cstring(), category); rc != 0) return rc;
        if (category) out.push_back(category);
    }
    return 0;
}

// The call to the free function is qualified with its namespace because this member has the same
// name and would hide it.
int BookExportSource::writeCategorisedMetadata(std::shared_ptr<IonWriter>& writer) {
    std::vector<std::shared_ptr<ICategorisedMetadata>> categories;
    if (int rc = getCategories(categories); rc != 0) return rc;
    // The title category is always among them, so the book always writes a value: one
    // with an empty list when no category holds an entry.
    return qzsdk::writeCategorisedMetadata(writer, categories);
}

int BookExportSource::getCoverImage(SymbolID& out) {
    std::shared_ptr<IMetadata> metadata;
    if (book_.getBookMetadata(metadata) != 0 || !metadata) return kNotFound;
    int cover = 0;
    // Zero and negative values count as having no cover, and they are turned away before the cast
    // to a symbol id.
    if (metadata->getCoverImage(cover) != 0 || cover <= 0) return kNotFound;
    out = static_cast<SymbolID>(cover);
    return 0;
}

int BookExportSource::getDocumentData(std::shared_ptr<IVZTObject>& out) {
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return rc;
    std::shared_ptr<IDocumentData> data;
    if (int rc = content->getDocumentData(data); rc != 0) return rc;
    if (!data) return kMissing;
    out = data;
    return 0;
}

// The outer list follows the book's order of reading orders, so index i holds the sections of
// reading order i. For that reason a null order is an error and is not skipped, which would shift
// the later ones.
int BookExportSource::getReadingOrderSections(std::vector<std::vector<SymbolID>>& out) {
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return rc;
    out.clear();
    unsigned const count = content->getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (int rc = content->getReadingOrderAt(i, order); rc != 0) return rc;
        if (!order) return kMissing;
        out.push_back(order->getSections());
    }
    return 0;
}

// Having no font records is not a failure: kNotFound, kNotSupported and a null record list all
// give result 0 with an empty list. Other codes are returned as errors.
int BookExportSource::getEmbeddedFonts(std::vector<std::shared_ptr<IVZTObject>>& out) {
    out.clear();
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return rc;
    std::vector<EmbeddedFontRecord> const* records = nullptr;
    int rc = content->getEmbeddedFontRecords(records);
    if (rc == kNotFound || rc == kNotSupported || (rc == 0 && !records)) return 0;
    if (rc != 0) return rc;
    std::shared_ptr<ObjectFactory> factory;
    if (book_.getObjectFactory(factory) != 0 || !factory) return kMissing;
    for (EmbeddedFontRecord const& record : *records) {
        std::shared_ptr<IEmbeddedFont> font;
        // The first record that fails to become a font stops the export of fonts with its code; a
        // null font with result 0 is left out.
        if (int made = factory->createEmbeddedFont(record, font); made != 0) return made;
        if (font) out.push_back(font);
    }
    return 0;
}

int BookExportSource::getBookNavigation(std::shared_ptr<IVZTObject>& out) {
    std::shared_ptr<IBookNavigationInfo> info;
    if (book_.getBookNavigationInfo(info) != 0 || !info) return kNotFound;
    // Loading and the object getters are reached through the concrete class, so another
    // implementation of the interface answers kNotSupported.
    auto navigation = std::dynamic_pointer_cast<BookNavigationInfo>(info);
    if (!navigation) return kNotSupported;
    // Must come before the getter below, so that the navigation object is asked for only once
    // loading has been requested.
    navigation->ensureLoaded();
    std::shared_ptr<BookNavigation> object;
    if (navigation->getBookNavigationObject(object) != 0 || !object) return kNotFound;
    out = object;
    return 0;
}

// Takes the same path as getBookNavigation, with the same codes, and differs only in the object it
// asks for at the end.
int BookExportSource::getSectionNavigation(std::shared_ptr<IVZTObject>& out) {
    std::shared_ptr<IBookNavigationInfo> info;
    if (book_.getBookNavigationInfo(info) != 0 || !info) return kNotFound;
    auto navigation = std::dynamic_pointer_cast<BookNavigationInfo>(info);
    if (!navigation) return kNotSupported;
    navigation->ensureLoaded();
    std::shared_ptr<SectionNavigation> object;
    if (navigation->getSectionNavigationObject(object) != 0 || !object) return kNotFound;
    out = object;
    return 0;
}

int BookExportSource::generateID(char const* prefix, std::shared_ptr<IVZTId>& out) {
    std::shared_ptr<ObjectFactory> factory;
    if (book_.getObjectFactory(factory) != 0 || !factory) return kMissing;
    return factory->newId(prefix, out);
}

// Null layouts and layouts without a structure are skipped, so a position in the output need not
// match the template's position in the section. A section of the wrong type is refused before the
// output is cleared.
int BookExportSource::getTemplateStructures(IVZTObject& section,
                                            std::vector<std::shared_ptr<IVZTObject>>& out) {
    auto* docSection = dynamic_cast<IDocSection*>(&section);
    if (!docSection) return kMissing;
    out.clear();
    for (auto const& layout : docSection->getPageTemplates()) {
        if (!layout) continue;
        if (std::shared_ptr<IStructure> structure = layout->getStructure()) {
            out.push_back(structure);
        }
    }
    return 0;
}

int BookExportSource::getOwnStructure(IVZTObject& owner, std::shared_ptr<IVZTObject>& out) {
    std::shared_ptr<IStructure> structure;
    if (auto* story = dynamic_cast<IStoryLine*>(&owner)) {
        structure = story->getStructure();
    } else if (auto* ruby = dynamic_cast<IRubyContent*>(&owner)) {
        structure = ruby->getStructure();
    }
    // Covers two cases alike: an owner that is neither a storyline nor ruby content, and one whose
    // structure is null.
    if (!structure) return kMissing;
    out = structure;
    return 0;
}

int BookExportSource::getDescendants(IVZTObject& structure,
                                     std::vector<std::shared_ptr<IVZTObject>>& out) {
    auto* own = dynamic_cast<IStructure*>(&structure);
    if (!own) return kMissing;
    std::vector<std::shared_ptr<IStructure>> descendants;
    if (int rc = own->collectDescendants(descendants); rc != 0) return rc;
    // Descendants are collected in a list of their own type and converted here element by element,
    // since a vector of one pointer type cannot stand in for a vector of another. A failed
    // collection leaves the output untouched.
    out.assign(descendants.begin(), descendants.end());
    return 0;
}

// The question is put to the concrete StoryLine class; an object of another class answers false.
bool BookExportSource::keepsStructuresInline(IVZTObject& storyLine) {
    auto* story = dynamic_cast<StoryLine*>(&storyLine);
    return story && story->keepsStructuresInline();
}

int BookExportSource::openResource(qzds::ImmutableString const& location,
                                   std::shared_ptr<qzio::__ISimpleIStream>& out) {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage) return kMissing;
    return storage->getResourceStream(out, location);
}

int BookExportSource::openTile(IVZTObject& resource, int row, int column,
                               std::shared_ptr<qzio::__ISimpleIStream>& out) {
    auto* own = dynamic_cast<IResource*>(&resource);
    if (!own) return kMissing;
    // Checked before the casts below, where -1 would turn into a huge unsigned index.
    if (row < 0 || column < 0) return kNotFound;
    return own->getTileResourceStream(out, static_cast<unsigned>(row),
                                      static_cast<unsigned>(column));
}

// Gives the first fragment of the type and ignores others. No storage, a failed lookup, no
// fragment and an unopened stream all come back as null, which getCategories treats as no stored
// categories.
std::shared_ptr<qzio::__ISimpleIStream> BookExportSource::storedFragment(SymbolID type) {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage) return nullptr;
    std::vector<std::shared_ptr<IObjectStream>> streams;
    if (storage->getObjectStreamsByType(streams, type) != 0 || streams.empty() ||
        !streams.front()) {
        return nullptr;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (streams.front()->getStream(stream) != 0) return nullptr;
    return stream;
}

// Only the presence of a stream counts; none is opened, so a fragment with no bytes is still held.
// A failed lookup answers false.
bool BookExportSource::storageHolds(SymbolID type) {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage) return false;
    std::vector<std::shared_ptr<IObjectStream>> streams;
    return storage->getObjectStreamsByType(streams, type) == 0 && !streams.empty();
}

int exportBookToStorage(IDigitalBook& book, std::shared_ptr<IDBStorage> const& destination,
                        bool copyResources, bool binaryOutput) {
    // Lives on the stack for this one call, so the exporter must be done with it when it returns.
    BookExportSource source(book);
    return exportToDatabase(source, destination, copyResources, binaryOutput);
}

}  // namespace qzsdk
