// Threads, mutexes, condition events and a timer service over POSIX threads, with monotonic
// time values, a dirty-memory tracker and small helpers.
#pragma once

#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include <exception>
#include <list>
#include <string>

// Wraps POSIX threading in classes that report failed calls as exceptions. A ThreadEvent is tied
// to one Mutex and waits with it held; a Thread runs its virtual body on a new pthread and guards
// its running flag with its own Mutex. TimerService keeps a job list with a mutex and two events,
// and its loop occupies whichever thread calls it, so TimerManager combines it with Thread. Time
// values and the memory tracker stand beside these.
class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

class SyscallException : public Exception {
  public:
    SyscallException(const std::string& call, int error);
    ~SyscallException() override = default;
    int error() const { return error_; }

  private:
    int error_;
};

class InternalException : public Exception {
  public:
    using Exception::Exception;
    ~InternalException() override = default;
};

class Mutex {
  public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();
    bool try_lock();
    // Lets ThreadEvent pass the raw mutex to the pthread wait calls, which release and retake it.
    pthread_mutex_t* native() { return &mutex_; }

  private:
    pthread_mutex_t mutex_;
};

// A condition on the monotonic clock, waited on with its mutex held.
class ThreadEvent {
  public:
    // Keeps a reference, so the mutex must outlive the event.
    explicit ThreadEvent(Mutex& mutex);
    ~ThreadEvent();
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;
    // May return without a notification, as POSIX permits spurious wake-ups; callers should test
    // their condition again in a loop.
    void wait();
    // False on time-out.
    bool wait(const struct timespec& deadline);
    bool wait(unsigned long milliseconds);
    void notify();
    void notifyAll();

  private:
    Mutex& mutex_;
    pthread_condattr_t ca_;
    pthread_cond_t condition_;
};

class Thread {
  public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Called through the object on the new thread, so start must wait until the derived object is
    // fully constructed.
    virtual void run() = 0;

    void start();
    bool is_running();
    void cancel();
    static void join(pthread_t id);
    // Joins this object's thread once.
    void join() {
        if (joined_) return;
        join(id_);
        // Joining from the thread itself does nothing, so the flag then stays false and another
        // thread can still join later.
        joined_ = !pthread_equal(id_, pthread_self());
    }
    pthread_t id() const { return id_; }
    int last_error() const { return error_; }

    static void yield();
    static void exit();
    static void sleepCurrent(unsigned seconds);
    static void nanosleepCurrent(time_t seconds, long nanoseconds);
    static void testcancel();
    static pthread_t current_id();
    // Puts the calling thread to sleep, not the thread this object stands for.
    void sleep(unsigned seconds) { sleepCurrent(seconds); }
    void nanosleep(time_t seconds, long nanoseconds) { nanosleepCurrent(seconds, nanoseconds); }

    static void* thread_process(void* object);
    static void thread_cleanup_process(void* object);

  private:
    void setRunning(bool running);

    // Holds the result of the last pthread_cancel, or -1 after an exception left the body.
    int error_ = 0;
    bool running_ = false;
    // Zero means not started; the destructor, cancel and join test for it before touching the
    // thread.
    pthread_t id_ = 0;
    pthread_attr_t attr_;
    bool selfExit_ = false;
    bool joined_ = false;
    // Guards running_, and in start also the write of id_.
    Mutex mutex_;
    int status_ = 0;
};

class TimerService {
  public:
    // A plain function pointer cannot capture state, so whatever the callback needs has to come
    // through data.
    typedef void (*Callback)(void* data);

    struct TimerJob {
        uint32_t id;
        int count;  // -1: unlimited
        struct timespec expiry;
        struct timespec period;
        Callback callback;
        void* data;
        uint32_t magic;
    };

    TimerService();
    virtual ~TimerService();

    uint32_t RegisterAbs(const struct timespec* when, Callback callback, void* data,
                         const struct timespec* period, int count);
    // A literal 0 as the period is ambiguous between this overload and the pointer one; pass
    // nullptr or an unsigned long.
    uint32_t RegisterAbs(const struct timespec* when, Callback callback, void* data,
                         unsigned long periodMs, int count);
    uint32_t Register(const struct timespec* relative, Callback callback, void* data, int count);
    uint32_t Register(unsigned long milliseconds, Callback callback, void* data, int count);
    void Unregister(uint32_t id);
    bool Registered(uint32_t id);
    // The loop, run on the caller's thread until stop_async.
    void execute();
    void stop_async();

  private:
    void insert(TimerJob* job);

    Mutex mutex_;
    // Both events need a mutex at construction. Declared after mutex_, they are built after it and
    // destroyed before it; keep this order.
    ThreadEvent jobDone_;
    ThreadEvent wake_;
    std::list<TimerJob*> jobs_;
    int runs_ = 0;
    uint32_t executing_ = 0;
    uint32_t lastId_ = 0;
};

// Bases are destroyed in reverse order, so the TimerService part goes before the Thread destructor
// can cancel or join. The loop therefore has to be over by the end of this class's own destructor.
class TimerManager : public Thread, public TimerService {
  public:
    TimerManager() = default;
    ~TimerManager() override;
    void run() override;
    static void default_callback(void* pointer);
};

struct MonotonicTime {
    time_t seconds = 0;
    long nanoseconds = 0;
    std::string str() const;
    std::string strCompact() const;
    static const char* dayName(int weekday);
    // Compares the seconds alone, so nanoseconds do not matter. A default-constructed value is
    // zero, not "never".
    bool isNever() const { return seconds == 0x7fffffff; }
};
extern const MonotonicTime MonotonicNever;

class MemTrack {
  public:
    // The argument order differs from onDirtyChanged: the text comes first, and b and a are
    // separated by the label and the two counters.
    typedef void (*ChangeCallback)(const char* text, long b, const char* label, long first,
                                   long second, long a);
    MemTrack();
    ~MemTrack();
    // Dirty memory of the process in kilobytes.
    unsigned long dirty();
    void onDirtyChanged(long a, long b, const char* text);
    void setCallback(ChangeCallback callback);

  private:
    pthread_mutex_t mutex_;
    std::string path_;
    long first_ = 0;
    long second_ = 0;
    std::string label_ = "program startup";
    ChangeCallback callback_ = nullptr;
};
extern MemTrack MemTracker;

std::string hexlify(const unsigned char* bytes, size_t length);
void unhexlify(const char* text, size_t length, unsigned char* output);
std::string unhexlify(const std::string& text);
bool match_any(const char* text, int count, ...);
void reltime_to_abs(const struct timespec* relative, struct timespec* absolute);
void msectime_to_ts(unsigned long milliseconds, struct timespec* time);
int timespec_subtract(const struct timespec* a, const struct timespec* b, struct timespec* result);
