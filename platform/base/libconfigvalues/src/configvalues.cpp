// Reading and writing the dynamic configuration values through the application registry.
#include "configvalues.h"

#include <stdlib.h>

#include <plog.h>

// This library's own mask word; the host's definition takes its place when it exports one.
__attribute__((weak)) uint32_t g_vexo33_log_mask = 0;

namespace {

// A value under the handler, or null; the first string of an empty text counts as none.
RegStringList lookup(RegHandle* reg, const char* handler, const char* key, int mode) {
    RegStringList list = nullptr;
    if (RegGetPropertyValueV2(reg, handler, key, &list, mode) != REG_OK) {
        plog_warn(
            "libconfigfetch:GetDynamicConfigValueWarning:reason="
            "appRegCallFailedOnDynamicNamespace:");
        return nullptr;
    }
    if (list && list[0] != '\0') return list;
    free(list);
    return nullptr;
}

}  // namespace

extern "C" int getDynConfigValue(const char* key, RegStringList* value, int mode, int defaults) {
    if (!key || !value) {
        plog_error("libconfigfetch:GetDynamicConfigValueFailed:reason=nullParam:");
        return DYNCONFIG_NULL_PARAM;
    }
    RegHandle* reg = nullptr;
    if (RegOpenRegistry(&reg) != REG_OK) {
        plog_error("libconfigfetch:GetDynamicConfigValueFailed:reason=RegOpenRegistryFailed:");
        return DYNCONFIG_OPEN_FAILED;
    }
    RegStringList found = lookup(reg, DYNCONFIG_CURRENT, key, mode);
    if (!found && defaults) {
        plog_debug(0,
                   "libconfigfetch:GetDynamicConfigValue::Could not find dynamic value, "
                   "looking for default.");
        found = lookup(reg, DYNCONFIG_DEFAULTS, key, mode);
        if (!found)
            plog_debug(0, "libconfigfetch:GetDynamicConfigValue:reason=missingValue,key=%s:", key);
    }
    RegCloseRegistry(reg);
    if (!found) return DYNCONFIG_NO_VALUE;
    *value = found;
    return DYNCONFIG_OK;
}

extern "C" int getDynamicConfigValue(const char* key, RegStringList* value) {
    return getDynConfigValue(key, value, 1, 1);
}

extern "C" int getOverrideDynamicConfigValue(const char* key, RegStringList* value) {
    return getDynConfigValue(key, value, 1, 0);
}

extern "C" int getDynamicConfigValueV2(const char* key, RegStringList* value, int mode) {
    return getDynConfigValue(key, value, mode, 1);
}

extern "C" int setDynamicConfigValue(const char* key, const char* value) {
    if (!key) {
        plog_error("libconfigfetch:SetDynamicConfigValueFailed:reason=nullParam:");
        return DYNCONFIG_NULL_PARAM;
    }
    RegHandle* reg = nullptr;
    if (RegOpenRegistry(&reg) != REG_OK) {
        plog_error("libconfigfetch:SetDynamicConfigValueFailed:reason=RegOpenRegistryFailed:");
        return DYNCONFIG_OPEN_FAILED;
    }
    int result = DYNCONFIG_OK;
    if (value) {
        if (RegSetPropertyValue(reg, DYNCONFIG_CURRENT, key, value) != REG_OK) {
            plog_error(
                "libconfigfetch:SetDynamicConfigValueFailed:reason=RegSetPropertyValueFailed:");
            result = DYNCONFIG_STORE_FAILED;
        }
    } else if (RegRemoveProperty(reg, DYNCONFIG_CURRENT, key) != REG_OK) {
        plog_error("libconfigfetch:SetDynamicConfigValueFailed:reason=RegRemovePropertyFailed:");
        result = DYNCONFIG_REMOVE_FAILED;
    }
    RegCloseRegistry(reg);
    return result;
}
