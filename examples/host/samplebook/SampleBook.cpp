// The small container book that the build writes for the example host.
#include "SampleBook.h"

#include <utility>

#include "FragmentIon.h"
#include "qzsdk/SymbolIDs.h"

namespace example {

using qzsdk::qzSymbol;
using storagetest::documentSymbolId;
using storagetest::ionPayload;

namespace {

storagetest::PackedEntity entity(std::uint32_t id, std::uint32_t type, storagetest::Bytes payload) {
    storagetest::PackedEntity out;
    out.id = id;
    out.type = type;
    out.payload = std::move(payload);
    return out;
}

}  // namespace

storagetest::ContainerSpec sampleBook() {
    storagetest::ContainerSpec spec;
    spec.containerId = "sample-book";
    spec.capabilities = {{"vztgen.textBlock", 1}};
    // Local ids of the book's own symbols follow the format's.
    spec.documentSymbols = {"chapter-1", "chapter-2", "story-1",   "story-2",     "body-style",
                            "opening",   "main",      "positions", "position-ids"};
    std::uint32_t const chapter1 = documentSymbolId(1), chapter2 = documentSymbolId(2),
                        story1 = documentSymbolId(3), story2 = documentSymbolId(4),
                        body = documentSymbolId(5), start = documentSymbolId(6),
                        positions = documentSymbolId(8), positionIds = documentSymbolId(9);
    // Fragments are written from Ion text: the format's names take the format's ids and
    // the book's own names their document-symbol ids.
    auto numbering = [&spec](std::string const& name) -> qzsdk::SymbolID {
        for (std::size_t i = 0; i < spec.documentSymbols.size(); ++i) {
            if (spec.documentSymbols[i] == name) return documentSymbolId(i + 1);
        }
        for (std::size_t i = 0; i < qzsdk::kQZSymbolCount; ++i) {
            if (qzsdk::kQZSymbolNames[i] == name) {
                return qzsdk::kFirstQZSymbol + static_cast<qzsdk::SymbolID>(i);
            }
        }
        return 0;
    };
    auto payload = [&numbering](std::string const& ion) {
        return storagetest::writePayload(
            [&](ionsdk::IonWriter& writer) { return fragtest::copyText(ion, numbering, writer); });
    };
    spec.entities = {
        entity(qzSymbol("metadata"), qzSymbol("metadata"),
               payload("{title: \"The Voyage Out\", language: \"en\", reading_orders: "
                       "[{reading_order_name: main, title: \"Main\", "
                       "sections: ['chapter-1', 'chapter-2']}]}")),
        entity(chapter1, qzSymbol("section"),
               payload("{section_name: 'chapter-1', page_templates: [{id: 10, type: text, "
                       "story_name: 'story-1'}]}")),
        entity(chapter2, qzSymbol("section"),
               payload("{section_name: 'chapter-2', page_templates: [{id: 20, type: text, "
                       "story_name: 'story-2'}]}")),
        // The first story opens Virginia Woolf's "The Voyage Out" (1915, in the public
        // domain); the second is our own sentence.
        entity(story1, qzSymbol("storyline"),
               payload("{story_name: 'story-1', content_list: [{id: 11, type: text, content: "
                       "\"As the streets that lead from the Strand to the Embankment are very "
                       "narrow, it is better not to walk down them arm-in-arm.\"}, {id: 12, type: text, "
                       "content: \"If you persist, lawyers' clerks will have to make flying "
                       "leaps into the mud.\"}]}")),
        entity(story2, qzSymbol("storyline"),
               payload("{story_name: 'story-2', content_list: [{id: 21, type: text, content: "
                       "\"The river was dark, and the lamps along it were lit.\"}]}")),
        entity(body, qzSymbol("style"), payload("{style_name: 'body-style', font_size: 1.5}")),
        entity(start, qzSymbol("anchor"), payload("{anchor_name: opening, position: {id: 12, offset: 7}}")),
        // One reading position per character: the elements of each section, and the steps
        // from one element's first position to the next (the last entry ends the book).
        entity(positions, qzSymbol("position_map"),
               payload("[{section_name: 'chapter-1', contains: [10, 11, 12]}, "
                       "{section_name: 'chapter-2', contains: [20, 21]}]")),
        entity(positionIds, qzSymbol("position_id_map"),
               payload("[[0, 10], [1, 11], [122, 12], [76, 20], [1, 21], [52, 99]]")),
        entity(qzSymbol("metadata"), qzSymbol("qz.sdl_version"),
               storagetest::sdlVersionPayload({{"sdl.sample", 1}})),
        entity(
            qzSymbol("metadata"), qzSymbol("container_entity_map"),
            storagetest::entityMapPayload({{"sample-book", {chapter1, chapter2, story1, story2}}},
                                          {{chapter1, {story1}, {}}, {chapter2, {story2}, {}}})),
    };
    return spec;
}

}  // namespace example
