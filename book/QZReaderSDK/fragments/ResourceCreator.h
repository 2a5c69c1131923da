// Reads `external_resource` fragments into resources, and the `resource_path` fragment
// (or, without one, each resource fragment) into the book's resource search paths.
#pragma once

#include <memory>
#include <string>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class IResource;
class Resource;

class ResourceParserHandler : public AbstractParserHandler {
  public:
    ResourceParserHandler(IDigitalBook* book, Resource* resource)
        : AbstractParserHandler(book), resource_(resource) {}
    // `referred_resources` given as texts becomes a list of book symbols; 19 when it is not
    // a list of texts or symbols.
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    // Only `referred_resources`, `qz.variants` and `qz.tiles` are read; other lists are
    // skipped.
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser&) override { return 0; }
    // A `location` that the rename map holds takes its mapped name.
    int mapStringValue(IdRenameMap const* map, SymbolID field, std::string const& in,
                       std::string& out) override;

  private:
    int symbolsFromTexts(PropertyValue const& list, PropertyValue& out) const;

    Resource* resource_;
};

class handler_ResourcePathRootStruct : public AbstractParserHandler {
  public:
    explicit handler_ResourcePathRootStruct(IDigitalBook* book) : AbstractParserHandler(book) {}
    int handleList(StreamParser& parser, SymbolID field) override;
};

class handler_ResourcePathEntryList : public AbstractParserHandler {
  public:
    explicit handler_ResourcePathEntryList(IDigitalBook* book) : AbstractParserHandler(book) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;
};

class handler_ResourcePathEntryStruct : public AbstractParserHandler {
  public:
    explicit handler_ResourcePathEntryStruct(IDigitalBook* book) : AbstractParserHandler(book) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    // Registers (resource name -> search path) with the book when both were read and the
    // path stays inside the book's directory.
    int finished(StreamParser& parser) override;

  private:
    std::string searchPath_;
    bool hasSearchPath_ = false;
    SymbolID resourceName_ = 0;
};

class ResourceCreator : public AbstractCreator {
  public:
    explicit ResourceCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the new resource, named by its `resource_name`; 4 (`out` unchanged) otherwise.
    int createResource(std::shared_ptr<IResource>& out,
                       std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                       IdRenameMap* renameMap);
};

class ResourcePathCreator : public AbstractCreator {
  public:
    explicit ResourcePathCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // Registers every entry of a `resource_path` fragment; 0 or 4.
    int readResourcePath(std::shared_ptr<qzio::__ISimpleIStream> const& stream);
    // Reads one entry struct (an `external_resource` fragment) and registers it; 0 or 4.
    int readResourcePathEntry(std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

// Whether a path read from a book names something inside the book's own directory: a
// relative name without "..", zero bytes or a root.
bool isPathInsideBook(std::string const& name);

}  // namespace qzsdk
