// The messaging object: one instance, calls that reach the bus, events with parameters.
#include <gtest/gtest.h>
#include <sipc_object.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"

namespace {

// The mutex guards events on both sides: onEvent appends under it, and the test holds it while it
// counts and compares.
struct Received {
    std::mutex mutex;
    std::vector<std::string> events;  // name and parameters, in order
};

// Turns one event into one line of text, the name first and then the parameters that could be
// read. The event "both" with "t" and 4 becomes "both s:t i:4".
void onEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event, void* data) {
    auto* received = static_cast<Received*>(data);
    std::string line = name;
    const char* text = nullptr;
    int value = 0;
    if (SipcGetStringParam(event, &text) == sipcErrNone) line += std::string(" s:") + text;
    // Goes back to the first parameter, so that the integer is looked for from a known position
    // whether or not the first read found a text.
    SipcRewindParams(event);
    SipcGetStringParam(event, &text);  // skip a leading text when there is one
    if (SipcGetIntParam(event, &value) == sipcErrNone) line += " i:" + std::to_string(value);
    std::lock_guard<std::mutex> lock(received->mutex);
    received->events.push_back(line);
}

// The data pointer is the one given at registration, here the address of the test's stored
// integer.
SipcStatus intGetter(SipcHandleStruct*, const char*, int* value, void* data) {
    *value = *static_cast<int*>(data);
    return sipcErrNone;
}
SipcStatus intSetter(SipcHandleStruct*, const char*, int value, void* data) {
    // A negative value is refused before the write, so stored keeps its value. The test expects
    // this same 12 to come back to the client that set -1.
    if (value < 0) return 12;
    *static_cast<int*>(data) = value;
    return sipcErrNone;
}

TEST(SipcObject, OneInstanceEvenWhenThreadsAskTogether) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes only its own element and the vector
    // never reallocates under them.
    std::vector<sipc::Sipc*> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = sipc::SipcImpl::getInstance(); });
    // The joins must come before the comparison, since they make the writes of the threads visible
    // here.
    for (auto& t : threads) t.join();
    for (sipc::Sipc* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0], sipc::SipcImpl::singletonInstance);
}

TEST(SipcObject, CallsReachTheBus) {
    unsetenv("SIPC_BUS_ADDRESS");
    sipc::Sipc* bus = sipc::SipcImpl::getInstance();
    // Starts at a value other than sipcErrNone, so the check below proves that openEx wrote the
    // status.
    SipcStatus status = 99;
    SipcHandleStruct* server = bus->openEx("com.test.wrapper.server", &status);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(status, sipcErrNone);
    SipcHandleStruct* client = bus->openEx("com.test.wrapper.client", &status);
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(bus->getServiceName(server), "com.test.wrapper.server");
    int stored = 5;
    ASSERT_EQ(bus->registerIntProperty(server, "level", intGetter, intSetter, &stored), 0u);
    int value = 0;
    EXPECT_EQ(bus->getIntProperty(client, "com.test.wrapper.server", "level", &value), 0u);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(bus->setIntProperty(client, "com.test.wrapper.server", "level", -1), 12u);
    EXPECT_EQ(bus->setIntProperty(client, "com.test.wrapper.server", "level", 9), 0u);
    EXPECT_EQ(stored, 9);

    SipcHasharrayHandleStruct* array = bus->newHasharray(client);
    int index = -1;
    ASSERT_EQ(bus->hasharrayAddHash(array, &index), 0u);
    EXPECT_EQ(bus->putHasharrayInt(array, index, "n", 3), 0u);
    EXPECT_EQ(bus->putHasharrayString(array, index, "s", "text"), 0u);
    const char* text = nullptr;
    EXPECT_EQ(bus->getHasharrayString(array, index, "s", &text), 0u);
    EXPECT_STREQ(text, "text");
    // "s" holds a text, so asking for it as an integer must give an error status instead of a
    // conversion.
    EXPECT_EQ(bus->getHasharrayInt(array, index, "s", &value), 83u);
    EXPECT_EQ(bus->destroyHasharray(array), 0u);

    Received received;
    ASSERT_EQ(bus->subscribeExt(client, "com.test.wrapper.server", nullptr, onEvent, &received),
              0u);
    EXPECT_EQ(bus->createAndSendEvent(server, "plain"), 0u);
    EXPECT_EQ(bus->createAndSendEventWithParams(server, "both", true, "t", true, 4), 0u);
    EXPECT_EQ(bus->createAndSendEventWithParams(server, "emptyText", true, "", true, 6), 0u);
    // With both flags false, the "t" and the 6 must not travel, and the line is just "none".
    EXPECT_EQ(bus->createAndSendEventWithParams(server, "none", false, "t", false, 6), 0u);
    // The lock is taken anew for each check and released between checks, so onEvent can append
    // while the test waits.
    EXPECT_TRUE(testwait::until([&] {
        std::lock_guard<std::mutex> lock(received.mutex);
        return received.events.size() >= 4;
    }));
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.events,
              (std::vector<std::string>{"plain", "both s:t i:4", "emptyText i:6", "none"}));
    // Ends the subscription while received is still alive, because onEvent writes through that
    // pointer.
    EXPECT_EQ(bus->unsubscribeExt(client, "com.test.wrapper.server", nullptr, &received), 0u);
    EXPECT_EQ(bus->close(client), 0u);
    EXPECT_EQ(bus->close(server), 0u);
}

}  // namespace
