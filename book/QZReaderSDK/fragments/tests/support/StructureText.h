// The text a built structure holds, as the tests and fuzz targets of text ends count it.
#pragma once

namespace qzsdk {
class IStructure;
}

namespace fragtest {

// The characters of the structure's text elements together; -1 when it holds another element.
long long textCharacters(qzsdk::IStructure& structure);

}  // namespace fragtest
