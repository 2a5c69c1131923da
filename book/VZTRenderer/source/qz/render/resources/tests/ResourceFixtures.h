// A small book for the image-resource checks: resources with PNG bytes made here (optionally
// cut into stored tiles), a book content that counts its lookups, a book that names the
// containers of resources and says which are missing, and a document over them.
#pragma once

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "model/BookNotifier.h"
#include "model/Resource.h"
#include "qz/images/StreamTypes.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/layout/IDocument.h"
#include "qzds/StringTable.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qztest {

// Reads from a shared, constant byte vector. Streams over the same bytes each keep their own
// position, and the bytes live as long as a stream holds them.
class ByteStream : public qzio::__ISimpleIStream {
  public:
    explicit ByteStream(std::shared_ptr<const std::vector<uint8_t>> bytes)
        : bytes_(std::move(bytes)) {}
    // Copies at most what is left and returns that number: with 10 bytes, position 8 and a count
    // of 5, it returns 2. At the end, or with a null buffer, it returns 0 and does not move.
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override {
        if (buffer == nullptr || pos_ >= bytes_->size()) return 0;
        const size_t n = std::min<size_t>(count, bytes_->size() - pos_);
        std::memcpy(buffer, bytes_->data() + pos_, n);
        pos_ += n;
        return static_cast<unsigned>(n);
    }
    bool isValid() const override { return true; }
    // A position equal to the length is accepted and makes the next read return 0. Anything beyond
    // is refused and leaves the position as it was.
    bool seekAbsolute(unsigned long long position) const override {
        if (position > bytes_->size()) return false;
        pos_ = position;
        return true;
    }
    unsigned long long position() const override { return pos_; }
    unsigned long long dataLength() const override { return bytes_->size(); }

  private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    // Mutable because the stream interface declares reading and seeking as const.
    mutable unsigned long long pos_ = 0;
};

// The grey level of the test pattern at a pixel.
inline uint8_t patternLevel(int x, int y) {
    // The third term adds a step every 16 columns, and the mask wraps the sum at 256. Pixel (20,
    // 2) gives 140 + 26 + 31 = 197; pixel (40, 0) gives 280 + 62 = 342, which wraps to 86.
    return static_cast<uint8_t>((x * 7 + y * 13 + (x / 16) * 31) & 0xFF);
}

// A grey PNG of the pattern over the part (x, y, width, height) of a larger picture.
inline std::vector<uint8_t> patternPng(int x0, int y0, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    uint8_t* data = cairo_image_surface_get_data(surface);
    // Cairo chooses the row length in bytes, so rows are found by the stride and not by four times
    // the width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        // Levels are taken at the coordinates of the larger picture, so a tile cut at (256, 0) has
        // the same pixels as that part of the whole. The multiplication copies the level into red,
        // green and blue: 0x56 becomes 0x565656.
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | patternLevel(x0 + x, y0 + y) * 0x010101u;
    }
    // Cairo has to be told that the pixels were written directly, before it reads the surface to
    // encode it.
    cairo_surface_mark_dirty(surface);
    std::vector<uint8_t> png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            // Cairo delivers the file in pieces, so each one is appended. The lambda captures
            // nothing because cairo takes a plain function pointer; the vector arrives through the
            // closure argument.
            auto* out = static_cast<std::vector<uint8_t>*>(closure);
            out->insert(out->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

// A resource whose data the tests set directly. It counts as tiled as soon as it has a row of
// tiles, and without bytes its whole stream cannot be opened, which stands for data that has not
// arrived.
class TestResource : public qzsdk::Resource {
  public:
    TestResource(qzsdk::SymbolID name, std::shared_ptr<qzsdk::__PropertyList> properties)
        : qzsdk::Resource(name, properties, nullptr) {}
    // Returns 0 for success and 13 when there are no bytes. The counter goes up before that check,
    // so it counts attempts, failed ones too. A success gives a new stream that starts at position
    // 0.
    int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out) override {
        ++streamsOpened;
        if (!bytes) return 13;
        out = std::make_shared<ByteStream>(bytes);
        return 0;
    }
    // The row comes before the column, as in the tiles vector. The column is checked against its
    // own row, and anything outside returns 13 and leaves the output untouched.
    int getTileResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out, unsigned row,
                              unsigned column) const override {
        if (row >= tiles.size() || column >= tiles[row].size()) return 13;
        out = std::make_shared<ByteStream>(tiles[row][column]);
        return 0;
    }
    bool isTiled() const override { return !tiles.empty(); }

    // Null until a test or addPng assigns it; assigning it later lets a resource that failed
    // before open its stream.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // Indexed by row, then by column.
    std::vector<std::vector<std::shared_ptr<const std::vector<uint8_t>>>> tiles;
    // Atomic because it is raised without a lock.
    std::atomic<int> streamsOpened{0};
};

class TestContent : public qzsdk::IBookContent {
  public:
    // Runs the hook, then counts the lookup under the lock before searching, so misses count as
    // well. An unknown id returns 13 and leaves the output as it was.
    int getResource(std::shared_ptr<qzsdk::IResource>& out, qzsdk::SymbolID id) override {
        // The mutex is not recursive: a hook that reads the resources under this lock would block
        // itself if it were called with the lock held.
        if (beforeLookup) beforeLookup(id);
        std::lock_guard<std::mutex> lock(mutex);
        ++lookups;
        const auto found = resources.find(id);
        if (found == resources.end()) return 13;
        out = found->second;
        return 0;
    }
    // Called (outside the lock) before every lookup; set before any other thread looks up.
    std::function<void(qzsdk::SymbolID)> beforeLookup;
    // Guards the resources and the lookup count; addResource takes it too when it inserts.
    std::mutex mutex;
    std::map<qzsdk::SymbolID, std::shared_ptr<TestResource>> resources;
    int lookups = 0;
};

// Answers what image loading asks of a book: content, string table, notifier, container names and
// whether a container is missing. The other calls return a nonzero code, or null for the symbol
// table.
class TestBook : public qzsdk::IDigitalBook {
  public:
    TestBook() : table_(qzds::IStringTable::create()) {}
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        out = content;
        return 0;
    }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return table_.get(); }
    int getBookNotifier(std::shared_ptr<qzsdk::BookNotifier>& out) override {
        out = notifier;
        return 0;
    }
    // A resource without an entry in containers returns 13 and no name. The length passed on does
    // not include a terminating zero.
    int getResourceContainerName(qzds::ImmutableString& out, qzsdk::SymbolID resource) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = containers.find(resource);
        if (found == containers.end()) return 13;
        out = qzds::ImmutableString(found->second.c_str(),
                                    static_cast<unsigned>(found->second.size()));
        return 0;
    }
    // Returns 1 for missing and 0 for present. A name that was never put into the missing set
    // counts as present.
    int isContainerMissing(char const* name) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Null is tested first and counts as missing, because the set lookup would build a
        // std::string from it, which is not allowed for a null pointer.
        return name == nullptr || missing.count(name) != 0 ? 1 : 0;
    }
    // Takes the container out of the missing set and tells nobody; a test must call the manager's
    // markResourceAvailable afterwards to unblock the proxies.
    void arrive(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        missing.erase(name);
    }

    std::shared_ptr<TestContent> content = std::make_shared<TestContent>();
    std::shared_ptr<qzsdk::BookNotifier> notifier = std::make_shared<qzsdk::BookNotifier>();
    // Guards containers and missing in the methods. Tests fill the two directly, so that has to
    // happen before another thread asks.
    std::mutex mutex;
    std::map<qzsdk::SymbolID, std::string> containers;
    std::set<std::string> missing;

  private:
    std::shared_ptr<qzds::IStringTable> table_;
};

// A document that only hands out its book.
class TestDocument : public qz::IDocument {
  public:
    explicit TestDocument(std::shared_ptr<TestBook> book) : book_(std::move(book)) {}
    qzsdk::IDigitalBook* getDigitalBook() const override { return book_.get(); }
    std::shared_ptr<qzsdk::IDigitalBook> getSharedDigitalBook() const override { return book_; }
    // A raw pointer into the book, valid as long as the document holds the book and its content is
    // not replaced.
    qzsdk::IBookContent* getBookContent() const override { return book_->content.get(); }
    int release() override { return 1001; }
    // Makes no render and leaves the output pointer as it was; the code is all the caller gets.
    int createDocumentRender(const qz::LayoutSettings&, const qz::RenderSettings&,
                             const qz::ExperienceSettings&, qz::DocumentRender**) override {
        return 1005;
    }
    int destroyDocumentRender(qz::DocumentRender*) override { return 1007; }
    std::shared_ptr<qzsdk::__PropertyList> getStyleProperties(qzsdk::SymbolID) override {
        return nullptr;
    }
    std::shared_ptr<qzsdk::__PropertyList> getResourceProperties(qzsdk::SymbolID) override {
        return nullptr;
    }
    std::shared_ptr<qzsdk::ComponentLayoutImpl> getComponentLayout(qzsdk::SymbolID) override {
        return nullptr;
    }
    std::shared_ptr<qzsdk::IComponent> getComponent(qzsdk::SymbolID) override { return nullptr; }
    qz::HyphenDictPtr getHyphenator() override { return nullptr; }
    void markLinkVisited(int32_t) override {}
    bool isContinuousPopupProgression() override { return false; }
    bool isFixedFormatBook() override { return false; }
    bool hasGraphicalHighlights() override { return false; }
    void setPaginationCacheDirectory(std::string) override {}
    std::string getPaginationCacheDirectory() const override { return directory_; }
    bool isRightToLeft() override { return false; }
    bool isSelectionEnabled() const override { return true; }
    bool isFixedLayout() override { return fixedLayout; }
    bool isPeriodical() override { return false; }
    bool hasPublisherPanels() override { return false; }
    bool hasNativeStepview() override { return false; }
    bool showsGraphicalHighlights() override { return false; }
    bool isFixedLayoutVariant2() override { return false; }
    bool hasContinuousPopupProgression() override { return false; }
    bool isPlainFixedLayout() override { return false; }
    bool isIllustratedLayout() override { return false; }
    std::shared_ptr<qzsdk::IBookPositionInfo> getPositionInfo() const override { return nullptr; }
    std::shared_ptr<qzsdk::IBookLandmarks> getNavigationObject() const override { return nullptr; }
    uint32_t addCustomStyleKind1(const qzsdk::__PropertyList&) override { return 0; }
    uint32_t addCustomStyleKind2(const qzsdk::__PropertyList&) override { return 0; }
    uint32_t addCustomStyleKind3(const qzsdk::__PropertyList&) override { return 0; }
    // Ids map to themselves, as the document keeps no custom styles.
    uint32_t resolveStyleId(uint32_t id) override { return id; }
    int setDecorationProvider(qz::IContentDecorationDataProvider*) override { return 1005; }
    void setResourceHandler(qz::IResourceHandler*) override {}
    qz::IResourceHandler* getResourceHandler() override { return nullptr; }
    void resourceAvailable(const char*) override {}
    void decorationsChanged(const qz::ChangedDecoration*, size_t, const qz::ChangedDecoration*,
                            size_t) override {}
    void decorationsInvalidated() override {}

    // Read afresh by isFixedLayout, so a test can switch it on between two requests. A proxy
    // created afterwards gets the document option 1.
    bool fixedLayout = false;

  private:
    std::shared_ptr<TestBook> book_;
    std::string directory_;
};

// Records the containers it is asked for.
class RecordingHandler : public qz::IResourceHandler {
  public:
    void requestResource(const qzds::ImmutableString& container, int flag) override {
        std::lock_guard<std::mutex> lock(mutex);
        // A container without characters is recorded as an empty string, since a std::string
        // cannot be built from null.
        asked.emplace_back(container.cstring() != nullptr ? container.cstring() : "", flag);
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> asked;
};

// A book with its document and image manager.
struct ImageBook {
    // The manager takes the address of the document, and the document shares the book. Members are
    // built in the order they are declared below, so book, document, manager must stay in that
    // order; destruction runs backwards and removes the manager first.
    ImageBook() : book(std::make_shared<TestBook>()), document(book), manager(&document) {}

    // A resource of a PNG of the pattern, width × height, with the given properties set.
    std::shared_ptr<TestResource> addPng(qzsdk::SymbolID id, int width, int height,
                                         qzsdk::SymbolID thumbnail = 0) {
        // The resource is in the book's map before its bytes are set, so this belongs in the
        // setup, ahead of any load of the id.
        auto resource = addResource(id, width, height);
        resource->bytes = std::make_shared<std::vector<uint8_t>>(patternPng(0, 0, width, height));
        // An id of 0 means no thumbnail, and the property is then left out.
        if (thumbnail != 0) {
            resource->getPropertyList()->setProperty(qzsdk::qzSymbol("thumbnails"),
                                                     qzsdk::PropertyValue::fromSymbol(thumbnail));
        }
        return resource;
    }
    // Registers a PNG resource with a size but no bytes, so opening its stream fails until a test
    // supplies them. An id used twice replaces the earlier resource.
    std::shared_ptr<TestResource> addResource(qzsdk::SymbolID id, int width, int height) {
        auto list = std::make_shared<qzsdk::__PropertyList>(nullptr);
        list->setProperty(qzsdk::qzSymbol("format"),
                          qzsdk::PropertyValue::fromSymbol(qzsdk::kImageFormatPng));
        list->setProperty(qzsdk::qzSymbol("resource_width"),
                          qzsdk::PropertyValue::fromInt(width, qzsdk::PropertyValue::px));
        list->setProperty(qzsdk::qzSymbol("resource_height"),
                          qzsdk::PropertyValue::fromInt(height, qzsdk::PropertyValue::px));
        auto resource = std::make_shared<TestResource>(id, list);
        // Only the insertion needs the lock; the resource is complete and not yet shared before
        // it.
        std::lock_guard<std::mutex> lock(book->content->mutex);
        book->content->resources[id] = resource;
        return resource;
    }
    // A resource stored as tiles of tileSize pixels (the last row and column smaller).
    std::shared_ptr<TestResource> addTiledPng(qzsdk::SymbolID id, int width, int height,
                                              int tileSize) {
        auto resource = addResource(id, width, height);
        // This is the list the resource already holds, so the tile sizes set here become its
        // properties.
        auto list = resource->getPropertyList();
        list->setProperty(qzsdk::qzSymbol("qz.tile_width"),
                          qzsdk::PropertyValue::fromInt(tileSize, qzsdk::PropertyValue::px));
        list->setProperty(qzsdk::qzSymbol("qz.tile_height"),
                          qzsdk::PropertyValue::fromInt(tileSize, qzsdk::PropertyValue::px));
        // Cuts the pattern row by row; the tile size must be above 0 or the loops would not
        // advance. A picture of 600 by 300 with tiles of 256 gives two rows, 256 and 44 high, of
        // three tiles, 256, 256 and 88 wide. The whole-image bytes stay null, so just the tile
        // streams can be opened.
        for (int y = 0; y < height; y += tileSize) {
            resource->tiles.emplace_back();
            for (int x = 0; x < width; x += tileSize) {
                resource->tiles.back().push_back(std::make_shared<std::vector<uint8_t>>(patternPng(
                    x, y, std::min(tileSize, width - x), std::min(tileSize, height - y))));
            }
        }
        return resource;
    }

    std::shared_ptr<TestBook> book;
    TestDocument document;
    qz::ImageManager manager;
};

}  // namespace qztest
