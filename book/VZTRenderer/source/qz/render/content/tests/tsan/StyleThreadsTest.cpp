// The shared state of style resolution under several threads: the name table of oriented
// views built on first use by whichever threads come first, and the font generation advanced
// while font parts on other threads check whether they are current.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

TEST(StyleThreads, ViewsOnManyThreadsShareOneNameTable) {
    qzsdk::__PropertyList::initialize();
    constexpr int kThreads = 6;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            // Each thread has its own list, as layout threads do.
            auto list = std::make_shared<RenderPropertyList>(
                static_cast<const qzsdk::IDigitalBook*>(nullptr));
            list->setProperty(qzSymbol("margin_right"),
                              PropertyValue::fromInt(t, PropertyValue::px), false);
            for (int i = 0; i < 2000; ++i) {
                const OrientedPropertyList view(list, 1);
                if (view.getProperty(qzSymbol("margin_top")).asInt() != t) ++wrong;
                if (view.mapName(qzSymbol("width")) != qzSymbol("height")) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(StyleThreads, GenerationMovesWhileOthersCheck) {
    qzsdk::__PropertyList::initialize();
    const uint32_t start = RunFontInfo::currentGeneration();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) RunFontInfo::invalidateAll();
        });
        threads.emplace_back([] {
            auto list = std::make_shared<RenderPropertyList>(
                static_cast<const qzsdk::IDigitalBook*>(nullptr));
            for (int i = 0; i < 1000; ++i) {
                list->setDpi(100 + i % 7);
                (void)list->getFontInfo().isCurrent();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_GE(RunFontInfo::currentGeneration(), start + 3000);
}

}  // namespace
}  // namespace qz
