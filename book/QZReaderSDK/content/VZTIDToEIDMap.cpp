#include "content/VZTIDToEIDMap.h"

namespace qzsdk {

namespace {
constexpr int kNotFound = 13;
}

int VZTIDToEIDMap::add(std::string const& text, std::int64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    byText_.emplace(text, id);
    byId_.emplace(id, text);
    return 0;
}

int VZTIDToEIDMap::getEID(std::string const& text, std::int64_t& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = byText_.find(text);
    if (found == byText_.end()) return kNotFound;
    id = found->second;
    return 0;
}

int VZTIDToEIDMap::getVZTID(std::int64_t id, std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = byId_.find(id);
    if (found == byId_.end()) return kNotFound;
    text = found->second;
    return 0;
}

std::size_t VZTIDToEIDMap::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byText_.size();
}

}  // namespace qzsdk
