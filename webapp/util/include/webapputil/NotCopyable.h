// NotCopyable: base of the framework's services that must not be copied.
#pragma once

namespace quorin::tamarelo::util {

class NotCopyable {
  protected:
    NotCopyable() = default;
    ~NotCopyable() = default;

  public:
    NotCopyable(const NotCopyable&) = delete;
    NotCopyable& operator=(const NotCopyable&) = delete;
};

}  // namespace quorin::tamarelo::util
