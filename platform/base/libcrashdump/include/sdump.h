/* Crash stack dumps: fatal signals ask the local stack dump server to record the crashing
 * thread's stack before the process dies. */
#ifndef SDUMP_H
#define SDUMP_H

#include <netinet/in.h>
#include <signal.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The server listens on TCP port 55555 of the loopback address 127.0.0.1. */
#define SDUMP_SERVER_PORT 55555

extern char* process_name;

int sdump_register_signal_handlers(void);
int sdump_register_signal_handlers_for(const char* name);
void sdump_log_stack_for(pid_t pid, int signal);
int write_to_server(int socket, pid_t pid, int signal);
/* Fills the server's address. */
void init_sockaddr(struct sockaddr_in* address);
void handle_crash_signal(int signal, siginfo_t* info, void* context);

#ifdef __cplusplus
}
#endif

#endif /* SDUMP_H */
