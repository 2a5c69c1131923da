// The book as the property lists reach it: its string table, its symbol names and its
// styles. The document model implements these interfaces.
#pragma once

#include <memory>

#include "qzds/StringTable.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class __PropertyList;
class ISymbolTable;
class IMetadata;
class ICategorisedMetadata;
class IBookStorage;
class IBookPositionInfo;
class IBookNavigationInfo;

class IStyle {
  public:
    virtual ~IStyle() = default;
    virtual std::shared_ptr<IStyle> duplicate() const { return nullptr; }
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
};

class IBookContent {
  public:
    virtual ~IBookContent() = default;
    // 0 with the style of that id.
    virtual int getStyle(SymbolID id, std::shared_ptr<IStyle>& out) = 0;
};

class IDigitalBook {
  public:
    virtual ~IDigitalBook() = default;
    virtual int getBookMetadata(std::shared_ptr<IMetadata>& out) = 0;
    virtual int getCategorisedMetadata(char const* category,
                                       std::shared_ptr<ICategorisedMetadata>& out) = 0;
    virtual int getBookStorage(std::shared_ptr<IBookStorage>& out) = 0;
    virtual int getBookContent(std::shared_ptr<IBookContent>& out) = 0;
    virtual int getBookPositionInfo(std::shared_ptr<IBookPositionInfo>& out) = 0;
    virtual int getBookNavigationInfo(std::shared_ptr<IBookNavigationInfo>& out) = 0;
    virtual ISymbolTable* getSymbolTable() = 0;
    virtual qzds::IStringTable* getStringTable() = 0;
};

}  // namespace qzsdk
