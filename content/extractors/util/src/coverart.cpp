// Covers to thumbnails: the size the cover-art service asks for, covers it downloads, covers
// embedded in books, thumbnail retries for existing items and their removal with the item.
#include <fcntl.h>
#include <plog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extractutil.h"
#include "extractutil_internal.h"

namespace {

constexpr const char* kCoverArt = "com.vexo33.coverArtService";

// Reads the thumbnail size from the cover-art service; false on any failure.
bool coverDimensions(SipcHandleStruct** handle, int* width, int* height) {
    if (!handle || !*handle) {
        plog_error("fetch_dimensions_from_coverart_service:NullSipcHandle::");
        return false;
    }
    SipcHasharrayHandleStruct* request = SipcHasharrayNew(*handle);
    if (!request) {
        plog_error("fetch_dimensions_from_coverart_service:NullHashArrayRequest::");
        return false;
    }
    int index = 0;
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus status = SipcHasharrayAddHash(request, &index);
    bool ok = false;
    if (status != 0) {
        plog_error("fetch_dimensions_from_coverart_service:HashArrayAddFailed:status=%d:",
                   static_cast<int>(status));
    } else if ((status = SipcAccessHasharrayProperty(*handle, kCoverArt, "getCoverDimensions",
                                                     request, &reply)) != 0) {
        plog_error(
            "fetch_dimensions_from_coverart_service:AccessHashArrayPropertyFailed:status=%d:",
            static_cast<int>(status));
    } else if (!reply) {
        plog_warn("fetch_dimensions_from_coverart_service:NullResponseFromCoverArtService::");
    } else if ((status = SipcHasharrayGetInt(reply, 0, "width", width)) != 0) {
        plog_error(
            "fetch_dimensions_from_coverart_service:hashArrayGetIntFailedForWidth:status=%d:",
            static_cast<int>(status));
    } else if ((status = SipcHasharrayGetInt(reply, 0, "height", height)) != 0) {
        plog_error(
            "fetch_dimensions_from_coverart_service:hashArrayGetIntFailedForHeight:status=%d:",
            static_cast<int>(status));
    } else if (static_cast<unsigned>(*width) <= EXTRACTOR_THUMB_MAX_WIDTH &&
               static_cast<unsigned>(*height) < EXTRACTOR_THUMB_MAX_HEIGHT + 1) {
        ok = true;
    } else {
        plog_error(
            "fetch_dimensions_from_coverart_service:OutOfRangeDimensionsFromCoverArtService:status="
            "%d,width=%d,maxWidth=%d,height=%d,maxHeight=%d:",
            0, *width, EXTRACTOR_THUMB_MAX_WIDTH, *height, EXTRACTOR_THUMB_MAX_HEIGHT);
    }
    SipcHasharrayDestroy(request);
    if (reply) SipcHasharrayDestroy(reply);
    return ok;
}

// A thumbnail path that lies in the thumbnail folder.
bool insideThumbnails(const char* path) {
    char resolvedFolder[PATH_MAX], resolvedPath[PATH_MAX];
    const std::string folder = extractutil::devicePath(extractutil::kThumbnailFolder);
    errno = 0;
    if (!path || !realpath(folder.c_str(), resolvedFolder)) return false;
    if (!realpath(path, resolvedPath)) return false;
    const size_t n = strlen(resolvedFolder);
    return strncmp(resolvedPath, resolvedFolder, n) == 0 && resolvedPath[n] == '/';
}

}  // namespace

extern "C" char* extractor_resize_thumbnail_cover_art(SipcHandleStruct** handle, const char* path,
                                                      int reserved) {
    int width = 0, height = 0;
    if (!coverDimensions(handle, &width, &height)) {
        plog_error("ExtractorUtil:ResizeThumbnail:ErrorInFetchingThumbnailDimensions:");
        width = EXTRACTOR_THUMB_MAX_WIDTH;
        height = EXTRACTOR_THUMB_MAX_HEIGHT;
    }
    return extractor_resize_thumbnail(path, width, height, reserved);
}

extern "C" char* construct_thumbnail_uri(SipcHandleStruct** handle, const unsigned char* data,
                                         size_t length, int reserved) {
    if (!data) return nullptr;
    const std::string folder = extractutil::devicePath(extractutil::kThumbnailFolder);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        plog_error(
            "ExtractorUtil:extract_thumbnail_failed:errno=%d,msg=%s,reason="
            "cannotCreateThumbDirectory:",
            errno, plog_errno_name(errno));
        return nullptr;
    }
    std::string path = folder + "thumbnail_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        plog_error(
            "ExtractorUtil:extract_thumbnail_failed:errno=%d,msg=%s,reason=cannotCreateTempFile:",
            errno, plog_errno_name(errno));
        return nullptr;
    }
    fchmod(fd, 0644);
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, data + done, length - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done != length) {
        plog_error("ExtractorUtil:extract_thumbnail_failed:errno=%d,msg=%s,reason=writeFailed:",
                   errno, plog_errno_name(errno));
        close(fd);
        unlink(path.c_str());
        return nullptr;
    }
    fsync(fd);
    close(fd);
    return extractor_resize_thumbnail_cover_art(handle, path.c_str(), reserved);
}

extern "C" char* extract_thumbnail_from_coverart_service(SipcHandleStruct** handle,
                                                         const char* cdeKey, const char* cdeType,
                                                         int isForced) {
    if (!handle || !*handle || !cdeKey) return nullptr;
    SipcHasharrayHandleStruct* request = SipcHasharrayNew(*handle);
    if (!request) {
        plog_error("extract_thumbnail_from_coverart_service:NullHashArrayRequest:cdeKey=%s:",
                   cdeKey);
        return nullptr;
    }
    char* result = nullptr;
    int index = 0;
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus status = SipcHasharrayAddHash(request, &index);
    if (status != 0) {
        plog_error(
            "extract_thumbnail_from_coverart_service:HashArrayAddFailed:cdeKey=%s,status=%d:",
            cdeKey, static_cast<int>(status));
    } else if ((status = SipcHasharrayPutString(request, index, "vuvi", cdeKey)) != 0) {
        plog_error(
            "extract_thumbnail_from_coverart_service:HashArrayPutFailed:cdeKey=%s,status=%d:",
            cdeKey, static_cast<int>(status));
    } else if (cdeType &&
               (status = SipcHasharrayPutString(request, index, "cdeType", cdeType)) != 0) {
        plog_error(
            "extract_thumbnail_from_coverart_service:HashArrayPutFailed:cdeType=%s,status=%d:",
            cdeType, static_cast<int>(status));
    } else if ((status = SipcHasharrayPutString(request, index, "isForced",
                                                isForced ? "true" : "false")) != 0) {
        plog_error(
            "extract_thumbnail_from_coverart_service:HashArrayPutFailed:is_forced=%d,status=%d:",
            isForced, static_cast<int>(status));
    } else {
        plog_debug(
            0, "extract_thumbnail_from_coverart_service:CallingCoverArtService:cdeKey=%s:", cdeKey);
        status =
            SipcAccessHasharrayProperty(*handle, kCoverArt, "downloadCoverArt", request, &reply);
        const char* path = nullptr;
        if (status != 0)
            plog_error(
                "extract_thumbnail_from_coverart_service:AccessHashArrayPropertyFailed:cdeKey=%s,"
                "status=%d:",
                cdeKey, static_cast<int>(status));
        else if (!reply)
            plog_warn(
                "extract_thumbnail_from_coverart_service:NullResponseFromCoverArtService:cdeKey=%"
                "s:",
                cdeKey);
        else if ((status = SipcHasharrayGetString(reply, 0, "coverArtPath", &path)) != 0 || !path)
            plog_error(
                "extract_thumbnail_from_coverart_service:hashArrayGetStringFailed:cdeKey=%s,status="
                "%d:",
                cdeKey, static_cast<int>(status));
        else
            result = strdup(path);
    }
    SipcHasharrayDestroy(request);
    if (reply) SipcHasharrayDestroy(reply);
    return result;
}

extern "C" char* update_thumbnail_for_entry(void* context, const char* uuid, const char* path,
                                            int replace, extractor_thumbnail_fn extract) {
    if (!path || !uuid || !extract) return nullptr;
    char* current = scanner_update_thumb_retry_count(uuid);
    if (!current) return nullptr;
    plog_debug(0, "ExtractorUtil:updateThumbnail:path=%s,uuid=%s,thumb=%s:", path, uuid, current);
    if (current[0] == '/') {
        if (!replace) {
            plog_info(
                "ExtractorUtil:updateThumbnail:uuid=%s:Thumbnail re-used (no replace request).",
                uuid);
            return current;
        }
        const int err = extractor_remove_thumbnail_file(current);
        if (err != 0 && err != ENOENT) {
            plog_warn(
                "ExtractorUtil:updateThumbnail:uuid=%s:Thumbnail failed to delete before update",
                uuid);
            if (err == ESTALE) {
                free(current);
                return nullptr;
            }
        }
        if (scanner_reset_thumb_retry_count(uuid) != 0) {
            plog_warn("ExtractorUtil:updateThumbnail:uuid=%s:failed to update metadata", uuid);
            free(current);
            return nullptr;
        }
    }
    free(current);
    char* made = extract(context, path);
    if (!made) {
        plog_warn("ExtractorUtil:updateThumbnail:uuid=%s:failed to extract thumbnail", uuid);
        return nullptr;
    }
    if (scanner_update_ccat_entry_with_thumbpath(uuid, made) != 0) {
        plog_warn("ExtractorUtil:updateThumbnail:uuid=%s,thumb=%s:failed to update metadata", uuid,
                  made);
        free(made);
        return nullptr;
    }
    plog_info("ExtractorUtil:updateThumbnail:uuid=%s,thumb=%s:Updated with Thumbnail", uuid, made);
    return made;
}

extern "C" int extractor_remove_thumbnail_file(const char* path) {
    // A missing file and a stale file handle are told apart from a path outside the folder:
    // the callers go on after the first and stop at the second.
    if (!insideThumbnails(path)) return errno == ENOENT || errno == ESTALE ? errno : EPERM;
    return unlink(path) == 0 ? 0 : errno;
}

extern "C" void delete_thumbnail_for_entry(const char* uuid) {
    char* thumbnail = extractor_get_thumbnail_for_uuid(uuid);
    if (!thumbnail) {
        plog_info(
            "ExtractorUtil:deleteThumbnail:uuid=%s:Did not find a Thumbnail URI, ignoring request.",
            uuid ? uuid : "");
        return;
    }
    const int err = extractor_remove_thumbnail_file(thumbnail);
    if (err != 0 && err != ENOENT)
        plog_warn("ExtractorUtil:deleteThumbnail:uuid=%s,thumb=%s:Remove of Thumbnail failed", uuid,
                  thumbnail);
    free(thumbnail);
}

extern "C" int should_remove_thumbnail_on_delete_entry(SipcHandleStruct** handle,
                                                       const char* uuid) {
    if (!handle || !*handle || !uuid) {
        plog_error(
            "ExtractorUtil:remove_thumbnail_on_delete_entry:error=nullSipcHandleOrUUID,status=0:");
        return 0;
    }
    int registered = 0;
    SipcStatus status = SipcGetIntProperty(*handle, "com.vexo33.quorinRegistrationService",
                                           "isRegistered", &registered);
    if (status != 0) {
        plog_error(
            "ExtractorUtil:remove_thumbnail_on_delete_entry:error=getIntPropertyFailed,status=%d:",
            static_cast<int>(status));
        return 0;
    }
    if (!registered) return 1;
    std::string cdeKey, cdeType;
    bool noEntries = false;
    if (!extractutil::queryStoreIds(uuid, &cdeKey, &cdeType, &noEntries)) {
        if (noEntries)
            plog_error(
                "ExtractorUtil:remove_thumbnail_on_delete_entry:error=ccatReturnedNoEntries,status="
                "0:");
        else
            plog_error(
                "ExtractorUtil:remove_thumbnail_on_delete_entry:error=ccatReturnedNull,status=0:");
        return 0;
    }
    if (cdeKey.empty() || cdeType.empty() || cdeKey[0] == '*') return 1;
    return cdeType == "PDOC" ? 1 : 0;
}
