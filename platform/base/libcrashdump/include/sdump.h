/* Crash stack dumps: fatal signals ask the local stack dump server to record the crashing
 * thread's stack before the process dies. */
#ifndef SDUMP_H
#define SDUMP_H

#include <sys/types.h>
#include <sys/un.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The server's socket, in a folder that only root may change. */
#define SDUMP_SOCKET_DIR "/run/sdump"
#define SDUMP_SOCKET_PATH "/run/sdump/sdump.sock"

extern char* process_name;

int sdump_register_signal_handlers(void);
int sdump_register_signal_handlers_for(const char* name);
void sdump_log_stack_for(pid_t pid, int signal);
int write_to_server(int socket, pid_t pid, int signal);
/* Fills the server's address; 0, or -1 when the socket's folder is not trusted. */
int init_sockaddr(struct sockaddr_un* address);
void handle_crash_signal(int signal, siginfo_t* info, void* context);

#ifdef __cplusplus
}
#endif

#endif /* SDUMP_H */
