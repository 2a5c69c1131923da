// Object id texts and integer element ids, mapped both ways.
#include "content/VZTIDToEIDMap.h"

#include <cstdint>

#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Result for a number that is no 32-bit element id; add and addMapping return it before they take
// the lock, so nothing in the map changes.
constexpr int kBadId = 22;

// Element ids are 32-bit unsigned numbers; callers hand them in as read from a book.
bool isElementId(std::int64_t id) {
    // The range runs from 0 to 4294967295, both ends included: -1 and 4294967296 are refused.
    // Every cast to ElementID in this file relies on this check having passed.
    return id >= 0 && id <= static_cast<std::int64_t>(UINT32_MAX);
}

}  // namespace

int VZTIDToEIDMap::add(std::string const& text, std::int64_t id) {
    if (!isElementId(id)) return kBadId;
    auto element = static_cast<ElementID>(id);
    std::lock_guard<std::mutex> lock(mutex_);
    // A pair that clashes on either side is dropped with result 0: after add("a", 5), add("b", 5)
    // leaves "b" unmapped.
    if (byText_.count(text) != 0 || byId_.count(element) != 0) return 0;
    // Both indexes change together under one lock, so each text in byText_ has its id in byId_ and
    // the reverse.
    byText_.emplace(text, element);
    byId_.emplace(element, Mapping{text, true});
    return 0;
}

int VZTIDToEIDMap::getEID(std::string const& text, std::int64_t& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = byText_.find(text);
    if (found == byText_.end()) return result::kNotFound;
    id = found->second;
    return 0;
}

int VZTIDToEIDMap::getVZTID(std::int64_t id, std::string& text) const {
    // Checked before the cast, since 4294967301 would narrow to 5 and give the text of element 5.
    if (!isElementId(id)) return result::kNotFound;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = byId_.find(static_cast<ElementID>(id));
    if (found == byId_.end()) return result::kNotFound;
    text = found->second.text;
    return 0;
}

int VZTIDToEIDMap::assign(std::string const& text, Entry& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto own = byText_.find(text); own != byText_.end()) {
        // The id goes first because it is read through the iterator that the next line
        // invalidates.
        byId_.erase(own->second);
        byText_.erase(own);
    }
    // Pairs recorded with `add` leave the counter where it was; their ids stay theirs.
    do {
        // The counter wraps from 4294967295 to 0, and 0 is never given out. With the counter at 4
        // and id 5 recorded by add, the new id is 6.
        ++counter_;
    } while (counter_ == 0 || byId_.count(counter_) != 0);
    byText_.emplace(text, counter_);
    byId_.emplace(counter_, Mapping{text, true});
    out = Entry{text, counter_, true};
    return 0;
}

int VZTIDToEIDMap::findIdString(std::string& out, std::uint32_t id) const {
    return getVZTID(id, out);
}

std::size_t VZTIDToEIDMap::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byText_.size();
}

int VZTIDToEIDMap::addMapping(std::string const& text, std::int64_t id, bool referenced) {
    if (!isElementId(id)) return kBadId;
    auto element = static_cast<ElementID>(id);
    std::lock_guard<std::mutex> lock(mutex_);
    // Raised before the collision test, so even a refused id moves the counter.
    if (element > counter_) counter_ = element;
    if (auto own = byText_.find(text); own != byText_.end()) {
        // Dropping the text's own pair first frees its id, so mapping a text again to the same id
        // succeeds and merely updates the flag.
        byId_.erase(own->second);
        byText_.erase(own);
    }
    // The id is another text's: the text stays unmapped, which the caller is told.
    if (byId_.count(element) != 0) return kHeldByAnother;
    byText_.emplace(text, element);
    byId_.emplace(element, Mapping{text, referenced});
    return 0;
}

int VZTIDToEIDMap::find(std::string const& text, Entry& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = byText_.find(text);
    if (found == byText_.end()) return result::kNotFound;
    auto mapping = byId_.find(found->second);
    // The flag is kept only in byId_, hence the second lookup by id.
    out = Entry{text, found->second, mapping != byId_.end() && mapping->second.referenced};
    return 0;
}

std::uint32_t VZTIDToEIDMap::getCounter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counter_;
}

void VZTIDToEIDMap::forEachEntry(std::function<void(Entry const&)> const& visit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto const& [id, mapping] : byId_) visit(Entry{mapping.text, id, mapping.referenced});
}

int VZTIDToEIDMap::serialize(std::shared_ptr<IonWriter>& writer) const {
    if (!writer) return 17;
    constexpr SymbolID kMapType = qzSymbol("qz.vztid_eid_map");
    constexpr SymbolID kVztId = qzSymbol("vzt_id");
    std::lock_guard<std::mutex> lock(mutex_);
    if (writer->addAnnotation(kMapType) != 0 || writer->startContainer(0, tid_STRUCT) != 0) {
        return result::kWriterFailed;
    }
    // The struct names itself with its own type symbol.
    if (int rc = writer->writeSymbolField(kVztId, kMapType); rc != 0) return rc;
    if (writer->startContainer(qzSymbol("entries"), tid_LIST) != 0) return result::kWriterFailed;
    for (auto const& [id, mapping] : byId_) {
        // Unreferenced mappings stay in the map but are left out of the list.
        if (!mapping.referenced) continue;
        if (writer->startContainer(0, tid_STRUCT) != 0 ||
            writer->writeInt64(qzSymbol("id"), static_cast<long long>(id)) != 0 ||
            writer->writeString(kVztId, mapping.text.data(),
                                static_cast<int>(mapping.text.size())) != 0 ||
            writer->finishContainer() != 0) {
            return result::kWriterFailed;
        }
    }
    // Closes the entries list; the call after it closes the outer struct.
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace qzsdk
