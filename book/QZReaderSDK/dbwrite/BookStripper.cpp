// Stripping auxiliary data and property namespaces from a database book.
#include "dbwrite/BookStripper.h"

#include <deque>
#include <set>

#include "dbwrite/DatabaseBookSaver.h"
#include "export/BookExportSource.h"
#include "model/Anchor.h"
#include "model/AuxiliaryData.h"
#include "model/DigitalBook.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFont.h"
#include "model/IVZTObject.h"
#include "model/ObjectCache.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/Style.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

namespace {

// The storage's answer to a transaction's begin when one is already open (a storage
// without transactions answers the same): the strip then writes inside it and leaves the
// commit, or the rollback, to its owner.
constexpr int kTransactionAlreadyOpen = 10;

std::shared_ptr<VZTObjectInfo> infoOf(SymbolID id, SymbolID type) {
    return std::make_shared<VZTObjectInfo>(id, type);
}

}  // namespace

BookStripper::BookStripper(DigitalBook* book, std::vector<SymbolID> const& keys,
                           std::vector<std::string> const& namespaces)
    : book_(book), keys_(keys), namespaces_(namespaces) {}

int BookStripper::removeAuxiliaryData(IAuxiliaryDataContainer& object) {
    bool removed = false;
    std::shared_ptr<IBookContent> content;
    book_->getBookContent(content);
    for (SymbolID key : keys_) {
        SymbolID const id = object.getAuxiliaryDataId(key);
        if (id != 0 && content) {
            std::shared_ptr<IAuxiliaryData> data;
            if (content->getAuxiliaryData(data, id, 0) == 0 && data) {
                if (auto own = std::dynamic_pointer_cast<IVZTObject>(data)) own->addToObjectCache();
            }
        }
        if (object.removeAuxiliaryData(key) == 0) removed = true;
    }
    return removed ? 0 : result::kNotFound;
}

int BookStripper::removeProperties(std::shared_ptr<__PropertyList> const& list) {
    if (namespaces_.empty() || !list) return result::kNotFound;
    ISymbolTable* table = book_->getSymbolTable();
    std::set<PropertyName> names;
    list->getAllPropertyNames(names, list->getParentProperties().get());
    std::vector<PropertyName> noted;
    for (PropertyName name : names) {
        std::string const text = table ? table->getSymbolString(name) : std::string();
        if (text.empty()) return result::kFailed;
        std::size_t const dot = text.rfind('.');
        std::string const nameSpace =
            dot == std::string::npos ? std::string() : text.substr(0, dot);
        for (auto const& listed : namespaces_) {
            if (listed == nameSpace) {
                noted.push_back(name);
                break;
            }
        }
    }
    if (noted.empty()) return result::kNotFound;
    for (PropertyName name : noted) list->unsetProperty(name, false);
    return 0;
}

int BookStripper::propertyListOf(std::shared_ptr<IVZTObject> const& object,
                                 std::shared_ptr<__PropertyList>& out) {
    if (!object) return result::kNotFound;
    SymbolID const type = object->getObjectType();
    if (type == qzSymbol("style")) {
        if (auto style = std::dynamic_pointer_cast<Style>(object)) out = style->getPropertyList();
    } else if (type == qzSymbol("external_resource")) {
        if (auto resource = std::dynamic_pointer_cast<IResource>(object))
            out = resource->getPropertyList();
    } else if (type == qzSymbol("section")) {
        if (auto section = std::dynamic_pointer_cast<IDocSection>(object))
            out = section->getPropertyList();
    } else if (type == qzSymbol("font")) {
        if (auto font = std::dynamic_pointer_cast<IEmbeddedFont>(object))
            out = font->getPropertyList();
    } else if (type == qzSymbol("anchor")) {
        if (auto anchor = std::dynamic_pointer_cast<IAnchor>(object))
            out = anchor->getPropertyList();
    } else if (type == qzSymbol("structure")) {
        if (auto structure = std::dynamic_pointer_cast<IStructure>(object))
            out = structure->getPropertyList();
    } else {
        return result::kNotFound;
    }
    return out ? 0 : result::kNotFound;
}

int BookStripper::removeFromObject(std::shared_ptr<IVZTObject> const& object) {
    std::shared_ptr<__PropertyList> list;
    if (propertyListOf(object, list) != 0) return result::kNotFound;
    return removeProperties(list);
}

int BookStripper::removeFromStructureTree(std::shared_ptr<IStructure> const& root) {
    if (!root) return result::kNotFound;
    bool removed = false;
    // Iterative, so that deep trees cannot exhaust the stack.
    std::vector<std::shared_ptr<IStructure>> pending{root};
    std::set<IStructure*> seen;
    while (!pending.empty()) {
        std::shared_ptr<IStructure> structure = pending.back();
        pending.pop_back();
        if (!structure || !seen.insert(structure.get()).second) continue;
        if (removeAuxiliaryData(*structure) == 0) removed = true;
        int rc = removeFromObject(structure);
        if (rc == 0) removed = true;
        if (rc != 0 && rc != result::kNotFound) return rc;
        auto& children = structure->getChildList();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return removed ? 0 : result::kNotFound;
}

int BookStripper::removeFromNavigation(std::vector<std::shared_ptr<IVZTObject>>& changed) {
    BookExportSource source(*book_);
    std::shared_ptr<IVZTObject> navigation;
    int rc = source.getBookNavigation(navigation);
    if (rc == 13 || !navigation) return result::kFailed;
    if (rc != 0) return rc;
    bool removed = false;
    // Breadth first over the containers and units the navigation names.
    std::deque<std::shared_ptr<VZTObjectInfo>> queue;
    std::set<SymbolID> seen;
    VZTObjectInfoList first;
    if (int listed = navigation->getDependencies(first); listed != 0) return listed;
    queue.insert(queue.end(), first.begin(), first.end());
    while (!queue.empty()) {
        std::shared_ptr<VZTObjectInfo> info = queue.front();
        queue.pop_front();
        if (!info || !seen.insert(info->id).second) continue;
        if (info->type != qzSymbol("nav_container") && info->type != qzSymbol("nav_unit")) continue;
        std::shared_ptr<IVZTObject> object;
        if (book_->getObject(info, object) != 0 || !object) continue;
        if (removeAuxiliaryData(*object) == 0) {
            removed = true;
            changed.push_back(object);
        }
        VZTObjectInfoList next;
        if (object->getDependencies(next) == 0) queue.insert(queue.end(), next.begin(), next.end());
    }
    if (removeAuxiliaryData(*navigation) == 0) removed = true;
    if (removed) changed.push_back(navigation);
    return removed ? 0 : result::kNotFound;
}

int BookStripper::stripDocumentData(DatabaseBookSaver& saver) {
    std::shared_ptr<IBookContent> content;
    if (int rc = book_->getBookContent(content); rc != 0) return rc;
    std::shared_ptr<IDocumentData> data;
    if (int rc = content->getDocumentData(data); rc != 0) return rc;
    if (!data) return result::kFailed;
    bool removed = removeAuxiliaryData(*data) == 0;
    std::shared_ptr<__PropertyList> list;
    data->getPropertyList(list);
    int rc = removeProperties(list);
    if (rc != 0 && rc != result::kNotFound) return rc;
    if (rc == 0) removed = true;
    if (!removed) return 0;
    return saver.storeObject(*data, infoOf(qzSymbol("document_data"), qzSymbol("document_data")),
                             false);
}

int BookStripper::stripNavigation(DatabaseBookSaver& saver) {
    std::vector<std::shared_ptr<IVZTObject>> changed;
    int rc = removeFromNavigation(changed);
    if (rc == result::kNotFound || rc == result::kFailed)
        return 0;  // nothing to strip, or no navigation
    if (rc != 0) return rc;
    std::shared_ptr<IVZTObject> navigation = changed.back();
    changed.pop_back();
    for (auto const& object : changed) object->addToObjectCache();
    SymbolID const name = qzSymbol("book_navigation");
    return saver.storeObject(*navigation, infoOf(name, name), true);
}

int BookStripper::stripSet(VZTObjectInfoSet& set) {
    for (auto const& info : set) {
        if (info->type == qzSymbol("auxiliary_data")) continue;
        std::shared_ptr<IVZTObject> object;
        if (book_->getObject(info, object) != 0 || !object) continue;
        bool changed = removeAuxiliaryData(*object) == 0;
        int rc = removeFromObject(object);
        if (rc != 0 && rc != result::kNotFound) return rc;
        if (rc == 0) changed = true;
        if (auto story = std::dynamic_pointer_cast<IStoryLine>(object)) {
            int tree = removeFromStructureTree(story->getStructure());
            if (tree != 0 && tree != result::kNotFound) return tree;
            if (tree == 0) changed = true;
        }
        if (changed) object->addToObjectCache();
    }
    return 0;
}

int BookStripper::run(bool binary) {
    std::shared_ptr<IBookStorage> storage;
    if (!book_ || book_->getBookStorage(storage) != 0 || !storage ||
        storage->getStorageType() != kDatabaseStorage ||
        (storage->getCapabilities() & kStorageReadOnly) != 0) {
        return result::kFailed;
    }
    DatabaseBookSaver saver(*book_, binary ? 1 : 0);
    if (int rc = saver.prepare(); rc != 0) return rc;
    IDBStorage& db = *saver.database();
    int begun = db.beginTransaction();
    if (begun != 0 && begun != kTransactionAlreadyOpen) return dbStorageResultToError(begun);
    bool const owns = begun == 0;
    auto fail = [&](int rc) {
        // Nothing stays half-written, and the transaction never stays open.
        if (owns) db.rollbackTransaction();
        return rc;
    };
    if (int rc = stripDocumentData(saver); rc != 0) return fail(rc);
    if (int rc = stripNavigation(saver); rc != 0) return fail(rc);
    VZTObjectInfoSet set;
    std::shared_ptr<IMetadata> metadata;
    BookExportSource source(*book_);
    SymbolID cover = 0;
    if (source.getCoverImage(cover) == 0 && cover != 0) {
        if (int rc = book_->collectDependencies(set, infoOf(cover, qzSymbol("external_resource")));
            rc != 0) {
            return fail(rc);
        }
    }
    std::shared_ptr<IBookContent> content;
    if (int rc = book_->getBookContent(content); rc != 0 || !content)
        return fail(rc ? rc : result::kFailed);
    std::vector<std::string> fonts;
    if (content->getObjectIdsOfType(qzSymbol("font"), fonts) == 0) {
        ISymbolTable* table = book_->getSymbolTable();
        for (auto const& font : fonts) {
            if (int rc = book_->collectDependencies(
                    set, infoOf(table->registerSymbol(font.c_str(), -1), qzSymbol("font")));
                rc != 0) {
                return fail(rc);
            }
        }
    }
    std::shared_ptr<IReadingOrder> order;
    std::vector<SymbolID> sections;
    if (content->getDefaultReadingOrder(order) == 0 && order) sections = order->getSections();
    std::shared_ptr<ObjectCache> cache;
    book_->getObjectCache(cache);
    for (SymbolID section : sections) {
        if (int rc = book_->collectDependencies(set, infoOf(section, qzSymbol("section")));
            rc != 0) {
            return fail(rc);
        }
        if (int rc = stripSet(set); rc != 0) return fail(rc);
        if (int rc = saver.storeModifiedObjects(); rc != 0) return fail(rc);
        set.clear();
        if (cache) cache->purge(0);
    }
    if (sections.empty()) {
        if (int rc = stripSet(set); rc != 0) return fail(rc);
        if (int rc = saver.storeModifiedObjects(); rc != 0) return fail(rc);
    }
    if (owns) {
        if (int rc = db.commitTransaction(); rc != 0) return dbStorageResultToError(rc);
    }
    return 0;
}

}  // namespace qzsdk
