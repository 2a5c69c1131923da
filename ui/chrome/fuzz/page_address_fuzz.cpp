// Fuzzes the addresses a page asks its view for: whether each is one of the view's own pages,
// below a folder of real files (here the system's /usr, read only).
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "page_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = pageaddr::realFolder("/usr");
    // The address follows "file://" and the folder, or stands alone when the first byte is odd.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string uri = size && (data[0] & 1) ? text.substr(1) : "file://" + folder + text;
    (void)pageaddr::isBelow(folder, uri.c_str());
    return 0;
}
