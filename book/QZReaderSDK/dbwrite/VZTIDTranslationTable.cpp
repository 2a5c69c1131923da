// The object-id to element-id table of a book kept in a database storage.
#include "dbwrite/VZTIDTranslationTable.h"

#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

namespace {

// The size test must come first: the subtraction is unsigned, so a text shorter than the suffix
// would wrap to a huge position and make compare throw.
bool endsWith(std::string const& text, std::string const& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

VZTIDTranslationTable::VZTIDTranslationTable(IBookStorage* storage)
    : VZTIDToEIDMap(kFirstElementId), storage_(storage) {}

// A null storage_, a storage of another class and a TDXStorage of another type all end in null,
// which each caller turns into its own failure result.
std::shared_ptr<IDBStorage> VZTIDTranslationTable::database() const {
    auto* tdx = dynamic_cast<TDXStorage*>(storage_);
    if (!tdx || tdx->getStorageType() != kDatabaseStorage) return nullptr;
    std::shared_ptr<IDBStorage> db;
    tdx->getDBStorage(db);
    return db;
}

int VZTIDTranslationTable::find(std::string const& text, Entry& out) const {
    std::shared_ptr<IDBStorage> db = database();
    if (!db) return result::kNotFound;
    int eid = 0;
    // An id of 0 counts as no translation even when the call itself succeeds; out is left
    // untouched then.
    if (db->getEidForVztId(text.c_str(), eid) != 0 || eid == 0) return result::kNotFound;
    out = Entry{text, static_cast<std::uint32_t>(eid), true};
    return 0;
}

int VZTIDTranslationTable::assign(std::string const& text, Entry& out) {
    {
        std::lock_guard lock(mutex_);
        if (auto own = byText_.find(text); own != byText_.end()) {
            // Indexing byId_ relies on both maps holding the pair: for a missing id it would
            // insert an empty mapping instead of failing.
            out = Entry{text, own->second, byId_[own->second].referenced};
            return 0;
        }
    }
    return VZTIDToEIDMap::assign(text, out);
}

int VZTIDTranslationTable::findIdString(std::string& out, std::uint32_t id) const {
    std::shared_ptr<IDBStorage> db = database();
    if (!db) return result::kNotFound;
    std::string text;
    if (db->getVztIdForEid(static_cast<int>(id), text) != 0 || text.empty())
        return result::kNotFound;
    out = std::move(text);
    return 0;
}

// The pointer leads into the text held in byId_, not to a copy, so it lasts only as long as that
// entry stays unchanged. Without a database the result is null even for an id held in memory.
char const* VZTIDTranslationTable::idStringForEID(std::uint32_t id, unsigned* length) {
    std::shared_ptr<IDBStorage> db = database();
    if (!db) return nullptr;
    std::lock_guard lock(mutex_);
    auto found = byId_.find(id);
    if (found == byId_.end()) {
        std::string text;
        if (db->getVztIdForEid(static_cast<int>(id), text) != 0 || text.empty()) return nullptr;
        // byText_ keeps one id per text. If "a" is held under 65536 and the database also gives
        // "a" for id 7, the entry of 65536 answers and 7 is not added.
        if (auto held = byText_.find(text); held != byText_.end()) {
            // The text holds another id in memory; its one copy is handed out.
            found = byId_.find(held->second);
        } else {
            byText_.emplace(text, id);
            found = byId_.emplace(id, Mapping{text, true}).first;
        }
    }
    if (length) *length = static_cast<unsigned>(found->second.text.size());
    return found->second.text.c_str();
}

int VZTIDTranslationTable::flushToStorage(IFragmentIdMapper* mapper) {
    std::shared_ptr<IDBStorage> db = database();
    if (!db) return result::kFailed;
    // The pairs are copied under the lock so that the mapper and the database run without it.
    // Mappings added meanwhile wait for the next flush, and byId_ is not emptied.
    std::map<std::int64_t, std::string> entries;
    {
        std::lock_guard lock(mutex_);
        for (auto const& [id, mapping] : byId_) entries.emplace(id, mapping.text);
    }
    for (auto const& [id, original] : entries) {
        std::string text = original;
        if (mapper) {
            // An error ends the flush midway; pairs already put are not taken back here.
            if (int rc = mapper->translate(original, text); rc != 0) return rc;
        }
        if (db->putIdTranslation(static_cast<int>(id), text.c_str()) != 0) return result::kFailed;
    }
    return 0;
}

// ---- the custom mapper ----

CustomVZTIDMapper::CustomVZTIDMapper(IDigitalBook* book) : book_(book), generator_(book) {}

int CustomVZTIDMapper::lookup(std::string const& oldId, std::string& newId) {
    if (!book_ || oldId.empty()) return result::kUnusableInput;
    std::lock_guard lock(mutex_);
    auto found = renames_.find(oldId);
    if (found == renames_.end()) return result::kNotFound;
    newId = found->second;
    return 0;
}

int CustomVZTIDMapper::translate(std::string const& oldId, std::string& newId) {
    if (!book_ || oldId.empty()) return result::kUnusableInput;
    std::lock_guard lock(mutex_);
    std::string suffix;
    // The size must exceed the suffix's, so a bare "-ad" is renamed as a plain id rather than
    // leaving an empty base.
    if (oldId.size() > 3 && endsWith(oldId, "-ad")) {
        suffix = "-ad";
    } else if (oldId.size() > 4 && endsWith(oldId, "-spm")) {
        suffix = "-spm";
    }
    if (suffix.empty()) return mapBaseId(oldId, newId);
    std::string base;
    // If "main" becomes "c5", "main-ad" becomes "c5-ad", whichever of the two is translated first,
    // because the base is recorded under its own name.
    if (int rc = mapBaseId(oldId.substr(0, oldId.size() - suffix.size()), base); rc != 0) {
        return rc;
    }
    newId = base + suffix;
    renames_.emplace(oldId, newId);
    return 0;
}

// The caller must hold mutex_, which is not recursive, so locking it again here would deadlock.
// When the generator fails nothing is recorded, and a later call tries again.
int CustomVZTIDMapper::mapBaseId(std::string const& id, std::string& newId) {
    if (auto found = renames_.find(id); found != renames_.end()) {
        newId = found->second;
        return 0;
    }
    std::string generated;
    if (int rc = generator_.generateID("c", generated); rc != 0) return rc;
    renames_.emplace(id, generated);
    newId = generated;
    return 0;
}

}  // namespace qzsdk
