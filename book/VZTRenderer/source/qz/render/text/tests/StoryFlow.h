// A story for the text content checks: paragraphs of a section walked by a reading position,
// and a story of public-domain text to lay out.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/Paragraph.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextFlow.h"
#include "qzsdk/PropertyList.h"

namespace qz::testing {

// Plays a story held in two parallel vectors to code that reads through the TextFlow interface.
// The reading position is the pair of item and charIndex: currentParagraph and currentStructure
// report what is there, advance and skipItem move it on, and moveBack and stepBack return it.
// Paragraphs alone set the length of the story, so a block needs a null entry at its index in
// paragraphs. A test fills the public vectors before reading starts.
class StoryFlow : public TextFlow {
  public:
    std::shared_ptr<LayoutState> state = std::make_shared<LayoutState>();
    // Items of the story: a paragraph, or, where it is null, the block of the same index.
    std::vector<std::shared_ptr<RenderParagraph>> paragraphs;
    // For a paragraph, a table and a paragraph, paragraphs holds {p0, null, p1} and blocks {null,
    // table}. This vector may be shorter than paragraphs; indexes past its end read as null.
    std::vector<std::shared_ptr<qzsdk::IStructure>> blocks;
    // Equals or exceeds paragraphs.size() once the story is used up, so it is compared with the
    // size before it is used as an index.
    size_t item = 0;
    // Characters of the current paragraph already read. It returns to 0 whenever the position
    // moves on to another item, and stays 0 on a block.
    uint32_t charIndex = 0;

    std::shared_ptr<ILayoutState> getLayoutState() const override { return state; }
    bool isExhausted() const override { return item >= paragraphs.size(); }
    bool hasPendingLoad() const override { return false; }
    // Null means either a block or the end of the story; isExhausted tells the two apart. The
    // index is written in both cases.
    std::shared_ptr<RenderParagraph> currentParagraph(uint32_t& index) override {
        index = charIndex;
        return item < paragraphs.size() ? paragraphs[item] : nullptr;
    }
    std::shared_ptr<qzsdk::IStructure> currentStructure() const override {
        return item < blocks.size() ? blocks[item] : nullptr;
    }
    // A block is passed whole, whatever the count. In a paragraph the count adds to charIndex, and
    // reaching the end moves to the next item at once, so the position does not rest at the end of
    // a paragraph.
    void advance(uint32_t characters) override {
        if (item >= paragraphs.size()) return;
        if (!paragraphs[item]) {
            skipItem();
            return;
        }
        charIndex += characters;
        // Characters beyond the end are not carried over: advancing 15 in a paragraph of 10 lands
        // at the start of the next item, not at its character 5. An empty paragraph is passed even
        // by a count of 0, since 0 >= 0.
        if (charIndex >= paragraphs[item]->paragraph().charLength()) skipItem();
    }
    void skipItem() override {
        ++item;
        charIndex = 0;
    }
    // Gives back characters of p that were read but not used. If p is still current, the position
    // moves back within it and stops at its start: 5 less 8 is 0. Otherwise advance has already
    // left p, so the loop walks back to it, also from beyond the end of the story. Paragraphs are
    // matched by pointer, not by content.
    void moveBack(uint32_t characters, const std::shared_ptr<RenderParagraph>& p) override {
        if (item < paragraphs.size() && paragraphs[item] == p) {
            charIndex -= std::min(charIndex, characters);
            return;
        }
        while (item > 0 && (item >= paragraphs.size() || paragraphs[item] != p)) --item;
        // The search stops at item 0 even if p was not found, and that item may be a block, which
        // has no characters to count.
        if (!paragraphs[item]) return;
        const uint32_t length = paragraphs[item]->paragraph().charLength();
        // The position had left p by its end, so the count is taken from there: 6 characters of 40
        // lead to 34. A count above the length leads to 0.
        charIndex = length - std::min(length, characters);
    }
    // Goes to the start of the previous item, not to where reading left it. At the first item it
    // only rewinds to the start.
    void stepBack() override {
        if (item > 0) --item;
        charIndex = 0;
    }
    // Swaps the current paragraph but keeps charIndex, so reading goes on at the same offset in
    // the new one. A later moveBack must be given the new pointer, as the old one is no longer
    // found. After the end of the story the call does nothing.
    void replaceParagraph(std::shared_ptr<RenderParagraph> p) override {
        if (item < paragraphs.size()) paragraphs[item] = std::move(p);
    }
    bool isPastStoryStart() const override { return item > 0 || charIndex > 0; }
};

// Paragraphs of element ids 100, 101, ... in one section, each with the properties the
// caller sets up.
inline std::shared_ptr<RenderParagraph> makeStoryParagraph(
    const std::string& text, uint32_t element, const std::shared_ptr<RenderDocSection>& section,
    const std::function<void(qzsdk::__PropertyList&)>& style) {
    // Each paragraph gets a property list of its own, so what the callback sets for one does not
    // show in another.
    auto model =
        std::make_shared<qzsdk::__Paragraph>(0, qzsdk::createNewPropertyList(nullptr), element);
    // The text is passed as bytes with a byte count. In UTF-8 a curly quote takes three bytes, so
    // this count can exceed the number of characters.
    model->getText() = qzds::SharedUnicodeBuf(reinterpret_cast<const unsigned char*>(text.data()),
                                              static_cast<unsigned>(text.size()));
    // An empty callback leaves the properties as created. The callback runs before the model is
    // wrapped, so the RenderParagraph is built on finished properties.
    if (style) style(*model->getProperties());
    return std::make_shared<RenderParagraph>(model, section);
}

// The opening of Alice's Adventures in Wonderland (Lewis Carroll, 1865).
inline const std::vector<std::string>& aliceOpening() {
    // Built on the first call and then shared, so the returned reference stays valid and no caller
    // can change the text. The first entry is the heading and the others are body paragraphs.
    // Neighbouring literals join into one string, so only a comma ends a paragraph; dropping one
    // would merge two paragraphs and shift the indexes of those after them.
    static const std::vector<std::string> text{
        "Down the Rabbit-Hole",
        "Alice was beginning to get very tired of sitting by her sister on the bank, and of "
        "having nothing to do: once or twice she had peeped into the book her sister was "
        "reading, but it had no pictures or conversations in it, \u201Cand what is the use of a "
        "book,\u201D thought Alice \u201Cwithout pictures or conversations?\u201D",
        "So she was considering in her own mind (as well as she could, for the hot day made her "
        "feel very sleepy and stupid), whether the pleasure of making a daisy-chain would be "
        "worth the trouble of getting up and picking the daisies, when suddenly a White Rabbit "
        "with pink eyes ran close by her.",
        "There was nothing so very remarkable in that; nor did Alice think it so very much out "
        "of the way to hear the Rabbit say to itself, \u201COh dear! Oh dear! I shall be "
        "late!\u201D "
        "(when she thought it over afterwards, it occurred to her that she ought to have "
        "wondered at this, but at the time it all seemed quite natural); but when the Rabbit "
        "actually took a watch out of its waistcoat-pocket, and looked at it, and then hurried "
        "on, Alice started to her feet, for it flashed across her mind that she had never "
        "before seen a rabbit with either a waistcoat-pocket, or a watch to take out of it, and "
        "burning with curiosity, she ran across the field after it, and fortunately was just in "
        "time to see it pop down a large rabbit-hole under the hedge.",
        "In another moment down went Alice after it, never once considering how in the world "
        "she was to get out again.",
        "The rabbit-hole went straight on like a tunnel for some way, and then dipped suddenly "
        "down, so suddenly that Alice had not a moment to think about stopping herself before "
        "she found herself falling down a very deep well.",
        "Either the well was very deep, or she fell very slowly, for she had plenty of time as "
        "she went down to look about her and to wonder what was going to happen next. First, "
        "she tried to look down and make out what she was coming to, but it was too dark to see "
        "anything; then she looked at the sides of the well, and noticed that they were filled "
        "with cupboards and book-shelves; here and there she saw maps and pictures hung upon "
        "pegs. She took down a jar from one of the shelves as she passed; it was labelled "
        "\u201CORANGE MARMALADE\u201D, but to her great disappointment it was empty: she did not "
        "like to drop the jar for fear of killing somebody underneath, so managed to put it "
        "into one of the cupboards as she fell past it.",
        "\u201CWell!\u201D thought Alice to herself, \u201Cafter such a fall as this, I shall "
        "think "
        "nothing of tumbling down stairs! How brave they\u2019ll all think me at home! Why, I "
        "wouldn\u2019t say anything about it, even if I fell off the top of the house!\u201D "
        "(Which "
        "was very likely true.)",
        "Down, down, down. Would the fall never come to an end? \u201CI wonder how many miles "
        "I\u2019ve fallen by this time?\u201D she said aloud. \u201CI must be getting somewhere "
        "near "
        "the centre of the earth. Let me see: that would be four thousand miles down, I "
        "think\u2014\u201D (for, you see, Alice had learnt several things of this sort in her "
        "lessons in the schoolroom, and though this was not a very good opportunity for showing "
        "off her knowledge, as there was no one to listen to her, still it was good practice to "
        "say it over) \u201C\u2014yes, that\u2019s about the right distance\u2014but then I wonder "
        "what "
        "Latitude or Longitude I\u2019ve got to?\u201D (Alice had no idea what Latitude was, or "
        "Longitude either, but thought they were nice grand words to say.)",
        "Presently she began again. \u201CI wonder if I shall fall right through the earth! How "
        "funny it\u2019ll seem to come out among the people that walk with their heads downward! "
        "The Antipathies, I think\u2014\u201D (she was rather glad there was no one listening, "
        "this "
        "time, as it didn\u2019t sound at all the right word) \u201C\u2014but I shall have to ask "
        "them "
        "what the name of the country is, you know. Please, Ma\u2019am, is this New Zealand or "
        "Australia?\u201D (and she tried to curtsey as she spoke\u2014fancy curtseying as "
        "you\u2019re "
        "falling through the air! Do you think you could manage it?) \u201CAnd what an ignorant "
        "little girl she\u2019ll think me for asking! No, it\u2019ll never do to ask: perhaps I "
        "shall see it written up somewhere.\u201D",
        "Down, down, down. There was nothing else to do, so Alice soon began talking again. "
        "\u201CDinah\u2019ll miss me very much to-night, I should think!\u201D (Dinah was the "
        "cat.) "
        "\u201CI hope they\u2019ll remember her saucer of milk at tea-time. Dinah my dear! I wish "
        "you were down here with me! There are no mice in the air, I\u2019m afraid, but you might "
        "catch a bat, and that\u2019s very like a mouse, you know. But do cats eat bats, I "
        "wonder?\u201D And here Alice began to get rather sleepy, and went on saying to herself, "
        "in a dreamy sort of way, \u201CDo cats eat bats? Do cats eat bats?\u201D and sometimes, "
        "\u201CDo bats eat cats?\u201D for, you see, as she couldn\u2019t answer either question, "
        "it "
        "didn\u2019t much matter which way she put it.",
    };
    return text;
}

}  // namespace qz::testing
