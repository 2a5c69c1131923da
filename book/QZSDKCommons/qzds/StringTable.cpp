// Interned strings: each distinct text is stored once and named by a 32-bit id.
#include "qzds/StringTable.h"

#include <cstdlib>
#include <cstring>

namespace qzds {

std::size_t qzstringHash::operator()(qz_string const& s) const {
    std::uint32_t hash = 0x811C9DC5u;
    for (std::int32_t i = 0; i < s.length; ++i) {
        // The cast keeps a byte such as 0xE9 from being sign-extended where char is signed, which
        // would alter the upper bits of the hash.
        hash ^= static_cast<unsigned char>(s.bytes[i]);
        hash *= 16777619u;
    }
    return hash;
}

bool qzstringEquals::operator()(qz_string const& a, qz_string const& b) const {
    return a.length == b.length && (a.length == 0 || std::memcmp(a.bytes, b.bytes, a.length) == 0);
}

IStringTable* IStringTable::createNewStringTable() {
    return new StringTable();
}

// The deleter calls release() and not delete, so strings that still hold a reference keep the
// table alive after the shared pointer is gone.
std::shared_ptr<IStringTable> IStringTable::create() {
    return std::shared_ptr<IStringTable>(new StringTable(),
                                         [](IStringTable* table) { table->release(); });
}

StringTable::StringTable() : ids_(10) {
    ids_.max_load_factor(1.0f);
}

StringTable::~StringTable() {
    clear();
}

void StringTable::addRef() const {
    references_.fetch_add(1, std::memory_order_relaxed);
}

void StringTable::release() const {
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes other threads' earlier work on the table visible before it is
    // deleted.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

ImmutableString StringTable::registerString(char const* text, int length) const {
    // This result holds no table reference, unlike a string with id 0 made by stringFromIndex.
    if (text == nullptr || (length == 0 && *text == '\0')) return ImmutableString();
    return ImmutableString(this, findStringIndex(text, length, true));
}

// The id is not checked here; one the table lacks shows up later as a null cstring() and a length
// of 0.
ImmutableString StringTable::stringFromIndex(qzstl::StringID id) const {
    return ImmutableString(this, id);
}

qzstl::StringID StringTable::findStringIndex(char const* text, int length, bool add) const {
    if (text == nullptr) return 0;
    if (length < 0) {
        std::size_t measured = std::strlen(text);
        if (measured > static_cast<std::size_t>(INT32_MAX)) return 0;
        length = static_cast<int>(measured);
    }
    if (length == 0) return 0;
    // One lock spans lookup and insertion, so two threads can't add the same text under two ids.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ids_.find(qz_string{length, text});
    if (found != ids_.end()) return found->second;
    if (!add) return 0;
    auto* copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, text, static_cast<std::size_t>(length));
    copy[length] = '\0';
    // Growth of entries_ moves the entries but not the text they point to, so map keys and
    // pointers handed out earlier stay valid.
    entries_.push_back(Entry{length, copy});
    // The size after the push is the new id: the first string gets 1, which leaves 0 for the empty
    // string.
    auto id = static_cast<qzstl::StringID>(entries_.size());
    // The key must point to the table's copy, since the map keeps the pointer and the caller's
    // text may go away.
    ids_.emplace(qz_string{length, copy}, id);
    return id;
}

char const* StringTable::getString(qzstl::StringID id, int* length) const {
    if (id == 0) {
        if (length != nullptr) *length = 0;
        return "";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (id > entries_.size()) {
        if (length != nullptr) *length = 0;
        return nullptr;
    }
    Entry const& entry = entries_[id - 1];
    if (length != nullptr) *length = entry.length;
    return entry.text;
}

void StringTable::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The map's keys point into the entries' text, so they go before it is freed. Ids start again
    // at 1 afterwards, so an id kept from before can name a different text.
    ids_.clear();
    for (Entry& entry : entries_) std::free(entry.text);
    entries_.clear();
}

bool StringTable::isValidIndex(qzstl::StringID id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // 0 passes as well, as the id of the empty string.
    return id <= entries_.size();
}

// ---- ImmutableString

ImmutableString::ImmutableString(IStringTable const* table, qzstl::StringID id)
    : table_(table), id_(id) {
    if (table_ != nullptr) table_->addRef();
}

ImmutableString::ImmutableString(char const* text, unsigned int length)
    : text_(text != nullptr ? std::string(text, length) : std::string()) {}

ImmutableString::ImmutableString(ImmutableString const& other)
    : table_(other.table_), id_(other.id_), text_(other.text_) {
    if (table_ != nullptr) table_->addRef();
}

// The parameter is already a copy with its own table reference. After the swap its destructor
// releases the old one, which also makes self-assignment work.
ImmutableString& ImmutableString::operator=(ImmutableString other) {
    swap(other);
    return *this;
}

ImmutableString::~ImmutableString() {
    if (table_ != nullptr) table_->release();
}

void ImmutableString::swap(ImmutableString& other) noexcept {
    std::swap(table_, other.table_);
    std::swap(id_, other.id_);
    text_.swap(other.text_);
}

char const* ImmutableString::cstring() const {
    // An empty private text falls through to the table, so a string with neither returns null,
    // while id 0 of a table returns "".
    if (!text_.empty()) return text_.c_str();
    if (table_ == nullptr) return nullptr;
    return table_->getString(id_, nullptr);
}

unsigned int ImmutableString::length() const {
    if (!text_.empty()) return static_cast<unsigned int>(text_.size());
    if (table_ == nullptr || id_ == 0) return 0;
    int length = 0;
    table_->getString(id_, &length);
    return static_cast<unsigned int>(length);
}

namespace {

bool sameText(char const* a, unsigned int aLength, char const* b, unsigned int bLength) {
    // Null counts as empty, so a default string, a table's id 0 and a null pointer compare equal.
    if (a == nullptr) aLength = 0;
    if (b == nullptr) bLength = 0;
    return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
}

}  // namespace

bool ImmutableString::operator==(ImmutableString const& other) const {
    // A shortcut for the same id in the same table; strings from different tables are compared by
    // their bytes.
    if (table_ != nullptr && table_ == other.table_ && id_ == other.id_) return true;
    return sameText(cstring(), length(), other.cstring(), other.length());
}

bool ImmutableString::operator==(char const* text) const {
    return sameText(cstring(), length(), text,
                    text == nullptr ? 0 : static_cast<unsigned int>(std::strlen(text)));
}

}  // namespace qzds
