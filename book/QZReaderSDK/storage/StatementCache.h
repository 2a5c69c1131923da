// Prepared SQL statements of one database connection, kept by statement number and handed
// out as handles that put the statement back when they go out of scope.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qzsdk {

class StatementCache;

// A statement taken from the cache; returned (reset) on destruction. Empty when the
// statement could not be prepared.
class Statement {
  public:
    Statement() = default;
    Statement(StatementCache* cache, int number, sqlite3_stmt* statement)
        : cache_(cache), number_(number), statement_(statement) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    // Bind by position, from 1. The text and bytes must outlive the step.
    int bindText(int position, char const* text);
    int bindText(int position, std::string const& text);
    int bindInt(int position, int value);
    int bindBlob(int position, void const* data, int size);
    // A storage code: 1 for a row, 0 when done, else the failure.
    int step();
    // Ready to run again with new values.
    void reset();
    std::string columnText(int column) const;
    int columnInt(int column) const;

  private:
    void release();
    StatementCache* cache_ = nullptr;
    int number_ = -1;
    sqlite3_stmt* statement_ = nullptr;
};

class StatementCache {
  public:
    // The number of idle statements kept per number.
    static constexpr std::uint16_t kIdleLimit = 3;
    // The number whose text the owner sets.
    static constexpr int kDynamicQuery = 47;

    explicit StatementCache(sqlite3* connection) : connection_(connection) {}
    ~StatementCache() { finalizeAll(); }
    StatementCache(StatementCache const&) = delete;
    StatementCache& operator=(StatementCache const&) = delete;

    // A storage code: 14 for a number without entry, 3 for one without text or that does
    // not compile, 4 out of memory.
    int acquire(int number, Statement& out);
    void giveBack(int number, sqlite3_stmt* statement);
    // The text of the dynamic query; its idle statements are finalised.
    void setDynamicText(std::string text);
    void finalizeAll();
    // The connection is gone: nothing more is prepared.
    void detach();
    // The connection opened again after a detach: statements are prepared over it.
    void attach(sqlite3* connection);

  private:
    // The idle statements of one number, in a fixed slot: giving one back allocates nothing.
    struct Idle {
        std::array<sqlite3_stmt*, kIdleLimit> statements{};
        std::uint16_t count = 0;
    };
    static constexpr int kNumbers = 51;

    sqlite3* connection_;
    std::mutex mutex_;
    std::array<Idle, kNumbers> idle_{};
    std::string dynamicText_;
};

// The fixed SQL text of a statement number, or null.
char const* statementText(int number);
// SQLite's result as a storage code.
int sqliteToStorageCode(int rc);

}  // namespace qzsdk
