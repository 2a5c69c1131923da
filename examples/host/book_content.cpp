// Printing what a loaded book holds as a reader sees it.
#include "book_content.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/BookMetadata.h"
#include "model/DocSection.h"
#include "model/LayoutImpl.h"
#include "model/ParagraphElement.h"
#include "model/ReadingOrderWrapper.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace example {

std::string textOf(qzds::SharedUnicodeBuf const& text) {
    // A buffer in another encoding is not converted: one of 12 characters comes back as "(12
    // characters)", so the printed line still shows that text is there.
    if (text.encoding() != qzds::UTF8)
        return "(" + std::to_string(text.charLength()) + " characters)";
    // The buffer is exactly byteLength() long, with no room set aside for a terminator, so the
    // string below is built from a range instead of a C string.
    std::vector<unsigned char> bytes(text.byteLength());
    int got = text.debugContentUTF8(bytes.data(), static_cast<int>(bytes.size()));
    // The result of the copy is taken as the number of bytes to keep. Zero or a negative result
    // gives an empty string, which also keeps the end of the range from falling before its start.
    return std::string(bytes.begin(), bytes.begin() + (got > 0 ? got : 0));
}

namespace {

// Id 0 stands for no symbol and never reaches the table. An id whose text is empty prints as its
// number, so 812 becomes "#812" and can still be told apart in the listing.
std::string nameOf(qzsdk::IDigitalBook& book, qzsdk::SymbolID id) {
    if (id == 0) return "(none)";
    std::string text = book.getSymbolTable()->getSymbolString(id);
    return text.empty() ? "#" + std::to_string(id) : text;
}

std::string immutableText(qzds::ImmutableString const& text) {
    // A std::string must not be built from a null pointer, hence the test first. The length is
    // passed along so that the copy does not search for a terminator.
    return text.cstring() ? std::string(text.cstring(), text.length()) : std::string();
}

void printMetadata(qzsdk::IDigitalBook& book) {
    std::shared_ptr<qzsdk::IMetadata> metadata;
    // Missing metadata is printed but not reported to the caller, so it has no effect on the
    // result of printContent.
    if (book.getBookMetadata(metadata) != 0 || !metadata) {
        std::printf("metadata: none\n");
        return;
    }
    qzds::ImmutableString title, language;
    metadata->getTitle(title);
    metadata->getLanguage(language);
    std::printf("metadata: title \"%s\", language \"%s\"\n", immutableText(title).c_str(),
                immutableText(language).c_str());
}

// The text of the structure and of every structure below it, one line each.
void printStructures(std::vector<std::shared_ptr<qzsdk::IStructure>> const& structures) {
    for (auto const& structure : structures) {
        // The list starts with the structure itself and collectDescendants is handed that same
        // list, so the loop below handles parent and descendants alike without recursion.
        std::vector<std::shared_ptr<qzsdk::IStructure>> all{structure};
        structure->collectDescendants(all);
        for (auto const& s : all) {
            for (auto const& element : s->getContentElements()) {
                // Text comes in two element classes with different accessors, so the cast decides
                // which one to call. Elements of other classes print nothing.
                if (auto* text = dynamic_cast<qzsdk::TextElement*>(element.get())) {
                    std::printf("      \"%s\"\n", textOf(text->getText()).c_str());
                } else if (auto* block = dynamic_cast<qzsdk::TextBlockElement*>(element.get())) {
                    std::printf("      \"%s\"\n", textOf(block->buffer()).c_str());
                }
            }
        }
    }
}

int printSection(qzsdk::IDigitalBook& book, qzsdk::IBookContent& content, qzsdk::SymbolID id) {
    std::shared_ptr<qzsdk::IDocSection> section;
    int result = content.getDocSection(section, id);
    if (result != 0 || !section) {
        std::printf("  section %s: cannot be read (%d)\n", nameOf(book, id).c_str(), result);
        // A zero code with no section still has to count as a failure, so it is turned into 1; a
        // nonzero code is passed on as it is.
        return result != 0 ? result : 1;
    }
    std::printf("  section %s, %zu page template(s)\n", nameOf(book, id).c_str(),
                section->getPageTemplates().size());
    for (auto const& layout : section->getPageTemplates()) {
        std::shared_ptr<qzsdk::IStructure> structure = layout ? layout->getStructure() : nullptr;
        // A template that is null or has no structure is passed over without counting as a
        // failure.
        if (!structure) continue;
        // The template does not hold its text: its story_name property does the linking, and the
        // payload of that property is used as the symbol id of the story line to fetch.
        qzsdk::PropertyValue story =
            structure->getRawPropertyList()->getProperty(qzsdk::qzSymbol("story_name"));
        qzsdk::SymbolID storyId = story.getPayload();
        std::shared_ptr<qzsdk::IStoryLine> storyLine;
        result = content.getStoryLine(storyLine, storyId);
        if (result != 0 || !storyLine) {
            std::printf("    story line %s: cannot be read (%d)\n", nameOf(book, storyId).c_str(),
                        result);
            // The first story line that cannot be read ends the section, so templates after it are
            // not printed.
            return result != 0 ? result : 1;
        }
        // The story line's structures hang below its own structure.
        std::shared_ptr<qzsdk::IStructure> own = storyLine->getStructure();
        std::vector<std::shared_ptr<qzsdk::IStructure>> children;
        // A story line without a structure of its own leaves the list empty and prints as "0
        // structure(s)".
        if (own) children = own->getChildList();
        std::printf("    story line %s, %zu structure(s)\n", nameOf(book, storyId).c_str(),
                    children.size());
        printStructures(children);
    }
    return 0;
}

}  // namespace

int printContent(qzsdk::IDigitalBook& book) {
    printMetadata(book);
    std::shared_ptr<qzsdk::IBookContent> content;
    int result = book.getBookContent(content);
    if (result != 0 || !content) {
        std::printf("content: cannot be had (%d)\n", result);
        return result != 0 ? result : 1;
    }
    unsigned count = content->getReadingOrderCount();
    std::printf("reading orders: %u\n", count);
    // Once the content is there, a failure no longer stops the printing. With two bad sections out
    // of ten the other eight are still printed, and the result is 1 whatever codes the two gave.
    int failures = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<qzsdk::IReadingOrder> order;
        if (content->getReadingOrderAt(i, order) != 0 || !order) {
            ++failures;
            continue;
        }
        qzds::ImmutableString title;
        order->getTitle(title);
        std::printf("reading order %s \"%s\", %u section(s)\n",
                    nameOf(book, order->getName()).c_str(), immutableText(title).c_str(),
                    order->getSectionCount());
        for (qzsdk::SymbolID section : order->getSections()) {
            if (printSection(book, *content, section) != 0) ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace example
