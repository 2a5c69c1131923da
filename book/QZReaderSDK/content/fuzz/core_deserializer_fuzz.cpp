// Arbitrary bytes read as the Ion form of a core object; what is read is written again
// and read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "content/CoreDeserializer.h"
#include "content/CoreSerializer.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/SymbolIDs.h"

namespace {

class PlainObject : public qzsdk::CoreObject {
  public:
    PlainObject(std::shared_ptr<qzsdk::ICoreObjectType> type,
                std::shared_ptr<qzsdk::ICoreObjectID> id,
                std::shared_ptr<qzsdk::CorePropertyList> properties)
        : CoreObject(std::move(type), std::move(id)) {
        // A null list leaves the one the base class set up, so the three-argument createObject can
        // pass nullptr.
        if (properties) properties_ = std::move(properties);
    }
    int addToObjectCache() override { return 0; }
    int removeFromObjectCache() override { return 0; }
};

// Both overloads always succeed, so a failed read in this harness comes from the deserializer and
// not from the maker.
class PlainFactory : public qzsdk::ICoreObjectFactory {
  public:
    int createObject(std::shared_ptr<qzsdk::ICoreObjectType> const& type,
                     std::shared_ptr<qzsdk::ICoreObjectID> const& id,
                     std::shared_ptr<qzsdk::ICoreObject>& out) override {
        out = std::make_shared<PlainObject>(type, id, nullptr);
        return 0;
    }
    int createObject(std::shared_ptr<qzsdk::ICoreObjectType> const& type,
                     std::shared_ptr<qzsdk::ICoreObjectID> const& id,
                     std::shared_ptr<qzsdk::CorePropertyList> const& properties,
                     std::shared_ptr<qzsdk::ICoreObject>& out) override {
        out = std::make_shared<PlainObject>(type, id, properties);
        return 0;
    }
};

// The format's words and two local names, as the seeds were written with.
struct Tables {
    Tables() {
        // The format's words must be registered before the local names: their ids follow the order
        // of registration, and the local names have to come after them.
        ionsdk::SymbolTable::createLocalSymbolTable(&chain, symbols);
        for (std::string_view name : qzsdk::kQZSymbolNames) {
            symbols->registerSymbol(name.data(), static_cast<unsigned>(name.size()));
        }
        // The length 0 lets the table measure the text itself.
        symbols->registerSymbol("local_a", 0);
        symbols->registerSymbol("local_b", 0);
    }
    // Declared before the table so that it is destroyed after it, since members go in reverse
    // order.
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::SymbolTable> symbols;
};

Tables& tables() {
    // Built on the first call and shared by all inputs, which spares registering every word anew
    // for each one.
    static Tables made;
    return made;
}

int readObject(std::uint8_t const* data, std::size_t size,
               std::shared_ptr<qzds::IStringTable> const& strings,
               std::shared_ptr<qzsdk::ICoreObject>& out) {
    qzsdk::CoreDeserializer deserializer(strings, tables().symbols->accessIonSymbolTable());
    deserializer.setFactory(std::make_shared<PlainFactory>());
    std::shared_ptr<qzsdk::ICoreObjectID> id;
    qzsdk::ICoreObjectID::getInstance("fuzz", id);
    auto stream =
        std::make_shared<qzio::__SimpleIStream_Buffer>(data, static_cast<unsigned>(size), true);
    return deserializer.deserialize(stream, id, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Inputs above 1048576 bytes are passed over, which also keeps the later cast of the size to
    // unsigned exact.
    if (size > (1u << 20) || tables().symbols == nullptr) return 0;
    // One string table serves both reads and the serializer, because string values may hold ids
    // that mean something only in the table they were made with.
    auto strings = qzds::IStringTable::create();
    std::shared_ptr<qzsdk::ICoreObject> object;
    if (readObject(data, size, strings, object) != 0 || !object) return 0;
    qzsdk::CoreSerializer serializer(strings, tables().symbols->accessIonSymbolTable());
    // With the annotation on, the type name is written too, so the second read meets it as well.
    serializer.setAnnotate(true);
    std::shared_ptr<qzio::__ISimpleOStream> stream;
    if (serializer.serialize(object, stream) != 0) return 0;
    auto* buffer = dynamic_cast<qzio::__SimpleOStream_SharedBuffer*>(stream.get());
    // The stream went in empty, so the serializer made it; another stream class would break that
    // expectation and stops the run.
    if (buffer == nullptr) __builtin_trap();
    auto const& bytes = *buffer->getBuffer();
    std::shared_ptr<qzsdk::ICoreObject> again;
    // The result is ignored: this read only has to end without a crash, and the two objects are
    // not compared.
    readObject(bytes.data(), bytes.size(), strings, again);
    return 0;
}
