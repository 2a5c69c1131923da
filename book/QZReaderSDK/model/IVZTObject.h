// The interface of every model object of a book (section, story line, structure, style,
// resource, anchor, font, layout, navigation, auxiliary data, document data, ...).
#pragma once

#include <list>
#include <memory>

#include "model/CoreObject.h"
#include "model/VZTIdBase.h"
#include "model/VZTObjectInfo.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;
class IAuxiliaryData;
class IonWriter;

// Names the auxiliary-data objects that belong to an object.
class IAuxiliaryDataContainer {
  public:
    // The auxiliary-data id recorded for the name; 0 when none.
    virtual SymbolID getAuxiliaryDataId(PropertyName name) = 0;
    // Records the id of the data under the name.
    virtual int setAuxiliaryData(PropertyName name, std::shared_ptr<IAuxiliaryData> const& data) = 0;
    // 13 when the name has no entry.
    virtual int removeAuxiliaryData(PropertyName name) = 0;
    virtual ~IAuxiliaryDataContainer() = default;
};

class IVZTObject : public ICoreObject, public IAuxiliaryDataContainer {
  public:
    // The object's id; may be empty until one is assigned.
    virtual int getVZTId(std::shared_ptr<IVZTId>& out) = 0;
    // Gives the object a fresh id; 15 unless the class offers it.
    virtual int setNewVztID() { return 15; }
    // The fragment type of the object's class (style, section, ...).
    virtual SymbolID getObjectType() = 0;
    virtual int getObjectInfo(std::shared_ptr<VZTObjectInfo>& out) = 0;
    // Appends the objects this one refers to.
    virtual int getDependencies(VZTObjectInfoList& out) = 0;
    virtual int serializeToStream(std::shared_ptr<qzio::__ISimpleOStream>& stream, bool binary) {
        (void)stream;
        (void)binary;
        return 15;
    }

    // Replaces the object's id; 0.
    virtual int setVZTId(std::shared_ptr<IVZTId> const& id) = 0;
    // Writes the object's fragment: its type annotation and its value.
    virtual int serialize(std::shared_ptr<IonWriter>& writer, bool flag) = 0;
    virtual IDigitalBook* getBook() const = 0;
    virtual int setProperty(PropertyName name, PropertyValue const& value) = 0;
    virtual int getProperty(PropertyName name, PropertyValue& out) = 0;
};

}  // namespace qzsdk
