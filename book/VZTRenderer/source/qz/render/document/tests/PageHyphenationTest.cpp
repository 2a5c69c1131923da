// Words on the pages of a book opened through the session hyphenate with the dictionary of the
// book's language: on a narrow page, some line of a long word ends inside it with a hyphen,
// and without the language's dictionary no line does.
#include <gtest/gtest.h>

#include <hyphen.h>

#include <cctype>
#include <cstdlib>
#include <memory>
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

// Whether the English patterns allow a break between the two parts of a word.
bool patternsAllowBreak(const std::string& first, const std::string& rest) {
    std::unique_ptr<HyphenDict, void (*)(HyphenDict*)> dict(
        hnj_hyphen_load("/usr/share/hyphen/hyph_en.dic"), hnj_hyphen_free);
    if (!dict) return false;
    std::string word = first + rest;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<char> hyphens(word.size() + 5);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    if (hnj_hyphen_hyphenate2(dict.get(), word.c_str(), static_cast<int>(word.size()),
                              hyphens.data(), nullptr, &rep, &pos, &cut) != 0) {
        return false;
    }
    if (rep != nullptr) {
        for (size_t i = 0; i < word.size(); ++i) free(rep[i]);
    }
    free(rep);
    free(pos);
    free(cut);
    return (hyphens[first.size() - 1] & 1) != 0;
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
        // Each break lies between two letters of a word of the book's text, at a point that
        // the language's patterns, applied by libhyphen itself, allow.
        for (const std::string& word : words) {
            const size_t hyphen = word.find('-');
            ASSERT_NE(hyphen, std::string::npos) << word;
            EXPECT_GT(hyphen, 0u) << word;
            EXPECT_LT(hyphen + 1, word.size()) << word;
            EXPECT_TRUE(patternsAllowBreak(word.substr(0, hyphen), word.substr(hyphen + 1)))
                << word;
        }
    }
#endif
}

}  // namespace
}  // namespace qz
