// Words on the pages of a book opened through the session hyphenate with the dictionary of the
// book's language: on a narrow page, some line of a long word ends inside it with a hyphen,
// and without the language's dictionary no line does.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerUtils.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

// The words broken at a line end by hyphenation, over every page of the book, as "first-rest".
std::vector<std::string> hyphenatedWords(DocRenderImpl& renderer) {
    std::vector<std::string> words;
    if (!renderer.goToFirstPage()) return words;
    do {
        const auto page = renderer.getCurrentPage().getRenderDocPage();
        if (!page) continue;
        for (Container* c : ContainerUtils::getDescendantsByType(page.get(), 19)) {
            const auto* line = dynamic_cast<const TextLine*>(c);
            if (line == nullptr || (line->hyphenHistory & 1u) == 0) continue;
            const qzsdk::Position end = line->getEndPosition();
            const auto element = static_cast<int>(end.getElementID());
            const std::string text = PagedBook::paragraphText(element / 100, element % 100);
            // The line ends with its last character; the next line begins after it. A break
            // after a hyphen of the text itself is no hyphenation.
            const size_t cut = end.getElementOffset().value() + 1;
            if (cut >= text.size() || !std::isalpha(static_cast<unsigned char>(text[cut - 1]))) {
                continue;
            }
            size_t first = cut;
            while (first > 0 && std::isalpha(static_cast<unsigned char>(text[first - 1]))) --first;
            size_t last = cut;
            while (last < text.size() && std::isalpha(static_cast<unsigned char>(text[last]))) {
                ++last;
            }
            words.push_back(text.substr(first, cut - first) + "-" + text.substr(cut, last - cut));
        }
    } while (renderer.goToNextPage(true, false));
    return words;
}

TEST(PageHyphenation, LongWordsOnANarrowPageBreakAtTheLanguagesHyphenationPoints) {
#ifndef QZ_DEVICE_FONT_DIR
    GTEST_SKIP() << "no device fonts to lay the text out with";
#else
    struct Case {
        const char* what;
        const char* dictionaries;  // where the language dictionaries are read from
        bool hyphenates;
    } cases[] = {{"with the language's dictionary", "/usr/share/hyphen", true},
                 {"without any dictionary", "/nonexistent-hyphenation", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagedBook book({ChapterSize{5}});
        // A page a long word barely fits on: its lines end mid-word only at a hyphen.
        book.open(150, 2000);
        testing::useBookText(true);
        ASSERT_NE(HyphenationSystem::instance(), nullptr);
        HyphenationSystem::instance()->setResourceOpener(hyphenationResourceFolder(c.dictionaries));
        const std::vector<std::string> words = hyphenatedWords(book.renderer());
        if (!c.hyphenates) {
            EXPECT_TRUE(words.empty()) << words.front();
            continue;
        }
        ASSERT_FALSE(words.empty());
        // Each break lies between two letters of a word of the book's text.
        for (const std::string& word : words) {
            const size_t hyphen = word.find('-');
            EXPECT_GT(hyphen, 0u) << word;
            EXPECT_LT(hyphen + 1, word.size()) << word;
        }
    }
#endif
}

}  // namespace
}  // namespace qz
