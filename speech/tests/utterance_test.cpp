// Items, relations and utterances, and feature paths over a built utterance.
#include <gtest/gtest.h>

#include <string>

#include "testlang.h"
#include "ufw_path.h"
#include "ufw_support.h"

namespace {

// Word "w" with two syllables of two segments each, in Word, SylStructure and Segment.
struct Built {
    ufw_utterance* u = ufw_utterance_new();
    ufw_item* word;
    ufw_item* segs[4];
    Built() {
        ufw_relation* words = ufw_utterance_add_relation(u, "Word");
        ufw_relation* ss = ufw_utterance_add_relation(u, "SylStructure");
        ufw_relation* seg = ufw_utterance_add_relation(u, "Segment");
        word = ufw_relation_add_item(words, nullptr);
        ufw_item_put_string(word, "name", "kato");
        // Adds a second item that shares the contents of word, so features set through either one
        // are seen through both.
        ufw_item* w = ufw_relation_add_item(ss, word);
        const char* names[] = {"k", "a", "t", "o"};
        for (int s = 0; s < 2; ++s) {
            // Syllables exist in SylStructure alone, as this utterance has no relation for them; a
            // path gets to them through parent and daughter steps.
            ufw_item* syl = ufw_item_add_daughter(w, nullptr);
            ufw_item_put_int(syl, "stress", s);
            ufw_item_put_string(syl, "name", s ? "syl1" : "syl0");
            for (int k = 0; k < 2; ++k) {
                ufw_item* p = ufw_relation_add_item(seg, nullptr);
                // Two names for each syllable: s = 1 and k = 0 picks index 2, "t".
                ufw_item_put_string(p, "name", names[2 * s + k]);
                segs[2 * s + k] = p;
                // The daughter is a new item sharing the contents of p; p itself stays in Segment,
                // and segs keeps the Segment items.
                ufw_item_add_daughter(syl, p);
            }
        }
    }
    // Deleting the utterance ends the life of its items too, so word and segs are plain pointers
    // that need no freeing.
    ~Built() { ufw_utterance_delete(u); }
};

TEST(Utterances, ContentsAreSharedAndFreedWithTheLastItem) {
    Built b;
    ufw_item* in_ss = ufw_item_as(b.word, "SylStructure");
    ASSERT_NE(in_ss, nullptr);
    // Equality means shared contents: these are two different items in two relations.
    EXPECT_TRUE(ufw_item_equal(in_ss, b.word));
    ufw_item_put_string(in_ss, "pos", "n");
    EXPECT_STREQ(ufw_item_get_string(b.word, "pos"), "n");
    // Removes the Word item only. The contents live on through in_ss, but b.word must not be used
    // from here on.
    ufw_item_delete(b.word);
    EXPECT_EQ(ufw_item_as(in_ss, "Word"), nullptr);
    EXPECT_STREQ(ufw_item_get_string(in_ss, "name"), "kato");
    EXPECT_EQ(ufw_relation_first(ufw_utterance_relation(b.u, "Word")), nullptr);
    EXPECT_EQ(ufw_relation_last(ufw_utterance_relation(b.u, "Word")), nullptr);
}

TEST(Utterances, DisplacedItemKeepsItsContents) {
    ufw_utterance* u = ufw_utterance_new();
    ufw_relation* r = ufw_utterance_add_relation(u, "Word");
    ufw_item* a = ufw_relation_add_item(r, nullptr);
    ufw_item_put_string(a, "name", "shared");
    ufw_item* b = ufw_relation_add_item(r, a);  // the contents now name b under "Word"
    // Contents keep one item for each relation name, so the later item b takes the place of a,
    // although both are in the relation.
    EXPECT_EQ(ufw_item_as(a, "Word"), b);
    ufw_item_delete(b);
    EXPECT_STREQ(ufw_item_get_string(a, "name"), "shared");
    ufw_relation* other = ufw_utterance_add_relation(u, "Other");
    ufw_relation_prepend_item(other, a);
    ufw_relation_prepend_item(other, nullptr);
    // The item without contents was put in front, leaving the one made from a last. Contents are
    // compared because prepending made a new item.
    EXPECT_EQ(ufw_relation_last(other)->contents, a->contents);
    ufw_utterance_delete(u);
}

TEST(Utterances, DaughtersAndParents) {
    Built b;
    ufw_item* syl = ufw_item_first_daughter(ufw_item_as(b.word, "SylStructure"));
    ufw_item* first = ufw_item_first_daughter(syl);
    ufw_item* second = ufw_item_nth_daughter(syl, 1);
    EXPECT_EQ(ufw_item_parent(second), syl);
    // Removing the first daughter must hand its link to the parent over to the next one, or the
    // syllable would lose the rest of its daughters.
    ufw_item_delete(first);
    EXPECT_EQ(ufw_item_first_daughter(syl), second);
    EXPECT_EQ(ufw_item_parent(second), syl);
    // The reverse case: an item put before the first daughter becomes the first daughter itself.
    ufw_item* before = ufw_item_prepend(second, nullptr);
    EXPECT_EQ(ufw_item_first_daughter(syl), before);
    EXPECT_EQ(ufw_item_parent(second), syl);
    EXPECT_EQ(ufw_item_append(b.segs[2], b.segs[3]), b.segs[3]);  // already in Segment: unchanged
    ufw_item* leaf = ufw_item_as(b.segs[3], "SylStructure");
    // The item is already part of SylStructure and cannot be hung in a second place of the same
    // tree, so the call returns null.
    EXPECT_EQ(ufw_item_add_daughter(leaf, ufw_item_as(b.segs[2], "SylStructure")), nullptr);
}

TEST(Utterances, RelationsAndMetrics) {
    ufw_utterance* u = ufw_utterance_new();
    ufw_relation* r = ufw_utterance_add_relation(u, "Token");
    ufw_relation_add_item(r, nullptr);
    // Adding a relation under a name already in use replaces it with an empty one, so r must not
    // be used after this.
    ufw_relation* again = ufw_utterance_add_relation(u, "Token");
    EXPECT_EQ(ufw_relation_first(again), nullptr);
    EXPECT_TRUE(ufw_utterance_has_relation(u, "Token"));
    EXPECT_EQ(ufw_utterance_remove_relation(u, "Token"), 1);
    EXPECT_FALSE(ufw_utterance_has_relation(u, "Token"));
    EXPECT_STREQ(ufw_relation_name(nullptr), "NoName");
    ufw_featset* metrics = ufw_featset_new();
    ufw_featset_put_int(metrics, "units", 3);
    ufw_featset_put_features(u->features, "core_metrics", metrics);
    // Taking the metrics passes ownership to the caller: a second call finds nothing, and the test
    // deletes the set itself.
    ufw_featset* taken = ufw_utterance_take_metrics(u);
    EXPECT_EQ(taken, metrics);
    EXPECT_EQ(ufw_utterance_take_metrics(u), nullptr);
    ufw_featset_delete(taken);
    ufw_utterance_delete(u);
}

ufw_value* upper_name(ufw_item* item) {
    // One value is built on the first call and returned by later ones, with its reference count
    // set to -1 in place of a real count of holders.
    static ufw_value* v = [] {
        ufw_value* c = ufw_value_new_string("FROM-FUNCTION");
        c->head.atom.refcount = -1;
        return c;
    }();
    (void)item;
    return v;
}

TEST(FeaturePaths, Table) {
    Built b;
    ufw_item* seg = b.segs[2];  // "t", first of the second syllable
    // R:Name moves to the item with the same contents in another relation, p and n go one item
    // back or on, nn goes two on, and daughtern takes the last daughter. From "t",
    // R:SylStructure.parent.name climbs to syl1. A path that runs off the end or meets a missing
    // relation gives "0". An unknown step in the middle is skipped, but the last step is read as a
    // feature name, so a bare "parent" is a missing feature.
    struct Case {
        ufw_item* from;
        const char* path;
        const char* value;
    } cases[] = {
        {seg, "name", "t"},
        {seg, "R:SylStructure.parent.name", "syl1"},
        {b.segs[1], "R:SylStructure.parent.name", "syl0"},
        {seg, "p.name", "a"},
        {seg, "n.name", "o"},
        {seg, "n.n.name", "0"},
        {seg, "nn.name", "0"},
        {b.segs[0], "nn.name", "t"},
        {seg, "R:SylStructure.parent.parent.name", "kato"},
        {seg, "R:SylStructure.parent.parent.R:Word.name", "kato"},
        {b.segs[3], "R:SylStructure.parent.parent.name",
         "kato"},  // second daughter reaches the parent
        {seg, "R:Phrase.name", "0"},
        {seg, "bogus.name", "t"},
        {seg, "parent", "0"},
        {seg, "R:SylStructure", "0"},
        {seg, "missing", "0"},
        {b.word, "R:SylStructure.daughtern.daughtern.name", "o"},
        {b.word, "R:SylStructure.daughter.daughter.name", "k"},
    };
    for (const Case& c : cases) EXPECT_STREQ(ufw_path_string(c.from, c.path), c.value) << c.path;
    EXPECT_EQ(ufw_path_int(seg, "missing"), 0);
    EXPECT_EQ(ufw_path_int(seg, "R:SylStructure.parent.stress"), 1);
    EXPECT_EQ(ufw_path_int(b.segs[1], "R:SylStructure.parent.stress"), 0);
    EXPECT_EQ(ufw_path_item(b.segs[3], "n"), nullptr);
    // Only one segment comes before "a", so going two back finds nothing.
    EXPECT_EQ(ufw_path_item(b.segs[1], "pp"), nullptr);
    EXPECT_EQ(ufw_path_item(seg, "R"), nullptr);
    EXPECT_EQ(ufw_path_item(seg, "R:SylStructure.parent.parent.R:Word"), b.word);
    // A registered function wins over the feature stored under the same name, which is "t" here.
    ufw_ffunc_register(b.u->ffuncs, "name", upper_name);
    EXPECT_STREQ(ufw_path_string(seg, "name"), "FROM-FUNCTION");
    EXPECT_EQ(ufw_ffunc_remove(b.u->ffuncs, "name"), 1);
}

TEST(Utterances, DumpsNameEveryRelation) {
    Built b;
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ufw_utterance_dump_relations(f, b.u);
    fclose(f);
    // The text is copied by length before the buffer is freed, and only after fclose has brought
    // text and size up to date.
    std::string dump(text, size);
    free(text);
    EXPECT_NE(dump.find("*** RELATION: Segment\n\n"), std::string::npos);
    EXPECT_NE(dump.find("\tname => kato\n"), std::string::npos);
    EXPECT_NE(dump.find("\tR:SylStructure => [Val item "), std::string::npos);
    EXPECT_NE(dump.find("\tdaughters {\n"), std::string::npos);
}

TEST(FeaturePaths, LengthLimit) {
    Built b;
    std::string ok = std::string(145, 'x') + ".name";  // 150 bytes would be one too many
    // Keeps the last 149 bytes, which drops one x from the front and leaves ".name" whole.
    ok = ok.substr(ok.size() - 149);
    EXPECT_EQ(ok.size(), 149u);
    EXPECT_STREQ(ufw_path_string(b.segs[0], ok.c_str()), "k");  // the unknown step is skipped
    std::string too_long(150, 'n');
    // A path of 150 bytes ends the process. EXPECT_EXIT runs the call in a child process, so the
    // test itself goes on; the empty pattern accepts any error output.
    EXPECT_EXIT(ufw_path_value(b.segs[0], too_long.c_str()), testing::ExitedWithCode(255), "");
}

TEST(FeaturePaths, OnAnUtteranceBuiltFromText) {
    ufw_utterance* u = testlang::synthesize_text("hello sun");
    ASSERT_NE(u, nullptr);
    ufw_item* seg = ufw_relation_first(ufw_utterance_relation(u, "Segment"));
    ASSERT_NE(seg, nullptr);
    seg = seg->next;  // after the leading pause: "h" of hello
    EXPECT_STREQ(ufw_path_string(seg, "name"), "h");
    EXPECT_STREQ(ufw_path_string(seg, "R:SylStructure.parent.parent.name"), "hello");
    // From the segment up to its syllable, across to the Syllable relation, then on to the next
    // syllable, the stressed one of "hello".
    EXPECT_EQ(ufw_path_int(seg, "R:SylStructure.parent.R:Syllable.n.stress"), 1);
    EXPECT_STREQ(ufw_path_string(seg, "R:SylStructure.parent.parent.R:Word.n.name"), "sun");
    EXPECT_STREQ(ufw_path_string(seg, "R:SylStructure.parent.parent.R:Phrase.parent.name"), "BB");
    ufw_utterance_delete(u);
}

}  // namespace
