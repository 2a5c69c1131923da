// What the renderer asks of the host's source of decorations (highlights, notes, underlines),
// and the listener through which the source reports decorations added and removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "qzsdk/Position.h"

namespace qz {

class BasePayload;

// One decoration: what it carries (empty for plain highlights and underlines), its first and
// last position and its style id.
struct PositionSpan {
    std::shared_ptr<BasePayload> payload;
    qzsdk::Position first;
    qzsdk::Position last;
    uint32_t styleId = 0;
};

// One decoration the source added or removed: its range and its kind.
struct ChangedDecoration {
    qzsdk::Position start;
    qzsdk::Position end;
    int32_t kind = 0;
};

class IContentDecorationListener {
  public:
    virtual ~IContentDecorationListener() = default;
    // Decorations changed: the first list, then the second (each may be empty).
    virtual void decorationsChanged(const ChangedDecoration* first, size_t firstCount,
                                    const ChangedDecoration* second, size_t secondCount) = 0;
    // Every decoration may have changed.
    virtual void decorationsInvalidated() = 0;
};

class IContentDecorationDataProvider {
  public:
    using ReleaseFunction = std::function<void(PositionSpan*, size_t)>;

    virtual ~IContentDecorationDataProvider() = default;
    // The decorations between the positions whose style passes the filter, as a new array the
    // caller gives back through the release function (or releaseDecorations); their count.
    virtual size_t getDecorations(const qzsdk::Position& first, const qzsdk::Position& last,
                                  uint32_t styleFilter, PositionSpan** out) = 0;
    // Empty: give arrays back through releaseDecorations.
    virtual ReleaseFunction getReleaseFunction() = 0;
    virtual void setListener(IContentDecorationListener* listener) = 0;
    virtual void releaseDecorations(PositionSpan* spans, size_t count) = 0;
};

}  // namespace qz
