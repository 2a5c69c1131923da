// The page record's construction and destruction (the restore point dies with the record).
#include "qz/render/document/PageRecord.h"

#include "qz/render/document/LayoutStateRecord.h"

namespace qz {

PageRecord::PageRecord() = default;
PageRecord::~PageRecord() = default;

}  // namespace qz
