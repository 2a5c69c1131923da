// A test book that records what the layout, section, style, resource, reading-order, font
// and gradient readers hand to the book, and offers the objects those readers look up.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestBook.h"
#include "model/ComponentLayoutImpl.h"
#include "model/Resource.h"

namespace moretest {

using qzsdk::SymbolID;

enum class Form { Text, Binary };

inline char const* formName(Form form) { return form == Form::Text ? "Text" : "Binary"; }

class RecordingBook;

class RecordingContent : public fragtest::TestBookContent {
  public:
    explicit RecordingContent(RecordingBook* book);
    std::map<SymbolID, std::shared_ptr<qzsdk::ComponentLayoutImpl>> componentLayouts;
    std::map<SymbolID, std::shared_ptr<qzsdk::IResource>> resources;
    std::vector<SymbolID> knownReadingOrders;
    int resourceRequests = 0;
    std::map<SymbolID, std::shared_ptr<qzsdk::IAuxiliaryData>> auxiliaryData;
    int auxiliaryRequests = 0;
    // When set, a style that was not given is read from the storage's style fragment, as
    // the book content does; styleLoads counts those reads.
    bool loadStylesFromStorage = false;
    int styleLoads = 0;

    int getStyle(SymbolID id, std::shared_ptr<qzsdk::IStyle>& out) override;

    int getComponentLayout(std::shared_ptr<qzsdk::ComponentLayoutImpl>& out, SymbolID id) override;
    int getResource(std::shared_ptr<qzsdk::IResource>& out, SymbolID id) override;
    int indexOfReadingOrder(SymbolID name) override;
    int getAuxiliaryDataFor(SymbolID object, std::shared_ptr<qzsdk::IAuxiliaryData>& out) override;
};

class RecordingBook : public fragtest::TestBook {
  public:
    struct Order {
        SymbolID name;
        std::string title;
        std::vector<SymbolID> sections;
    };

    RecordingBook();

    // The fragment as Ion text or as binary Ion of the book's own writer.
    std::shared_ptr<qzio::__ISimpleIStream> fragment(Form form, std::string const& ion);
    // A book with position information, which switch maps need.
    void givePositionInfo();

    std::vector<Order> orders;
    std::vector<std::pair<SymbolID, std::string>> resourceLocations;
    std::shared_ptr<RecordingContent> recording;

    void addReadingOrder(SymbolID name, qzds::ImmutableString const& title,
                         std::vector<SymbolID> const& sections) override;
    int addResourceLocation(SymbolID resource, char const* location) override;
    char const* getBookDirectory() override { return "/books/one"; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override;
};

}  // namespace moretest
