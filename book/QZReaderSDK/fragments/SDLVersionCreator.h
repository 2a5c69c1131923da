// Reads the "qz.sdl_version" fragment: the SDL names a book declares, with their numbers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "ion_catalog.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class IBookStorage;

using SDLVersionList = std::vector<std::pair<qzstl::StringID, unsigned>>;
class StreamParser;

// The list of version structs: each struct adds its pair to the caller's list.
class SDLVersionListHandler : public AbstractParserHandler {
  public:
    SDLVersionListHandler(IDigitalBook* book, SDLVersionList* versions)
        : AbstractParserHandler(book), versions_(versions) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    SDLVersionList* versions_;
};

// One struct: a string `major_version` gives the name's string id, an integer or float
// `minor_version` the number (a float truncated); anything else is passed over.
class SDLVersionStructHandler : public AbstractParserHandler {
  public:
    explicit SDLVersionStructHandler(IDigitalBook* book) : AbstractParserHandler(book) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    std::pair<qzstl::StringID, unsigned> const& getVersion() const { return version_; }

  private:
    std::pair<qzstl::StringID, unsigned> version_{0, 0};
};

class SDLVersionCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // Appends the fragment's pairs to `versions`; 0, or 4 with `versions` emptied (also of
    // what it held before).
    int readSDLVersions(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                        SDLVersionList& versions);

    // Parses the list of {major_version: name, minor_version: number} structs into
    // (string id of the name, number) pairs in file order. 0, or 4 with `out` cleared.
    static int create(std::shared_ptr<qzio::__ISimpleIStream> const& stream, _ion_catalog* catalog,
                      qzds::IStringTable* strings, SDLVersionList& out);
};

// Whether a book declares one of the supported SDL names: 0 when none are required, the
// book declares none, or one of its names is supported; 18 when none is; 4 when the
// fragment does not parse; 1 when a name has no text.
int checkBookSDLVersions(IBookStorage& storage, std::map<std::string, unsigned> const& supported,
                         _ion_catalog* catalog);

}  // namespace qzsdk
