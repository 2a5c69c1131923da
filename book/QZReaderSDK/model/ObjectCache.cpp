// The live model objects of an editable book by id text, so that everyone who asks for an
// object gets the same, possibly edited, instance.
#include "model/ObjectCache.h"

#include "model/VZTIdBase.h"

namespace qzsdk {

namespace {

std::string keyOf(std::shared_ptr<IVZTId> const& id) {
    std::string text;
    if (id) id->toString(text);
    return text;
}

}  // namespace

ObjectCache::ObjectCache() : objects_(10) { objects_.max_load_factor(1.0f); }

int ObjectCache::put(std::shared_ptr<IVZTId> const& id, std::shared_ptr<ICoreObject> const& object) {
    std::string key = keyOf(id);
    std::lock_guard lock(lock_);
    objects_[key] = object;
    return 0;
}

int ObjectCache::remove(std::shared_ptr<IVZTId> const& id) {
    std::string key = keyOf(id);
    std::lock_guard lock(lock_);
    return objects_.erase(key) ? 0 : 13;
}

int ObjectCache::get(std::shared_ptr<IVZTId> const& id, std::shared_ptr<ICoreObject>& out) {
    return getByText(keyOf(id), out);
}

int ObjectCache::getByText(std::string const& key, std::shared_ptr<ICoreObject>& out) {
    std::lock_guard lock(lock_);
    auto it = objects_.find(key);
    if (it == objects_.end()) return 13;
    out = it->second;
    return 0;
}

int ObjectCache::purge(int mode) {
    std::lock_guard lock(lock_);
    if (mode == 0) {
        objects_.clear();
        return 0;
    }
    for (auto it = objects_.begin(); it != objects_.end();) {
        bool drop = !it->second || (mode == 1 && it->second->isUnchanged());
        it = drop ? objects_.erase(it) : std::next(it);
    }
    return 0;
}

bool ObjectCache::allUnchanged() {
    std::lock_guard lock(lock_);
    for (auto const& [key, object] : objects_) {
        if (object && !object->isUnchanged()) return false;
    }
    return true;
}

void ObjectCache::visitTypes() {
    std::lock_guard lock(lock_);
    for (auto const& [key, object] : objects_) {
        std::shared_ptr<ICoreObjectType> type;
        if (object) object->getType(type);
    }
}

std::size_t ObjectCache::size() {
    std::lock_guard lock(lock_);
    return objects_.size();
}

std::shared_ptr<__IterableObjectMap> ObjectCache::getIterableObjectMap() {
    return std::make_shared<__IterableObjectMap>(&objects_, &lock_);
}

}  // namespace qzsdk
