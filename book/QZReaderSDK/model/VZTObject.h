// The common implementation of the model objects: the book, the id, the modification
// state and the auxiliary-data references held in the property `auxiliary_data`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "model/IVZTObject.h"

namespace qzsdk {

class VZTObject : public virtual IVZTObject, public std::enable_shared_from_this<VZTObject> {
  public:
    explicit VZTObject(IDigitalBook* book) : book_(book) {}
    VZTObject(IDigitalBook* book, std::shared_ptr<VZTIdBase> const& id) : book_(book), id_(id) {}
    // A copy shares the book and the id and starts with the same state.
    VZTObject(VZTObject const& other);
    VZTObject& operator=(VZTObject const&) = delete;
    ~VZTObject() override = default;

    int getID(std::shared_ptr<ICoreObjectID>& out) override;
    int getType(std::shared_ptr<ICoreObjectType>& out) override;
    int addToObjectCache() override;
    int removeFromObjectCache() override;
    void setModified() override { state_.fetch_or(kObjectModified); }
    void clearState() override { state_.store(0); }
    void setDeleted() override { state_.fetch_or(kObjectDeleted); }
    bool isModified() const override { return (state_.load() & kObjectModified) != 0; }
    bool isDeleted() const override { return (state_.load() & kObjectDeleted) != 0; }
    bool isUnchanged() const override { return state_.load() == 0; }

    int getVZTId(std::shared_ptr<IVZTId>& out) override;
    int setVZTId(std::shared_ptr<IVZTId> const& id) override;
    int getObjectInfo(std::shared_ptr<VZTObjectInfo>& out) override;
    int serializeToStream(std::shared_ptr<qzio::__ISimpleOStream>& stream, bool binary) override;
    IDigitalBook* getBook() const override { return book_; }

    SymbolID getAuxiliaryDataId(PropertyName name) override;
    int setAuxiliaryData(PropertyName name, std::shared_ptr<IAuxiliaryData> const& data) override;
    int removeAuxiliaryData(PropertyName name) override;

    // Records the auxiliary-data id under the name in `auxiliary_data`; 0, or 1 when the
    // property holds something else.
    int setAuxiliaryDataId(PropertyName name, SymbolID id);

    // Appends (derived auxiliary-data id of this object, auxiliary_data); 0.
    virtual int appendDerivedAuxiliaryDataInfo(VZTObjectInfoList& out);
    // Appends one record per auxiliary-data id named in auxiliary_data; 0.
    virtual int appendAuxiliaryDataDependencies(VZTObjectInfoList& out);
    // Gives the object a new id with the prefix "z" from the book's object factory.
    virtual int setNewVZTIDInternal(std::shared_ptr<IVZTId>& out);
    // The same, handing back the new id's symbol.
    int setNewVZTIDSymbol(SymbolID& out);

    // The id's symbol, 0 without an id.
    SymbolID getIdSymbol() const;

  protected:
    IDigitalBook* const book_;

  private:
    // The id may be replaced while other threads read it.
    mutable std::mutex idMutex_;
    std::shared_ptr<IVZTId> id_;
    std::atomic<std::uint32_t> state_{0};
};

// The id symbol of an auxiliary-data object; 1 when it has none.
int auxiliaryDataSymbol(std::shared_ptr<IAuxiliaryData> const& data, SymbolID& out);

// Writes what `body` writes with a storage writer of the book's database-backed storage (in
// binary Ion when `binary` is set) onto the stream: 38 when the book's storage is not the
// database-backed one, 17 without a stream, 20 when the writer cannot be made, finished or
// emptied onto the stream, else the body's failure.
int writeThroughStorageWriter(IDigitalBook* book, bool binary,
                              std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                              std::function<int(std::shared_ptr<IonWriter>&)> const& body);

// The id of an object's own auxiliary data: the object id's text followed by "-ad",
// registered in the book's symbol table; 0 when the id has no text.
SymbolID derivedAuxiliaryDataId(IDigitalBook* book, SymbolID objectId);

}  // namespace qzsdk
