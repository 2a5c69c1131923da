// The container book that the build writes for the example host: two chapters of our own
// words, long enough for several pages, with headings, paragraphs, an emphasis and a note.
#include "SampleBook.h"

#include <string>
#include <utility>
#include <vector>

#include "FragmentIon.h"
#include "qzsdk/SymbolIDs.h"

namespace example {

using qzsdk::qzSymbol;
using storagetest::documentSymbolId;

namespace {

// The payload is taken by value and moved into the entity, so a temporary passed in is not copied
// again.
storagetest::PackedEntity entity(std::uint32_t id, std::uint32_t type, storagetest::Bytes payload) {
    storagetest::PackedEntity out;
    out.id = id;
    out.type = type;
    out.payload = std::move(payload);
    return out;
}

// One element of a chapter's story: its text, its style and its style events (Ion text).
struct Element {
    // Goes between double quotes in the Ion text without escaping, so it must hold no double quote
    // or backslash. Its size in bytes is also its count of positions, which equals the characters
    // only while the text is plain ASCII.
    std::string text;
    // Must be one of the style names listed in the book's document symbols, or its lookup yields
    // 0.
    std::string style;
    // A complete Ion list, or empty for none. Offsets count from the start of this element's text,
    // so editing the text before a styled word means moving the offset.
    std::string events;
};

struct Chapter {
    // Section and story names are repeated as literals in sampleBook(), in its symbol list and its
    // payloads; a rename has to be made in all of them.
    std::string section;
    std::string story;
    std::vector<Element> elements;
};

// The two chapters; element ids are 10 × chapter + 1, + 2, … (the page template is 100 ×
// chapter, so that no element of a ten-element chapter takes the next chapter's template id),
// one reading position per character.
std::vector<Chapter> const& chapters() {
    // Built once on the first call and shared afterwards, so the returned reference stays valid.
    // The two style events mark single words: offset 144, length 5 is "alone" in the third element
    // of chapter 1, and offset 27, length 4 is "dark" in the third element of chapter 2.
    static std::vector<Chapter> const book{
        {"chapter-1",
         "story-1",
         {{"The Ferry at Dawn", "heading-style", ""},
          {"The ferry left the northern bank before the sun had cleared the hills. Mist lay "
           "on the water in long grey bands, and the pilot steered between them as if they "
           "were islands. Nobody on deck spoke; the engine spoke for everyone.",
           "body-style", ""},
          {"Mara stood at the rail with her coat buttoned to the chin. She had crossed this "
           "river a hundred times as a child, but never so early, and never alone. The town "
           "behind her grew small and quiet, a row of lamps going out one by one.",
           "body-style", "[{offset: 144, length: 5, font_style: italic}]"},
          {"Halfway over, a heron lifted out of the reeds and flew low across the bow. The "
           "pilot raised a hand to it, the way one greets a neighbour, and the heron did not "
           "answer. Mara laughed for the first time that week.",
           "body-style", ""},
          {"The far bank came slowly out of the mist: first the tops of the poplars, then the "
           "roofs of the boat sheds, then the landing itself with its ropes and its tired "
           "wooden steps. A boy waited there with a handcart, as he did for every boat.",
           "body-style", ""},
          {"Note: the ferry still runs twice a day in summer, but only once in winter, and "
           "never when the river is in flood.",
           "note-style", ""},
          {"She paid the boy to carry her trunk to the inn. He asked where she had come from, "
           "and she told him; he asked where she was going, and she found that she did not "
           "know. He nodded as though that were the usual answer.",
           "body-style", ""},
          {"The road from the landing climbed between stone walls overgrown with ivy. Carts "
           "had worn two deep grooves into it, and the boy kept the wheels of his barrow in "
           "them as a train keeps to its rails, whistling a tune with no end to it.",
           "body-style", ""},
          {"At the top of the hill the valley opened all at once. Fields ran down to the "
           "water in strips of green and brown, a church tower stood among the orchards, and "
           "smoke rose straight up from a dozen chimneys into the still air.",
           "body-style", ""},
          {"Mara stopped to look, and the boy stopped with her, patient as a post. She tried "
           "to remember whether she had ever seen the valley from here before, and decided "
           "that she had not, though she must have passed this very spot.",
           "body-style", ""}}},
        {"chapter-2",
         "story-2",
         {{"The Inn by the Landing", "heading-style", ""},
          {"The inn had six rooms and a kitchen that never closed. Its keeper, a broad woman "
           "with flour to her elbows, gave Mara the room over the porch, where the boards "
           "creaked and the window looked straight down the river.",
           "body-style", ""},
          {"That evening the river was dark, and the lamps along it were lit. Boats came in "
           "with their catch and went out again empty, and the voices of the fishermen "
           "carried up the bank long after the light had gone.",
           "body-style", "[{offset: 27, length: 4, font_style: italic}]"},
          {"Mara wrote a letter she did not mean to send. In it she described the heron, the "
           "boy with the handcart and the woman with flour on her arms, and she said nothing "
           "at all about the reasons she had left.",
           "body-style", ""},
          {"When the candle burned down she folded the letter into her book and lay listening "
           "to the water. Somewhere below, a door closed, a dog turned twice in its sleep, and "
           "the whole house settled like a boat coming to rest at its mooring.",
           "body-style", ""},
          {"In the morning the mist had gone. The keeper set bread, cheese and a bowl of "
           "plums on the table by the window, and told Mara, without being asked, which of "
           "the boats were honest and which of the fishermen told the truth.",
           "body-style", ""},
          {"Mara asked about the house on the far side of the church, the one with the green "
           "shutters. The keeper wiped her hands slowly on her apron before she answered, "
           "and then said only that it had been empty for eleven years.",
           "body-style", ""},
          {"After breakfast Mara walked up through the orchards. The grass was wet and the "
           "trees were heavy with fruit nobody had picked. At the gate of the house with the "
           "green shutters she took a key from her pocket, and it turned.",
           "body-style", ""}}},
    };
    return book;
}

// Both arguments count from zero. Chapter 0 with ten elements takes ids 11 to 20 and chapter 1
// starts at 21, so an eleventh element in chapter 0 would take the id of the next chapter's
// heading.
std::uint32_t elementId(std::size_t chapter, std::size_t element) {
    return static_cast<std::uint32_t>(10 * (chapter + 1) + element + 1);
}

// Gives 100 and 200 for the two chapters. These stay clear of the element ids, which run from 11
// to 28, and of the 99 that closes the position steps.
std::uint32_t templateId(std::size_t chapter) {
    return static_cast<std::uint32_t>(100 * (chapter + 1));
}

// Adds the quotes only; nothing inside the text is escaped.
std::string quoted(std::string const& text) { return "\"" + text + "\""; }

// The story's content list in Ion text.
std::string contentList(std::size_t chapter) {
    // The first entry of chapter 0 becomes {id: 11, type: text, content: "The Ferry at Dawn",
    // style: 'heading-style'}. The ids come from elementId(), as in positionMaps(), so the story
    // and the position maps name the same elements.
    std::string list;
    auto const& elements = chapters()[chapter].elements;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        list += e > 0 ? ", " : "";
        // The style is in single quotes because Ion reads that as a symbol, and a name with a
        // hyphen cannot stand as a bare symbol.
        list += "{id: " + std::to_string(elementId(chapter, e)) +
                ", type: text, content: " + quoted(elements[e].text) + ", style: '" +
                elements[e].style + "'";
        // The field is left out when there are no events, since a field name without a value would
        // not be valid Ion.
        if (!elements[e].events.empty()) list += ", style_events: " + elements[e].events;
        list += "}";
    }
    return "[" + list + "]";
}

// The sections' elements, and the steps from one element's first position id to the next
// (a page template holds one position; the last entry ends the book).
std::pair<std::string, std::string> positionMaps() {
    std::string sections;
    std::string steps;
    // Holds the number of positions taken by the item written last, which is the step to the next
    // one. It is 0 only before the first template.
    std::size_t previous = 0;
    for (std::size_t c = 0; c < chapters().size(); ++c) {
        auto const& chapter = chapters()[c];
        std::string const pageTemplate = std::to_string(templateId(c));
        // The template id leads the section's list and its steps, so both strings name the ids in
        // the same order.
        std::string contains = pageTemplate;
        // Each pair is the step from the previous item and the id reached. The book begins [0,
        // 100], [1, 11], [17, 12]: the template holds one position and the heading "The Ferry at
        // Dawn" 17 characters. The second chapter's template is reached by the length of the first
        // chapter's last element, because previous carries over between chapters.
        steps += (c > 0 ? ", [" : "[") + std::to_string(previous) + ", " + pageTemplate + "]";
        previous = 1;
        for (std::size_t e = 0; e < chapter.elements.size(); ++e) {
            contains += ", " + std::to_string(elementId(c, e));
            steps += ", [" + std::to_string(previous) + ", " + std::to_string(elementId(c, e)) + "]";
            // Set after the pair is written, because an element's length is the distance to the
            // item after it, not to itself.
            previous = chapter.elements[e].text.size();
        }
        // The pieces join into entries such as {section_name: 'chapter-1', contains: [100, 11, 12,
        // ...]}, the list running on to 20.
        sections += (c > 0 ? ", " : "") + std::string("{section_name: '") + chapter.section +
                    "', contains: [" + contains + "]}";
    }
    // The length of the last element still has to be recorded, so a closing pair carries it with
    // id 99, which no element or template uses.
    steps += ", [" + std::to_string(previous) + ", 99]";
    return {"[" + sections + "]", "[" + steps + "]"};
}

}  // namespace

storagetest::ContainerSpec sampleBook() {
    storagetest::ContainerSpec spec;
    spec.containerId = "sample-book";
    spec.capabilities = {{"vztgen.textBlock", 1}};
    // Local ids of the book's own symbols follow the format's.
    spec.documentSymbols = {"chapter-1",  "chapter-2",     "story-1",   "story-2",
                            "body-style", "heading-style", "note-style", "opening",
                            "main",       "positions",     "position-ids"};
    // The numbers are places in the documentSymbols list above, counted from one, so inserting or
    // reordering names there shifts them. Place 9, "main", has no variable because it is used only
    // inside Ion text, where numbering finds it by name.
    std::uint32_t const chapter1 = documentSymbolId(1), chapter2 = documentSymbolId(2),
                        story1 = documentSymbolId(3), story2 = documentSymbolId(4),
                        body = documentSymbolId(5), heading = documentSymbolId(6),
                        note = documentSymbolId(7), start = documentSymbolId(8),
                        positions = documentSymbolId(10), positionIds = documentSymbolId(11);
    // Fragments are written from Ion text: the format's names take the format's ids and
    // the book's own names their document-symbol ids.
    auto numbering = [&spec](std::string const& name) -> qzsdk::SymbolID {
        // The book's names are searched first, so one that matched a format name would win. The
        // place is i + 1, which gives 'chapter-1' in a payload the same id as chapter1, used as an
        // entity id. The list must be filled before the first payload is made, since spec is read
        // by reference at each lookup.
        for (std::size_t i = 0; i < spec.documentSymbols.size(); ++i) {
            if (spec.documentSymbols[i] == name) return documentSymbolId(i + 1);
        }
        // A format name's id is its index in the name table added to the first format id, so the
        // lookup relies on the table being in id order.
        for (std::size_t i = 0; i < qzsdk::kQZSymbolCount; ++i) {
            if (qzsdk::kQZSymbolNames[i] == name) {
                return qzsdk::kFirstQZSymbol + static_cast<qzsdk::SymbolID>(i);
            }
        }
        // A name found in neither list gets 0 and no error is raised here, so a misspelt name in a
        // payload has to be noticed elsewhere.
        return 0;
    };
    // Turns Ion text into the payload bytes of one entity: the text is copied to an Ion writer,
    // with numbering supplying the symbol ids.
    auto payload = [&numbering](std::string const& ion) {
        return storagetest::writePayload(
            [&](ionsdk::IonWriter& writer) { return fragtest::copyText(ion, numbering, writer); });
    };
    // Both texts come from one pass over the chapters. The first goes into the position_map entity
    // and the second into the position_id_map entity.
    auto const [sectionElements, positionSteps] = positionMaps();
    // Entities refer to each other by symbol: a section names its story, a story's elements name
    // their styles, and the reading order names the sections. The template ids here must be those
    // used in positionMaps(). The anchor points at id 12, offset 7, which falls within the word
    // "ferry" in the first paragraph of chapter 1. The closing entity map lists the chapters and
    // stories and ties each chapter to its own story.
    spec.entities = {
        entity(qzSymbol("metadata"), qzSymbol("metadata"),
               payload("{title: \"The Ferry at Dawn\", language: \"en\", reading_orders: "
                       "[{reading_order_name: main, title: \"Main\", "
                       "sections: ['chapter-1', 'chapter-2']}]}")),
        entity(chapter1, qzSymbol("section"),
               payload("{section_name: 'chapter-1', page_templates: [{id: " +
                       std::to_string(templateId(0)) + ", type: text, story_name: 'story-1'}]}")),
        entity(chapter2, qzSymbol("section"),
               payload("{section_name: 'chapter-2', page_templates: [{id: " +
                       std::to_string(templateId(1)) + ", type: text, story_name: 'story-2'}]}")),
        entity(story1, qzSymbol("storyline"),
               payload("{story_name: 'story-1', content_list: " + contentList(0) + "}")),
        entity(story2, qzSymbol("storyline"),
               payload("{story_name: 'story-2', content_list: " + contentList(1) + "}")),
        entity(body, qzSymbol("style"), payload("{style_name: 'body-style', font_size: {value: 1, unit: em}}")),
        entity(heading, qzSymbol("style"),
               payload("{style_name: 'heading-style', font_size: {value: 1.6, unit: em}, font_weight: bold}")),
        entity(note, qzSymbol("style"),
               payload("{style_name: 'note-style', font_size: {value: 0.9, unit: em}, font_style: italic}")),
        entity(start, qzSymbol("anchor"), payload("{anchor_name: opening, position: {id: 12, offset: 7}}")),
        entity(positions, qzSymbol("position_map"), payload(sectionElements)),
        entity(positionIds, qzSymbol("position_id_map"), payload(positionSteps)),
        entity(qzSymbol("metadata"), qzSymbol("qz.sdl_version"),
               storagetest::sdlVersionPayload({{"sdl.sample", 1}})),
        entity(
            qzSymbol("metadata"), qzSymbol("container_entity_map"),
            storagetest::entityMapPayload({{"sample-book", {chapter1, chapter2, story1, story2}}},
                                          {{chapter1, {story1}, {}}, {chapter2, {story2}, {}}})),
    };
    // All payloads are finished bytes by now, so the returned spec does not depend on the local
    // lambdas that referred to it.
    return spec;
}

}  // namespace example
