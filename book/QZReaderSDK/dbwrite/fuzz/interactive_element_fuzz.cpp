// Arbitrary bytes as the stored Ion text of an interactive element: read through the
// element content's deserialiser, written again by its serialiser and read back.
#include <cstddef>
#include <cstdint>

#include "dbwrite/InteractiveElements.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"

namespace {

// Made once and reused for every input of the process; it stays null if create yields nothing,
// which the entry point checks.
std::shared_ptr<qzsdk::IEContent>& content() {
    static std::shared_ptr<qzsdk::IEContent> made = [] {
        std::shared_ptr<qzsdk::IEContent> out;
        qzsdk::IEContent::create(std::make_shared<qzsdk::SDKCoordinator>(nullptr), out);
        return out;
    }();
    return made;
}

int read(std::uint8_t const* data, std::size_t size, std::shared_ptr<qzsdk::ICoreObject>& out) {
    std::shared_ptr<qzsdk::IEDeserializer> deserializer;
    content()->getDeserializer(deserializer);
    std::shared_ptr<qzsdk::ICoreObjectID> id;
    qzsdk::ICoreObjectID::getInstance("fuzz", id);
    auto stream =
        std::make_shared<qzio::__SimpleIStream_Buffer>(data, static_cast<unsigned>(size), true);
    return deserializer->deserialize(stream, id, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Inputs above 1,048,576 bytes are passed over, which also keeps the cast of the size to
    // unsigned in read() lossless.
    if (size > (1u << 20) || !content()) return 0;
    std::shared_ptr<qzsdk::ICoreObject> element;
    if (read(data, size, element) != 0 || !element) return 0;
    std::shared_ptr<qzsdk::IESerializer> serializer;
    content()->getSerializer(serializer);
    std::shared_ptr<qzio::__ISimpleOStream> stream;
    if (serializer->serialize(element, stream) != 0) return 0;
    auto* buffer = dynamic_cast<qzio::__SimpleOStream_SharedBuffer*>(stream.get());
    // The written bytes can only be reached through this buffer class, so any other stream is
    // reported as a crash.
    if (buffer == nullptr) __builtin_trap();
    auto const& bytes = *buffer->getBuffer();
    std::shared_ptr<qzsdk::ICoreObject> again;
    // The result is ignored: the second read is there to expose crashes, not to compare the
    // elements. The bytes belong to the stream's buffer, so stream must live until it ends.
    read(bytes.data(), bytes.size(), again);
    return 0;
}
