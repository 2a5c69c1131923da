// Object id texts and integer element ids, mapped both ways.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qzsdk {

class VZTIDToEIDMap {
  public:
    virtual ~VZTIDToEIDMap() = default;
    // Records the pair; an id text or element id already present keeps its first partner.
    virtual int add(std::string const& text, std::int64_t id);
    // 0 and the element id of the text, 13 when absent.
    virtual int getEID(std::string const& text, std::int64_t& id) const;
    // 0 and the text of the element id, 13 when absent.
    virtual int getVZTID(std::int64_t id, std::string& text) const;
    std::size_t size() const;

  protected:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::int64_t> byText_;
    std::map<std::int64_t, std::string> byId_;
};

}  // namespace qzsdk
