// List markers from a book: any style, item number, custom counter and marker template; the
// marker stays within its bytes and never cuts a character of the template.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "qz/render/content/ListStyle.h"
#include "qzsdk/SymbolIDs.h"

namespace {

// Builds list markers from fuzz input and traps when one breaks its length limits. Byte 0 picks a
// style, bytes 1 to 4 are the item number, byte 5 the counter type and the rest the template. The
// same number and template go to the style factory, which may return no marker, and to the custom
// counter.
constexpr qzsdk::SymbolID kFuzzListStyles[] = {
    qzsdk::qzSymbol("numeric"),     qzsdk::qzSymbol("roman_lower"), qzsdk::qzSymbol("roman_upper"),
    qzsdk::qzSymbol("alpha_lower"), qzsdk::qzSymbol("alpha_upper"), qzsdk::qzSymbol("arabic_indic"),
    qzsdk::qzSymbol("persian"),     qzsdk::qzSymbol("disc"),        qzsdk::qzSymbol("square"),
    qzsdk::qzSymbol("circle"),      qzsdk::qzSymbol("image"),       qzsdk::qzSymbol("none"),
    qzsdk::qzSymbol("null"),
};

void checkMarker(const qz::ListStyleAbstract& marker) {
    // The text may be shorter than the stated length, as when it holds a zero byte, but not
    // longer.
    if (marker.getLength() < 0 || marker.getLength() > qz::ListStyleAbstract::kMaxText ||
        std::strlen(marker.getText()) > static_cast<size_t>(marker.getLength())) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const qzsdk::SymbolID style = kFuzzListStyles[data[0] % std::size(kFuzzListStyles)];
    int32_t number = 0;
    std::memcpy(&number, data + 1, sizeof number);
    // The signed remainder spans -8 to 8, so negative types are tried too: byte 0xff gives -1.
    const int counterType = static_cast<int8_t>(data[5]) % 9;
    const std::string_view markerTemplate(reinterpret_cast<const char*>(data + 6), size - 6);
    if (auto marker = qz::ListStyleAbstract::create(style, number, markerTemplate)) {
        checkMarker(*marker);
    }
    qz::ListStyleCustomCounter counter(number, markerTemplate, counterType);
    checkMarker(counter);
    return 0;
}
