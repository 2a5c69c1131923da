// Reads a fragment's `version_info` struct and checks it against the versions the book's
// client supports for the fragment's type.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/VersionInfo.h"

namespace qzsdk {

// `version`, `include` and `exclude`; the result of the check once the struct is read.
class VersionInfoStructHandler : public AbstractParserHandler {
  public:
    VersionInfoStructHandler(IDigitalBook* book, VersionInfo* info, SymbolID fragmentType)
        : AbstractParserHandler(book), info_(info), fragmentType_(fragmentType) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;
    int result() const { return result_; }

  private:
    VersionInfo* info_;
    SymbolID fragmentType_;
    int result_ = 0;
};

// Each struct of the list is one version.
class VersionListHandler : public AbstractParserHandler {
  public:
    VersionListHandler(IDigitalBook* book, VersionList* versions)
        : AbstractParserHandler(book), versions_(versions) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    VersionList* versions_;
};

// `major_version` and `minor_version` (floats truncated).
class VersionHandler : public AbstractParserHandler {
  public:
    VersionHandler(IDigitalBook* book, std::shared_ptr<IVersion> version)
        : AbstractParserHandler(book), version_(std::move(version)) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::shared_ptr<IVersion> version_;
};

// Reads the `version_info` struct the parser stands on and returns the book's check of it
// for the fragment type: 0 when supported or when the book keeps no registry (or the read
// failed before the check), else the check's result.
int readVersionInfo(IDigitalBook* book, SymbolID fragmentType, StreamParser& parser);

// The same, also handing out the version information read.
int readVersionInfo(IDigitalBook* book, SymbolID fragmentType, StreamParser& parser,
                    std::shared_ptr<VersionInfo>& info);

}  // namespace qzsdk
