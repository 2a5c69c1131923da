// Interned strings: each distinct text is stored once and named by a 32-bit id.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace qzstl {

// The id of a string in an IStringTable; 0 is the empty string.
using StringID = std::uint32_t;

}  // namespace qzstl

namespace qzds {

class ImmutableString;

// Counted text, the key of the string table's map.
struct qz_string {
    std::int32_t length;
    char const* bytes;
};

// 32-bit FNV-1a over the bytes.
struct qzstringHash {
    std::size_t operator()(qz_string const& s) const;
};

struct qzstringEquals {
    bool operator()(qz_string const& a, qz_string const& b) const;
};

// A reference-counted table of interned strings.
class IStringTable {
public:
    virtual ~IStringTable() = default;

    virtual void addRef() const = 0;
    // Drops one reference; the table deletes itself when the last one goes.
    virtual void release() const = 0;
    virtual ImmutableString registerString(char const* text, int length) const = 0;
    virtual ImmutableString stringFromIndex(qzstl::StringID id) const = 0;
    // The text's id; adds it when new and add is set, else 0 for an unknown text.
    // A negative length means the text is zero-terminated.
    virtual qzstl::StringID findStringIndex(char const* text, int length, bool add) const = 0;
    // The stored text (valid until clear) and its length; null and 0 for an unknown id.
    virtual char const* getString(qzstl::StringID id, int* length) const = 0;
    // Forgets every string. Must not run concurrently with any other use.
    virtual void clear() = 0;
    virtual bool isValidIndex(qzstl::StringID id) const = 0;

    // A new table holding one reference, owned by the caller through it.
    static IStringTable* createNewStringTable();
    // A new table owned by the shared pointer (which releases its reference).
    static std::shared_ptr<IStringTable> create();
};

class StringTable : public IStringTable {
public:
    StringTable();
    ~StringTable() override;
    StringTable(StringTable const&) = delete;
    StringTable& operator=(StringTable const&) = delete;

    void addRef() const override;
    void release() const override;
    ImmutableString registerString(char const* text, int length) const override;
    ImmutableString stringFromIndex(qzstl::StringID id) const override;
    qzstl::StringID findStringIndex(char const* text, int length, bool add) const override;
    char const* getString(qzstl::StringID id, int* length) const override;
    void clear() override;
    bool isValidIndex(qzstl::StringID id) const override;

private:
    struct Entry {
        std::int32_t length;
        char* text;  // from the C heap, zero-terminated
    };

    mutable std::mutex mutex_;
    mutable std::vector<Entry> entries_;  // entry k holds id k + 1
    mutable std::unordered_map<qz_string, qzstl::StringID, qzstringHash, qzstringEquals> ids_;
    mutable std::atomic<std::int32_t> references_{1};
};

// A string value: a reference into a string table (holding one table reference) or a
// private copy of its text.
class ImmutableString {
public:
    ImmutableString() = default;
    ImmutableString(IStringTable const* table, qzstl::StringID id);
    ImmutableString(char const* text, unsigned int length);
    ImmutableString(ImmutableString const& other);
    ImmutableString& operator=(ImmutableString other);
    ~ImmutableString();

    void swap(ImmutableString& other) noexcept;

    // The text: the private copy, else the table's (null for an id the table lacks).
    char const* cstring() const;
    unsigned int length() const;
    IStringTable const* table() const { return table_; }
    qzstl::StringID id() const { return id_; }

    bool operator==(ImmutableString const& other) const;
    bool operator==(char const* text) const;

private:
    IStringTable const* table_ = nullptr;
    qzstl::StringID id_ = 0;
    std::string text_;
};

}  // namespace qzds
