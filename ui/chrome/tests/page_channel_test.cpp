// The page channel between two ends of a socket pair: sending never blocks on a peer that does
// not read, a call keeps its time bound whatever the message's size, replies nobody waits for are
// dropped, a message over the limit is refused without ending the connection, and what the other
// end sent before it closed is handled before the close.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "chrome_env.h"
#include "page_channel.h"

namespace {

using pagechan::Json;
using Clock = std::chrono::steady_clock;

struct Pair {
    Pair() {
        int fds[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        near = std::make_unique<pagechan::Peer>(fds[0]);
        farFd = fds[1];
    }
    ~Pair() {
        if (farFd >= 0) close(farFd);
    }
    // Reads what the far end has been sent, into its framer.
    void readFar() {
        char buffer[65536];
        ssize_t n;
        while ((n = recv(farFd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            framer.append(buffer, static_cast<size_t>(n));
    }
    // The next message the far end gets, running the main loop meanwhile (nullptr when none
    // came).
    Json awaitFar() {
        Json got;
        chrometest::pumpUntil([&] {
            readFar();
            if (!got) got = framer.next();
            return got != nullptr;
        });
        return got;
    }
    std::unique_ptr<pagechan::Peer> near;
    int farFd = -1;
    pagechan::Framer framer;
};

Json messageWithText(size_t bytes) {
    Json message(cJSON_CreateObject());
    cJSON_AddStringToObject(message.get(), "op", "call");
    cJSON_AddStringToObject(message.get(), "text", std::string(bytes, 'x').c_str());
    return message;
}

TEST(PageChannel, ABigMessageToAPeerThatDoesNotReadNeitherBlocksNorIsLost) {
    Pair pair;
    Json event = messageWithText(4u << 20);
    auto start = Clock::now();
    ASSERT_TRUE(pair.near->send(event.get()));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(pair.near->hasQueuedOutput());
    // The rest goes out from the main loop as the far end reads.
    Json got = pair.awaitFar();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(pagechan::textField(got.get(), "text")).size(), 4u << 20);
    EXPECT_FALSE(pair.near->hasQueuedOutput());
}

TEST(PageChannel, ACallKeepsItsTimeBoundWhateverItsSizeAndItsLateReplyIsDropped) {
    Pair pair;
    auto start = Clock::now();
    Json reply = pair.near->call(messageWithText(4u << 20), 300);
    EXPECT_EQ(reply, nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(pair.near->alive());
    // The far end reads the call at last and answers it, and answers calls never made.
    Json call = pair.awaitFar();
    ASSERT_NE(call, nullptr);
    for (int re : {pagechan::intField(call.get(), "id"), 4711}) {
        Json late(cJSON_CreateObject());
        cJSON_AddNumberToObject(late.get(), "re", re);
        std::string bytes = pagechan::frame(late.get());
        ASSERT_EQ(write(pair.farFd, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    Json marker(cJSON_CreateObject());
    cJSON_AddStringToObject(marker.get(), "op", "marker");
    std::string bytes = pagechan::frame(marker.get());
    ASSERT_EQ(write(pair.farFd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    bool marked = false;
    pair.near->setEventHandler([&](pagechan::Peer&, Json) { marked = true; });
    ASSERT_TRUE(chrometest::pumpUntil([&] {
        pair.near->readAvailable();
        return marked;
    }));
    EXPECT_EQ(pair.near->heldReplies(), 0u);
}

TEST(PageChannel, AMessageOverTheLimitIsRefusedAndTheConnectionStays) {
    Pair pair;
    Json reply = pair.near->call(messageWithText(pagechan::kMaxMessageBytes + 1), 300);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(pagechan::textField(reply.get(), "message"), "the call is too large");
    EXPECT_TRUE(pair.near->alive());
    Json big = messageWithText(pagechan::kMaxMessageBytes + 1);
    EXPECT_FALSE(pair.near->send(big.get()));
    EXPECT_TRUE(pair.near->alive());
    // A reply over the limit goes out as an exception.
    pair.near->reply(9, messageWithText(pagechan::kMaxMessageBytes + 1));
    Json small(cJSON_CreateObject());
    cJSON_AddStringToObject(small.get(), "op", "after");
    ASSERT_TRUE(pair.near->send(small.get()));
    Json first = pair.awaitFar();
    Json second = pair.awaitFar();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pagechan::intField(first.get(), "re"), 9);
    EXPECT_STREQ(pagechan::textField(first.get(), "exception"), "the answer is too large");
    EXPECT_STREQ(pagechan::textField(second.get(), "op"), "after");
}

// The other end sends a message that fills one read exactly, and closes: the message is handled,
// then the connection ends.
TEST(PageChannel, WhatTheOtherEndSentBeforeItClosedIsHandledFirst) {
    Pair pair;
    Json message = messageWithText(0);
    size_t empty = pagechan::frame(message.get()).size();
    message = messageWithText(65536 - empty);
    cJSON_ReplaceItemInObject(message.get(), "op", cJSON_CreateString("last"));
    std::string bytes = pagechan::frame(message.get());
    ASSERT_EQ(bytes.size(), 65536u);
    ASSERT_EQ(write(pair.farFd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(pair.farFd);
    pair.farFd = -1;
    std::vector<std::string> seen;
    pair.near->setEventHandler([&seen](pagechan::Peer&, Json event) {
        seen.push_back(pagechan::textField(event.get(), "op"));
    });
    pair.near->setClosedHandler([&seen](pagechan::Peer&) { seen.push_back("closed"); });
    ASSERT_TRUE(chrometest::pumpUntil([&] {
        pair.near->readAvailable();
        return !pair.near->alive();
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"last", "closed"}));
}

}  // namespace
