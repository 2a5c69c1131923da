// The configuration download's start: what its messaging callbacks post to exists before they
// are subscribed. This program stands between the library and the bus and the C library: the
// to-do service's answer is delivered the moment its subscription is made, and every semaphore
// post is checked against the semaphores alive at that moment.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <sipc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "TestWait.h"
#include "dynconfig_fetch.h"

namespace {

std::mutex g_semaphoresMutex;
std::set<const sem_t*> g_liveSemaphores;
std::atomic<int> g_postsToDeadSemaphores{0};

// The to-do service while a test plays it; its answer goes out at the subscription.
std::atomic<SipcHandleStruct*> g_todo{nullptr};
std::atomic<SipcEventCallback> g_answerCallback{nullptr};
std::atomic<int> g_answersDelivered{0};

void countedAnswer(SipcHandleStruct* handle, const char* name, SipcEventHandleStruct* event,
                   void* data) {
    g_answerCallback.load()(handle, name, event, data);
    ++g_answersDelivered;
}

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int sem_init(sem_t* semaphore, int shared, unsigned value) {
    static const auto real = next<int (*)(sem_t*, int, unsigned)>("sem_init");
    const int rc = real(semaphore, shared, value);
    if (rc == 0) {
        std::lock_guard<std::mutex> lock(g_semaphoresMutex);
        g_liveSemaphores.insert(semaphore);
    }
    return rc;
}

extern "C" int sem_destroy(sem_t* semaphore) {
    static const auto real = next<int (*)(sem_t*)>("sem_destroy");
    {
        std::lock_guard<std::mutex> lock(g_semaphoresMutex);
        g_liveSemaphores.erase(semaphore);
    }
    return real(semaphore);
}

extern "C" int sem_post(sem_t* semaphore) {
    static const auto real = next<int (*)(sem_t*)>("sem_post");
    {
        std::lock_guard<std::mutex> lock(g_semaphoresMutex);
        if (g_liveSemaphores.count(semaphore) == 0) ++g_postsToDeadSemaphores;
    }
    return real(semaphore);
}

extern "C" SipcStatus SipcSubscribeExt(SipcHandleStruct* handle, const char* service,
                                       const char* event, SipcEventCallback callback, void* data) {
    static const auto real =
        next<SipcStatus (*)(SipcHandleStruct*, const char*, const char*, SipcEventCallback, void*)>(
            "SipcSubscribeExt");
    SipcHandleStruct* todo = g_todo;
    if (!todo || !event || strcmp(event, "todoAvailable") != 0)
        return real(handle, service, event, callback, data);
    g_answerCallback = callback;
    const SipcStatus status = real(handle, service, event, countedAnswer, data);
    if (status == sipcErrNone) {
        const int before = g_answersDelivered;
        SipcCreateAndSendEventWithParameters(todo, "todoAvailable", "%d%s", 1,
                                             "com.vexo33.dynconfig");
        EXPECT_TRUE(testwait::until([&] { return g_answersDelivered > before; }));
    }
    return status;
}

namespace {

// A first start and one after a clean-up: the to-do service's answer, arriving while the start
// is under way, posts the answer semaphore only once it exists.
TEST(ConfigFetchStart, AnAnswerDuringTheStartPostsALiveSemaphore) {
    char tmpl[] = "/tmp/cfgstart.XXXXXX";
    const std::string root = mkdtemp(tmpl);
    for (const char* d : {"/var", "/var/local", "/var/tmp"}) mkdir((root + d).c_str(), 0700);
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    g_todo = SipcOpen("com.vexo33.todo");
    ASSERT_NE(g_todo.load(), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int delivered = g_answersDelivered;
        ASSERT_EQ(initializeDynamicConfig(), 0);
        EXPECT_GT(g_answersDelivered, delivered);
        EXPECT_EQ(g_postsToDeadSemaphores, 0);
        cleanupDynamicConfig();
    }
    SipcClose(g_todo.exchange(nullptr));
    unsetenv("QZ_TEST_ROOT");
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

}  // namespace
