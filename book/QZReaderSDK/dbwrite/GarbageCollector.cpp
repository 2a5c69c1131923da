// Counting and removing the fragments of a database book that nothing reaches.
#include "dbwrite/GarbageCollector.h"

#include <algorithm>

#include "dbwrite/RWBookPositionInfo.h"
#include "export/BookExportSource.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "model/ObjectCache.h"
#include "model/ReadingOrderWrapper.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

namespace {

// Removes unreachable fragments by mark and sweep over dependency edges handed to the database. A
// collection first writes the edges of the cached objects and hangs the fixed roots under one
// artificial node. The database then marks what that node and the caller's kept ids reach.
// Unmarked objects leave the cache, and last the database deletes the rest and their media files
// go. The marks rest on the edges, and both removals rest on the marks, so the order is fixed.
// Counting writes no edges: it compares the stored ids with a root list that already includes the
// section dependencies.
constexpr char kRootEntity[] = "root_entity";

// Always roots: the book-level fragments and the store's own records. The section
// navigation and the largest element id of the sections are kept too: nothing refers to
// them, and a book without them loses its section navigation or its element numbering.
constexpr char const* kRootTexts[] = {"document_data",
                                      "book_metadata",
                                      "metadata",
                                      "book_navigation",
                                      "max_id",
                                      "content_features",
                                      "qz.vztid_eid_map",
                                      "$ion_symbol_table",
                                      "section_navigation",
                                      "max_eid_in_sections"};

// Without a symbol table each id becomes the empty string, so callers get a text in either case
// and need no check of their own.
std::string textOf(ISymbolTable* table, SymbolID id) {
    return table ? table->getSymbolString(id) : std::string();
}

// Appends to `out` without removing duplicates, so a section listed in two reading orders appears
// twice. A missing order is skipped, while a failing one ends the walk with its code.
int sectionsOf(IBookContent& content, std::vector<SymbolID>& out) {
    unsigned const count = content.getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (int rc = content.getReadingOrderAt(i, order); rc != 0) return rc;
        if (!order) continue;
        std::vector<SymbolID> const sections = order->getSections();
        out.insert(out.end(), sections.begin(), sections.end());
    }
    return 0;
}

// Every transaction of the collection: begun, the work, committed; rolled back on failure.
template <typename Work>
int inTransaction(IDBStorage& db, Work work) {
    if (int rc = db.beginTransaction(); rc != 0) return dbStorageResultToError(rc);
    if (int rc = work(); rc != 0) {
        db.rollbackTransaction();
        return dbStorageResultToError(rc);
    }
    if (int rc = db.commitTransaction(); rc != 0) return dbStorageResultToError(rc);
    return 0;
}

}  // namespace

GarbageCollector::GarbageCollector(DigitalBook& book, std::mutex& storeMutex)
    : book_(book), storeMutex_(storeMutex) {}

int GarbageCollector::database(std::shared_ptr<IDBStorage>& out) {
    std::shared_ptr<IBookStorage> storage;
    // The storage type is tested before the database is asked for, so that a book of another kind
    // and a database that can't be had give different codes.
    if (book_.getBookStorage(storage) != 0 || !storage ||
        storage->getStorageType() != kDatabaseStorage) {
        return result::kFailed;
    }
    if (book_.getDatabaseStorage(out) != 0 || !out) return result::kNotPossible;
    return 0;
}

// Collecting passes false, because the stored edges lead on from each section to what it needs.
// Counting passes true, because it has no edges to follow and must have the dependencies in the
// list itself. Duplicates may occur; the callers put the ids into a set or use them as edges.
int GarbageCollector::rootIds(std::vector<std::string>& out, bool withSectionDependencies) {
    ISymbolTable* table = book_.getSymbolTable();
    for (char const* text : kRootTexts) out.emplace_back(text);
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return rc;
    if (!content) return result::kFailed;
    std::vector<std::string> fonts;
    int listed = content->getObjectIdsOfType(qzSymbol("font"), fonts);
    // Fonts are roots by type, not by name. The codes kNotFound and 15 don't stop the work: the
    // book then has just the fonts that were listed, perhaps none. Any other failure ends it,
    // since an incomplete root list would make needed fragments look unreachable.
    if (listed != 0 && listed != result::kNotFound && listed != 15) return listed;
    out.insert(out.end(), fonts.begin(), fonts.end());
    std::vector<SymbolID> sections;
    if (int rc = sectionsOf(*content, sections); rc != 0) return rc;
    for (SymbolID section : sections) {
        if (!withSectionDependencies) {
            out.push_back(textOf(table, section));
            continue;
        }
        VZTObjectInfoSet found;
        if (int rc = book_.collectDependencies(
                found, std::make_shared<VZTObjectInfo>(section, qzSymbol("section")));
            rc != 0) {
            return rc;
        }
        for (auto const& info : found) out.push_back(textOf(table, info->id));
    }
    std::shared_ptr<IBookPositionInfo> positions;
    // Position info that can't be had is no failure. Only the writable kind can name the fragments
    // it depends on, so for another kind nothing is added.
    if (book_.getBookPositionInfo(positions) == 0) {
        if (auto* own = dynamic_cast<RWBookPositionInfo*>(positions.get())) {
            VZTObjectInfoList dependencies;
            if (int rc = own->getDependencies(dependencies); rc != 0) return rc;
            for (auto const& info : dependencies) out.push_back(textOf(table, info->id));
        }
    }
    return 0;
}

int GarbageCollector::countUnreferencedFragments(int& count) {
    count = 0;
    std::shared_ptr<IDBStorage> db;
    if (int rc = database(db); rc != 0) return rc;
    std::vector<std::string> ids;
    if (int rc = db->getFragmentIds(ids); rc != 0) return dbStorageResultToError(rc);
    std::vector<std::string> roots;
    if (int rc = rootIds(roots, true); rc != 0) return rc;
    std::set<std::string> const rootSet(roots.begin(), roots.end());
    // A set, so that an id which the storage lists twice counts once. With the ids a, b, b, c and
    // the root a, the count is 2.
    std::set<std::string> unreferenced;
    for (auto const& id : ids) {
        if (rootSet.count(id) == 0) unreferenced.insert(id);
    }
    count = static_cast<int>(unreferenced.size());
    return 0;
}

int GarbageCollector::collectGarbage(std::vector<std::string> const& keep) {
    std::shared_ptr<IDBStorage> db;
    if (int rc = database(db); rc != 0) return rc;
    // The whole collection holds the book's lock: a save between the edge pass and the
    // sweep would store fragments that the sweep then deletes.
    std::lock_guard lock(storeMutex_);
    if (int rc = buildDependencyEdges(*db); rc != 0) return rc;
    std::set<std::string> reachable;
    if (int rc = markReachableFromRoots(*db, keep, reachable); rc != 0) return rc;
    if (int rc = dropUnreachableFromCache(reachable); rc != 0) return rc;
    return sweepUnreachable(*db, reachable);
}

// Builds the graph in memory as parent id to child ids and writes it in one go at the end. Only
// objects in the cache that are an IVZTObject bring edges of their own; the navigation and the
// document data are added by name afterwards.
int GarbageCollector::buildDependencyEdges(IDBStorage& db) {
    ISymbolTable* table = book_.getSymbolTable();
    std::shared_ptr<IMetadata> metadata;
    if (int rc = book_.getBookMetadata(metadata); rc != 0) return rc;
    std::shared_ptr<ObjectCache> cache;
    if (book_.getObjectCache(cache) != 0 || !cache) return result::kFailed;
    if (int rc = db.beginGarbageCollection(); rc != 0) return dbStorageResultToError(rc);

    std::unordered_map<std::string, std::vector<std::string>> edges;
    {
        auto view = cache->getIterableObjectMap();
        for (auto const& [text, core] : *view) {
            auto object = std::dynamic_pointer_cast<IVZTObject>(core);
            if (!object) continue;
            VZTObjectInfoList dependencies;
            if (int rc = object->getDependencies(dependencies); rc != 0) return rc;
            auto& children = edges[text];
            for (auto const& dependency : dependencies) {
                if (dependency) children.push_back(textOf(table, dependency->id));
            }
            // An object without dependencies gets an edge to itself, so that it still appears in
            // the graph with at least one edge. An object `a` that needs nothing is written as a
            // -> a.
            if (children.empty()) children.push_back(text);
        }
    }
    std::vector<std::string> roots;
    // The sections go in without their dependencies, which are reached through the edges collected
    // above.
    if (int rc = rootIds(roots, false); rc != 0) return rc;
    SymbolID cover = 0;
    BookExportSource source(book_);
    // The cover is an optional root: a failed lookup or the id 0 means there is none, and the
    // collection goes on.
    if (source.getCoverImage(cover) == 0 && cover != 0) roots.push_back(textOf(table, cover));
    // All roots become children of one node, so a single marking pass from `root_entity` covers
    // them. That name must not be the id of a real fragment.
    auto& fromRoot = edges[kRootEntity];
    fromRoot.insert(fromRoot.end(), roots.begin(), roots.end());

    auto addEdgesOf = [&](std::shared_ptr<IVZTObject> const& object, char const* name) {
        VZTObjectInfoList dependencies;
        if (int rc = object->getDependencies(dependencies); rc != 0) return rc;
        // Adds to the list the cache pass may already have made under this name and doesn't
        // replace it. Edges from both sources are kept.
        auto& children = edges[name];
        for (auto const& dependency : dependencies) {
            if (dependency) children.push_back(textOf(table, dependency->id));
        }
        if (children.empty()) children.emplace_back(name);
        return 0;
    };
    std::shared_ptr<IVZTObject> navigation;
    // Either navigation may be absent and is then left out. A failure to get the document data
    // further down, by contrast, stops the collection before any edge is written.
    if (source.getBookNavigation(navigation) == 0 && navigation) {
        if (int rc = addEdgesOf(navigation, "book_navigation"); rc != 0) return rc;
    }
    if (source.getSectionNavigation(navigation) == 0 && navigation) {
        if (int rc = addEdgesOf(navigation, "section_navigation"); rc != 0) return rc;
    }
    std::shared_ptr<IVZTObject> data;
    if (int rc = source.getDocumentData(data); rc != 0) return rc;
    if (data) {
        if (int rc = addEdgesOf(data, "document_data"); rc != 0) return rc;
    }
    return inTransaction(db, [&] { return db.addGarbageCollectionEdges(edges); });
}

int GarbageCollector::markReachableFromRoots(IDBStorage& db, std::vector<std::string> const& names,
                                             std::set<std::string>& reachable) {
    // The set merges names given twice, so each start is marked once.
    std::set<std::string> roots(names.begin(), names.end());
    roots.insert(kRootEntity);
    return inTransaction(db, [&] {
        for (auto const& root : roots) {
            std::vector<std::string> found;
            int rc = db.markReachable(root.c_str(), 0, found);
            // A start without edges is reported as not found, which is normal for a kept id that
            // nothing describes. It still goes into `reachable` below, so it isn't taken for
            // garbage in the cache or among the media files.
            if (rc != 0 && rc != result::kNotFound) return rc;
            reachable.insert(found.begin(), found.end());
            reachable.insert(root);
        }
        return 0;
    });
}

int GarbageCollector::dropUnreachableFromCache(std::set<std::string> const& reachable) {
    std::shared_ptr<ObjectCache> cache;
    if (book_.getObjectCache(cache) != 0 || !cache) return result::kFailed;
    // Ids are gathered first and removed after the view is gone, so that the map isn't changed
    // while the loop walks it. An object left here could still be found by its id after its
    // fragment was deleted.
    std::vector<std::shared_ptr<IVZTId>> dropped;
    {
        auto view = cache->getIterableObjectMap();
        for (auto const& [text, core] : *view) {
            auto object = std::dynamic_pointer_cast<IVZTObject>(core);
            if (!object || reachable.count(text) != 0) continue;
            std::shared_ptr<IVZTId> id;
            if (int rc = object->getVZTId(id); rc != 0) return rc;
            dropped.push_back(id);
        }
    }
    for (auto const& id : dropped) cache->remove(id);
    return 0;
}

int GarbageCollector::sweepUnreachable(IDBStorage& db, std::set<std::string> const& reachable) {
    // The ids must be read before the database collects, since the deleted ones can't be listed
    // afterwards. This list serves the media files alone; which fragments go is decided by the
    // database from its marks.
    std::vector<std::string> ids;
    if (int rc = db.getFragmentIds(ids); rc != 0) return dbStorageResultToError(rc);
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> unreachable;
    for (auto const& id : ids) {
        if (reachable.count(id) == 0) unreachable.push_back(id);
    }
    // Files are touched only once the deletion is committed. A file can't be brought back by a
    // rollback, so a failed transaction must leave all of them in place.
    if (int rc = inTransaction(db, [&] { return db.collectGarbage(); }); rc != 0) return rc;
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) == 0 && storage) {
        // Media files lie in the book's own folder; names that are not plain file names
        // are refused by the storage.
        for (auto const& name : unreachable) storage->deleteResource(name.c_str());
    }
    return 0;
}

}  // namespace qzsdk
