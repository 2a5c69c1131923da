// The execution state of a web application: its history items and which one is current.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "webapputil/Option.h"

namespace quorin::qwa::contextState {

// Models a history as an ordered list of items plus the id of the current one. A read-only
// interface serves consumers, a second interface adds the operations that fill it, and a base
// class stores the data in memory. That base class leaves both serialize overloads abstract, so a
// further derived class has to supply the document form.
class HistoryItem {
  public:
    static const int64_t badId;

    HistoryItem();
    HistoryItem(int64_t id, int64_t pageId, const std::string& uri, const std::string& title);
    HistoryItem(int64_t id, int64_t pageId, const std::string& uri, const std::string& title,
                const std::string& state);
    HistoryItem(int64_t id, int64_t pageId, const char* uri, const char* title);
    HistoryItem(int64_t id, int64_t pageId, const char* uri, const char* title, const char* state);

    // Items are the same entry when their id and pageId match.
    bool operator==(const HistoryItem& other) const {
        // The uri, title and state are ignored; two default-built items are equal because all
        // their ids are badId.
        return id == other.id && pageId == other.pageId;
    }

    int64_t id;
    int64_t pageId;
    std::string uri;
    std::string title;
    // Unset differs from set but empty: constructors without a state argument leave it unset.
    tamarelo::util::Option<std::string> state;
};

class ExecutionContextState {
  public:
    virtual ~ExecutionContextState() = default;
    virtual const char* getAppId() const = 0;
    virtual const char* getStateId() const = 0;
    virtual const std::vector<HistoryItem>& getHistoryItems() const = 0;
    virtual int64_t getHistoryCurrentItemId() const = 0;
    virtual std::shared_ptr<GInputStream> serialize() const = 0;
    virtual std::shared_ptr<GInputStream> serialize(unsigned int maxBytes) const = 0;
};

// Virtual inheritance keeps a single ExecutionContextState base when a class also reaches it by
// another path.
class MutableExecutionContextState : public virtual ExecutionContextState {
  public:
    virtual void pushBackItem(const HistoryItem& item) = 0;
    virtual void pushBackCurrentItem(const HistoryItem& item) = 0;
    virtual void clear() = 0;
};

class BasicExecutionContextState : public MutableExecutionContextState {
  public:
    BasicExecutionContextState(const char* appId, const char* stateId);

    const char* getAppId() const override { return appId_.c_str(); }
    const char* getStateId() const override { return stateId_.c_str(); }
    // This is the live vector, not a copy, so a later push or clear can invalidate iterators and
    // item references taken from it.
    const std::vector<HistoryItem>& getHistoryItems() const override { return items_; }
    int64_t getHistoryCurrentItemId() const override { return currentItemId_; }
    void pushBackItem(const HistoryItem& item) override;
    void pushBackCurrentItem(const HistoryItem& item) override;
    void clear() override;

  private:
    std::string appId_;
    std::string stateId_;
    std::vector<HistoryItem> items_;
    // Stays badId until pushBackCurrentItem runs; pushBackItem leaves it alone.
    int64_t currentItemId_ = HistoryItem::badId;
};

}  // namespace quorin::qwa::contextState
