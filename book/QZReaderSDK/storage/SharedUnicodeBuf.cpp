// Edits of the SDK text buffer, with the data layer's codes turned into the SDK's.
#include "storage/SharedUnicodeBuf.h"

#include "qzds/Results.h"

namespace qzsdk {

// Only the four listed data-layer errors keep a meaning of their own; other nonzero results reach
// the client as 1, so a new code needs its own case.
int SharedUnicodeBuf::toSdkResult(int dataResult) {
    switch (dataResult) {
        case 0:
            return 0;
        case qzds::kInvalidArgument:
            return 38;
        case qzds::kPropertyNotPresent:
            return 13;
        case qzds::kStringNotInTable:
            return 2;
        case qzds::kWrongKind:
            return 19;
        default:
            return 1;
    }
}

int SharedUnicodeBuf::insertText(std::uint8_t const* data, unsigned length, unsigned charOffset,
                                 EncodingType encoding) {
    // The qualified name reaches the base's edit; unqualified, the call would find this method
    // again and never return.
    return toSdkResult(qzds::SharedUnicodeBuf::insertText(data, length, charOffset, encoding));
}

int SharedUnicodeBuf::deleteText(unsigned charOffset, unsigned count) {
    return toSdkResult(qzds::SharedUnicodeBuf::deleteText(charOffset, count));
}

}  // namespace qzsdk
