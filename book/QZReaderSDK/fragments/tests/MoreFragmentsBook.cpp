// A test book that records what the layout, section, style, resource, reading-order, font
// and gradient readers hand to the book, and offers the objects those readers look up.
#include "MoreFragmentsBook.h"

#include "FragmentIon.h"
#include "fragments/StyleCreator.h"
#include "model/AuxiliaryData.h"
#include "model/IBookPositionInfo.h"
#include "model/Style.h"
#include "qzsdk/PropertyList.h"

namespace moretest {

// Runs inside RecordingBook's member initialiser, when the TestBook base is built but later
// members of the book are not.
RecordingContent::RecordingContent(RecordingBook* book) : fragtest::TestBookContent(book) {}

int RecordingContent::getComponentLayout(std::shared_ptr<qzsdk::ComponentLayoutImpl>& out,
                                         SymbolID id) {
    // Nothing found returns 13 and leaves the caller's pointer as it was. The resource and
    // auxiliary lookups follow the same rule.
    auto it = componentLayouts.find(id);
    if (it == componentLayouts.end()) return 13;
    out = it->second;
    return 0;
}

// Styles given to the base class win over storage. A style read from storage is not remembered
// here, so asking twice for one id reads it twice and raises styleLoads by 2.
int RecordingContent::getStyle(SymbolID id, std::shared_ptr<qzsdk::IStyle>& out) {
    if (fragtest::TestBookContent::getStyle(id, out) == 0) return 0;
    if (!loadStylesFromStorage) return 13;
    std::shared_ptr<qzsdk::IBookStorage> storage;
    std::shared_ptr<qzsdk::IObjectStream> object;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (book_->getBookStorage(storage) != 0 || storage->getObjectStream(object, id) != 0 ||
        object->getStream(stream) != 0) {
        return 13;
    }
    // Counted once the stream is open but before parsing, so a style that fails to parse counts as
    // well, while an id without a stream does not.
    ++styleLoads;
    auto list = qzsdk::createNewPropertyList(book_);
    if (qzsdk::StyleCreator(book_).readStyle(stream, list, nullptr) != 0) return 13;
    out = std::make_shared<qzsdk::Style>(id, list, book_);
    return 0;
}

int RecordingContent::getResource(std::shared_ptr<qzsdk::IResource>& out, SymbolID id) {
    // Counted before the lookup, so failed requests are included. A test can tell from this
    // whether a caller keeps its resource or asks again.
    ++resourceRequests;
    auto it = resources.find(id);
    if (it == resources.end()) return 13;
    out = it->second;
    return 0;
}

int RecordingContent::getAuxiliaryDataFor(SymbolID object,
                                          std::shared_ptr<qzsdk::IAuxiliaryData>& out) {
    ++auxiliaryRequests;
    auto it = auxiliaryData.find(object);
    if (it == auxiliaryData.end()) return 13;
    out = it->second;
    return 0;
}

// Returns the first matching index, or -1 for a name the test has not listed in
// knownReadingOrders.
int RecordingContent::indexOfReadingOrder(SymbolID name) {
    for (std::size_t i = 0; i < knownReadingOrders.size(); ++i) {
        if (knownReadingOrders[i] == name) return static_cast<int>(i);
    }
    return -1;
}

RecordingBook::RecordingBook() : recording(std::make_shared<RecordingContent>(this)) {}

std::shared_ptr<qzio::__ISimpleIStream> RecordingBook::fragment(Form form, std::string const& ion) {
    return form == Form::Text ? fragtest::textFragment(ion)
                              : fragtest::binaryFragment(storage(), ion);
}

void RecordingBook::givePositionInfo() {
    setPositionInfo(std::make_shared<qzsdk::IBookPositionInfo>());
}

void RecordingBook::addReadingOrder(SymbolID name, qzds::ImmutableString const& title,
                                    std::vector<SymbolID> const& sections) {
    // The empty literal stands in for a null cstring so that std::string is not built from a null
    // pointer. This relies on a null string reporting length 0.
    orders.push_back({name, std::string(title.cstring() ? title.cstring() : "", title.length()),
                      sections});
}

int RecordingBook::addResourceLocation(SymbolID resource, char const* location) {
    resourceLocations.emplace_back(resource, location);
    return 0;
}

int RecordingBook::getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) {
    // Hands out the same object on each call, so maps and flags a test sets through the recording
    // member are what the readers see.
    out = recording;
    return 0;
}

}  // namespace moretest
