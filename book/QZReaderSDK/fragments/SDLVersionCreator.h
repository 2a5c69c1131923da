// Reads the "qz.sdl_version" fragment: the SDL names a book declares, with their numbers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ion_catalog.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class IBookStorage;

using SDLVersionList = std::vector<std::pair<qzstl::StringID, unsigned>>;

class SDLVersionCreator {
  public:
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
