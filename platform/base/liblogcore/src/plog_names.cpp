// Symbolic names of errno, h_errno and signal numbers for log texts.
#include <signal.h>

#include "plog.h"

namespace {

// Linux generic errno names, index = value - 1; empty where no name has the value.
const char* const kErrnoNames[] = {"EPERM",
                                   "ENOENT",
                                   "ESRCH",
                                   "EINTR",
                                   "EIO",
                                   "ENXIO",
                                   "E2BIG",
                                   "ENOEXEC",
                                   "EBADF",
                                   "ECHILD",
                                   "EAGAIN",
                                   "ENOMEM",
                                   "EACCES",
                                   "EFAULT",
                                   "ENOTBLK",
                                   "EBUSY",
                                   "EEXIST",
                                   "EXDEV",
                                   "ENODEV",
                                   "ENOTDIR",
                                   "EISDIR",
                                   "EINVAL",
                                   "ENFILE",
                                   "EMFILE",
                                   "ENOTTY",
                                   "ETXTBSY",
                                   "EFBIG",
                                   "ENOSPC",
                                   "ESPIPE",
                                   "EROFS",
                                   "EMLINK",
                                   "EPIPE",
                                   "EDOM",
                                   "ERANGE",
                                   "EDEADLK",
                                   "ENAMETOOLONG",
                                   "ENOLCK",
                                   "ENOSYS",
                                   "ENOTEMPTY",
                                   "ELOOP",
                                   nullptr /* 41 */,
                                   "ENOMSG",
                                   "EIDRM",
                                   "ECHRNG",
                                   "EL2NSYNC",
                                   "EL3HLT",
                                   "EL3RST",
                                   "ELNRNG",
                                   "EUNATCH",
                                   "ENOCSI",
                                   "EL2HLT",
                                   "EBADE",
                                   "EBADR",
                                   "EXFULL",
                                   "ENOANO",
                                   "EBADRQC",
                                   "EBADSLT",
                                   nullptr /* 58 */,
                                   "EBFONT",
                                   "ENOSTR",
                                   "ENODATA",
                                   "ETIME",
                                   "ENOSR",
                                   "ENONET",
                                   "ENOPKG",
                                   "EREMOTE",
                                   "ENOLINK",
                                   "EADV",
                                   "ESRMNT",
                                   "ECOMM",
                                   "EPROTO",
                                   "EMULTIHOP",
                                   "EDOTDOT",
                                   "EBADMSG",
                                   "EOVERFLOW",
                                   "ENOTUNIQ",
                                   "EBADFD",
                                   "EREMCHG",
                                   "ELIBACC",
                                   "ELIBBAD",
                                   "ELIBSCN",
                                   "ELIBMAX",
                                   "ELIBEXEC",
                                   "EILSEQ",
                                   "ERESTART",
                                   "ESTRPIPE",
                                   "EUSERS",
                                   "ENOTSOCK",
                                   "EDESTADDRREQ",
                                   "EMSGSIZE",
                                   "EPROTOTYPE",
                                   "ENOPROTOOPT",
                                   "EPROTONOSUPPORT",
                                   "ESOCKTNOSUPPORT",
                                   "EOPNOTSUPP",
                                   "EPFNOSUPPORT",
                                   "EAFNOSUPPORT",
                                   "EADDRINUSE",
                                   "EADDRNOTAVAIL",
                                   "ENETDOWN",
                                   "ENETUNREACH",
                                   "ENETRESET",
                                   "ECONNABORTED",
                                   "ECONNRESET",
                                   "ENOBUFS",
                                   "EISCONN",
                                   "ENOTCONN",
                                   "ESHUTDOWN",
                                   "ETOOMANYREFS",
                                   "ETIMEDOUT",
                                   "ECONNREFUSED",
                                   "EHOSTDOWN",
                                   "EHOSTUNREACH",
                                   "EALREADY",
                                   "EINPROGRESS",
                                   "ESTALE",
                                   "EUCLEAN",
                                   "ENOTNAM",
                                   "ENAVAIL",
                                   "EISNAM",
                                   "EREMOTEIO",
                                   "EDQUOT",
                                   "ENOMEDIUM",
                                   "EMEDIUMTYPE",
                                   "ECANCELED",
                                   "ENOKEY",
                                   "EKEYEXPIRED",
                                   "EKEYREVOKED",
                                   "EKEYREJECTED",
                                   "EOWNERDEAD",
                                   "ENOTRECOVERABLE",
                                   "ERFKILL",
                                   "EHWPOISON"};
// Names are found by position alone, so a dropped or doubled entry would shift all the names after
// it. The count includes the two null entries, and the last name, EHWPOISON, sits at index 132 for
// the value 133. The check catches a changed length but not two names that were swapped.
static_assert(sizeof kErrnoNames / sizeof kErrnoNames[0] == 133);

// Signal names in the Linux numbering used on x86 and ARM, again with index = value - 1: SIGHUP is
// 1 at index 0, SIGKILL is 9 at index 8 and SIGSYS is 31 at index 30. There are no holes, so the
// lookup needs no null test. Where a number has two names the table holds one of them: 17 reads
// SIGCLD, not SIGCHLD, and 29 reads SIGPOLL, not SIGIO.
const char* const kSignalNames[] = {
    "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",  "SIGFPE",
    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
    "SIGCLD",  "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",  "SIGXCPU",
    "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGPOLL", "SIGPWR",  "SIGSYS"};
// The same 31 bounds the lookup in plog_signal_name, so the table and that range test have to
// change together.
static_assert(sizeof kSignalNames / sizeof kSignalNames[0] == 31);

}  // namespace

extern "C" {

// The result points to a string literal: the caller must not free it, and it stays valid for the
// whole run. Aliases come out under the one name in the table, so EWOULDBLOCK, which equals EAGAIN
// on Linux, prints as EAGAIN.
const char* plog_errno_name(int value) {
    // Zero has no entry in the table, where it would need index -1, so it is answered before the
    // lookup.
    if (value == 0) return "[no error]";
    // The range test comes first and keeps the index between 0 and 132. The last test covers the
    // holes: 41 is in range, but kErrnoNames[40] is null, so it falls through to the unknown text.
    // A value of 2 reads index 1 and gives ENOENT.
    if (value >= 1 && value <= 133 && kErrnoNames[value - 1]) return kErrnoNames[value - 1];
    // Negative numbers end here too, so a caller holding a negated errno such as -2 has to flip
    // the sign first.
    return "[unknown errno]";
}

// Resolver errors have their own numbering, which overlaps errno: 1 is HOST_NOT_FOUND here but
// EPERM in plog_errno_name. The caller has to know which of the two numbers it holds.
const char* plog_h_errno_name(int value) {
    switch (value) {
        case 1:
            return "HOST_NOT_FOUND";
        case 2:
            return "TRY_AGAIN";
        case 3:
            return "NO_RECOVERY";
        // NO_ADDRESS and NO_DATA share the value 4 in netdb.h, so the number cannot tell them
        // apart and the text gives both.
        case 4:
            return "NO_ADDRESS/NO_DATA";
        // Zero lands here as well; unlike the errno and signal lookups, this one has no separate
        // text for it.
        default:
            return "[unknown h_errno]";
    }
}

// Tests run from the fixed table to the real-time limits, and whatever matches none of them gets
// the unknown text, so the result can go straight into a %s.
const char* plog_signal_name(int value) {
    // Zero is not a signal; kill() accepts it merely to test whether a process exists.
    if (value == 0) return "[no signal]";
    // The bounds keep the index between 0 and 30; 15, for example, reads index 14 and gives
    // SIGTERM.
    if (value >= 1 && value <= 31) return kSignalNames[value - 1];
    // In glibc SIGRTMIN and SIGRTMAX are function calls, because the library keeps the first
    // real-time signals for itself. They are no compile-time constants, so they could not be case
    // labels and are compared at run time. Only the two ends have names: with a SIGRTMIN of 34,
    // the values 32, 33 and 35 all give the unknown text.
    if (value == SIGRTMIN) return "SIGRTMIN";
    if (value == SIGRTMAX) return "SIGRTMAX";
    // SIGSTKSZ is a signal.h constant for the size of an alternate signal stack, not a signal
    // number. Linux signal numbers stay far below 8192, so this test hides no real signal.
    if (value == 8192) return "SIGSTKSZ";
    return "[unknown signal]";
}

}  // extern "C"
