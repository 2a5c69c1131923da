// The crash handler and the dump request to the stack dump server over TCP on the loopback
// address. Only async-signal-safe calls run inside the handler.
#include <arpa/inet.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "sdump.h"

// Reports a fatal signal to a local server and then lets the signal end the process. Registration
// installs handle_crash_signal, which sends process id, thread id, signal number and process_name
// through sdump_log_stack_for, waits for an answer, and raises the signal again with its default
// action. Register before a crash can happen, since the name is copied into static storage at that
// point.
char* process_name = nullptr;

namespace {

char g_name[32];

const int kSignals[] = {SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGBUS, SIGSYS};

// Appends a decimal number; answers the new end.
char* putNumber(char* at, char* end, long value) {
    char digits[24];
    int n = 0;
    // The value is negated as unsigned, so even the lowest long has a defined result. Digits come
    // out last first and are copied backwards below.
    bool negative = value < 0;
    unsigned long v = negative ? -static_cast<unsigned long>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) digits[n++] = '-';
    while (n > 0 && at < end) *at++ = digits[--n];
    return at;
}

char* putText(char* at, char* end, const char* text) {
    while (text && *text && at < end) *at++ = *text++;
    return at;
}

}  // namespace

extern "C" void init_sockaddr(struct sockaddr_in* address) {
    memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons(SDUMP_SERVER_PORT);
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

extern "C" int write_to_server(int socket, pid_t pid, int signal) {
    // Process and thread 1234 with signal 11 and the name reader give 1234|1234|11|reader and a
    // NUL, 20 bytes. With seven-digit ids the prefix takes 19 characters, so a longer name is cut
    // to 30.
    char message[50];
    char* end = message + sizeof message - 1;  // 49 characters and the NUL
    char* at = putNumber(message, end, pid);
    at = putText(at, end, "|");
    // The handler runs on the thread that crashed, so this is that thread's id.
    at = putNumber(at, end, syscall(SYS_gettid));
    at = putText(at, end, "|");
    at = putNumber(at, end, signal);
    at = putText(at, end, "|");
    at = putText(at, end, process_name);
    *at++ = '\0';
    for (const char* p = message; p < at;) {
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE inside
        // the crash handler.
        ssize_t n = send(socket, p, static_cast<size_t>(at - p), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
    }
    return 0;
}

extern "C" void sdump_log_stack_for(pid_t pid, int signal) {
    if (signal <= 0 || signal > SIGRTMAX) return;
    struct sockaddr_in address;
    init_sockaddr(&address);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0 &&
        write_to_server(fd, pid, signal) == 0) {
        char answer;
        // Holds the process still until the server sends a byte, closes or fails; the byte's value
        // is not used.
        while (read(fd, &answer, 1) < 0 && errno == EINTR) {
        }
    }
    close(fd);
}

extern "C" void handle_crash_signal(int signal, siginfo_t*, void*) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // With the default action restored, the alarm ends the process after 90 seconds if the server
    // never answers.
    sigaction(SIGALRM, &action, nullptr);
    alarm(90);
    int saved = errno;
    sdump_log_stack_for(getpid(), signal);
    errno = saved;
    sigaction(signal, &action, nullptr);
    // The signal is blocked while its handler runs: let the raised one through.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    // Reached only if the raised signal did not end the process; the exit code for signal 11 is
    // then 139.
    sleep(5);
    _exit(128 + signal);
}

extern "C" int sdump_register_signal_handlers(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = handle_crash_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    int rc = 0;
    for (int sig : kSignals) rc = sigaction(sig, &action, nullptr);
    return rc;
}

extern "C" int sdump_register_signal_handlers_for(const char* name) {
    if (name) {
        strncpy(g_name, name, sizeof g_name - 1);
        g_name[sizeof g_name - 1] = '\0';
        process_name = g_name;
    }
    return sdump_register_signal_handlers();
}
