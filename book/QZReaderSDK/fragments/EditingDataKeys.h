// The keys of the editing data that the canonical writer appends to a book written for
// later editing.
#pragma once

#include <string_view>

namespace qzsdk::editing {

// Annotation of the editing-data struct.
inline constexpr std::string_view kEditingData = "mvzt_editing_data";
// Field: list of the ids of the attached objects (only when there is at least one).
inline constexpr std::string_view kAttachedObjects = "attached_objects";
// Field: struct mapping object names to object ids.
inline constexpr std::string_view kNameIdMap = "name_mvzt_id_map";
// Field: struct whose field names are the decimal text of element ids, mapping them to
// object ids.
inline constexpr std::string_view kPositionIdMap = "position_id_mvzt_id_map";
// Field: the largest element id of that map (only when the map is not empty).
inline constexpr std::string_view kLastElementId = "last_element_id";
// Field holding an object's id inside each identified object.
inline constexpr std::string_view kObjectId = "mvzt_id";

}  // namespace qzsdk::editing
