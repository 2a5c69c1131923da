// The image manager of an opened document: the book's image resources looked up by id and
// kept, and the property questions layout asks of them (format, size, thumbnail).
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "qz/render/content/ImageManager.h"

namespace qzsdk {
class IBookContent;
class IResource;
}  // namespace qzsdk

namespace qz {

class BookImageManager : public ImageManager {
  public:
    explicit BookImageManager(std::shared_ptr<qzsdk::IBookContent> content);

    // The book's resource of that id, looked up once; empty when the book has none.
    std::shared_ptr<qzsdk::IResource> getResource(qzsdk::SymbolID resource);
    qzsdk::SymbolID getResourceFormat(qzsdk::SymbolID resource) override;
    std::pair<float, float> getResourceSize(qzsdk::SymbolID resource) override;
    // The id of the resource's thumbnail image; 0 for none.
    qzsdk::SymbolID getResourceThumbnail(qzsdk::SymbolID resource);

  private:
    std::shared_ptr<qzsdk::IBookContent> content_;
    std::mutex lock_;
    std::map<qzsdk::SymbolID, std::shared_ptr<qzsdk::IResource>> resources_;
};

}  // namespace qz
