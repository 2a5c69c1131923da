// A database store held in memory, for driving the exporter in tests: fragments with their
// properties, capabilities, rollback-able transactions and injected failures.
#include "InMemoryDBStorage.h"

#include <algorithm>
#include <map>

#include <cstdlib>
#include <cstring>

#include "storage/NoteFragment.h"

namespace exporttest {

namespace {

// Copies fragments in and out of a map kept by id: putFragment turns a fragment into a
// StoredFragment, and getFragment builds a fresh fragment from one. With a backing store set,
// writes and transactions are passed on to it and getFragment reads from it, while id lists,
// property lookups and capabilities are still answered from memory. beginTransaction takes a
// snapshot that rollbackTransaction puts back, so a rollback needs an open transaction.
// reloadFromBacking swaps the recorded state for what the backing store returns.
constexpr int kNotFound = 14;
constexpr int kError = 3;

// Shared by getPropertyValues and reloadFromBacking, so properties read back from a backing store
// get the same keys that lookups in the map use.
char const* keyName(int keyKind) {
    return keyKind == 0 ? "child" : keyKind == 1 ? "element_type" : "";
}

}  // namespace

// Stored order and duplicates are kept: (child, a), (element_type, x), (child, b) asked for child
// gives a, b.
std::vector<std::string> StoredFragment::values(std::string const& key) const {
    std::vector<std::string> out;
    for (auto const& [k, v] : properties) {
        if (k == key) out.push_back(v);
    }
    return out;
}

int InMemoryDBStorage::getFragment(char const* id, std::shared_ptr<qzsdk::IFragment>& fragment) {
    if (id == nullptr) return kError;
    // The map is not consulted here, so the caller gets the backing store's own content and result
    // codes.
    if (backing) return backing->getFragment(id, fragment);
    auto found = fragments.find(id);
    if (found == fragments.end()) return kNotFound;
    auto const& bytes = found->second.bytes;
    // The payload gets a copy, because the map entry may be replaced or erased while the fragment
    // is still in use. An entry without bytes passes null and size 0.
    auto* data = bytes.empty() ? nullptr : static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    if (data) std::memcpy(data, bytes.data(), bytes.size());
    std::shared_ptr<qzsdk::IPayload> payload;
    qzsdk::makeBufferPayload(payload, data, static_cast<unsigned>(bytes.size()),
                             found->second.kind);
    auto out = std::make_shared<qzsdk::NoteFragment>(id, payload);
    for (auto const& [k, v] : found->second.properties) {
        out->addProperty(std::make_shared<qzsdk::NoteFragmentProperty>(k, v));
    }
    fragment = out;
    return 0;
}

int InMemoryDBStorage::getFragment(char const* id, std::shared_ptr<qzsdk::IFragment>& fragment,
                                   bool& flag) {
    flag = false;
    return getFragment(id, fragment);
}

int InMemoryDBStorage::putFragment(std::shared_ptr<qzsdk::IFragment> const& fragment) {
    if (!fragment || fragment->getId() == nullptr) return kError;
    // Checked before anything is recorded or passed on. With failPutAfter at 2, two puts succeed
    // and the third returns failPutCode, leaving the map and putOrder as they were.
    if (failPutAfter && puts_ >= *failPutAfter) return failPutCode;
    ++puts_;
    StoredFragment stored;
    if (auto payload = fragment->getPayload(); payload) {
        stored.kind = payload->getKind();
        if (payload->getData() != nullptr) {
            stored.bytes.assign(payload->getData(), payload->getData() + payload->getSize());
        }
    }
    if (auto properties = fragment->getProperties(); properties) {
        for (auto const& p : *properties) {
            stored.properties.emplace_back(p->getPropertyKey(), p->getPropertyValue());
        }
    }
    // A put of an id already present adds a second entry here, while the map keeps just the latest
    // content.
    putOrder.push_back(fragment->getId());
    fragments[fragment->getId()] = std::move(stored);
    // The map is filled before the backing store answers, so when that store fails, the fragment
    // still counts as sent.
    return backing ? backing->putFragment(fragment) : 0;
}

int InMemoryDBStorage::deleteFragment(char const* id) {
    if (id == nullptr) return kError;
    // Erasing an unknown id does nothing and is not an error.
    fragments.erase(id);
    return backing ? backing->deleteFragment(id) : 0;
}

int InMemoryDBStorage::getFragmentIds(std::vector<std::string>& ids) {
    for (auto const& [id, f] : fragments) ids.push_back(id);
    return 0;
}

int InMemoryDBStorage::findFragmentsByProperty(
    std::shared_ptr<qzsdk::IFragmentProperty> const& property, std::vector<std::string>& ids) {
    if (!property) return kError;
    for (auto const& [id, f] : fragments) {
        std::vector<std::string> values = f.values(property->getPropertyKey());
        if (std::find(values.begin(), values.end(), property->getPropertyValue()) != values.end()) {
            ids.push_back(id);
        }
    }
    return 0;
}

int InMemoryDBStorage::getPropertyValues(char const* id, int keyKind,
                                         std::vector<std::string>& values) {
    if (id == nullptr) return kError;
    auto found = fragments.find(id);
    // An unknown id is a success with nothing added, unlike in getFragment, which returns 14 for
    // it.
    if (found == fragments.end()) return 0;
    for (std::string const& v : found->second.values(keyName(keyKind))) values.push_back(v);
    return 0;
}

int InMemoryDBStorage::beginTransaction() {
    // An injected failure comes before the snapshot, so no transaction is open afterwards.
    if (beginResult != 0) return beginResult;
    if (inTransaction) return kError;
    if (backing) {
        // The backing store goes first: if it refuses, this store does not enter a transaction
        // either.
        if (int rc = backing->beginTransaction(); rc != 0) return rc;
    }
    saved_ = fragments;
    savedCapabilities_ = capabilities;
    inTransaction = true;
    return 0;
}

int InMemoryDBStorage::commitTransaction() {
    if (!inTransaction) return kError;
    if (backing) {
        // A failed commit leaves inTransaction set and the snapshot in place, so the caller can
        // still roll back.
        if (int rc = backing->commitTransaction(); rc != 0) return rc;
    }
    inTransaction = false;
    ++commits;
    return 0;
}

int InMemoryDBStorage::rollbackTransaction() {
    // Counted before the check, so a rollback without a transaction shows up too.
    ++rollbacks;
    if (!inTransaction) return kError;
    fragments = saved_;
    capabilities = savedCapabilities_;
    inTransaction = false;
    return backing ? backing->rollbackTransaction() : 0;
}

int InMemoryDBStorage::writeCapabilities(std::vector<std::pair<std::string, int>> const& values) {
    for (auto const& v : values) {
        // Name and number are compared together: (a, 1) sent twice is kept once, but (a, 1) and
        // (a, 2) are both kept.
        auto same = std::find(capabilities.begin(), capabilities.end(), v);
        if (same == capabilities.end()) capabilities.push_back(v);
    }
    return backing ? backing->writeCapabilities(values) : 0;
}

int InMemoryDBStorage::readCapabilities(std::vector<std::pair<std::string, int>>& values) {
    values.insert(values.end(), capabilities.begin(), capabilities.end());
    return 0;
}

int InMemoryDBStorage::reloadFromBacking() {
    if (!backing) return 0;
    // Asked for by id in addition to what the backing store lists. An id it does not hold is
    // skipped below, and one met twice simply overwrites its entry.
    std::vector<std::string> ids{"max_id", "$ion_symbol_table", "max_eid_in_sections"};
    if (int rc = backing->getFragmentIds(ids); rc != 0) return rc;
    // Filled on the side, so a failure part way leaves the recorded fragments untouched.
    std::map<std::string, StoredFragment> read;
    for (auto const& id : ids) {
        std::shared_ptr<qzsdk::IFragment> found;
        int rc = backing->getFragment(id.c_str(), found);
        if (rc == kNotFound) continue;
        if (rc != 0) return rc;
        StoredFragment stored;
        auto payload = found->getPayload();
        stored.kind = payload->getKind();
        if (payload->getData()) {
            stored.bytes.assign(payload->getData(), payload->getData() + payload->getSize());
        }
        for (int keyKind : {1, 0}) {
            std::vector<std::string> values;
            if (int got = backing->getPropertyValues(id.c_str(), keyKind, values); got != 0) {
                return got;
            }
            for (auto& value : values) stored.properties.emplace_back(keyName(keyKind), value);
        }
        read[id] = std::move(stored);
    }
    fragments = std::move(read);
    // Emptied first so that capabilities recorded earlier do not mix with those read back.
    capabilities.clear();
    return backing->readCapabilities(capabilities);
}

}  // namespace exporttest
