// Notifications with any keys and values become statuses (or are refused) without harm.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "tmd_transfer.h"

namespace {

// Lines "h key=value" fill hash h (0 to 2); a value of digits is put as an integer.
void fillNotification(SipcHasharrayHandleStruct* array, const std::string& text) {
    // Lines are cut at newlines and a last line without one still counts. Setting at to end + 1
    // moves past the end of the text after the last line, which ends the loop.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t eq = line.find('=');
        // A length of at least 3 keeps the substr at position 2 in range. "0 =" passes with an
        // empty key and an empty value.
        if (line.size() < 3 || eq == std::string::npos || line[0] < '0' || line[0] > '2') continue;
        int hash = line[0] - '0';
        std::string key = line.substr(2, eq - 2), value = line.substr(eq + 1);
        // At most nine characters pass, so 999999999 still fits an int. A text such as "1-2" also
        // counts as a number, and atoi reads it as 1.
        bool number = !value.empty() && value.size() < 10 &&
                      value.find_first_not_of("-0123456789") == std::string::npos;
        if (number)
            SipcHasharrayPutInt(array, hash, key.c_str(), atoi(value.c_str()));
        else
            SipcHasharrayPutString(array, hash, key.c_str(), value.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SipcHandleStruct* handle = SipcOpen("com.test.transferfuzz");
    SipcHasharrayHandleStruct* array = SipcHasharrayNew(handle);
    int index = 0;
    // The first byte also belongs to the first line: '0' is 48 and gives one hash, '1' gives two
    // and '2' gives three.
    int hashes = size > 0 ? 1 + data[0] % 3 : 1;
    for (int i = 0; i < hashes; ++i) SipcHasharrayAddHash(array, &index);
    fillNotification(array, std::string(reinterpret_cast<const char*>(data), size));
    int status = 0;
    SipcHasharrayGetInt(array, 0, "status", &status);
    unsigned int code = 0;
    // An unknown status gives null, which delete accepts, so both outcomes end here.
    delete tmd::TransferServiceImpl::createDetailTransferStatus(
        array, sipc::SipcImpl::getInstance(), 1, status, &code);
    SipcHasharrayDestroy(array);
    return 0;
}
