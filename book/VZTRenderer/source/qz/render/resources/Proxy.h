// The base of every object whose memory the cache manager may reclaim: when it was last used,
// what it holds and a release that gives that memory back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qz {

class Proxy : public std::enable_shared_from_this<Proxy> {
  public:
    virtual ~Proxy() = default;
    // Larger is more recent; the largest finite float while the object must not be released.
    virtual float getLastUse() = 0;
    // What the object holds, in bytes of the two budgets (either pointer may be null); true
    // when it holds anything.
    virtual bool getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) = 0;
    // Drops what can be made again later; the freed bytes are reported to the cache manager.
    virtual void release() = 0;

    // The names the text layout uses for the same three operations.
    float cost() { return getLastUse(); }
    bool memoryEstimate(size_t& bytes, size_t& other) {
        int32_t primary = 0;
        int32_t secondary = 0;
        const bool holds = getMemoryUsage(&primary, &secondary);
        bytes = primary > 0 ? static_cast<size_t>(primary) : 0;
        other = secondary > 0 ? static_cast<size_t>(secondary) : 0;
        return holds;
    }
    void purge() { release(); }

  protected:
    Proxy() = default;
    Proxy(const Proxy&) = default;
    Proxy& operator=(const Proxy&) = default;
};

}  // namespace qz
