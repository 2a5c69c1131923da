// A book for unit tests of model objects: symbol and string tables, an element counter, an
// optional object cache and an object factory.
#include "FakeBook.h"

#include <cstring>

namespace modeltest {

namespace {

// Keeps words in memory and hands out numbers for them, and gives the book its factory, cache and
// element counter. Both lookup and registration turn their text into a key through textOf, where
// null gives an empty key and a length of zero or less means the text runs to its terminator. The
// fixed words are tried first and need no lock; the two maps of added words are read and changed
// only under the mutex.
std::string textOf(char const* text, int length) {
    if (!text) return {};
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string(text);
}

}  // namespace

qzsdk::SymbolID FakeSymbolTable::stringToSymbol(char const* text, int length) {
    std::string key = textOf(text, length);
    // A linear scan over the fixed range, so a format word keeps its own id and does not reach the
    // maps.
    for (qzsdk::SymbolID id = qzsdk::kFirstQZSymbol; id <= qzsdk::kLastQZSymbol; ++id) {
        if (qzsdk::qzSymbolText(id) == key) return id;
    }
    std::lock_guard lock(mutex_);
    auto it = ids_.find(key);
    return it == ids_.end() ? 0 : it->second;
}

qzsdk::SymbolID FakeSymbolTable::registerSymbol(char const* text, int length) {
    // This call takes and releases the mutex itself, so it must come before the lock below;
    // std::mutex cannot be locked twice by one thread.
    if (qzsdk::SymbolID id = stringToSymbol(text, length)) return id;
    std::string key = textOf(text, length);
    if (key.empty()) return 0;
    std::lock_guard lock(mutex_);
    // Another thread may have added the word since the lookup. Then emplace keeps the earlier
    // entry, next_ does not move, and both callers get the same id.
    auto [it, added] = ids_.emplace(key, next_);
    if (added) texts_[next_++] = key;
    return it->second;
}

char const* FakeSymbolTable::symbolToString(qzsdk::SymbolID const& id, unsigned* length) {
    auto word = qzsdk::qzSymbolText(id);
    if (!word.empty()) {
        if (length) *length = static_cast<unsigned>(word.size());
        return word.data();
    }
    std::lock_guard lock(mutex_);
    auto it = texts_.find(id);
    if (it == texts_.end()) return nullptr;
    if (length) *length = static_cast<unsigned>(it->second.size());
    // The pointer stays valid after the lock is released, because entries of texts_ are not erased
    // or rewritten and map nodes do not move.
    return it->second.c_str();
}

std::string FakeSymbolTable::getSymbolString(qzsdk::SymbolID id) {
    unsigned length = 0;
    char const* text = symbolToString(id, &length);
    return text ? std::string(text, length) : std::string();
}

FakeBook::FakeBook(bool withCache) : factory(std::make_shared<qzsdk::ObjectFactory>(this)) {
    if (withCache) cache = std::make_shared<qzsdk::ObjectCache>();
}

int FakeBook::getObjectFactory(std::shared_ptr<qzsdk::ObjectFactory>& out) {
    out = factory;
    return 0;
}

int FakeBook::getObjectCache(std::shared_ptr<qzsdk::ObjectCache>& out) {
    // Without a cache the call answers 1 and leaves `out` as it was.
    if (!cache) return 1;
    out = cache;
    return 0;
}

int FakeBook::nextElementId(unsigned& out) {
    // fetch_add returns the value before the addition, so the first id is 0 and the next is 1.
    out = counter.fetch_add(1);
    return 0;
}

}  // namespace modeltest
