// Result codes of the data-structure layer.
#pragma once

namespace qzds {

constexpr int kOk = 0;
constexpr int kInvalidArgument = static_cast<int>(0x81000001u);
constexpr int kPropertyNotPresent = static_cast<int>(0x81000002u);
constexpr int kStringNotInTable = static_cast<int>(0x81000003u);
constexpr int kWrongKind = static_cast<int>(0x81000004u);

}  // namespace qzds
