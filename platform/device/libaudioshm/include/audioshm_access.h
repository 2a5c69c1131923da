/* Creation of the audio shared-memory objects: readable and writable by the owner and the
 * "audio" group only, whatever the process's umask. Shared by every library that creates them. */
#ifndef AUDIOSHM_ACCESS_H
#define AUDIOSHM_ACCESS_H

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define AUDIOSHM_MODE 0660
#define AUDIOSHM_GROUP "audio"

/* shm_open of a new object with O_CREAT | O_EXCL | extraFlags; the descriptor, or -1 with errno
 * set. The group becomes "audio" when that group exists and the process may give it. */
static inline int audioshm_create(const char* name, int extraFlags) {
    int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | extraFlags, AUDIOSHM_MODE);
    if (fd < 0) return -1;
    int saved = errno;
    struct group entry, *found = NULL;
    char buffer[1024];
    if (getgrnam_r(AUDIOSHM_GROUP, &entry, buffer, sizeof buffer, &found) == 0 && found)
        (void)fchown(fd, (uid_t)-1, found->gr_gid);
    (void)fchmod(fd, AUDIOSHM_MODE);
    errno = saved;
    return fd;
}

#endif /* AUDIOSHM_ACCESS_H */
