// Random identifiers (version-4 UUID texts) for unique file and directory names.
#pragma once

#include <string>

namespace qzio {

class UniqueIDGenerator {
public:
    // 0 with out set to 36 lower-case characters such as
    // "1b4e28ba-2fa1-4d2e-883f-0016d3cca427".
    static int getUniqueID(std::string& out);
};

}  // namespace qzio
