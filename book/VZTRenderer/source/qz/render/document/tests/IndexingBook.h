// A book long enough for background indexing, opened with a renderer whose indexer can be
// started, and the page ranges of its foreground pagination and of its page index to compare.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "TestWait.h"
#include "qz/render/document/Indexer.h"
#include "qz/render/document/IndexerListener.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/layout/ContainerFactory.h"

namespace qz::testing {

// One page: its section id and its first and last position ids.
using PageRange = std::tuple<uint32_t, uint32_t, uint32_t>;

// Turns through the whole book from its first page; blank pages are left out, as the index
// leaves them out.
inline std::vector<PageRange> foregroundPages(DocRenderImpl& renderer) {
    std::vector<PageRange> pages;
    if (!renderer.goToFirstPage()) return pages;
    do {
        auto set = renderer.getCurrentPage().getPageStateSet();
        if (set && !set->isBlank()) {
            pages.emplace_back(set->getSectionId(), set->getFirstPid(), set->getLastPid());
        }
    } while (renderer.goToNextPage(true, false));
    return pages;
}

inline std::vector<PageRange> indexedPages(const Layout::IndexedDocument& index) {
    std::vector<PageRange> pages;
    for (const auto& section : index.getSections()) {
        for (const auto& page : section->getPages()) {
            pages.emplace_back(section->getSectionId(), page->getFirstPositionId(),
                               page->getLastPositionId());
        }
    }
    return pages;
}

// Whether every section of the indexer's current index is complete and no work is pending.
inline bool indexSettled(DocumentIndexer& indexer) {
    auto index = indexer.getIndexedDocument();
    if (!index || index->isIndexing()) return false;
    for (const auto& section : index->getSections()) {
        if (!section->isComplete()) return false;
    }
    return true;
}

// Polls until the condition holds or a generous time has passed (never a bound on speed).
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::seconds timeout = std::chrono::seconds(300)) {
    return testwait::until(condition, timeout);
}

// Records what the indexer tells its listeners.
class RecordingListener : public IndexerListener {
  public:
    void onIndexingFinished(uint64_t key) override { add('F', key); }
    void onSectionIndexed(uint32_t section) override { add('S', section); }
    void onPageIndexed(Layout::IPageIndex index) override { add('P', index.layoutKey); }
    void onSectionReset(uint32_t section) override { add('R', section); }
    void onIndexReplaced(uint64_t key) override { add('I', key); }
    void onNotify() override { add('N', 0); }

    size_t count(char kind) {
        std::lock_guard<std::mutex> lock(lock_);
        size_t n = 0;
        for (const auto& [k, v] : events_) n += k == kind;
        return n;
    }
    // The values of the events of a kind, in order.
    std::vector<uint64_t> values(char kind) {
        std::lock_guard<std::mutex> lock(lock_);
        std::vector<uint64_t> out;
        for (const auto& [k, v] : events_) {
            if (k == kind) out.push_back(v);
        }
        return out;
    }

  private:
    void add(char kind, uint64_t value) {
        std::lock_guard<std::mutex> lock(lock_);
        events_.emplace_back(kind, value);
    }
    std::mutex lock_;
    std::vector<std::pair<char, uint64_t>> events_;
};

// The pagination checks' text stand-in, switched on or off, or on for a scope.
using pagetest::FlowTextStandInScope;
using pagetest::useFlowTextStandIn;

// Chapters of different lengths, so that sections end at different times. At most nine: the
// book's page templates are numbered 10 times the chapter, and chapter 10's would take the id of
// chapter 1's first paragraph.
inline std::vector<ChapterSize> indexingChapters(int count, int paragraphs) {
    std::vector<ChapterSize> chapters;
    for (int i = 0; i < count; ++i) chapters.push_back(ChapterSize{paragraphs + (i % 3) * 4});
    return chapters;
}

}  // namespace qz::testing
