#include "SampleBook.h"

#include <utility>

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
    spec.documentSymbols = {"chapter-1", "chapter-2",  "story-1",
                            "story-2",   "body-style", "opening"};
    std::uint32_t const chapter1 = documentSymbolId(1), chapter2 = documentSymbolId(2),
                        story1 = documentSymbolId(3), story2 = documentSymbolId(4),
                        body = documentSymbolId(5), start = documentSymbolId(6);
    spec.entities = {
        entity(chapter1, qzSymbol("section"), ionPayload("Chapter One")),
        entity(chapter2, qzSymbol("section"), ionPayload("Chapter Two")),
        entity(story1, qzSymbol("storyline"), ionPayload("It was a bright cold day in April.")),
        entity(story2, qzSymbol("storyline"), ionPayload("The clocks were striking thirteen.")),
        entity(body, qzSymbol("style"), ionPayload("body text")),
        entity(start, qzSymbol("anchor"), ionPayload("beginning of the book")),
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
