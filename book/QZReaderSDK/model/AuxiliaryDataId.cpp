// The id symbol of an auxiliary-data object.
#include "model/AuxiliaryData.h"
#include "model/VZTObject.h"

namespace qzsdk {

int auxiliaryDataSymbol(std::shared_ptr<IAuxiliaryData> const& data, SymbolID& out) {
    if (!data) return 1;
    std::shared_ptr<IVZTId> id;
    if (data->getVZTId(id) != 0 || !id) return 1;
    return id->getSymbol(out) == 0 ? 0 : 1;
}

}  // namespace qzsdk
