// Stories for pagination checks and benchmarks: a text stand-in that pours a story's
// characters into lines of 12 pixels, 6 pixels a character, splitting paragraphs at the page
// end (a block without text is as tall as its "height" and never split), and text storage
// books of our own words, one section with one story.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/Paragraph.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/AdaptiveLayoutState.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qzsdk/PropertyList.h"

namespace pagetest {

constexpr float kLineHeight = 12.0f;
constexpr float kCharWidth = 6.0f;

// Text poured from the flow line by line; a block without text is as tall as its "height"
// property and never split: it is placed on an empty page when the policy lets content
// overflow, else left for the next page.
class FlowTextStandIn : public qz::Container {
  public:
    using qz::Container::Container;
    ~FlowTextStandIn() override = default;
    static inline bool keepsAdaptiveOpen = false;
    // The layout context of this thread's last layout, as the page's layout handed it down
    // (indexing and preloading threads lay pages out too).
    static inline thread_local std::shared_ptr<qz::LayoutContext> lastContext;
    int getContentType() const override { return 18; }
    qz::LayoutResult doLayout(const std::shared_ptr<qz::LayoutContext>& context,
                              const std::shared_ptr<qz::ContentFlowIterator>& flow) override {
        lastContext = context;
        qz::LayoutResult result;
        if (!flow) return result;
        if (const auto owner = flow->getOwner(); owner && owner->isCancelled()) {
            result.setStatus(qz::LayoutResult::kCancelled, true);
            return result;
        }
        if (keepsAdaptiveOpen) {
            // An adaptive placement that never settles: every attempt leaves an entry.
            const auto owner = flow->getOwner();
            if (owner && owner->getAdaptiveState()) {
                owner->getAdaptiveState()->reopen();
                owner->getAdaptiveState()->pushPending(qz::AdaptiveLayoutEntry(qzsdk::Position()));
            }
        }
        const auto policy = getPaginationLayoutPolicy();
        const bool overflow = policy && policy->isFullyRelaxed();
        const float perLine = std::max(1.0f, std::floor(getWidth() / kCharWidth));
        float y = 0;
        while (!flow->isAtEnd(true, false)) {
            const auto structure = flow->getCurrentStructure();
            const auto& iterator = flow->getStructureIterator();
            int offset = 0;
            const auto paragraph = iterator ? iterator->getParagraph(&offset) : nullptr;
            if (!paragraph) {
                if (!structure) break;
                const qzsdk::PropertyValue h =
                    structure->getPropertyList()
                        ? structure->getPropertyList()->getProperty(qzsdk::qzSymbol("height"))
                        : qzsdk::PropertyValue();
                const float blockHeight = h.isNumber() ? h.asFloat() : kLineHeight;
                if (y + blockHeight > getHeight() && !(overflow && y == 0)) break;
                result.getPositions()->add(qzsdk::PositionRange(
                    qzsdk::Position(structure->getElementID(), qzsdk::ElementOffset::scalar(0)),
                    qzsdk::ElementOffset::scalar(1)));
                y += blockHeight;
                flow->next();
                continue;
            }
            const uint32_t left = paragraph->charLength() - static_cast<uint32_t>(offset);
            if (y >= getHeight()) break;
            const auto room = static_cast<uint32_t>(std::floor((getHeight() - y) / kLineHeight));
            if (room == 0) break;
            const uint32_t take = std::min(left, room * static_cast<uint32_t>(perLine));
            result.getPositions()->add(qzsdk::PositionRange(
                qzsdk::Position(paragraph->getElementId(),
                                qzsdk::ElementOffset::scalar(paragraph->getStart() +
                                                             static_cast<uint32_t>(offset))),
                qzsdk::ElementOffset::scalar(take)));
            y += std::ceil(static_cast<float>(take) / perLine) * kLineHeight;
            if (take == left) {
                flow->next();
            } else {
                flow->advance(take);
                break;
            }
        }
        return result;
    }
};

inline qz::Container* makeFlowText(const std::shared_ptr<const qz::RenderPropertyList>& p) {
    return new FlowTextStandIn(p);
}

// Stories are poured into fixed lines by the text stand-in, in place of any text content the
// session registered (on: the stand-in; off: none).
inline void useFlowTextStandIn(bool on) {
    qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
    if (on) qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeFlowText);
}

// The text stand-in for the life of a scope: a test that stops at a failed ASSERT leaves none
// behind for the later tests.
class FlowTextStandInScope {
  public:
    FlowTextStandInScope() { useFlowTextStandIn(true); }
    ~FlowTextStandInScope() { useFlowTextStandIn(false); }
    FlowTextStandInScope(const FlowTextStandInScope&) = delete;
    FlowTextStandInScope& operator=(const FlowTextStandInScope&) = delete;
};

// Our own words: n paragraphs of 1 to 12 sentences from a fixed vocabulary, always the same.
inline std::vector<std::string> generatedStory(int paragraphs) {
    static const char* const words[] = {"the",   "lamp",   "river",   "walked", "slowly", "under",
                                        "a",     "grey",   "sky",     "and",    "she",    "heard",
                                        "bells", "from",   "harbour", "town",   "where",  "boats",
                                        "rest",  "beside", "old",     "walls",  "of",     "stone"};
    uint32_t seed = 20261214;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> out;
    for (int p = 0; p < paragraphs; ++p) {
        std::string text;
        const uint32_t sentences = 1 + next(12);
        for (uint32_t s = 0; s < sentences; ++s) {
            const uint32_t count = 5 + next(14);
            for (uint32_t w = 0; w < count; ++w) {
                std::string word = words[next(sizeof words / sizeof words[0])];
                if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
                text += word;
                text += w + 1 == count ? ". " : " ";
            }
        }
        text.pop_back();
        out.push_back(text);
    }
    return out;
}

// The start of a text storage book with one section "c1" showing story "s1", up to the first
// item of the story's content list.
inline std::string storyBookOpening() {
    return "QuorinDigitalBook\n"
           "document_data::{max_id: 90000, reading_orders: [{reading_order_name: default, "
           "sections: [c1]}]}\n"
           "section::{section_name: c1, page_templates: [{id: 10, type: text, story_name: s1}]}\n"
           "storyline::{story_name: s1, content_list: [";
}

// A text storage book with one section "c1" showing story "s1": text paragraphs with ids 100,
// 101, … (quotes and backslashes in them escaped) and, where a block height is given for an index,
// a block of that height instead.
inline std::string storyBookText(const std::vector<std::string>& paragraphs,
                                 const std::vector<std::pair<size_t, int>>& blocks = {}) {
    std::ostringstream out;
    out << storyBookOpening();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) out << ", ";
        const auto block =
            std::find_if(blocks.begin(), blocks.end(), [i](const auto& b) { return b.first == i; });
        if (block != blocks.end()) {
            out << "{id: " << 100 + i << ", type: container, height: " << block->second << "}";
        } else {
            out << "{id: " << 100 + i << ", type: text, content: \"";
            for (const char c : paragraphs[i]) out << (c == '"' || c == '\\' ? "\\" : "") << c;
            out << "\"}";
        }
    }
    out << "]}\n";
    // One position per character (one for a block), the template's element first.
    out << "position_map::[{section_name: c1, contains: [10";
    for (size_t i = 0; i < paragraphs.size(); ++i) out << ", " << 100 + i;
    out << "]}]\nposition_id_map::[[0, 10], [1, 100]";
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const bool block =
            std::any_of(blocks.begin(), blocks.end(), [i](const auto& b) { return b.first == i; });
        const size_t length = block ? 1 : paragraphs[i].size();
        out << ", [" << length << ", " << (i + 1 < paragraphs.size() ? 101 + i : 99999) << "]";
    }
    out << "]\n";
    return out.str();
}

}  // namespace pagetest
