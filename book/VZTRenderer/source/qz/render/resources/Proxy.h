// The base of objects whose memory a cache manager may reclaim: what keeping them costs, how
// much they hold and a purge that gives memory back.
#pragma once

#include <cstddef>
#include <memory>

namespace qz {

class Proxy : public std::enable_shared_from_this<Proxy> {
  public:
    virtual ~Proxy() = default;
    // How dear the held memory is to rebuild; 0 when nothing is held.
    virtual float cost() = 0;
    // The bytes held into bytes (and a second measure into other); whether anything is held.
    virtual bool memoryEstimate(size_t& bytes, size_t& other) = 0;
    // Gives back what can be rebuilt later.
    virtual void purge() = 0;

  protected:
    Proxy() = default;
    Proxy(const Proxy&) = default;
    Proxy& operator=(const Proxy&) = default;
};

}  // namespace qz
