// Registry queries: each answers a string list of the first result column.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "reg_log.h"
#include "registry.h"

// Runs fixed SELECT statements against an open registry, binding the caller's strings to the
// placeholders; the number passed before the list must match both the placeholders and the strings
// after it. A null handle is refused before null arguments, by a macro that returns from the
// function using it. The resulting list is a run of NUL-terminated strings ended by an empty one,
// and the caller frees it. The default look-up falls back on the full handler list, and the
// start-up and plain property look-ups are fixed cases of more general ones.
#define REG_CHECK_HANDLE(h) \
    if (!(h)) return REG_NULL_HANDLE

extern "C" int RegGetContentIds(RegHandle* handle, RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!list) return REG_NULL_PARAM;
    // DISTINCT because a content id has one row per interface and handler associated with it.
    return PrvRegUtilExecBind(handle->db, "SELECT DISTINCT contentId FROM associations;", 0, list);
}

extern "C" int RegGetHandlerIds(RegHandle* handle, RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!list) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db, "SELECT handlerId FROM handlerIds;", 0, list);
}

extern "C" int RegGetInterfaces(RegHandle* handle, const char* contentId, RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!contentId || !list) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db,
                              "SELECT DISTINCT interface FROM associations WHERE contentId = ?;", 1,
                              list, contentId);
}

extern "C" int RegGetMimeType(RegHandle* handle, const char* url, RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!url || !list) return REG_NULL_PARAM;
    const char* scheme = strstr(url, "://");
    if (!scheme) return REG_BAD_URL;
    const char* slash = strchr(scheme + 3, '/');
    if (!slash) return REG_BAD_URL;
    const char* path = slash + 1;
    size_t length = strcspn(path, "#?");
    const char* dot = nullptr;
    for (const char* p = path; p < path + length; ++p)
        if (*p == '.') dot = p;
    // Without an extension the call succeeds but leaves *list untouched, so callers should set it
    // to null beforehand.
    if (!dot) return REG_OK;
    char* ext = strndup(dot + 1, static_cast<size_t>(path + length - dot - 1));
    if (!ext) return REG_NO_MEMORY;
    int rc = PrvRegUtilExecBind(handle->db, "SELECT mimetype FROM mimetypes WHERE ext = ?;", 1,
                                list, ext);
    free(ext);
    return rc;
}

extern "C" int RegGetExtension(RegHandle* handle, const char* mimetype, RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!mimetype || !list) return REG_NULL_PARAM;
    // Types are keyed with their "MT:" prefix: "image/png" becomes "MT:image/png", while a
    // prefixed one is used as given.
    std::string key = strncmp(mimetype, "MT:", 3) == 0 ? mimetype : std::string("MT:") + mimetype;
    return PrvRegUtilExecBind(handle->db, "SELECT ext FROM extenstions WHERE mimetype = ?;", 1,
                              list, key.c_str());
}

extern "C" int RegGetAllHandlerIdsFor(RegHandle* handle, const char* contentId,
                                      const char* interface, RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!contentId || !interface || !list) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(
        handle->db, "SELECT handlerId FROM associations WHERE contentId = ? AND interface = ?;", 2,
        list, contentId, interface);
}

extern "C" int RegGetDefaultHandlerIdFor(RegHandle* handle, const char* contentId,
                                         const char* interface, RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!contentId || !interface || !list) return REG_NULL_PARAM;
    RegStringList found = nullptr;
    int rc = PrvRegUtilExecBind(handle->db,
                                "SELECT handlerId FROM associations WHERE defaultAssoc = 'true' "
                                "AND contentId = ? AND interface = ?;",
                                2, &found, contentId, interface);
    if (rc != REG_OK) return rc;
    // An empty first string means that no default is set; the empty list is then freed and every
    // handler of the pair is answered instead. Callers can therefore get several ids, none of them
    // a default.
    if (found[0] != '\0') {
        *list = found;
        return REG_OK;
    }
    free(found);
    *list = nullptr;
    return RegGetAllHandlerIdsFor(handle, contentId, interface, list);
}

extern "C" int RegGetStartupApp(RegHandle* handle, RegStringList* list) {
    return RegGetDefaultHandlerIdFor(handle, "none", "application", list);
}

extern "C" int RegGetPropertyValueV2(RegHandle* handle, const char* handlerId, const char* name,
                                     RegStringList* list, int mode) {
    REG_CHECK_HANDLE(handle);
    if (!handlerId || !name || !list) return REG_NULL_PARAM;
    // Mode 1 matches the name exactly; any other mode takes it as a LIKE pattern, where % and _
    // are wildcards. Values sort as text, descending, so "9" comes before "10".
    const char* sql = mode == 1 ? "SELECT value FROM properties WHERE handlerId = ? AND name = ?;"
                                : "SELECT value FROM properties WHERE handlerId = ? AND name LIKE "
                                  "? ORDER BY value DESC;";
    return PrvRegUtilExecBind(handle->db, sql, 2, list, handlerId, name);
}

extern "C" int RegGetPropertyValue(RegHandle* handle, const char* handlerId, const char* name,
                                   RegStringList* list) {
    return RegGetPropertyValueV2(handle, handlerId, name, list, 1);
}

extern "C" int RegGetAllPropertyKeysByHandler(RegHandle* handle, const char* handlerId,
                                              RegStringList* list) {
    REG_CHECK_HANDLE(handle);
    if (!handlerId || !list) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db, "SELECT name FROM properties WHERE handlerId = ?;", 1,
                              list, handlerId);
}

#undef REG_CHECK_HANDLE
