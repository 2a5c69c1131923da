// Transport flags of transfer requests.
#include "transfer_transport.h"

#include <plog.h>

#include <cstring>

namespace tmd_detail {

void writeTransportFlags(sipc::Sipc* bus, SipcHasharrayHandleStruct* array, int index,
                         const char* excluded, const char* component) {
    if (!excluded || !*excluded) {
        plog_debug(0, "%s:setTransportMethod:excludedTransports=Invalid:", component);
        bus->putHasharrayInt(array, index, "transport_any", 1);
        return;
    }
    bool noWan = strstr(excluded, "WAN") != nullptr;
    bool noWifi = strstr(excluded, "WIFI") != nullptr;
    plog_debug(0, "%s:setTransportMethod:excludedTransports=%s:", component,
               noWan ? "WAN" : "NOTWAN");
    plog_debug(0, "%s:setTransportMethod:excludedTransports=%s:", component,
               noWifi ? "WIFI" : "NOTWIFI");
    bus->putHasharrayInt(array, index, "transport_wan", noWan ? 0 : 1);
    bus->putHasharrayInt(array, index, "transport_wifi", noWifi ? 0 : 1);
}

}  // namespace tmd_detail
