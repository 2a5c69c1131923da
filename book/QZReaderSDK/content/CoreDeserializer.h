// Reads a core object from its Ion form: the first value's annotation names the type, its
// fields become the property list, and the factory makes the object.
#pragma once

#include <memory>

#include "content/ICoreObjectFactory.h"
#include "ion_symbol_table.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class ICoreDeserializer {
  public:
    virtual int deserialize(std::shared_ptr<qzio::__ISimpleIStream> stream,
                            std::shared_ptr<ICoreObjectID> const& id,
                            std::shared_ptr<ICoreObject>& out) = 0;
    virtual int setFactory(std::shared_ptr<ICoreObjectFactory> const& factory) = 0;
    virtual ~ICoreDeserializer() = default;
};

class CoreDeserializer : public ICoreDeserializer {
  public:
    CoreDeserializer(std::shared_ptr<qzds::IStringTable> strings, _ion_symbol_table* symbols)
        : strings_(std::move(strings)), symbols_(symbols) {}

    // The factory's result; 1 (out untouched) when no parser can be made over the stream or
    // no factory is set. A damaged value yields the properties read before the damage.
    int deserialize(std::shared_ptr<qzio::__ISimpleIStream> stream,
                    std::shared_ptr<ICoreObjectID> const& id,
                    std::shared_ptr<ICoreObject>& out) override;
    int setFactory(std::shared_ptr<ICoreObjectFactory> const& factory) override {
        factory_ = factory;
        return 0;
    }
    void setStringTable(std::shared_ptr<qzds::IStringTable> strings) {
        strings_ = std::move(strings);
    }

  private:
    std::shared_ptr<qzds::IStringTable> strings_;
    _ion_symbol_table* symbols_;  // not owned
    std::shared_ptr<ICoreObjectFactory> factory_;
};

}  // namespace qzsdk
