// The cache of laid-out text lines that layout takes again by position: pages whose content is
// released put their lines in, and text layout takes back the line filed where it continues.
// One cache lives per document and layout key, shared through a process-wide map of weak
// references.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "qzsdk/Position.h"

namespace qz {

class Container;
class IDocument;

// Whether a container found in the cache may be used again as it stands: text lines and list
// decorators are always built afresh.
bool isReusableContainer(const Container& container);

class ContainerCache {
  public:
    ContainerCache() = default;
    ContainerCache(const ContainerCache&) = delete;
    ContainerCache& operator=(const ContainerCache&) = delete;
    // Deletes every line it still holds.
    virtual ~ContainerCache();

    // The live cache of the document and layout key; with create, a new empty one when none
    // lives. Null otherwise. The key's entry goes when the last holder lets the cache go.
    static std::shared_ptr<ContainerCache> getContainerCache(const IDocument* document,
                                                             uint64_t layoutKey, bool create);

    // Files the container (or, when null, an empty entry) under the position's element and
    // offset and takes it over; false (the caller keeps the container) when an entry is
    // filed there already.
    virtual bool put(Container* container, const qzsdk::Position& position);
    // Deletes every line filed under the position's element.
    virtual void dropElement(const qzsdk::Position& position);
    // Removes and returns the line filed under exactly that element and offset, or null; the
    // caller owns it.
    virtual Container* take(const qzsdk::Position& position);
    // Deletes every line.
    virtual void clear();
    // Number of entries, empty ones included.
    virtual size_t size() const;

  private:
    // Ordered by the offsets' own order.
    using OffsetMap = std::map<qzsdk::ElementOffset, Container*>;
    static void deleteLines(OffsetMap& lines);

    mutable std::mutex mutex_;
    std::map<qzsdk::ElementID, OffsetMap> elements_;
};

}  // namespace qz
