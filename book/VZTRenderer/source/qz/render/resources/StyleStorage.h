// The custom decoration styles of one document, shared by everything of the renderer that
// works on the document, and the process-wide registry that finds a document's storage.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class IDocument;

class StyleStorage {
  public:
    // The kind bits of custom styles: highlight, graphical highlight, underline.
    static constexpr uint32_t kHighlightKind = 0x1000000;
    static constexpr uint32_t kGraphicalHighlightKind = 0x2000000;
    static constexpr uint32_t kUnderlineKind = 0x8000000;

    // The document's storage; with create, a new empty one when the document has none. Null
    // while the last holder of a storage is letting it go.
    static std::shared_ptr<StyleStorage> get(const IDocument* document, bool create);
    // Ids 1 to 7 unchanged; otherwise the first kind bit (in the order above) the id carries
    // and under whose exact id a style is stored; 0 when none.
    static uint32_t resolveStyleId(const StyleStorage& storage, uint32_t id);
    static bool isPrimaryCustomStyle(uint32_t id) { return (id & kHighlightKind) != 0; }
    static bool isGraphicalCustomStyle(uint32_t id) { return (id & kGraphicalHighlightKind) != 0; }

    virtual ~StyleStorage() = default;
    // The style stored under exactly that id, or null.
    virtual std::shared_ptr<qzsdk::__PropertyList> getStyle(uint32_t id) const;
    // Stores the style under a new id made of the kind bit and a counter, so that every
    // definition keeps its own id and earlier styles of the kind stay as they were; the id.
    uint32_t defineStyle(std::shared_ptr<qzsdk::__PropertyList> style, uint32_t kind);
    // Stores the style under exactly that id, replacing what was stored there.
    void storeStyle(uint32_t id, std::shared_ptr<qzsdk::__PropertyList> style);
    // Replaces an existing style; false (nothing stored) when the id has none.
    bool updateStyle(uint32_t id, std::shared_ptr<qzsdk::__PropertyList> style);

  private:
    mutable std::mutex mutex_;
    std::map<uint32_t, std::shared_ptr<qzsdk::__PropertyList>> styles_;
    // The low bits of the next defined id; never 0, wraps below the kind bits.
    uint32_t nextCounter_ = 1;
};

}  // namespace qz
