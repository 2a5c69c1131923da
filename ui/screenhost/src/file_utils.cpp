// File utilities of the host: a directory walk, recursive removal that never follows links, and
// the swap of a directory with its backup.
#include <dirent.h>
#include <errno.h>
#include <glib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "shaltor.h"
#include "shaltor_log.h"

extern "C" {

int shaltor_file_utils_readdir_loop(const char* directory, ShaltorReaddirCallback callback,
                                    void* data) {
    SH_REQUIRE(directory != NULL);
    SH_REQUIRE(callback != NULL);
    DIR* dir = opendir(directory);
    if (!dir) {
        int err = errno;
        sh_error("read_dir_loop_callback:OPENDIR:err=%d,path=%s:%s", err, directory, strerror(err));
        return err;
    }
    int result = 0;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        std::string path = std::string(directory) + "/" + entry->d_name;
        result = callback(directory, entry->d_name, path.c_str(), entry, data);
        if (result != 0) {
            sh_error("read_dir_loop_callback:CB_FAILED:err=%d,path=%s,filename=%s:%s", result,
                     directory, entry->d_name, strerror(result));
            break;
        }
    }
    closedir(dir);
    return result;
}

// Entries are told apart with lstat: the directory-entry type may be unknown on some file
// systems, and a link to a directory must be unlinked, never followed.
int shaltor_file_utils_remove_recursive_cb(const char*, const char*, const char* path,
                                           const struct dirent*, void*) {
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return shaltor_file_utils_remove_recursive(path);
    sh_debug("fileUtilRemoveRecurseCb:UNLINK_FILE:path=%s:", path);
    if (unlink(path) != 0) {
        int err = errno;
        sh_error("fileUtilRemoveRecurseCb:UNLINK_FAILED:err=%d,path=%s:%s", err, path,
                 strerror(err));
        return err;
    }
    return 0;
}

int shaltor_file_utils_remove_recursive(const char* directory) {
    SH_REQUIRE(directory != NULL);
    struct stat st;
    if (lstat(directory, &st) != 0) {
        sh_debug("fileUtilRemoveRecurse:DOES_NOT_EXIST:dir=%s:", directory);
        return 2;
    }
    if (!S_ISDIR(st.st_mode)) {
        sh_error("fileUtilRemoveRecurse:IS_NOT_DIR:dir=%s:", directory);
        return 22;
    }
    int err =
        shaltor_file_utils_readdir_loop(directory, shaltor_file_utils_remove_recursive_cb, nullptr);
    if (err) {
        sh_error("fileUtilRemoveRecurse:READDIR_LOOP_FAILED:err=%d,dir=%s:%s", err, directory,
                 strerror(err));
        return err;
    }
    sh_debug("fileUtilRemoveRecurse:REMOVING_DIR:dir=%s:", directory);
    if (rmdir(directory) != 0) {
        err = errno;
        sh_error("fileUtilRemoveRecurse:RMDIR_FAILED:err=%d,dir=%s:%s", err, directory,
                 strerror(err));
        return err;
    }
    return 0;
}

int shaltor_file_utils_replace_dir(const char* target, const char* backup,
                                   const char* replacement) {
    SH_REQUIRE(target != NULL);
    SH_REQUIRE(backup != NULL);
    SH_REQUIRE(replacement != NULL);
    if (!g_file_test(replacement, G_FILE_TEST_IS_DIR))
        return SH_BAD_ARGS("g_file_test(replaceDir, G_FILE_TEST_IS_DIR)");
    if (rename(target, backup) != 0) {
        int err = errno;
        if (err == EEXIST || err == ENOTEMPTY) {
            sh_debug(
                "reposition_files:BACKUP_ALREADY_EXISTS:target=%s,backup=%s,replacement=%s:"
                "removing stale backup",
                target, backup, replacement);
            int rc = shaltor_file_utils_remove_recursive(backup);
            if (rc)
                sh_warn(
                    "reposition_files:CANNOT_REMOVE_BACKUP_DIR:err=%d,target=%s,backup=%s,"
                    "replacement=%s:%s",
                    rc, target, backup, replacement, strerror(rc));
            if (rename(target, backup) != 0) {
                err = errno;
                sh_error(
                    "reposition_files:TARGET_BACKUP_FAILED:err=%d,target=%s,backup=%s,"
                    "replacement=%s:%s",
                    err, target, backup, replacement, strerror(err));
                return err;
            }
        } else if (err == ENOENT) {
            sh_debug(
                "reposition_files:NO_TARGET_TO_BACKUP:target=%s,backup=%s,replacement=%s:no "
                "files to backup",
                target, backup, replacement);
        } else {
            sh_warn("reposition_files:TEMPORARY_BACKUP_RENAME_FAILED:err=%d,from=%s,to=%s:%s", err,
                    target, backup, strerror(err));
        }
    }
    if (rename(replacement, target) == 0) {
        sync();
        int rc = shaltor_file_utils_remove_recursive(backup);
        if (rc == 2)
            sh_debug("reposition_files:TEMPORARY_BACKUP_MISSING:target=%s,backup=%s:", target,
                     backup);
        else if (rc)
            sh_error(
                "reposition_files:REMOVE_TEMPORARY_BACKUP_FAILED:err=%d,target=%s,backup=%s:%s", rc,
                target, backup, strerror(rc));
        return 0;
    }
    int err = errno;
    sh_error("reposition_files:FINAL_RENAME_FAILED:err=%d,from=%s,to=%s:%s", err, replacement,
             target, strerror(err));
    if (rename(backup, target) != 0) {
        int rc = errno;
        sh_error("localize_reposition_files:RESTORE_TEMPORARY_BACKUPFAILED:err=%d,from=%s,to=%s:%s",
                 rc, backup, target, strerror(rc));
    }
    sync();
    return err;
}

}  // extern "C"
