// A book for fragment tests: an in-memory storage, its symbol and string tables, and a
// book content that answers from what the test put in.
#include "TestBook.h"

#include <mutex>

#include "fragments/StructureCreator.h"
#include "fragments/TextBlockCreator.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "storage/BookFactory.h"

namespace fragtest {

namespace {
// Joins an in-memory storage and a content object into a book that parsers can query. Structures
// and text blocks are parsed anew from their stored fragment on each request, while styles come
// straight from a map. The symbol and string tables are the storage's own, so ids used when adding
// fragments match those the book resolves.
constexpr int kNone = 1;
}  // namespace

void initBookLibrary() {
    static std::once_flag once;
    // Any number of books may be created, also from several threads; later callers wait until the
    // first initialization is done.
    std::call_once(once, [] { qzsdk::BookFactory::initialize(); });
}

int TestBookContent::getStyle(qzsdk::SymbolID id, std::shared_ptr<qzsdk::IStyle>& out) {
    auto it = styles_.find(id);
    if (it == styles_.end()) return qzsdk::result::kNotFound;
    out = it->second;
    return 0;
}

int TestBookContent::getStructure(std::shared_ptr<qzsdk::IStructure>& out, qzsdk::SymbolID id) {
    // Counted before the lookup, so requests for missing structures count too.
    ++structureRequests_;
    std::shared_ptr<qzsdk::IObjectStream> object;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // The object is touched only once the lookup has succeeded. Both failures become kNotFound,
    // whereas a parse failure returns the creator's own code.
    if (book_->storage().getObjectStream(object, id) != 0 || object->getStream(stream) != 0) {
        return qzsdk::result::kNotFound;
    }
    qzsdk::StructureCreator creator(book_);
    return creator.createStructure(stream, out,
                                   qzsdk::VZTObjectInfo(id, qzsdk::qzSymbol("structure")), nullptr);
}

int TestBookContent::getTextBlock(std::shared_ptr<qzsdk::__TextBlock>& out, qzsdk::SymbolID id) {
    std::shared_ptr<qzsdk::IObjectStream> object;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (book_->storage().getObjectStream(object, id) != 0 || object->getStream(stream) != 0) {
        return qzsdk::result::kNotFound;
    }
    qzsdk::TextBlockCreator creator(book_);
    return creator.createTextBlock(stream, out);
}

TestBook::TestBook(int storageType) {
    // Comes before the storage, whose constructor already fetches the format's symbol table.
    initBookLibrary();
    storage_ = std::make_shared<MemoryBookStorage>(storageType);
    // The content gets a plain pointer back to the book, so it must not be used after the book is
    // gone.
    content_ = std::make_shared<TestBookContent>(this);
}

TestBook::~TestBook() = default;

std::string TestBook::stringText(qzstl::StringID id) {
    int length = 0;
    char const* text = getStringTable()->getString(id, &length);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

void TestBook::addTextFragment(qzsdk::SymbolID type, qzsdk::SymbolID id, std::string const& ion) {
    storage_->addFragment(type, id, textBytes(ion));
}

void TestBook::addBinaryFragment(qzsdk::SymbolID type, qzsdk::SymbolID id, std::string const& ion) {
    // Names are registered in the same storage that keeps the fragment. Text that does not parse
    // is stored as an empty fragment, with no error here.
    storage_->addFragment(type, id, binaryBytes(*storage_, ion));
}

int TestBook::getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) {
    return qzsdk::result::kNotFound;
}

int TestBook::getCategorisedMetadata(char const*, std::shared_ptr<qzsdk::ICategorisedMetadata>&) {
    return qzsdk::result::kNotFound;
}

int TestBook::getBookStorage(std::shared_ptr<qzsdk::IBookStorage>& out) {
    // Withholds the storage from this getter only; the symbol and string tables stay reachable.
    if (!storageAvailable_) return kNone;
    out = storage_;
    return 0;
}

int TestBook::getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) {
    out = content_;
    return 0;
}

int TestBook::getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) {
    if (!positionInfo_) return kNone;
    out = positionInfo_;
    return 0;
}

int TestBook::getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) {
    return qzsdk::result::kNotFound;
}

qzsdk::ISymbolTable* TestBook::getSymbolTable() {
    return storage_->getSymbolTable();
}

qzds::IStringTable* TestBook::getStringTable() {
    return storage_->getStringTable();
}

}  // namespace fragtest
