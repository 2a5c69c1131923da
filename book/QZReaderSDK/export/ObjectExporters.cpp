// The steps that prepare a model object before the exporter writes it: structure ids for
// sections, story lines and ruby content; structures as fragments of their own; resource
// and font files copied into the store under safe names.
#include <cmath>
#include <string>

#include "export/BookExporter.h"
#include "export/ResourceNames.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr PropertyName kId = qzSymbol("id");
constexpr PropertyName kVztId = qzSymbol("vzt_id");
constexpr PropertyName kLocation = qzSymbol("location");
constexpr PropertyName kTiles = qzSymbol("qz.tiles");

// The element id a structure's `id` property holds; false when it holds none.
bool elementIdOf(IVZTObject& structure, std::int64_t& out) {
    PropertyValue value;
    if (structure.getProperty(kId, value) != 0 || value.isUnset()) return false;
    if (value.isFloat()) {
        float f = value.asFloat();
        // The test is negated so that NaN, which fails both comparisons, is refused as well.
        // Accepted values lose their fraction: 12.7 gives 12 and -0.5 gives 0, while -1 and
        // 4294967296 are out of range.
        if (!(f > -1.0f && f < 4294967296.0f)) return false;
        out = static_cast<std::int64_t>(f);
        return true;
    }
    if (!value.isInteger()) return false;
    out = value.getKind() == PropertyValue::kUnsignedInt ? value.getPayload() : value.asInt();
    return true;
}

}  // namespace

// An existing name is kept. A generated one is set on the object, registered in the book's symbol
// table and written to `vzt_id`, so that the object's id and its property agree.
int BookExporter::assignStructureId(IVZTObject& structure, bool keepElementId) {
    std::shared_ptr<IVZTId> id;
    structure.getVZTId(id);
    // A structure read without a name carries an id with no symbol: it has none.
    SymbolID named = 0;
    if (id && (id->getSymbol(named) != 0 || named == 0)) id.reset();
    if (!id) {
        if (book_.generateID("y", id) == 0 && id) {
            structure.setVZTId(id);
            std::string text;
            id->toString(text);
            SymbolID symbol =
                book_.getSymbolTable()->registerSymbol(text.c_str(), static_cast<int>(text.size()));
            structure.setProperty(kVztId, PropertyValue::fromBookSymbol(symbol));
            // Only a book from the text storage keeps element ids for its object names.
            std::int64_t element = 0;
            // The element id has to be read before the `id` property is cleared below. A nameless
            // structure with element id 42 leaves the pair (new name, 42) in the map, which keeps
            // the number tied to the name.
            if (idMap_ && elementIdOf(structure, element)) idMap_->add(text, element);
        }
    }
    if (!keepElementId) structure.setProperty(kId, PropertyValue::Unset);
    return 0;
}

void BookExporter::assignStructureIds(std::vector<std::shared_ptr<IVZTObject>> const& structures,
                                      bool keepElementIds) {
    for (auto const& structure : structures) {
        if (structure) assignStructureId(*structure, keepElementIds);
    }
}

int BookExporter::prepareSection(std::shared_ptr<IVZTObject> const& section,
                                 std::shared_ptr<VZTObjectInfo> const& key) {
    if (int rc = nameTemplateStructures(*section); rc != 0) return rc;
    // Reached only when the naming succeeded, so a section whose structures could not be read is
    // not queued.
    deferredSections_.emplace_back(key, section);
    return 0;
}

int BookExporter::nameTemplateStructures(IVZTObject& section) {
    std::vector<std::shared_ptr<IVZTObject>> templates;
    if (int rc = book_.getTemplateStructures(section, templates); rc != 0) return rc;
    for (auto const& structure : templates) {
        if (!structure) continue;
        std::vector<std::shared_ptr<IVZTObject>> descendants;
        if (int rc = book_.getDescendants(*structure, descendants); rc != 0) return rc;
        assignStructureIds(descendants);
        // The descendants do not include the structure they were asked for, so the template itself
        // is named separately.
        assignStructureId(*structure);
    }
    return 0;
}

// The structures are named first, because exportStructures() takes each key from the object
// itself. If the story line keeps them inline, they hold on to their element ids and get no
// fragments of their own. Otherwise they lose those ids and are written one by one ahead of the
// story line. An object without its own structure counts as nothing to do and gives 0.
int BookExporter::exportStoryLine(IVZTObject& storyLine,
                                  std::shared_ptr<VZTObjectInfo> const& key) {
    std::shared_ptr<IVZTObject> root;
    if (book_.getOwnStructure(storyLine, root) != 0 || !root) return 0;  // not a story line
    std::vector<std::shared_ptr<IVZTObject>> descendants;
    if (int rc = book_.getDescendants(*root, descendants); rc != 0) return rc;
    bool const inlineStructures = book_.keepsStructuresInline(storyLine);
    assignStructureIds(descendants, inlineStructures);
    if (int rc = dependenciesOf(storyLine, key, nullptr); rc != 0) return rc;
    if (!inlineStructures) {
        if (int rc = exportStructures(descendants); rc != 0) return rc;
    }
    storyLine.setProperty(kId, PropertyValue::Unset);
    return writeFragment(storyLine, key, false, book_.getSymbolTable());
}

// Expects structures that already have names. The first failure ends the loop, and fragments
// stored up to then are left to the rollback of the transaction.
int BookExporter::exportStructures(std::vector<std::shared_ptr<IVZTObject>> const& structures) {
    for (auto const& structure : structures) {
        if (!structure) continue;
        std::shared_ptr<VZTObjectInfo> key;
        // A call that succeeds without giving a key still counts as a failure, since a fragment
        // cannot be written without one.
        if (int rc = structure->getObjectInfo(key); rc != 0 || !key) {
            return rc != 0 ? rc : 1;
        }
        if (int rc = dependenciesOf(*structure, key, nullptr); rc != 0) return rc;
        if (int rc = writeFragment(*structure, key, false, book_.getSymbolTable()); rc != 0) {
            return rc;
        }
    }
    return 0;
}

int BookExporter::exportRubyContent(IVZTObject& ruby, std::shared_ptr<VZTObjectInfo> const& key) {
    std::shared_ptr<IVZTObject> root;
    // Unlike in exportStoryLine(), a missing structure is an error here.
    if (book_.getOwnStructure(ruby, root) != 0 || !root) return 1;
    std::vector<std::shared_ptr<IVZTObject>> descendants;
    if (int rc = book_.getDescendants(*root, descendants); rc != 0) return rc;
    // The structures get names and lose their element ids, but are not written as fragments of
    // their own in this step.
    assignStructureIds(descendants);
    if (int rc = dependenciesOf(ruby, key, nullptr); rc != 0) return rc;
    ruby.setProperty(kId, PropertyValue::Unset);
    return writeFragment(ruby, key, false, book_.getSymbolTable());
}

// Tries up to three kinds of name. For "images/a/cover.jpg" the caller passes "cover.jpg"; if that
// is taken, "images-a-cover.jpg" is tried, and after that generated names. `stored` is set only
// when the copy succeeded, and callers must write it back into the object, as it may differ from
// the name they passed.
int BookExporter::storeResourceBytes(std::shared_ptr<qzio::__ISimpleIStream> const& bytes,
                                     std::string name, std::string const& location,
                                     std::string const& objectName, std::string& stored) {
    // A name that already names a fragment of the store, or the object itself, takes the
    // whole location with '-' between its elements.
    std::shared_ptr<IFragment> existing;
    if (destination_->getFragment(name.c_str(), existing) == 0 || name == objectName) {
        dashedLocation(location, name);
    }
    // Locations come from the book: anything but one plain file name, or a name the store
    // already uses, is stored under a generated name kept in the mapping.
    existing.reset();
    // The counter is a member and moves on with each try: if "resource-1" is taken, "resource-2"
    // follows, and a later file carries on from there. The name is checked again on every round,
    // so the loop ends only with one that is both safe and unused.
    while (!isSafeResourceName(name) || destination_->getFragment(name.c_str(), existing) == 0) {
        name = "resource-" + std::to_string(++generatedNames_);
        existing.reset();
    }
    if (int rc = putResourceStream(bytes, name); rc != 0) return rc;
    stored = name;
    return 0;
}

// Copies the bytes behind the resource and points its properties at the copies, then gathers what
// it depends on. Resources with the same location share one stored file through resourceNames_, so
// the second one neither opens nor copies anything for it. Without copyResources_ the properties
// stay as they are and only the dependencies are gathered.
int BookExporter::prepareResource(IVZTObject& resource, std::shared_ptr<VZTObjectInfo> const& key) {
    qzds::IStringTable* strings = book_.getStringTable();
    PropertyValue location;
    if (copyResources_ && resource.getProperty(kLocation, location) == 0 && !location.isUnset()) {
        qzds::ImmutableString text;
        if (location.asString(strings, text) == 0) {
            std::string where(text.cstring() ? text.cstring() : "");
            std::string stored;
            if (auto found = resourceNames_.find(where); found != resourceNames_.end()) {
                stored = found->second;
            } else {
                std::shared_ptr<qzio::__ISimpleIStream> bytes;
                if (int rc = book_.openResource(text, bytes); rc != 0) return rc;
                std::string objectName;
                if (std::shared_ptr<IVZTId> id; resource.getVZTId(id) == 0 && id) {
                    id->toString(objectName);
                }
                if (int rc = storeResourceBytes(bytes, locationFileName(where), where, objectName,
                                                stored);
                    rc != 0) {
                    return rc;
                }
                // Noted only after a successful copy, so a location that failed is never handed
                // out as stored.
                resourceNames_[where] = stored;
            }
            // From here on the property names the store's copy and no longer the book's location,
            // so an object should pass through this step only once.
            resource.setProperty(kLocation,
                                 PropertyValue::fromString(strings, stored.c_str(),
                                                           static_cast<int>(stored.size())));
        }
    }
    if (copyResources_) {
        if (int rc = copyTiles(resource); rc != 0) return rc;
    }
    return dependenciesOf(resource, key, nullptr);
}

// Tiles are addressed by their place in the list: two rows of three columns are opened as (0, 0)
// to (1, 2) and give six files. Names do not go through resourceNames_, so a location that occurs
// twice is copied twice, the second time under another name.
int BookExporter::copyTiles(IVZTObject& resource) {
    PropertyValue tiles;
    std::vector<PropertyValue> rows;
    if (resource.getProperty(kTiles, tiles) != 0 || !tiles.asListCopy(rows)) return 0;
    qzds::IStringTable* strings = book_.getStringTable();
    std::vector<PropertyValue> renamedRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<PropertyValue> columns;
        if (!rows[i].asListCopy(columns)) return 0;  // not a list of lists: left as it is
        std::vector<PropertyValue> renamed;
        for (std::size_t n = 0; n < columns.size(); ++n) {
            qzds::ImmutableString tile;
            if (columns[n].asString(strings, tile) != 0) return 19;
            std::shared_ptr<qzio::__ISimpleIStream> bytes;
            // An open that succeeds without giving a stream is reported as 13, so the copy below
            // always has bytes to read.
            if (int rc = book_.openTile(resource, static_cast<int>(i), static_cast<int>(n), bytes);
                rc != 0 || !bytes) {
                return rc != 0 ? rc : 13;
            }
            std::string where(tile.cstring() ? tile.cstring() : "");
            std::string stored;
            if (int rc = storeResourceBytes(bytes, locationFileName(where), where, "", stored);
                rc != 0) {
                return rc;
            }
            renamed.push_back(PropertyValue::fromString(strings, stored.c_str(),
                                                        static_cast<int>(stored.size())));
        }
        renamedRows.push_back(PropertyValue::fromList(renamed));
    }
    // The new list is built aside and set in one go, so a failure on the way leaves the resource
    // with its old tile names.
    resource.setProperty(kTiles, PropertyValue::fromList(renamedRows));
    return 0;
}

int BookExporter::exportResource(IVZTObject& resource, std::shared_ptr<VZTObjectInfo> const& key) {
    // Must come before the write, or the fragment would carry the book's locations instead of the
    // names in the store.
    if (int rc = prepareResource(resource, key); rc != 0) return rc;
    return writeFragment(resource, key, false, book_.getSymbolTable());
}

// Fonts come from a list of their own but go through the same preparation as resources, so they
// share resourceNames_ and the generated names with them.
int BookExporter::exportFonts() {
    std::vector<std::shared_ptr<IVZTObject>> fonts;
    if (int rc = book_.getEmbeddedFonts(fonts); rc != 0) return rc;
    for (auto const& font : fonts) {
        if (!font) continue;
        std::shared_ptr<VZTObjectInfo> key;
        if (int rc = font->getObjectInfo(key); rc != 0 || !key) return rc != 0 ? rc : 1;
        prepareResource(*font, key);
        if (int rc = writeFragment(*font, key, false, book_.getSymbolTable()); rc != 0) return rc;
    }
    return 0;
}

}  // namespace qzsdk
