// Functions over the book's own objects: structures by id and type, pruning structure trees,
// properties found in a subtree, child structures, the last position of a structure, and the
// order of position sets. None of them touches the container tree.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {
class IBookNavigationInfo;
class IMetadata;
class __Paragraph;
class __PositionSet;
class IContentIterator;
class IDigitalBook;
class IStructure;
class __PropertyList;
}  // namespace qzsdk

namespace SDKUtils {

using StructurePtr = std::shared_ptr<qzsdk::IStructure>;

// The element id of a structure: its id property, else the id the book gave it.
qzsdk::ElementID getStructureId(qzsdk::IStructure& structure);

// The structure with the id in the book's default reading order; throws the renderer's
// exception with the failing step's location on any book error.
StructurePtr getStructureByID(qzsdk::IDigitalBook* book, qzsdk::ElementID id);
// The structure named by main_content_id; empty when unset or of another type.
StructurePtr getMainContentStructure(qzsdk::IDigitalBook* book, qzsdk::IStructure& structure);
// Breadth first below the structure (the structure itself excluded).
StructurePtr findDescendantByType(qzsdk::IStructure& structure, qzsdk::SymbolID type);
StructurePtr findDescendantByID(qzsdk::IStructure& structure, qzsdk::ElementID id);
// A copy of the structure tree without the subtrees whose property matches an exclusion
// (name, value); empty when the structure itself is excluded. The copies share nothing
// with the original but their content elements.
StructurePtr filterStructure(
    qzsdk::IStructure& structure,
    const std::vector<std::pair<qzsdk::PropertyName, qzsdk::PropertyValue>>& exclusions);
// Removes every child structure with the id, at any depth, with its subtree.
void removeDescendantsByID(qzsdk::IStructure& structure, qzsdk::ElementID id);
// The property from the structure (inherited values count), else the first set value found
// depth first below it; unset when none.
qzsdk::PropertyValue findPropertyInStructure(qzsdk::IStructure& structure,
                                             qzsdk::PropertyName name);
void copyPropertyIfPresent(qzsdk::PropertyName name, const qzsdk::__PropertyList& from,
                           qzsdk::__PropertyList& to);
// Removes ignore from every descendant; true when a removed value was true.
bool clearIgnoreFlags(qzsdk::IStructure& structure);
bool hasChildStructures(qzsdk::IStructure& structure);
StructurePtr getFirstChildStructure(qzsdk::IStructure& structure);
StructurePtr getLastChildStructure(qzsdk::IStructure& structure);
// Looks the structure with the id up among the structures embedded in the paragraph's text;
// the offset (when asked) is the entry's character offset when it is a plain number, else 0.
bool findEmbeddedStructure(qzsdk::ElementID id, const qzsdk::__Paragraph& paragraph,
                           uint32_t* offset);
// The position of the default navigation's landmark of that type (for example cover_page).
bool getLandmarkPosition(qzsdk::IDigitalBook* book, qzsdk::SymbolID landmarkType,
                         qzsdk::Position& position);
// Whether the position shows the element of the book's cover_page landmark.
bool isInCoverPage(qzsdk::IBookNavigationInfo& navigation, const qzsdk::Position& position);
bool isInCoverPage(qzsdk::IDigitalBook* book, const qzsdk::Position& position);
// The positions of one structure and its subtree in one section; empty on any error.
std::shared_ptr<qzsdk::__PositionSet> getStructurePositionSet(qzsdk::IDigitalBook* book,
                                                              qzsdk::SymbolID section,
                                                              qzsdk::ElementID id);
// A list whose first property-list element has alt_content.
bool hasAltContent(const qzsdk::PropertyValue& value);
// The character length of the structure's text minus one; 0 without text.
uint32_t getLastTextOffset(qzsdk::IStructure& structure);
// The last position of the iterator's current structure and its subtree; 0.
int findLastPosition(qzsdk::IContentIterator& iterator, qzsdk::Position& out);
// A periodical of the first generation: content type "MAGZ" without the second-generation
// entry of the title metadata. The book metadata is handed out when asked.
bool isLegacyPeriodical(qzsdk::IDigitalBook* book,
                        std::shared_ptr<qzsdk::IMetadata>* metadata = nullptr);
// The first value of the key in the book's title metadata ("pruvet_title_metadata"); false
// when the book, the category, the key or its value is missing.
bool getTitleMetadatum(qzsdk::IDigitalBook* book, const char* key, qzsdk::PropertyValue& out);
// Strict lexicographic order of two position sets.
bool positionSetLess(const qzsdk::__PositionSet& a, const qzsdk::__PositionSet& b);

}  // namespace SDKUtils
