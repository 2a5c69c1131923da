// Reads a fragment's `version_info` struct and checks it against the versions the book's
// client supports for the fragment's type.
#include "fragments/VersionInfoReader.h"

#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

// Reads version information and judges it in one pass over the struct. readVersionInfo parses with
// a VersionInfoStructHandler, which fills the VersionInfo from `version`, `include` and `exclude`
// through the two smaller handlers. The check waits for finished(), when the fields have been read
// whatever their order, and its outcome is kept in the handler until readVersionInfo returns it.
int VersionInfoStructHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (field != 5) return 0;  // `version`, the Ion system symbol
    // Both numbers start at -1, so a struct such as {major_version: 2} leaves the minor version at
    // -1.
    auto version = std::make_shared<Version>(-1, -1);
    VersionHandler handler(book_, version);
    if (parser.parseContainer(&handler) == 0) info_->setVersion(version);
    return 0;
}

int VersionInfoStructHandler::handleList(StreamParser& parser, SymbolID field) {
    VersionList versions;
    // The list is parsed before its field is looked at: a list under another name is read and
    // dropped, but a failure inside it is still returned.
    VersionListHandler handler(book_, &versions);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    if (field == qzSymbol("include")) {
        info_->setIncludedVersions(versions);
    } else if (field == qzSymbol("exclude")) {
        info_->setExcludedVersions(versions);
    }
    return 0;
}

int VersionInfoStructHandler::finished(StreamParser&) {
    result_ = 0;
    std::shared_ptr<IVersionInfoProvider> registry =
        book_ != nullptr ? book_->getVersionInfoProvider() : nullptr;
    if (!registry) return 0;
    std::shared_ptr<IVersionInfo> supported;
    // When the registry has no entry for the fragment type, the result stays 0, the same as with
    // no registry.
    if (registry->getVersionInfo(fragmentType_, supported) == 0 && supported) {
        result_ = info_->checkSupported(*supported);
    }
    return 0;
}

int VersionListHandler::handleStruct(StreamParser& parser, SymbolID) {
    auto version = std::make_shared<Version>(-1, -1);
    VersionHandler handler(book_, version);
    // A struct that fails to parse is left out of the list, and the 0 below lets the remaining
    // versions be read.
    if (parser.parseContainer(&handler) == 0) versions_->push_back(version);
    return 0;
}

int VersionHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (!value.isNumber()) return 0;
    if (field == qzSymbol("major_version")) {
        version_->setMajorVersion(value.asInt());
    } else if (field == qzSymbol("minor_version")) {
        version_->setMinorVersion(value.asInt());
    }
    return 0;
}

int readVersionInfo(IDigitalBook* book, SymbolID fragmentType, StreamParser& parser,
                    std::shared_ptr<VersionInfo>& info) {
    auto read = std::make_shared<VersionInfo>();
    VersionInfoStructHandler handler(book, read.get(), fragmentType);
    // The outcome is taken from the handler and not from this call, and `info` is handed out even
    // when the struct was read in part.
    parser.parseContainer(&handler);
    info = read;
    return handler.result();
}

int readVersionInfo(IDigitalBook* book, SymbolID fragmentType, StreamParser& parser) {
    std::shared_ptr<VersionInfo> info;
    return readVersionInfo(book, fragmentType, parser, info);
}

}  // namespace qzsdk
