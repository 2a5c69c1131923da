// Serialized positions come back from bookmarks and annotations: arbitrary bytes, and the
// same bytes read as Base64 text, must deserialize or be refused without reading astray.
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/BookFactory.h"
#include "qzsdk/SerializedPosition.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzsdk::BookFactory::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    qzsdk::Position position;
    qzsdk::__SerializedPosition bytes(data, static_cast<unsigned>(size));
    if (bytes.deserialize(position) == 0) {
        // What was read serializes again and reads back to the same element.
        qzsdk::__SerializedPosition again(&position);
        qzsdk::Position back;
        if (!again.getBytes().empty() && again.deserialize(back) == 0 &&
            back.getElementID() != position.getElementID()) {
            __builtin_trap();
        }
    }
    std::string text(reinterpret_cast<char const*>(data), size);
    qzsdk::__SerializedPosition fromText(text.c_str());
    fromText.deserialize(position);
    fromText.encodeString();
    return 0;
}
