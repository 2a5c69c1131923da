// The text a built structure holds, as the tests and fuzz targets of text ends count it.
#include "StructureText.h"

#include "model/ParagraphElement.h"
#include "model/Structure.h"

namespace fragtest {

long long textCharacters(qzsdk::IStructure& structure) {
    long long characters = 0;
    for (auto const& element : structure.getContentElements()) {
        if (element->myType() != qzsdk::ParagraphElement::kText) return -1;
        characters += static_cast<qzsdk::TextElement const&>(*element).getText().charLength();
    }
    return characters;
}

}  // namespace fragtest
