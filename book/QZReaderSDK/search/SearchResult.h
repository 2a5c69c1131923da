// The ids a search found, walked with a cursor.
#pragma once

#include <memory>
#include <vector>

#include "model/CoreObject.h"

namespace qzsdk {

class ISearchResult {
  public:
    // The id at the cursor, which then advances; empty past the end.
    virtual void next(std::shared_ptr<ICoreObjectID>& out) { out.reset(); }
    virtual bool hasNext() { return false; }
    virtual int size() { return 15; }
    virtual int clear() { return 15; }
    virtual ~ISearchResult() = default;
};

class SearchResult : public ISearchResult {
  public:
    void next(std::shared_ptr<ICoreObjectID>& out) override;
    bool hasNext() override { return cursor_ < ids_.size(); }
    int size() override { return static_cast<int>(ids_.size()); }
    // Releases every id; 0.
    int clear() override;
    // Appends the id and puts the cursor back to the first; 0.
    int add(std::shared_ptr<ICoreObjectID> const& id);

  private:
    std::vector<std::shared_ptr<ICoreObjectID>> ids_;
    std::size_t cursor_ = 0;
};

}  // namespace qzsdk
