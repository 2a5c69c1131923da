// Strips a database book of chosen auxiliary data and of whole property namespaces: every
// object that refers to auxiliary data under one of the keys loses the reference, every
// property whose namespace is listed goes, and the changed objects are written back in one
// transaction, one section's objects at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/VZTObjectInfo.h"

namespace qzsdk {

class DatabaseBookSaver;
class DigitalBook;
class IAuxiliaryDataContainer;
class IStructure;
class IVZTObject;
class __PropertyList;

class BookStripper {
  public:
    BookStripper(DigitalBook* book, std::vector<SymbolID> const& keys,
                 std::vector<std::string> const& namespaces);

    // 1 when the book is not an editable database book; else 0 or the first failure (the
    // transaction begun here is then rolled back). When the storage answers the begin with
    // 10, a transaction is already open: the strip writes inside it and neither commits nor
    // rolls it back. Any other failure to begin is returned before anything is written,
    // and a transaction of the caller that the storage refuses to nest is left to the
    // caller (the local database refuses a second transaction on its connection).
    int run(bool binary);

    // 0 when a key was dropped from the object, 13 otherwise.
    int removeAuxiliaryData(IAuxiliaryDataContainer& object);
    // 0 when a property was removed; 13 when none matched or no namespace is listed; 1 for
    // a property name without text.
    int removeProperties(std::shared_ptr<__PropertyList> const& list);
    // The property list of a style, resource, section, font, anchor or structure; 13 else.
    int propertyListOf(std::shared_ptr<IVZTObject> const& object,
                       std::shared_ptr<__PropertyList>& out);
    int removeFromObject(std::shared_ptr<IVZTObject> const& object);
    int removeFromStructureTree(std::shared_ptr<IStructure> const& structure);
    // Auxiliary data of the book navigation's containers and units; 0 when anything went.
    int removeFromNavigation(std::vector<std::shared_ptr<IVZTObject>>& changed);

  private:
    int stripDocumentData(DatabaseBookSaver& saver);
    int stripNavigation(DatabaseBookSaver& saver);
    int stripSet(VZTObjectInfoSet& set);

    DigitalBook* book_;
    std::vector<SymbolID> keys_;
    std::vector<std::string> namespaces_;
};

}  // namespace qzsdk
