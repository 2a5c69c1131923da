// Reader of a path-bundle fragment: a named set of free properties.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/PathBundle.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class PathBundleParserHandler : public AbstractParserHandler {
  public:
    PathBundleParserHandler(IDigitalBook* book, std::shared_ptr<__PropertyList> properties)
        : AbstractParserHandler(book), properties_(std::move(properties)) {}
    // Every field is a property; a later one replaces an earlier one.
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::shared_ptr<__PropertyList> properties_;
};

class PathBundleCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // 0 with the bundle, named by its `name` field (0 without one); 4 (`out` unchanged).
    int createPathBundle(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                         std::shared_ptr<IPathBundle>& out, IdRenameMap* renameMap);
};

}  // namespace qzsdk
