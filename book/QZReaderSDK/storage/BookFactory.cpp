// The process-wide entry point of the book library: start and end of its shared state,
// probing of book files, the SDL names books must declare, and the opening of books.
#include "storage/BookFactory.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <boost/filesystem.hpp>

#include "fragments/SDLVersionCreator.h"
#include "ion_alloc.h"
#include "ion_catalog.h"
#include "ionsdk/IonAllocationChain.h"
#include "model/DigitalBook.h"
#include "qzdebug/LineLogger.h"
#include "qzio/FileUtils.h"
#include "qzio/InputStreams.h"
#include "qzsdk/Condition.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolIDs.h"
#include "qzsdk/SymbolTableImpl.h"
#include "storage/BookDirectory.h"
#include "storage/BookFileProbe.h"
#include "storage/IBookStorage.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"
#include "words/WordSegmenter.h"

namespace qzsdk {

namespace {

using SDLVersions = std::map<std::string, unsigned int>;

// Lock order: the factory mutex before the SDL mutex.
std::mutex gFactoryMutex;
std::atomic<int> gInitializeCount{0};
std::mutex gSDLMutex;
std::shared_ptr<SDLVersions const> gSupportedSDLVersions;

struct BookFactoryFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

bool BookFactory::isInitialized() {
    return gInitializeCount.load(std::memory_order_relaxed) > 0;
}

void BookFactory::initialize() {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gInitializeCount.load() == 0) {
        // Loads the Unicode data the word iterator needs; Debian's ICU carries it built in, so
        // no data directory is named. A failure here only shows later as iterators that cannot
        // be made, as with a missing data file.
        (void)initializeUnicodeData(nullptr);
        ion_initialize_page_pool(10240, 4);
        buildFormatSymbolTables();
        buildPositionSymbolTables();
        Condition::initialize();
        __PropertyList::initialize();
        qzdebug::routeToCallback(0xFFFF, nullptr, qzdebug::writeToSyslog);
    }
    gInitializeCount.fetch_add(1);
}

void BookFactory::terminate() {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    int count = gInitializeCount.fetch_sub(1) - 1;
    if (count == 0) {
        terminateUnicodeData();
        __PropertyList::terminate();
        Condition::terminate();
        releaseFormatSymbolTables();
        releasePositionSymbolTables();
        std::lock_guard<std::mutex> sdlLock(gSDLMutex);
        gSupportedSDLVersions.reset();
    }
    if (count < 0) gInitializeCount.store(0);
}

bool BookFactory::canOpenBook(char const* path) {
    return canOpenBookFile(path);
}

int BookFactory::setSupportedSDLVersions(SDLVersions const& versions) {
    auto copy = std::make_shared<SDLVersions const>(versions);
    std::lock_guard<std::mutex> lock(gSDLMutex);
    gSupportedSDLVersions.swap(copy);
    return 0;
}

namespace {

constexpr unsigned long long kMaxFragmentLength = 16ull << 20;

// Text fragments name their fields in text. A local symbol table that imports the
// format's shared table, placed before the fragment, makes the reader resolve those names
// to the format's ids, as it does for container fragments.
std::string textImportPrefix() {
    return "$ion_symbol_table::{imports:[{name:\"QZ_symbols\",version:10,max_id:" +
           std::to_string(kQZSymbolCount) + "}]}\n";
}

int withTextImport(std::shared_ptr<qzio::__ISimpleIStream>& stream) {
    unsigned long long length = stream->dataLength();
    if (length == 0 || length > kMaxFragmentLength) return result::kBadData;
    std::string prefix = textImportPrefix();
    std::vector<unsigned char> bytes(prefix.begin(), prefix.end());
    bytes.resize(prefix.size() + static_cast<std::size_t>(length));
    stream->seekAbsolute(0);
    if (stream->readBytes(bytes.data() + prefix.size(), static_cast<unsigned>(length)) != length) {
        return result::kBadData;
    }
    stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes.data(), static_cast<unsigned>(bytes.size()), true);
    return 0;
}

// Runs with the SDL mutex held and a non-empty set of supported names.
int checkStorageLocked(IBookStorage& storage) {
    ObjectStreams fragments;
    int found = storage.getObjectStreamsByType(fragments, qzSymbol("qz.sdl_version"));
    if (found == result::kNotFound || fragments.empty()) return 0;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (fragments.front()->getStream(stream) != 0 || !stream) return result::kBadData;
    if (storage.getStorageType() == kTextStorage) {
        if (int result = withTextImport(stream); result != 0) return result;
    }
    // The fragments' symbols are those of the format's shared table.
    auto format = getFormatSymbolTable();
    ionsdk::IonAllocationChain chain;
    _ion_catalog* catalog = nullptr;
    if (!format || ion_catalog_open_with_owner(&catalog, chain.get()) != 0 ||
        ion_catalog_add_symbol_table(catalog, format->accessIonSymbolTable()) != 0) {
        return result::kFailed;
    }
    qzds::IStringTable* strings = storage.getStringTable();
    SDLVersionList versions;
    if (SDLVersionCreator::create(stream, catalog, strings, versions) != 0) return result::kBadData;
    for (auto const& [name, number] : versions) {
        int length = 0;
        char const* text = strings->getString(name, &length);
        if (text == nullptr) return result::kFailed;
        if (gSupportedSDLVersions->count(std::string(text, static_cast<std::size_t>(length)))) {
            return 0;
        }
    }
    return result::kUnsupportedVersion;
}

}  // namespace

int BookFactory::checkSDLVersions(IBookStorage& storage) {
    std::lock_guard<std::mutex> lock(gSDLMutex);
    if (!gSupportedSDLVersions || gSupportedSDLVersions->empty()) return 0;
    return checkStorageLocked(storage);
}

int BookFactory::checkSDLVersions(IDigitalBook& book) {
    std::lock_guard<std::mutex> lock(gSDLMutex);
    if (!gSupportedSDLVersions || gSupportedSDLVersions->empty()) return 0;
    std::shared_ptr<IBookStorage> storage;
    if (int result = book.getBookStorage(storage); result != 0) return result;
    if (!storage) return result::kFailed;
    return checkStorageLocked(*storage);
}

int BookFactory::locateBookFile(char const* path, std::string& file) {
    if (path == nullptr || *path == '\0') return result::kCannotOpen;
    std::string target(path);
    ManifestFields manifest;
    if (readManifestFields(path, manifest) == 0 && manifest.storageType == "text") {
        // The content name comes from the book: it must name a file in its directory.
        if (!isPlainContentName(manifest.contentName)) return result::kInvalid;
        target = (boost::filesystem::path(target) / manifest.contentName).string();
    }
    // A directory is a database book, which this library does not open.
    boost::system::error_code error;
    if (boost::filesystem::is_directory(target, error) && !error) return result::kNotSupported;
    std::unique_ptr<FILE, BookFactoryFileCloser> opened(
        qzio::FilenameUtils::openFile(target.c_str(), "rb"));
    if (!opened) return result::kCannotOpen;
    if (!probeBookFile(opened.get())) return result::kFailed;
    file = std::move(target);
    return 0;
}

namespace {

// Loads a book from a book file and checks its SDL names; `book` is set only when both
// succeed.
int loadAndCheck(char const* file, std::shared_ptr<IDigitalBook>& book) {
    std::shared_ptr<IDigitalBook> opened;
    if (int result = openBook(opened, file); result != 0) return result;
    if (int result = BookFactory::checkSDLVersions(*opened); result != 0) return result;
    book = std::move(opened);
    return 0;
}

}  // namespace

int BookFactory::getBook(char const* path, std::shared_ptr<IDigitalBook>& book) {
    if (!isInitialized()) initialize();
    std::string file;
    int result = locateBookFile(path, file);
    if (result == result::kNotSupported) {
        // A directory without a text-storage manifest is a database book named after it.
        boost::filesystem::path directory = boost::filesystem::path(path).lexically_normal();
        if (directory.filename() == ".") directory = directory.parent_path();
        std::shared_ptr<IDBStorage> storage;
        result = StorageFactory::getInstance(storage, directory.parent_path().string(),
                                             directory.filename().string().c_str(), kLocalDBStorage,
                                             DBStorageConfig(), kOpenReadWrite);
        if (result != 0) return result;
        std::shared_ptr<IDigitalBook> opened;
        result = getBook(opened, storage);
        if (result == 0) book = std::move(opened);
        return result;
    }
    if (result != 0) return result;
    return loadAndCheck(file.c_str(), book);
}

int BookFactory::checkDBCapabilities(IDBStorage& storage) {
    std::vector<std::pair<std::string, int>> capabilities;
    int rc = storage.readCapabilities(capabilities);
    // A storage that keeps no list (10) asks for nothing.
    if (rc == 10) capabilities.clear();
    if (rc != 0 && rc != 10) return dbStorageResultToError(rc);
    for (auto const& capability : capabilities) {
        if (!isSupportedDBCapability(capability)) return result::kUnsupportedVersion;
    }
    return 0;
}

int BookFactory::getBook(std::shared_ptr<IDigitalBook>& book, std::shared_ptr<IDBStorage> storage) {
    if (!storage) return result::kFailed;
    if (int rc = checkDBCapabilities(*storage); rc != 0) return rc;
    char const* name = storage->getName();
    return openBook(book, storage, std::string(name ? name : ""));
}

int BookFactory::getBookFromFile(char const* path, std::shared_ptr<IDigitalBook>& book) {
    if (!isInitialized()) initialize();
    if (path == nullptr) return result::kCannotOpen;
    std::unique_ptr<FILE, BookFactoryFileCloser> opened(qzio::FilenameUtils::openFile(path, "rb"));
    if (!opened) return result::kCannotOpen;
    opened.reset();
    return loadAndCheck(path, book);
}

}  // namespace qzsdk
