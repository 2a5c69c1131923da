// The live model objects of an editable book by id text, so that everyone who asks for an
// object gets the same, possibly edited, instance. Every operation holds the cache's
// recursive mutex.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "model/CoreObject.h"
#include "model/VZTIdBase.h"

namespace qzsdk {

class IVZTId;

using CoreObjectMap = std::unordered_map<std::string, std::shared_ptr<ICoreObject>>;

// A locked view for walking the cache: the cache's mutex is held while the view lives.
// The view must be released on the thread that took it.
class __IterableObjectMap {
  public:
    __IterableObjectMap(CoreObjectMap* map, std::recursive_mutex* lock) : map_(map), lock_(lock) {
        lock_->lock();
    }
    ~__IterableObjectMap() { lock_->unlock(); }
    __IterableObjectMap(__IterableObjectMap const&) = delete;
    __IterableObjectMap& operator=(__IterableObjectMap const&) = delete;

    CoreObjectMap::const_iterator begin() const { return map_->begin(); }
    CoreObjectMap::const_iterator end() const { return map_->end(); }
    std::size_t size() const { return map_->size(); }

  private:
    CoreObjectMap* const map_;
    std::recursive_mutex* const lock_;
};

class ObjectCache {
  public:
    ObjectCache();

    // Inserts or replaces the object under the id's text; 0.
    int put(std::shared_ptr<IVZTId> const& id, std::shared_ptr<ICoreObject> const& object);
    // 0, or 13 when absent.
    int remove(std::shared_ptr<IVZTId> const& id);
    // 0 with the object, or 13 when absent (out untouched).
    int get(std::shared_ptr<IVZTId> const& id, std::shared_ptr<ICoreObject>& out);
    // The same by the id's text.
    int getByText(std::string const& key, std::shared_ptr<ICoreObject>& out);
    // Mode 0 empties the cache; mode 1 drops empty and unchanged objects; any other mode
    // drops only empty entries. 0.
    int purge(int mode);
    // True when no cached object reports a change.
    bool allUnchanged();
    // Asks each object for its type; changes nothing.
    void visitTypes();
    std::size_t size();
    std::shared_ptr<__IterableObjectMap> getIterableObjectMap();

  private:
    CoreObjectMap objects_;
    std::recursive_mutex lock_;
};

}  // namespace qzsdk
