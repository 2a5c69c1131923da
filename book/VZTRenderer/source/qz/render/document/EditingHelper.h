// The document renderer's listener for edits of the book: while an edit runs it keeps the
// laid-out lines of changed elements out of the container cache, and it takes the container
// cache of the renderer's document and layout key again when the layout settings change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qzsdk/Position.h"

namespace qz {

class ContainerCache;
class IDocument;
class LayoutSettings;

namespace Edit {

// One edit of the book as its listeners see it.
class IEdit {
  public:
    virtual ~IEdit() = default;
    // 1 or 2: an edit begins (1 releases laid-out content of changed pages at once); 3: the
    // edit ends; anything else: content changed.
    virtual int32_t getKind() const = 0;
    // The changed element ranges (element, start offset, length).
    virtual std::vector<qzsdk::PositionRange> getChangedRanges() const = 0;
};

class IListener {
  public:
    virtual ~IListener() = default;
    virtual int onEdit(const std::shared_ptr<IEdit>& edit) = 0;
};

}  // namespace Edit

class EditingHelper : public Edit::IListener {
  public:
    // Takes the container cache of the document and layout key, making it when none lives.
    EditingHelper(const IDocument* document, uint64_t layoutKey);

    // 1001 always.
    int onEdit(const std::shared_ptr<Edit::IEdit>& edit) override;
    // Takes the container cache for the new settings' key (made when missing) and clears it.
    void onLayoutSettingsChanged(const LayoutSettings* settings, uint64_t layoutKey);

    const std::shared_ptr<ContainerCache>& getContainerCache() const { return containerCache_; }
    bool releasesChangedContent() const { return release_; }

  private:
    void onContentChanged(const Edit::IEdit& edit);

    const IDocument* document_;
    std::shared_ptr<ContainerCache> containerCache_;
    bool release_ = true;
};

}  // namespace qz
