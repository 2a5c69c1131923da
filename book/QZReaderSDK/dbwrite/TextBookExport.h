// Writes a database book out in the text storage form: the book file, the manifest beside
// it and the book's media files copied into a "resource" folder next to it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <boost/filesystem/path.hpp>

#include "content/VZTIDToEIDMap.h"
#include "model/VZTObjectInfo.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class DigitalBook;
class IonWriter;
class IBookStorage;
class IVZTObject;
class TDXStorage;

class TextBookExport {
  public:
    // `canonical` picks the canonical form; otherwise objects are named by integer element
    // ids, whose map is stored back into the book.
    TextBookExport(DigitalBook& book, bool canonical);

    // 1 for a book that is not a database book or a resource folder that cannot be made;
    // 12 when a media file cannot be copied; 20 when the writer cannot be finished; 28 when
    // the resource folder cannot be examined; else what the objects and writers report.
    int run(char const* path, bool copyResources);

    // The bytes of a resource or an embedded font; 1 when the object is not what its type
    // says, 13 for any other type.
    static int getMediaStream(IVZTObject& object, std::shared_ptr<qzio::__ISimpleIStream>& out);

  private:
    int prepareResourceFolder();
    int readIdMap(IBookStorage& storage);
    int storeIdMap(TDXStorage& storage);
    int writeBook(std::shared_ptr<IonWriter>& writer, bool copyResources);
    int collectExportSet(std::shared_ptr<IonWriter>& writer, VZTObjectInfoSet& set);
    int exportObjectWithFiles(IVZTObject& object, std::shared_ptr<IonWriter>& writer);
    // Opens the bytes to copy for a location.
    using MediaOpener = std::function<int(std::shared_ptr<qzio::__ISimpleIStream>&)>;
    // The relative name ("resource/<file>") the location's bytes are copied under: one per
    // location text, a plain file name, never one another location already took.
    int copiedName(std::string const& location, MediaOpener const& open, std::string& out);
    // Gives every tile of a tiled resource's grid its copied file's relative name; `old`
    // receives the grid replaced. 1 for a tiled object that is not a resource.
    int rewriteTiles(IVZTObject& object, PropertyValue& old, bool& replaced);

    DigitalBook& book_;
    bool canonical_;
    boost::filesystem::path directory_;
    std::map<std::string, std::string> copied_;  // location -> relative name
    std::set<std::string> usedNames_;
    VZTIDToEIDMap idMap_;
};

}  // namespace qzsdk
