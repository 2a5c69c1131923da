// Prompting helpers: switching the radio on and choosing a Wi-Fi network.
#include <plog.h>

#include "conutils.h"
#include "conutils_internal.h"

extern "C" {

int ConTurnOnWifi(void) {
    if (showTurnOnDialog() != 0) return 0;
    return ConSetWirelessEnabled(1) ? 1 : 0;
}

int ConShowWifiNetworks(void) {
    int state = ConWirelessEnabled();
    bool chooseRestricted = conutils_detail::policyRestricts(conutils_detail::kPolicyChooseWifi);
    if (!state && !chooseRestricted &&
        !conutils_detail::policyRestricts(conutils_detail::kPolicyToggleWireless)) {
        ConTurnOnWifi();
        state = ConWirelessEnabled();
    }
    bool show = state && !chooseRestricted;
    plog_info("conutils:ConViewWifiNetworks::will show the scan list? : %s", show ? "yes" : "no");
    if (!show) return 0;
    while (handleWifiResponse(CON_PROMPT_ALL, showWifiDialog(1, 0)) == CON_CAPTIVE_CANCELLED) {
    }
    return state;
}

int ConShowWifiPopup(void) {
    return showWifiDialog(0, 1);
}

}  // extern "C"
