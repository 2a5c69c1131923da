// The signal pipe that wakes the loop.
#include <stdlib.h>
#include <unistd.h>

#include "powerkit.h"
#include "powerkit_log.h"

extern "C" {

SpipHandle* SpipInit(void) {
    int fds[2];
    auto* h = static_cast<SpipHandle*>(malloc(sizeof(SpipHandle)));
    if (!h || pipe(fds) != 0) {
        plog_error("def:pipec::Failed to create pipe");
        free(h);
        return nullptr;
    }
    h->readFd = fds[0];
    h->writeFd = fds[1];
    return h;
}

void SpipClose(SpipHandle* handle) {
    if (!handle) return;
    close(handle->readFd);
    close(handle->writeFd);
    free(handle);
}

int SpipSignal(SpipHandle* handle) {
    char zero = 0;
    int rc = handle ? static_cast<int>(write(handle->writeFd, &zero, 1)) : -1;
    if (rc <= 0) plog_error("def:pipes::Pipe send error");
    return rc;
}

int SpipClearSignal(SpipHandle* handle) {
    char byte;
    int rc = handle ? static_cast<int>(read(handle->readFd, &byte, 1)) : -1;
    if (rc <= 0) plog_error("def:piper::Pipe read error");
    return rc;
}

int SpipGetWaitFd(SpipHandle* handle) {
    return handle ? handle->readFd : -1;
}

}  // extern "C"
