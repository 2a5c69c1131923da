// Name tables of protocol states and causes, their lookup and the report's appending rule.
#include <stdio.h>

#include "report_internal.h"
#include "wanmodem/wabs.h"

namespace {

struct Pair {
    int value;
    const char* name;
};

struct Table {
    const Pair* pairs;
    size_t count;
};

#define TABLE(...)                               \
    [] {                                         \
        static const Pair p[] = {__VA_ARGS__};   \
        return Table{p, sizeof p / sizeof p[0]}; \
    }()

const Table& tableAt(int index) {
    static const Table tables[] = {
        TABLE({0, "NOT_AVAILABLE"}, {1, "ACCEPTED"}, {2, "REJECTED"}),
        TABLE({0, "No Service"}, {1, "Limited"}, {2, "In Service"}),
        TABLE(
            {0, "None"}, {2, "IMSI_UNKNOWN_IN_HLR"}, {3, "ILLEGAL_MS"}, {4, "IMSI_UNKNOWN_IN_VLR"},
            {5, "IMEI_NOT_ACCEPTED"}, {6, "ILLEGAL_ME"}, {7, "GPRS_SERVICES_NOT_ALLOWED"},
            {8, "GPRS_SERVICES_AND_NON_GPRS_SERVICES_NOT_ALLOWED"},
            {9, "MS_IDENTITY_CANNOT_BE_DERIVED_BY_THE_NETWORK"}, {10, "IMPLICITLY_DETACHED"},
            {11, "PLMN_NOT_ALLOWED"}, {12, "LA_NOT_ALLOWED"}, {13, "NATIONAL_ROAMING_NOT_ALLOWED"},
            {14, "GPRS_SERVICES_NOT_ALLOWED_IN_THIS_PLMN"}, {15, "NO_SUITABLE_CELLS_IN_LA"},
            {16, "MSC_TEMPORARILY_NOT_REACHABLE"}, {17, "NETWORK_FAILURE"}, {20, "MAC_FAILURE"},
            {21, "SYNC_FAILURE"}, {22, "CONGESTION"}, {23, "GSM_AUTH_UNACCEPTED"},
            {32, "SERVICE_OPTION_NOT_SUPPORTED"}, {33, "REQUESTED_SERVICE_NOT_SUBSCRIBED"},
            {34, "SERVICE_OPTION_OUT_OF_ORDER"}, {38, "CALL_CANNOT_BE_IDENTIFIED"},
            {40, "NO_PDP_CONTEXT_ACTIVATED"}, {48, "RETRY_UPON_ENTRY_INTO_A_NEW_CELL_MIN_VALUE"},
            {63, "RETRY_UPON_ENTRY_INTO_A_NEW_CELL_MAX_VALUE"},
            {95, "SEMANTICALLY_INCORRECT_MESSAGE"}, {96, "INVALID_MANDATORY_INFO"},
            {97, "MESSAGE_TYPE_NON_EXISTENT"}, {98, "MSG_TYPE_NOT_COMPATIBLE_WITH_PROTOCOL_STATE"},
            {99, "INFORMATION_ELEMENT_NON_EXISTENT"}, {100, "CONDITIONAL_IE_ERROR"},
            {101, "MSG_NOT_COMPATIBLE_WITH_PROTOCOL_STATE"}, {111, "PROTOCOL_ERROR_UNSPECIFIED"}),
        TABLE({0, "NULL"}, {3, "LOCATION_UPDATE_INITIATED"}, {5, "WAIT_FOR_OUTGOING_MM_CONNECTION"},
              {6, "CONNECTION_ACTIVE"}, {7, "DETACH_INITIATED"}, {8, "PROCESS_CM_SERVICE_PROMPT"},
              {9, "NETWORK_COMMAND"}, {10, "LOCATION_UPDATE_REJECTED"},
              {13, "WAIT_FOR_RR_CONNECTION_LU"}, {14, "WAIT_FOR_RR_CONNECTION_MM"},
              {15, "WAIT_FOR_RR_CONNECTION_IMSI_DETATCH"}, {17, "REESTABLISHMENT_INITIATED"},
              {19, "IDLE"}, {20, "WAIT_FOR_ADDITIONAL_OUTGOING_MM_CONNECTION"},
              {21, "WAIT_FOR_RR_CONNECTION_REESTABLISHMENT"}, {22, "WAIT_FOR_REESTABLISH_DECISION"},
              {23, "LOCATION_UPDATING_PENDING"}, {25, "RR_CONECTION_RELEASE_NOT_ALLOWED"}),
        TABLE({0, "NULL"}, {1, "NO_IMSI"}, {2, "PLMN_SEARCH"}, {3, "LIMITED_SERVICE"},
              {4, "ATTEMPTING_TO_UPDATE"}, {5, "LOCATION_UPDATE_NEEDED"}, {6, "NO_CELL_AVAILABLE"},
              {7, "PLMN_SEARCH_NORMAL_SERVICE"}, {8, "NORMAL_SERVICE"}),
        TABLE({0, "NULL"}, {1, "DEREGISTERED"}, {2, "REGISTERED_INITIATED"}, {3, "REGISTERED"},
              {4, "DEREGISTERED_INITIATED"}, {5, "ROUTING_AREA_UPDATING_INITIATED"},
              {6, "SERVICE_REQUEST_INITIATED"}),
        TABLE({0, "NORMAL_SERVICE"}, {1, "LIMITED_SERVICE"}, {2, "ATTACH_NEEDED"},
              {3, "ATTEMPTING_TO_ATTACH"}, {4, "NO_IMSI"}, {5, "NO_CELL_AVAILABLE"},
              {6, "PLMN_SEARCH"}, {7, "SUSPENDED"}, {8, "UPDATE_NEEDED"},
              {9, "ATTEMPTING_TO_UPDATE"}, {10, "ATTEMPTING_TO_UPDATE_MM"},
              {11, "IMSI_DETACH_INITIATED"}, {12, "NULL_SUBSTATE"}),
        TABLE({0, "INACTIVE"}, {1, "ACTIVE_PENDING"}, {2, "ACTIVE"}, {3, "MODIFY_PENDING"},
              {4, "INACTIVE_PENDING"}),
        TABLE({0, "None"}, {8, "OPERATOR_DETERMINED_BARRING"}, {25, "LLC_OR_SNDCP_FAILURE"},
              {26, "INSUFFICIENT_RESOURCES"}, {27, "MISSING_OR_UNKNOWN_APN"},
              {28, "UNKNOWN_PDP_ADDRESS_OR_PDP_TYPE"}, {29, "USER_AUTHENTICATION_FAILED"},
              {30, "ACTIVATION_REJECTED_BY_GGSN"}, {31, "ACTIVATION_REJECTED_UNSPECIFIED"},
              {32, "SERVICE_OPTION_NOT_SUPPORTED"}, {33, "REQ_SERVICE_OPTION_NOT_SUBSCRIBED"},
              {34, "SERVICE_OPTION_TEMP_OUT_OF_ORDER"}, {35, "NSAPI_ALREADY_USED"},
              {36, "REGULAR_DEACTIVATION"}, {37, "QOS_NOT_ACCEPTED"}, {38, "NETWORK_FAILURE"},
              {39, "REACTIVATION_REQUIRED"}, {40, "FEATURE_NOT_SUPPORTED"},
              {41, "SEMANTIC_ERROR_IN_TFT_OPR"}, {42, "SYNTACTICAL_ERROR_IN_TFT_OPR"},
              {43, "UNKNOWN_PDP_CONTEXT"}, {44, "SEMANTIC_ERRORS_IN_PACKET_FILTERS"},
              {45, "SYNTACTICAL_ERRORS_IN_PACKET_FILTERS"},
              {46, "PDP_CONTEXT_WITHOUT_TFT_ALREADY_ACTIVATED"}, {81, "INVALID_TID_VALUE"},
              {95, "SEMANTICALLY_INCORRECT_MESSAGE"}, {96, "INVALID_MANDATORY_INFORMATION"},
              {97, "MESSAGE_TYPE_NON_EXISTENT"},
              {98, "MSG_TYPE_NOT_COMPATIBLE_WITH_PROTOCOL_STATE"},
              {99, "INFORMATION_ELEMENT_NON_EXISTENT"}, {100, "CONDITIONAL_IE_ERROR"},
              {101, "MSG_NOT_COMPATIBLE_WITH_PROTOCOL_STATE"}, {111, "PROTOCOL_ERROR_UNSPECIFIED"},
              {112, "APN_RESTRICT_VAL_INCOMPAT_W_PDP_CTXT"}),
        TABLE({0, "GSM"}, {1, "WCDMA"}, {255, "INVALID"}),
        TABLE({0, "N/A"}, {1, "OFF"}, {2, "ON"}),
        TABLE({1, "GSM-850"}, {4, "EGSM-900"}, {8, "DCS-1800"}, {2, "PCS-1900"}, {64, "W-B-2100"},
              {32, "W-B-1900"}, {16, "W-B-850"}),
        TABLE({1, "WCDMA-PCS-1900-II"}, {2, "AWS-1700-IV"}, {4, "IMT-2K-I"}, {8, "WCDMA-800-VI"},
              {16, "WCDMA-850-V"}, {32, "WCDMA-1800-III"}, {64, "WCDMA-900-VIII"}),
        TABLE({8, "E/PGSM900"}, {9, "DCS1800"}, {10, "PCS1900"}, {11, "GSM850"}),
        TABLE({0, "DISCONNECTED"}, {1, "CONNECTING"}, {2, "CELL_FACH"}, {3, "CELL_DCH"},
              {4, "CELL_PCH"}, {5, "URA_PCH"}, {6, "WILDCARD"}, {7, "MAX"}),
        TABLE({1, "A"}, {2, "M"}, {3, "D"}),
        TABLE({0, "Automatic"}, {1, "Manual"}, {2, "Limited Service"}),
        TABLE({1, "EGPRS"}, {2, "HSDPA"}),
        TABLE({0, "Disabled"}, {1, "Enabled"}),
        TABLE({0, "G"}, {1, "W"}),
        TABLE({0, "G"}, {1, "W"}, {2, "GW"}),
        TABLE({0, "G"}, {1, "W"}, {2, "D_G"}, {3, "D_W"}),
        TABLE({0, "NO_CARD"}, {1, "INVALID_CARD"}, {2, "VALID_CARD"}, {3, "NOT_INIT"},
              {4, "NOT_READY"}, {5, "CARD_REINIT"}, {6, "AVAIL_CARD"}, {7, "ILLEGAL_CARD"}),
        TABLE({0, "PIN_UNKNOWN"}, {1, "PIN_DISABLED"}, {2, "PIN_ENABLED"}, {3, "PIN_VERIFIED"},
              {4, "PIN_BLOCKED"}, {5, "PIN_PERM_DISABL"}, {6, "PIN_NOT_VALID"},
              {7, "PIN_NOT_INIT"}),
    };
    return tables[index];
}

const Table& srvRejTable() {
    static const Table t =
        TABLE({0, "PS_PROC_STATUS_NA"}, {64, "SRV_STATUS"}, {64, "SRV_STATUS_SIG_NA"},
              {65, "SRV_STATUS_DATA_NA"}, {66, "SRV_STATUS_PAGING_NA"},
              {67, "SRV_STATUS_SECMODE_ACCEPTED"}, {68, "SRV_STATUS_ACCEPTED"},
              {69, "SRV_STATUS_REJ"}, {70, "SRV_STATUS_TIMEOUT"}, {71, "SRV_STATUS_NA"},
              {128, "UE_GPRS_DETACH"}, {129, "UE_GPRS_DETACH_PWRDOWN"}, {130, "UE_DETACH_ACC"},
              {192, "NW_DETACH"}, {193, "NW_DETACH_REATTACH_REQ"},
              {194, "NW_DETACH_REATTACH_NOT_REQ"}, {195, "NW_DETACH_IMSI_DETACH"});
    return t;
}

const Table& pdpForbiddenTable() {
    static const Table t = TABLE({0, "P"}, {1, "F"});
    return t;
}

#undef TABLE

const char* prv_enum_lookup(const Table* t, int value) {
    if (!t) return "N/A";
    if (value >= 0 && static_cast<size_t>(value) < t->count && t->pairs[value].value == value) {
        return t->pairs[value].name;
    }
    for (size_t i = 0; i < t->count; ++i) {
        if (t->pairs[i].value == value) return t->pairs[i].name;
    }
    return "Null";
}

}  // namespace

namespace wanmodem {

void Appender::add(const char* format, ...) {
    if (!usable()) return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(pos, space, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) >= space) {
        space = 0;
        return;
    }
    pos += n;
    space -= static_cast<size_t>(n);
}

const char* enumName(int table, int value) {
    if (table == kTabSrvRejStatus) return prv_enum_lookup(&srvRejTable(), value);
    if (table == kTabPdpForbidden) return prv_enum_lookup(&pdpForbiddenTable(), value);
    if (table < 0 || table > 23) return prv_enum_lookup(nullptr, value);
    return prv_enum_lookup(&tableAt(table), value);
}

int32_t partI16(const uint8_t* p, size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[at] | (p[at + 1] << 8)));
}
uint32_t partU16(const uint8_t* p, size_t at) {
    return static_cast<uint32_t>(p[at] | (p[at + 1] << 8));
}
uint32_t partU32(const uint8_t* p, size_t at) {
    return partU16(p, at) | (partU16(p, at + 2) << 16);
}
int32_t partI32(const uint8_t* p, size_t at) {
    return static_cast<int32_t>(partU32(p, at));
}

}  // namespace wanmodem

extern "C" {

const char* vesk_module_enum_to_str(int table, int value) {
    if (table > 25) return "Invalid Map";
    if (table >= 24 || table < 0) return "N/A";
    return wanmodem::enumName(table, value);
}

}  // extern "C"
