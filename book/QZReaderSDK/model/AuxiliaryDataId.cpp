#include "model/VZTObject.h"

namespace qzsdk {

int auxiliaryDataSymbol(std::shared_ptr<IAuxiliaryData> const& data, SymbolID& out) {
    (void)data;
    (void)out;
    // Auxiliary-data objects are not built by this library yet.
    return 1;
}

}  // namespace qzsdk
