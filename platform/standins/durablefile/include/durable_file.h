/* Replacing a file whole: a reader, a kill or a failed write finds the old file or the new one,
 * never an empty or a short one. */
#ifndef QZ_DURABLE_FILE_H
#define QZ_DURABLE_FILE_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The new file gets exactly `mode`; without it an existing file's mode and owner carry over and
 * a new file gets `mode` less the umask, as a file opened for writing with that mode would. */
#define QZ_REPLACE_EXACT_MODE 1

/* Replaces the file `path` with the `size` bytes at `data`: they are written into a new file
 * beside it (a hidden name in the same folder), synced, renamed over `path`, and the folder is
 * synced. Returns 0 once the rename is done (a folder that cannot be synced then is logged, not
 * answered), or the errno of the step before it that failed, which removes the new file and
 * leaves `path` as it was. `flags`: 0 or QZ_REPLACE_EXACT_MODE. */
int qz_replace_file(const char* path, const void* data, size_t size, mode_t mode, int flags);

/* Whether an errno that qz_replace_file answered came as the bytes went out (a full disk, a size
 * limit, an input/output error) rather than as the file was made or named: non-zero when so. */
int qz_replace_failed_writing(int error);

/* Syncs a folder, so that the names made, renamed or removed in it are on disk: 0 or errno. */
int qz_sync_folder(const char* folder);

#ifdef __cplusplus
}

#include <string>
#include <string_view>

inline int qzReplaceFile(const std::string& path, std::string_view bytes, mode_t mode,
                         int flags = 0) {
    return qz_replace_file(path.c_str(), bytes.data(), bytes.size(), mode, flags);
}
#endif

#endif /* QZ_DURABLE_FILE_H */
