// A book of several chapters written with the book format's own container packer, opened
// through the session as a document with a document renderer, for the page-keeping checks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ContainerPacker.h"
#include "FragmentIon.h"
#include "model/IBookPositionInfo.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BookFactory.h"

namespace qz::testing {

// Text is laid out by the renderer's own text content over the device fonts (on), or by no
// registered creator (off).
inline Container* makeBookText(const std::shared_ptr<const RenderPropertyList>& style) {
    // The container is a bare new and nothing here keeps or frees it, so ownership passes to the
    // caller of the registered creator.
    return new TextContent(style);
}
// The registration is made through static calls and belongs to no PagedBook, so closing a book
// does not undo it; call this again with false to end it. Turning text off leaves the default font
// as it was last set.
inline void useBookText(bool on) {
    // Removing first serves both cases: off ends with no creator for "text", and on replaces
    // whatever creator was there, even when it is called twice in a row.
    ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
    if (!on) return;
    fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
    ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeBookText);
}

// Sentences from the opening of Virginia Woolf's "The Voyage Out" (1915, public domain).
inline const std::vector<std::string>& voyageSentences() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Adjacent literals join into one string; commas separate the five sentences.
    static const std::vector<std::string> text{
        "As the streets that lead from the Strand to the Embankment are very narrow, it is "
        "better not to walk down them arm-in-arm.",
        "If you persist, lawyers' clerks will have to make flying leaps into the mud; young "
        "lady typists will have to fidget behind you.",
        "In the streets of London where beauty goes unregarded, eccentricity must pay the "
        "penalty, and it is better not to be very tall, to wear a long blue cloak, or to beat "
        "the air with your left hand.",
        "One afternoon in the beginning of October when the traffic was becoming brisk a tall "
        "man strode along the edge of the pavement with a lady on his arm.",
        "Angry glances struck upon their backs. The small, agitated figures had to turn aside, "
        "but the two were too tall and too absorbed to notice them."};
    return text;
}

// Only the number of paragraphs is chosen per chapter; their texts come from textOf. With 0
// paragraphs the chapter still gets a section, a page template and an empty storyline.
struct ChapterSize {
    int paragraphs = 0;
};

// Characters of a paragraph that link to a named anchor, and an anchor at a position.
struct BookLink {
    // Chapters count from 1 and paragraphs from 0, so a link left at the default chapter 0 matches
    // no chapter and is never written.
    int chapter = 0;
    int paragraph = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    // Must be the name of one of the book's anchors: containerContents resolves it to that
    // anchor's symbol, and a name it cannot find becomes symbol 0.
    std::string anchor;
};
// The name becomes a document symbol of the book and is looked up by first match, so it must
// differ from the other anchors and from "chapter-i" and "story-i".
struct BookAnchor {
    std::string name;
    qzsdk::Position position;
};

// Chapter i (from 1) has section "chapter-i", page template id 10 * i and paragraphs of
// element ids 100 * i, 100 * i + 1, ...; one reading position per character.
class PagedBook {
  public:
    // Only stores the description; nothing is written until open. The id scheme holds for up to
    // nine chapters of up to 100 paragraphs: template 10 of a tenth chapter would be id 100, which
    // is already chapter 1's first paragraph.
    explicit PagedBook(const std::vector<ChapterSize>& chapters,
                       std::vector<BookLink> links = {}, std::vector<BookAnchor> anchors = {})
        : chapters_(chapters), links_(std::move(links)), anchors_(std::move(anchors)) {}
    ~PagedBook() { close(); }

    // Writes the book into a fresh folder, opens it as a document of a new session and makes a
    // renderer for pages of the given size.
    void open(int width, int height) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pagedbookXXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the pattern holds the real folder name
        // afterwards. dir_ is set only once that succeeded, which keeps close from removing a
        // folder that was never made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        SessionSettings settings;
        ASSERT_EQ(Session::initialize(settings), SessionResult::Success);
        // Set as soon as the session is up. A failed ASSERT below returns from open early, and
        // close then still ends the session and removes the folder.
        sessionOpen_ = true;
#ifdef QZ_DEVICE_FONT_DIR
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
#endif
        // The book is packed from the links, anchors, events and texts held at this moment; those
        // added later do not reach the file.
        ASSERT_TRUE(storagetest::writeFile(path(), storagetest::packContainer(containerContents())));
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(qzsdk::BookFactory::getBook(path().c_str(), book), 0);
        ASSERT_EQ(Session::openDocument(book, &document_), SessionResult::Success);
        LayoutSettings layout;
        layout.pageWidth.assign(width);
        layout.pageHeight.assign(height);
        layout.dpi = 167;
        DocumentRender* made = nullptr;
        ASSERT_EQ(document_->createDocumentRender(layout, RenderSettings(), ExperienceSettings(),
                                                  &made),
                  SessionResult::Success);
        // The helpers below need the implementation's page cache and section lookup, so the
        // interface pointer is narrowed here. A failed cast gives null, which the next check
        // reports.
        renderer_ = dynamic_cast<DocRenderImpl*>(made);
        ASSERT_NE(renderer_, nullptr);
    }

    // Undoes open in reverse: the renderer goes back to its document, the document is released,
    // then the session ends, and the folder goes last. Each step checks its own field and the
    // fields are reset, so it works after a partly failed open and a second call, such as the
    // destructor's, does nothing.
    void close() {
        if (document_ != nullptr) {
            if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
            document_->release();
        }
        renderer_ = nullptr;
        document_ = nullptr;
        if (sessionOpen_) Session::terminate();
        sessionOpen_ = false;
        if (!dir_.empty()) {
            std::error_code ignored;  // with what the session kept beside the book
            std::filesystem::remove_all(dir_, ignored);
            dir_.clear();
        }
    }

    // An anchor of the book, named by a symbol of its own; added before open.
    void addAnchor(const std::string& name, const qzsdk::Position& position) {
        anchors_.push_back(BookAnchor{name, position});
    }
    // Style events (Ion text) of the first paragraph of the chapter (from 1); before open.
    void setFirstParagraphEvents(int chapter, const std::string& events) {
        // Grows to reach this chapter but never shrinks, so events set earlier for a later chapter
        // survive. The chapter must be at least 1, since its entry is at chapter - 1.
        firstParagraphEvents_.resize(std::max(firstParagraphEvents_.size(),
                                              static_cast<size_t>(chapter)));
        // The string must be the whole Ion list with its square brackets, because it is written
        // directly after "style_events: ". If not empty, it replaces the links of that paragraph
        // rather than joining them.
        firstParagraphEvents_[static_cast<size_t>(chapter - 1)] = events;
    }

    // Valid only between a successful open and close; outside that the pointer is null.
    DocRenderImpl& renderer() { return *renderer_; }
    IDocument& document() { return *document_; }
    // The section id of the chapter (from 1), as the book's reading order names it.
    qzsdk::SymbolID section(int chapter) const { return renderer_->sectionAt(chapter - 1); }
    // The position of a character of a paragraph.
    static qzsdk::Position position(int chapter, int paragraph, uint32_t offset) {
        // Chapter 2, paragraph 3, offset 7 gives element 203 at offset 7, matching the ids that
        // containerContents writes.
        return qzsdk::Position(static_cast<qzsdk::ElementID>(100 * chapter + paragraph),
                               qzsdk::ElementOffset::scalar(offset));
    }
    // Asks the opened book, so the answer comes from the position maps written by
    // containerContents. In chapter 1 the template takes position 0, so the first character of
    // paragraph 0 is at 1 and the one at offset 5 is at 6.
    uint32_t pidOf(const qzsdk::Position& position) {
        std::shared_ptr<qzsdk::IBookPositionInfo> info;
        unsigned pid = 0;
        EXPECT_EQ(renderer_->getDigitalBook()->getBookPositionInfo(info), 0);
        EXPECT_EQ(info->getPIDForPosition(position, pid), 0);
        return pid;
    }
    static std::string paragraphText(int chapter, int paragraph) {
        const auto& sentences = voyageSentences();
        // Adding the chapter makes neighbouring chapters start with different sentences. With five
        // sentences, chapter 1 paragraph 0 takes index 1, and chapter 2 paragraph 4 takes 6 % 5 =
        // 1 as well.
        return sentences[static_cast<size_t>(chapter + paragraph) % sentences.size()];
    }
    // The paragraphs take these texts in order, chapter after chapter (over again when they
    // run out), instead of paragraphText's sentences; before open.
    void setParagraphTexts(std::vector<std::string> texts) {
        texts_ = std::move(texts);
    }
    // The text of a paragraph of this book.
    std::string textOf(int chapter, int paragraph) const {
        if (texts_.empty()) return paragraphText(chapter, paragraph);
        // The index counts the paragraphs of the earlier chapters first. With chapters of 3 and 2
        // paragraphs and three texts, chapter 2 paragraph 1 is at 1 + 3 = 4 and takes text 4 % 3 =
        // 1.
        size_t at = static_cast<size_t>(paragraph);
        for (int c = 1; c < chapter; ++c) {
            at += static_cast<size_t>(chapters_[static_cast<size_t>(c - 1)].paragraphs);
        }
        return texts_[at % texts_.size()];
    }

    // The render context of the chapter's section, made by the renderer's page cache.
    std::shared_ptr<RenderDocSection> sectionContext(int chapter) {
        // Needs an open renderer. Null when the cache gives no entry for the section.
        auto entry = renderer_->getPageCache()->getSectionPageCache(section(chapter), true);
        return entry ? entry->section : nullptr;
    }
    // A page laid out by hand: it shows paragraphs [first, last] of the chapter, or is blank.
    std::shared_ptr<RenderDocPage> handPage(int chapter, int first, int last, bool blank = false,
                                            bool lastOfSection = false) {
        auto made = RenderDocPage::make(sectionContext(chapter));
        qzsdk::__PositionSet shown;
        // Both ends are included, and a first beyond last gives a page without positions. The
        // template's own position is not part of the set.
        for (int p = first; p <= last; ++p) {
            // Size in bytes, which equals the number of characters for ASCII texts such as the
            // built-in sentences.
            const auto length = static_cast<uint32_t>(textOf(chapter, p).size());
            shown.add(qzsdk::PositionRange(position(chapter, p, 0),
                                           qzsdk::ElementOffset::scalar(length)));
        }
        LayoutResult result;
        result.addPositions(&shown);
        made->setLayoutResults(result);
        made->getOrientedProperties().setProperty(
            csym::kBlank, blank ? qzsdk::PropertyValue::True : qzsdk::PropertyValue::False, true);
        made->setLastPage(lastOfSection);
        return made;
    }
    // Lays the chapter out by hand, perPage paragraphs a page, as the section's cached chain of
    // pages; answers the sets in order.
    std::vector<std::shared_ptr<PageStateSet>> handChain(int chapter, int perPage) {
        std::vector<std::shared_ptr<PageStateSet>> sets;
        const int count = chapters_[static_cast<size_t>(chapter - 1)].paragraphs;
        // perPage must be positive or the loop would not advance. Five paragraphs at two a page
        // give pages 0-1, 2-3 and 4-4; the min cuts the last one short, and only that page is
        // marked as the section's last.
        for (int p = 0; p < count; p += perPage) {
            const int last = std::min(p + perPage, count) - 1;
            auto set = PageStateSet::create(handPage(chapter, p, last, false, last == count - 1));
            set->setRenderer(renderer_);
            if (!sets.empty()) {
                // Each new set is linked behind the previous one, so the chain can be followed
                // from its first set.
                EXPECT_TRUE(sets.back()->insertAfter(set, true));
            }
            sets.push_back(set);
        }
        auto entry = renderer_->getPageCache()->getSectionPageCache(section(chapter), true);
        // The cache entry is given the head of the chain, and a chapter without paragraphs leaves
        // the entry untouched.
        if (entry && !sets.empty()) entry->firstPage = sets.front();
        return sets;
    }

  private:
    std::string path() const { return dir_ + "/book.cont"; }

    // The text as the inside of an Ion string.
    static std::string ionEscaped(const std::string& text) {
        std::string out;
        out.reserve(text.size());
        for (char ch : text) {
            // A bare quote would end the Ion string early and a bare backslash would start an
            // escape. Other characters pass through unchanged, so texts should hold no line
            // breaks.
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch;
        }
        return out;
    }

    // The paragraph's links as style events; empty without any.
    std::string styleEventsOf(int chapter, int paragraph) const {
        std::string events;
        for (const BookLink& link : links_) {
            if (link.chapter != chapter || link.paragraph != paragraph) continue;
            events += (events.empty() ? "{offset: " : ", {offset: ") +
                      std::to_string(link.offset) + ", length: " + std::to_string(link.length) +
                      ", link_to: '" + link.anchor + "'}";
        }
        // The leading comma lets the caller append the result straight after the content field. A
        // link at offset 3, length 4 to anchor a gives: , style_events: [{offset: 3, length: 4,
        // link_to: 'a'}]
        return events.empty() ? events : ", style_events: [" + events + "]";
    }

    storagetest::ContainerSpec containerContents() {
        storagetest::ContainerSpec contents;
        contents.containerId = "paged-book";
        contents.capabilities = {{"vztgen.textBlock", 1}};
        // The order of the symbols fixes their ids, counted from 1: chapter c is number 2c - 1 and
        // its story 2c. These pairs must stay first, and "positions" and "position-ids" last,
        // because the code below computes their ids from the place in the list.
        for (size_t i = 1; i <= chapters_.size(); ++i) {
            contents.documentSymbols.push_back("chapter-" + std::to_string(i));
            contents.documentSymbols.push_back("story-" + std::to_string(i));
        }
        for (const BookAnchor& anchor : anchors_) contents.documentSymbols.push_back(anchor.name);
        contents.documentSymbols.push_back("main");
        contents.documentSymbols.push_back("positions");
        contents.documentSymbols.push_back("position-ids");
        // Turns a name into its symbol id: the book's own symbols first, then the format's shared
        // names, and 0 for an unknown name. It reads the list by reference, so the symbols must
        // all be added before the first payload is made.
        auto numbering = [&contents](const std::string& name) -> qzsdk::SymbolID {
            for (size_t i = 0; i < contents.documentSymbols.size(); ++i) {
                if (contents.documentSymbols[i] == name) return storagetest::documentSymbolId(i + 1);
            }
            for (size_t i = 0; i < qzsdk::kQZSymbolCount; ++i) {
                if (qzsdk::kQZSymbolNames[i] == name) {
                    return qzsdk::kFirstQZSymbol + static_cast<qzsdk::SymbolID>(i);
                }
            }
            return 0;
        };
        auto payload = [&numbering](const std::string& ion) {
            return storagetest::writePayload([&](ionsdk::IonWriter& writer) {
                return fragtest::copyText(ion, numbering, writer);
            });
        };
        auto entity = [](uint32_t id, uint32_t type, storagetest::Bytes bytes) {
            storagetest::PackedEntity out;
            out.id = id;
            out.type = type;
            out.payload = std::move(bytes);
            return out;
        };
        std::string sections;
        std::string positionMap;
        std::string pidMap;
        // Carried across chapters on purpose: each entry of the position id map holds the length
        // of the element before it, including the last paragraph of the previous chapter.
        uint32_t previousLength = 0;
        std::vector<storagetest::EntityDependencies> dependencies;
        std::vector<uint32_t> fragments;
        for (size_t c = 1; c <= chapters_.size(); ++c) {
            const std::string chapter = "chapter-" + std::to_string(c);
            const std::string story = "story-" + std::to_string(c);
            const uint32_t chapterId = storagetest::documentSymbolId(2 * c - 1);
            const uint32_t storyId = storagetest::documentSymbolId(2 * c);
            // Quoted because an Ion symbol with a hyphen is not a plain identifier.
            sections += (c > 1 ? ", '" : "'") + chapter + "'";
            const uint32_t templateId = static_cast<uint32_t>(10 * c);
            contents.entities.push_back(entity(
                chapterId, qzsdk::qzSymbol("section"),
                payload("{section_name: '" + chapter + "', page_templates: [{id: " +
                        std::to_string(templateId) + ", type: text, story_name: '" + story +
                        "'}]}")));
            std::string content;
            // The template leads its chapter here and in the position id map; both list the same
            // elements in the same order.
            std::string contains = std::to_string(templateId);
            // With one chapter of texts 5 and 7 characters long the map becomes [0, 10], [1, 100],
            // [5, 101], [7, 99]. Adding up the first numbers gives the starting positions 0, 1, 6
            // and 13.
            pidMap += (c > 1 ? ", [" : "[") + std::to_string(previousLength) + ", " +
                      std::to_string(templateId) + "]";
            previousLength = 1;
            for (int p = 0; p < chapters_[c - 1].paragraphs; ++p) {
                const uint32_t element = static_cast<uint32_t>(100 * c + p);
                const std::string text = textOf(static_cast<int>(c), p);
                // The events list reaches only as far as the highest chapter that was set, so
                // later chapters must be checked before indexing.
                const std::string events =
                    c <= firstParagraphEvents_.size() ? firstParagraphEvents_[c - 1] : "";
                content += (p > 0 ? ", {id: " : "{id: ") + std::to_string(element) +
                           ", type: text, content: \"" + ionEscaped(text) + "\"" +
                           (p == 0 && !events.empty() ? ", style_events: " + events
                                                      : styleEventsOf(static_cast<int>(c), p)) +
                           "}";
                contains += ", " + std::to_string(element);
                pidMap += ", [" + std::to_string(previousLength) + ", " +
                          std::to_string(element) + "]";
                previousLength = static_cast<uint32_t>(text.size());
            }
            contents.entities.push_back(entity(storyId, qzsdk::qzSymbol("storyline"),
                                           payload("{story_name: '" + story +
                                                   "', content_list: [" + content + "]}")));
            positionMap += (c > 1 ? ", {section_name: '" : "{section_name: '") + chapter +
                           "', contains: [" + contains + "]}";
            fragments.push_back(chapterId);
            fragments.push_back(storyId);
            // Records that the section needs its storyline, which its page template refers to by
            // name.
            dependencies.push_back({chapterId, {storyId}, {}});
        }
        // The closing entry carries the length of the last paragraph, which no following element
        // would record otherwise. Id 99 is neither a multiple of 10 nor in the paragraph range, so
        // it meets no other element.
        pidMap += ", [" + std::to_string(previousLength) + ", 99]";
        for (const BookAnchor& anchor : anchors_) {
            // The entity's id is the symbol of the anchor's name, the same one a link_to with that
            // name resolves to.
            contents.entities.push_back(entity(
                numbering(anchor.name), qzsdk::qzSymbol("anchor"),
                payload("{anchor_name: '" + anchor.name + "', position: {id: " +
                        std::to_string(anchor.position.getElementID()) + ", offset: " +
                        std::to_string(anchor.position.getElementOffset().value()) + "}}")));
        }
        const size_t n = contents.documentSymbols.size();
        contents.entities.push_back(entity(
            qzsdk::qzSymbol("metadata"), qzsdk::qzSymbol("metadata"),
            payload("{title: \"The Voyage Out\", language: \"en\", reading_orders: "
                    "[{reading_order_name: main, title: \"Main\", sections: [" +
                    sections + "]}]}")));
        // The last two document symbols are "positions" and "position-ids", so n - 1 and n name
        // the two maps however many chapters and anchors come before.
        contents.entities.push_back(entity(storagetest::documentSymbolId(n - 1),
                                       qzsdk::qzSymbol("position_map"),
                                       payload("[" + positionMap + "]")));
        contents.entities.push_back(entity(storagetest::documentSymbolId(n),
                                       qzsdk::qzSymbol("position_id_map"),
                                       payload("[" + pidMap + "]")));
        // Shares its id with the book's metadata and the entity map; the type tells the three
        // apart.
        contents.entities.push_back(entity(qzsdk::qzSymbol("metadata"),
                                       qzsdk::qzSymbol("qz.sdl_version"),
                                       storagetest::sdlVersionPayload({{"sdl.sample", 1}})));
        // The container name here is the containerId set at the top, and the two must be changed
        // together.
        contents.entities.push_back(entity(
            qzsdk::qzSymbol("metadata"), qzsdk::qzSymbol("container_entity_map"),
            storagetest::entityMapPayload({{"paged-book", fragments}}, dependencies)));
        return contents;
    }

    std::vector<ChapterSize> chapters_;
    std::vector<BookLink> links_;
    std::vector<BookAnchor> anchors_;
    std::vector<std::string> firstParagraphEvents_;
    std::vector<std::string> texts_;
    std::string dir_;
    bool sessionOpen_ = false;
    // Both pointers are borrowed from the session and the document: close hands them back through
    // release and destroyDocumentRender, never delete.
    IDocument* document_ = nullptr;
    DocRenderImpl* renderer_ = nullptr;
};

}  // namespace qz::testing
