// Layout threads share the justifiers: the first requests, made at once from several threads,
// create one set of instances and one class table, and every thread reads the same answers.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qz/render/text/EastAsianJustifier.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineBuilder.h"

namespace qz {
namespace {

// What one thread sees: the instances it was given and a digest of their answers.
struct Seen {
    std::vector<const Justifier*> instances;
    uint64_t digest = 0;
};

Seen look() {
    Seen seen;
    for (uint8_t code : {uint8_t{30}, uint8_t{31}, uint8_t{45}, uint8_t{80}}) {
        for (int mode = 0; mode < 5; ++mode) {
            const Justifier* j = justifierForLanguageCode(code, mode);
            seen.instances.push_back(j);
            for (uint32_t c = 0x2000; c < 0x3100; c += 3) {
                seen.digest = seen.digest * 31 + j->lookupCharClass(c, (c & 1) != 0);
                seen.digest =
                    seen.digest * 7 + static_cast<uint64_t>(j->getPunctuationAlignment(c, true));
            }
            const GlueSpec* after = nullptr;
            const GlueSpec* before = nullptr;
            j->getInterClassGlue(38, 47, after, before);
            // Each thread sums widths on its own scratch lists.
            LineBuilder b;
            b.addEdgeGlue(after, 20);
            b.addStartGlue(before, 20);
            b.addWidth(20, 0, 0, 0, 0);
            seen.digest = seen.digest * 3 + static_cast<uint64_t>(b.getNaturalWidth() * 1000);
        }
    }
    return seen;
}

TEST(JustifierThreads, FirstUseFromManyThreadsGivesOneSetOfAnswers) {
    constexpr int kThreads = 8;
    std::vector<Seen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&seen, t] { seen[t] = look(); });
    for (std::thread& t : threads) t.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t].instances, seen[0].instances);
        EXPECT_EQ(seen[t].digest, seen[0].digest);
    }
}

}  // namespace
}  // namespace qz
