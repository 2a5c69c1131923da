// Tests of property lists: attributes, table growth and removal, shorthands, conversions,
// font sizes, inheritance, styles, masks and comparison.
#include "qzsdk/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"

namespace qzsdk {
namespace {

using PV = PropertyValue;
using List = std::shared_ptr<__PropertyList>;

constexpr SymbolID kFontSize = qzSymbol("font_size");
constexpr SymbolID kMargin = qzSymbol("margin");
constexpr SymbolID kWidth = qzSymbol("width");
constexpr SymbolID kTitle = qzSymbol("title");
constexpr SymbolID kLanguage = qzSymbol("language");
constexpr SymbolID kStyleName = qzSymbol("style_name");

// The property tables are static, so they are built before a test body runs and dropped after it.
// A test that calls terminate itself has to call initialize again before it goes on using lists,
// as AttributesAndDefaults does.
class PropertyListTest : public ::testing::Test {
  protected:
    void SetUp() override { __PropertyList::initialize(); }
    void TearDown() override { __PropertyList::terminate(); }
};

// A book that knows styles by id and names symbols from the vocabulary.
class FakeBook : public IDigitalBook, public IBookContent, public ISymbolTable {
  public:
    // Wraps a list so that it can be handed out as an IStyle. Tests also create one directly,
    // without registering it in a book, and pass it to updateStyle.
    struct Style : IStyle {
        List list;
        std::shared_ptr<__PropertyList> getPropertyList() override { return list; }
    };
    std::map<SymbolID, std::shared_ptr<Style>> styles;
    std::shared_ptr<qzds::IStringTable> strings = qzds::IStringTable::create();

    // Creates a list bound to this book, records its own id in it as style_name and registers it,
    // so that setBasedOnStyle can find it by id. The caller and the map share the same list, so
    // entries set later through the returned pointer show up in the registered style.
    List addStyle(SymbolID id) {
        auto style = std::make_shared<Style>();
        style->list = createNewPropertyList(this);
        style->list->setProperty(kStyleName, PV::fromSymbol(id));
        styles[id] = style;
        return style->list;
    }

    // In this fake a nonzero result means the service is not provided. Just the book content and
    // known styles answer with 0.
    int getBookMetadata(std::shared_ptr<IMetadata>&) override { return 1; }
    int getCategorisedMetadata(char const*, std::shared_ptr<ICategorisedMetadata>&) override {
        return 1;
    }
    int getBookStorage(std::shared_ptr<IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<IBookContent>& out) override {
        // The aliasing constructor with an empty owner gives a shared_ptr that points at this
        // object but owns nothing. The tests keep the book on the stack, so an owning pointer
        // would delete it wrongly; the price is that the pointer must not be used after the book
        // is gone.
        out = std::shared_ptr<IBookContent>(std::shared_ptr<IBookContent>{}, this);
        return 0;
    }
    int getBookPositionInfo(std::shared_ptr<IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<IBookNavigationInfo>&) override { return 1; }
    ISymbolTable* getSymbolTable() override { return this; }
    qzds::IStringTable* getStringTable() override { return strings.get(); }

    int getStyle(SymbolID id, std::shared_ptr<IStyle>& out) override {
        auto it = styles.find(id);
        // The code 13 for an unknown id is what setBasedOnStyle(999) is expected to hand back in
        // StylesThroughTheBookAndCycles, so the two numbers must change together.
        if (it == styles.end()) return 13;
        out = it->second;
        return 0;
    }

    SymbolID stringToSymbol(char const*, int) override { return 0; }
    SymbolID registerSymbol(char const*, int) override { return 0; }
    // An id without text gives nullptr and leaves the length untouched, so callers have to check
    // the pointer before they read the length.
    char const* symbolToString(SymbolID const& id, unsigned* length) override {
        auto text = qzSymbolText(id);
        if (text.empty()) return nullptr;
        if (length) *length = static_cast<unsigned>(text.size());
        return text.data();
    }
    std::string getSymbolString(SymbolID id) override { return std::string(qzSymbolText(id)); }
    void print() override {}
    _ion_symbol_table* accessIonSymbolTable() override { return nullptr; }
    ionsdk::SymbolTable* getIonSdkSymbolTable() override { return nullptr; }
};

TEST_F(PropertyListTest, AttributesAndDefaults) {
    EXPECT_TRUE(__PropertyList::isPropagated(ElementTypeExt{16}));
    EXPECT_FALSE(__PropertyList::isPropagated(ElementTypeExt{46}));
    EXPECT_TRUE(__PropertyList::isPropagated(ElementTypeExt{788}));
    EXPECT_FALSE(__PropertyList::isPropagated(ElementTypeExt{789}));
    EXPECT_FALSE(__PropertyList::isPropagated(ElementTypeExt{0}));
    // Each id has one attribute byte. The low seven bits hold the position in the property bit
    // mask, where 64 or more means no position, and 0x80 marks a property that does not propagate.
    // So 5 is bit 5 and propagates, 60 | 0x80 is bit 60 and does not, and 0xC0 splits into 0x80
    // and 64, which is neither indexed nor propagated.
    auto const& a = __PropertyList::gPropertyAttributes;
    // Valid indexes run from 0 to 788, which is why id 788 can propagate above while 789, one past
    // the end, has to be answered with false.
    ASSERT_EQ(a.size(), 789u);
    EXPECT_EQ(a[16], 5);
    EXPECT_EQ(a[663], 60 | 0x80);
    EXPECT_EQ(a[46], 0xC0);
    // The count of 64 matches the width of the mask, but it would not reveal two names that share
    // a position.
    int bitIndexed = 0, notPropagated = 0;
    for (auto b : a) {
        bitIndexed += (b & 0x7F) < 64;
        notPropagated += (b & 0x80) != 0;
    }
    EXPECT_EQ(bitIndexed, 64);
    EXPECT_EQ(notPropagated, 255);  // id 0 and 254 properties

    // Kind 0x101 is a float in points and 0x403 an integer in em. A name without a default, such
    // as language, reads as unset.
    List defaults = __PropertyList::copyDefaultProperties();
    EXPECT_EQ(defaults->count(), 114);
    EXPECT_EQ(defaults->getProperty(kFontSize).getKind(), 0x101u);
    EXPECT_EQ(defaults->getProperty(kFontSize).asFloat(), 12.0f);
    EXPECT_TRUE(defaults->getProperty(kLanguage).isUnset());
    EXPECT_EQ(defaults->getProperty(qzSymbol("ruby_text_gap")).getKind(), 0x403u);
    EXPECT_EQ(defaults->getProperty(qzSymbol("direction")), PV::fromSymbol(qzSymbol("ltr")));

    // A copy is needed because terminate empties the vector itself. The defaults list taken
    // earlier is also used after the restart, so it must stay usable when gDefaultProperties is
    // released.
    std::vector<std::uint8_t> before = a;
    __PropertyList::terminate();
    EXPECT_TRUE(__PropertyList::gPropertyAttributes.empty());
    EXPECT_EQ(__PropertyList::gDefaultProperties, nullptr);
    __PropertyList::initialize();
    EXPECT_EQ(__PropertyList::gPropertyAttributes, before);
    EXPECT_EQ(*__PropertyList::copyDefaultProperties(), *defaults);
}

// Covers the move from the table inside the list to a separate one. Eight entries still fit
// inline, and the ninth, 308, forces a table of 32 slots. The values equal their names, so an
// entry lost or mixed up while moving shows at once.
TEST_F(PropertyListTest, TableGrowsAndStaysReachable) {
    List list = createNewPropertyList(nullptr);
    for (SymbolID id = 300; id < 308; ++id) list->setProperty(id, PV::fromInt(id, PV::px));
    EXPECT_TRUE(list->usesInlineTable());
    EXPECT_TRUE(list->duplicate()->usesInlineTable());
    list->setProperty(308, PV::One);
    EXPECT_FALSE(list->usesInlineTable());
    EXPECT_EQ(list->capacity(), 32u);
    for (SymbolID id = 300; id < 308; ++id) EXPECT_EQ(list->getProperty(id).asInt(), int(id));
    List copy = list->duplicate();
    // The copy keeps the grown capacity, just as a duplicate of an inline list stays inline.
    EXPECT_EQ(copy->capacity(), 32u);
    EXPECT_EQ(*copy, *list);
}

TEST_F(PropertyListTest, RemovalInsideACollisionRun) {
    List list = createNewPropertyList(nullptr);
    // With 16 slots, names 8 apart share a home slot.
    SymbolID names[] = {300, 308, 316, 324, 301};
    // The first four names differ by multiples of 8 and therefore collide, and 308 sits in the
    // middle of their run. If removal merely emptied its slot, a probe for 316 or 324 could stop
    // there and miss an entry that is still stored.
    for (SymbolID n : names) list->setProperty(n, PV::fromInt(n, PV::px));
    EXPECT_TRUE(list->unsetProperty(ElementTypeExt{308}, false));
    // The result tells whether something was removed, so a second attempt on the same name gives
    // false.
    EXPECT_FALSE(list->unsetProperty(ElementTypeExt{308}, false));
    for (SymbolID n : {300u, 316u, 324u, 301u}) EXPECT_EQ(list->getProperty(n).asInt(), int(n));
    EXPECT_EQ(list->count(), 4);
}

TEST_F(PropertyListTest, Shorthands) {
    List list = createNewPropertyList(nullptr);
    // Setting the shorthand writes the four side properties, whose ids directly follow margin, and
    // stores nothing under margin itself. Removing the shorthand takes the four sides away again,
    // which brings the count back to 0.
    list->setProperty(kMargin, PV::fromInt(2, PV::point));
    for (SymbolID side = kMargin + 1; side <= kMargin + 4; ++side) {
        EXPECT_EQ(list->getProperty(side), PV::fromInt(2, PV::point));
    }
    EXPECT_FALSE(list->hasProperty(kMargin, false));
    EXPECT_TRUE(list->unsetProperty(kMargin, false));
    EXPECT_EQ(list->count(), 0);
    list->setProperty(qzSymbol("border_radius"), PV::One);
    EXPECT_TRUE(list->hasProperty(qzSymbol("border_radius_bottom_right"), false));
}

TEST_F(PropertyListTest, FloatAndRenderConversions) {
    constexpr SymbolID kFloatName = qzSymbol("float");
    constexpr SymbolID kRender = qzSymbol("render");
    PV const kParentMarker(0x400, 0xBEEF);
    // Holds a name, the value passed in and the value expected in the table. The float codes are
    // not a plain union of single codes: "center" alone gives 0x44, yet together with "top" it
    // gives 0x14, without the 0x40 bit. "none" keeps its symbol id but changes to kind 0x400, and
    // a book symbol is stored unconverted.
    struct Case {
        SymbolID name;
        PV value;
        PV stored;
    } cases[] = {
        {kFloatName,
         PV::fromList({PV::fromSymbol(qzSymbol("center")), PV::fromSymbol(qzSymbol("top"))}),
         PV(0x400, 0x14)},
        {kFloatName, PV::fromSymbol(qzSymbol("center")), PV(0x400, 0x44)},
        {kFloatName, PV::fromSymbol(qzSymbol("left")), PV(0x400, 0x1)},
        {kFloatName, PV::fromSymbol(qzSymbol("inherit")), kParentMarker},
        {kFloatName, PV::fromSymbol(qzSymbol("none")), PV(0x400, qzSymbol("none"))},
        {kRender, PV::fromSymbol(qzSymbol("block")), PV(0x400, 0)},
        {kRender, PV::fromSymbol(qzSymbol("inline")), PV(0x400, 1)},
        {kRender, PV::fromSymbol(qzSymbol("inherit")), kParentMarker},
        {kRender, PV::fromBookSymbol(qzSymbol("block")), PV::fromBookSymbol(qzSymbol("block"))},
    };
    // A stored "inherit" reads through to the parent, so each list gets one that holds a
    // marker.
    List parent = createNewPropertyList(nullptr);
    parent->setProperty(ElementTypeExt{kFloatName}, kParentMarker);
    parent->setProperty(ElementTypeExt{kRender}, kParentMarker);
    for (auto const& c : cases) {
        // A fresh list per case keeps the count at 1, so local[0] is certain to be the entry under
        // test.
        __PropertyList list(nullptr);
        list.setParentProperties(parent);
        list.setProperty(c.name, c.value);
        ASSERT_EQ(list.count(), 1);
        std::vector<std::pair<PropertyName, PV>> local;
        list.getLocalProperties(local);
        // Kind and payload are compared separately because operator== accepts some values of
        // different kinds, such as an integer and a float of 4 px, and would hide a wrong stored
        // kind.
        EXPECT_EQ(local[0].second.getKind(), c.stored.getKind());
        EXPECT_EQ(local[0].second.getPayload(), c.stored.getPayload());
    }
}

TEST_F(PropertyListTest, FontSizeRelativeSettingAndResolution) {
    List list = createNewPropertyList(nullptr);
    bool changed = false;
    list->setProperty(kFontSize, PV::fromFloat(10, PV::point));
    // A relative size is resolved against the size the list already has: 1.5 em of 10 point is
    // stored as 15 point, so the value stays absolute.
    list->setProperty(kFontSize, PV::fromFloat(1.5f, PV::em), false, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(list->getProperty(kFontSize).getKind(), 0x101u);
    EXPECT_EQ(list->getProperty(kFontSize).asFloat(), 15.0f);
    // With the third argument true the em value replaces the old size as it is, without being
    // multiplied.
    list->setProperty(kFontSize, PV::fromFloat(1.5f, PV::em), true);
    EXPECT_EQ(list->getProperty(kFontSize), PV::fromFloat(1.5f, PV::em));

    // The earlier call left the flag true, so it is cleared to keep that result out of the next
    // check. The flag does not report that a value was written: font_variant is newly set here and
    // leaves it false, while line_height raises it.
    changed = false;
    list->setProperty(qzSymbol("font_variant"), PV::One, false, &changed);
    EXPECT_FALSE(changed);
    list->setProperty(qzSymbol("line_height"), PV::One, false, &changed);
    EXPECT_TRUE(changed);

    // Font sizes combine along a style chain instead of stopping at the nearest entry. The chain
    // is styled, then style with 12 point, then base with 1.5 em, so the lookup from styled gives
    // 12 * 1.5 = 18 point.
    List styled = createNewPropertyList(nullptr);
    List style = createNewPropertyList(nullptr);
    List base = createNewPropertyList(nullptr);
    style->setProperty(kFontSize, PV::fromFloat(12, PV::point));
    base->setProperty(kFontSize, PV::fromFloat(1.5f, PV::em));
    FakeBook book;
    auto s1 = std::make_shared<FakeBook::Style>();
    s1->list = style;
    auto s2 = std::make_shared<FakeBook::Style>();
    s2->list = base;
    ASSERT_EQ(style->updateStyle(s2), 0);
    ASSERT_EQ(styled->updateStyle(s1), 0);
    EXPECT_EQ(styled->getProperty(kFontSize).asFloat(), 18.0f);
    EXPECT_EQ(styled->getProperty(kFontSize).getKind(), 0x101u);

    // Without a size of its own or a style, the child takes the parent's size unchanged.
    List child = createNewPropertyList(nullptr);
    List parent = createNewPropertyList(nullptr);
    parent->setProperty(kFontSize, PV::fromFloat(11, PV::point));
    child->setParentProperties(parent);
    EXPECT_EQ(child->getProperty(kFontSize), PV::fromFloat(11, PV::point));
}

TEST_F(PropertyListTest, InheritParametersAndPropagation) {
    List parent = createNewPropertyList(nullptr);
    List child = createNewPropertyList(nullptr);
    child->setParentProperties(parent);
    // An explicit "inherit" is resolved when the value is read, not when it is set. It reads as
    // unset while the parent has no width, and as 40 percent once the parent gets one.
    child->setProperty(kWidth, PV::fromSymbol(qzSymbol("inherit")));
    EXPECT_TRUE(child->getProperty(kWidth).isUnset());
    parent->setProperty(kWidth, PV::fromInt(40, PV::percent));
    EXPECT_EQ(child->getProperty(kWidth), PV::fromInt(40, PV::percent));

    // A propagating, not bit-indexed property set on the parent only.
    parent->setProperty(kTitle, PV::One);
    EXPECT_FALSE(child->hasProperty(kTitle, true));  // title does not propagate
    parent->setProperty(qzSymbol("text_color"), PV::One);
    EXPECT_FALSE(child->hasProperty(qzSymbol("text_color"), false));
    EXPECT_TRUE(child->hasProperty(qzSymbol("text_color"), true));
    EXPECT_TRUE(child->getProperty(qzSymbol("text_color")).asBool());
    bool notLocal = false;
    // The out flag tells the caller that the value came from somewhere other than the list itself.
    child->getProperty(qzSymbol("text_color"), &notLocal);
    EXPECT_TRUE(notLocal);
    // This check ignores propagation, so it finds the parent's title that hasProperty has just
    // denied.
    EXPECT_TRUE(child->existsIncludingAncestor(kTitle));

    // Parameters name another property and keep its value only when the kind fits.
    child->setProperty(kLanguage, PV::fromSymbol(qzSymbol("ltr")));
    // Says whether height, set to a parameter of the given type and target, takes the target's
    // value. Language holds a symbol, so a symbol parameter accepts it while the number and
    // generic ones do not. Target 0 names no property. Width passes as a number because its
    // "inherit" first resolves to the parent's 40 percent.
    struct Case {
        PV::eParameterTypes type;
        SymbolID target;
        bool resolved;
    } cases[] = {
        {PV::SymbolParameter, kLanguage, true},   {PV::NumberParameter, kLanguage, false},
        {PV::GenericParameter, kLanguage, false}, {PV::SymbolParameter, 0, false},
        {PV::NumberParameter, kWidth, true},
    };
    for (auto const& c : cases) {
        child->setProperty(qzSymbol("height"), PV::fromParameter(c.target, c.type));
        // Zero serves as the fallback because neither value that can be resolved here, the symbol
        // ltr or 40 percent, compares equal to it.
        PV got = child->getPropertyDefault(qzSymbol("height"), PV::Zero);
        EXPECT_EQ(got != PV::Zero, c.resolved) << c.type << " " << c.target;
    }
    // Parameters that name each other end at the fallback instead of recursing forever.
    child->setProperty(qzSymbol("top"), PV::fromParameter(qzSymbol("left"), PV::NumberParameter));
    child->setProperty(qzSymbol("left"), PV::fromParameter(qzSymbol("top"), PV::NumberParameter));
    EXPECT_EQ(child->getPropertyDefault(qzSymbol("top"), PV::One), PV::One);
}

TEST_F(PropertyListTest, StylesThroughTheBookAndCycles) {
    FakeBook book;
    List a = book.addStyle(701);
    List b = book.addStyle(702);
    List c = book.addStyle(703);
    b->setProperty(kWidth, PV::fromInt(5, PV::px));
    EXPECT_EQ(a->setBasedOnStyle(702), 0);
    EXPECT_EQ(a->getProperty(kWidth).asInt(), 5);
    // A second based-on style goes to the end of the chain.
    EXPECT_EQ(a->setBasedOnStyle(703), 0);
    // The second link is made on b, not on a, giving the chain a, b, c. Since b is the list
    // registered in the book, other lists based on b would see c as well.
    EXPECT_EQ(b->getStyleProperties(), c);
    // The error code from the book's getStyle is passed on to the caller.
    EXPECT_EQ(a->setBasedOnStyle(999), 13);
    // Id 0 is accepted and leaves the chain in place. The check on c further down depends on that,
    // because a must still reach c through b for the link to be a cycle.
    EXPECT_EQ(a->setBasedOnStyle(0), 0);

    // Direct and indirect self-references are refused and lookups still end.
    List self = book.addStyle(704);
    EXPECT_EQ(self->setBasedOnStyle(704), __PropertyList::kCyclicLink);
    // A refused link is not stored, so the list has the same style as before, here none.
    EXPECT_EQ(self->getStyleProperties(), nullptr);
    EXPECT_EQ(c->setBasedOnStyle(701), __PropertyList::kCyclicLink);
    EXPECT_EQ(c->getStyleProperties(), nullptr);
    // A name that is set nowhere makes the lookup walk the whole chain, which would not end if a
    // cycle had been accepted. Font size is tried separately because it combines values along the
    // chain.
    EXPECT_EQ(a->getProperty(kLanguage), PV::Unset);
    EXPECT_EQ(a->getProperty(kFontSize), PV::Unset);

    List child = createNewPropertyList(&book);
    List parent = createNewPropertyList(&book);
    EXPECT_EQ(child->setParentProperties(parent), 0);
    EXPECT_EQ(parent->setParentProperties(child), __PropertyList::kCyclicLink);
    EXPECT_EQ(child->setParentProperties(child), __PropertyList::kCyclicLink);
    // A parent link alone does not count as content.
    EXPECT_TRUE(child->nothingSet());
}

TEST_F(PropertyListTest, MasksAcrossStylesAndParents) {
    List child = createNewPropertyList(nullptr);
    List parent = createNewPropertyList(nullptr);
    child->setParentProperties(parent);
    parent->setProperty(qzSymbol("break_inside"), PV::One);  // bit 39, not propagated
    EXPECT_FALSE(child->hasProperty(qzSymbol("break_inside"), false));
    // For a bit-indexed property hasProperty reports the parent's entry even though the name does
    // not propagate, unlike title, which has no such bit. getProperty still applies propagation,
    // so a true answer here does not promise a value.
    EXPECT_TRUE(child->hasProperty(qzSymbol("break_inside"), true));
    EXPECT_TRUE(child->getProperty(qzSymbol("break_inside")).isUnset());
    parent->setProperty(qzSymbol("include"), PV::One);
    // Conditional expressions are not looked for in the parent, whereas conditional properties
    // are, as the checks below show.
    EXPECT_FALSE(child->hasConditionalExpressions());
    EXPECT_TRUE(parent->hasConditionalExpressions());
    EXPECT_FALSE(child->hasConditionalProperties());
    // An empty list is enough: the presence of the entry counts, not its content.
    parent->setProperty(qzSymbol("qz.conditional_properties"), PV::fromList({}));
    EXPECT_TRUE(child->hasConditionalProperties());
    EXPECT_EQ(parent->getLocalBits() >> 39 & 1, 1u);
    EXPECT_TRUE(parent->unsetProperty(ElementTypeExt{qzSymbol("break_inside")}, false));
    // The mask has to follow the table, so removing the entry must also clear bit 39. A stale bit
    // would make hasProperty report something that is gone.
    EXPECT_EQ(parent->getLocalBits() >> 39 & 1, 0u);
}

TEST_F(PropertyListTest, LookupsThroughRandomStylesAndParentsFindTheNearestEntry) {
    // Random forests of lists (each may take an earlier list as its style and another as its
    // parent), random entries set and removed; every name is looked up against a model:
    // own entries, then the style's whole lookup, then the parent's when the name propagates.
    const SymbolID names[] = {kWidth,
                              kTitle,
                              kLanguage,
                              qzSymbol("text_color"),
                              qzSymbol("break_inside"),
                              qzSymbol("height"),
                              qzSymbol("top"),
                              qzSymbol("left"),
                              qzSymbol("include"),
                              qzSymbol("writing_mode"),
                              qzSymbol("underline"),
                              qzSymbol("text_indent")};
    // One list together with its model. The map mirrors the list's own entries, and style and
    // parent are indexes into nodes, with -1 for none.
    struct Node {
        List list;
        std::map<SymbolID, int> own;
        int style = -1;
        int parent = -1;
    };
    std::vector<Node> nodes;
    // Computes the expected value by plain recursion, held in a std::function so that the lambda
    // can call itself. It ends because links lead to lower indexes. The propagation test guards
    // the step to the parent but not the step to the style, while a style's lookup may in turn go
    // on to the style's own parent.
    std::function<PV(int, SymbolID)> expected = [&](int i, SymbolID name) -> PV {
        Node const& n = nodes[i];
        if (auto at = n.own.find(name); at != n.own.end()) return PV::fromInt(at->second, PV::px);
        if (n.style >= 0) {
            PV v = expected(n.style, name);
            if (!v.isUnset()) return v;
        }
        if (n.parent >= 0 && __PropertyList::isPropagated(ElementTypeExt{name})) {
            return expected(n.parent, name);
        }
        return PV::Unset;
    };
    // The fixed seed repeats the same sequence on each run, so a reported round can be reproduced.
    // Adding or removing a draw changes everything after it.
    std::mt19937 random(88);
    for (int round = 0; round < 60; ++round) {
        nodes.clear();
        // Gives 2 to 8 lists per round.
        const int count = 2 + static_cast<int>(random() % 7);
        for (int i = 0; i < count; ++i) {
            Node n;
            n.list = createNewPropertyList(nullptr);
            // The modulus i picks an earlier node, which rules out cycles and lets the link calls
            // below be asserted to succeed. About half of the later nodes get a style and two
            // thirds a parent, and both may be the same node.
            if (i > 0 && random() % 2) n.style = static_cast<int>(random() % i);
            if (i > 0 && random() % 3) n.parent = static_cast<int>(random() % i);
            if (n.style >= 0) {
                auto style = std::make_shared<FakeBook::Style>();
                style->list = nodes[n.style].list;
                // The list is new and has no style yet, so this link cannot land at the end of a
                // chain that other nodes share, which the model would not know about.
                ASSERT_EQ(n.list->updateStyle(style), 0);
            }
            if (n.parent >= 0) {
                ASSERT_EQ(n.list->setParentProperties(nodes[n.parent].list), 0);
            }
            nodes.push_back(std::move(n));
        }
        // Entries change after the links are made, so a list that copied values from its style or
        // parent at link time would fail the comparison.
        for (int step = 0; step < 40; ++step) {
            Node& n = nodes[random() % nodes.size()];
            // The names leave out font_size, whose values multiply along a chain, and shorthands
            // such as margin, which are stored under other names. Either would break the
            // nearest-entry rule of the model.
            const SymbolID name = names[random() % std::size(names)];
            if (random() % 4 == 0) {
                // The name may not be set at this point. Both the removal and the erase from the
                // model then change nothing, so the two stay in step.
                n.list->unsetProperty(ElementTypeExt{name}, false);
                n.own.erase(name);
            } else {
                const int value = static_cast<int>(random() % 1000) + 1;
                n.list->setProperty(name, PV::fromInt(value, PV::px));
                n.own[name] = value;
            }
        }
        for (int i = 0; i < count; ++i) {
            for (SymbolID name : names) {
                EXPECT_EQ(nodes[i].list->getProperty(ElementTypeExt{name}), expected(i, name))
                    << "round " << round << " list " << i << " name " << name;
            }
        }
    }
}

TEST_F(PropertyListTest, ComparisonAgainstACommonParent) {
    List parent = createNewPropertyList(nullptr);
    parent->setProperty(kTitle, PV::One);
    List a = createNewPropertyList(nullptr);
    List b = createNewPropertyList(nullptr);
    a->setParentProperties(parent);
    b->setParentProperties(parent);
    a->setProperty(kWidth, PV::fromInt(3, PV::px));
    // The same width as a float: 3 px compares equal as integer and float, so the lists still
    // match despite different stored kinds.
    b->setProperty(kWidth, PV::fromFloat(3, PV::px));
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(__PropertyList::getLowestCommonParentPropertyList(a.get(), b.get()), parent.get());
    b->setProperty(kLanguage, PV::One);
    EXPECT_FALSE(*a == *b);
    // An empty list pointer is a valid operand and compares as different.
    EXPECT_FALSE(*a == List{});
    List lone = createNewPropertyList(nullptr);
    // A list without a parent shares no ancestor with a, which gives a null result.
    EXPECT_EQ(__PropertyList::getLowestCommonParentPropertyList(a.get(), lone.get()), nullptr);
}

// Copies a list from one book to another that has its own string table. Of the four entries in
// source just title arrives: style_name and id are left out as names, and width because the
// exception list contains it.
TEST_F(PropertyListTest, ApplyPropertiesSkipsNamesAndReinternsStrings) {
    FakeBook from, to;
    List source = createNewPropertyList(&from);
    source->setProperty(kTitle, PV::fromString(from.getStringTable(), "Chapter", -1));
    source->setProperty(kStyleName, PV::fromSymbol(5));
    source->setProperty(qzSymbol("id"), PV::One);
    source->setProperty(kWidth, PV::One);
    List style = createNewPropertyList(&from);
    style->setProperty(kLanguage, PV::Zero);
    auto s = std::make_shared<FakeBook::Style>();
    s->list = style;
    source->updateStyle(s);
    List except = createNewPropertyList(&to);
    // The value differs from the One in source, which shows that exceptions match by name alone.
    except->setProperty(kWidth, PV::Zero);

    List target = createNewPropertyList(&to);
    // Takes an index in the target's table first, so "Chapter" gets a different one there. If the
    // index were copied without registering the text again, the title would not read back
    // correctly.
    to.getStringTable()->findStringIndex("padding so ids differ", -1, true);
    target->applyPropertiesExcept(source.get(), except.get(), true);
    EXPECT_STREQ(target->getProperty(kTitle).asRawString(to.getStringTable()), "Chapter");
    EXPECT_FALSE(target->hasProperty(kStyleName, false));
    EXPECT_FALSE(target->hasProperty(qzSymbol("id"), false));
    EXPECT_FALSE(target->getStyleProperties() == nullptr);
    EXPECT_TRUE(target->hasProperty(kLanguage, false));
    // The style comes along as a list of its own rather than being merged: language is counted
    // there and title in the target. The lookup above with false still finds language, so that
    // argument does not shut out styles.
    EXPECT_EQ(target->getStyleProperties()->count(), 1);
    EXPECT_EQ(target->count(), 1);
}

TEST_F(PropertyListTest, PrintsKindsAndNames) {
    FakeBook book;
    List list = createNewPropertyList(&book);
    list->setProperty(kFontSize, PV::fromFloat(12, PV::point));
    list->setProperty(kLanguage, PV::fromSymbol(qzSymbol("ltr")));
    list->setProperty(kWidth, PV(PV::kUnsignedInt, 7));
    List nested = createNewPropertyList(&book);
    nested->setProperty(kTitle, PV::True);
    list->setProperty(qzSymbol("content"), PV::fromPropertyList(nested));
    // A list that holds itself prints without recursing forever.
    nested->setProperty(qzSymbol("style"), PV::fromPropertyList(nested));
    char* text = nullptr;
    std::size_t size = 0;
    // open_memstream allocates the buffer itself. The pointer and size are dependable only after a
    // flush or close, so the stream is closed before they are read, and the buffer is released
    // with free.
    FILE* f = open_memstream(&text, &size);
    list->print(f, 2);
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    // Removing the self-reference breaks the ownership cycle, which would otherwise keep the
    // nested list alive after the test.
    nested->unsetProperty(qzSymbol("style"), false);
    EXPECT_NE(out.find("  ------------------------\n"), std::string::npos);
    // Entries are indented three columns deeper than the requested indent: five spaces here for an
    // indent of 2, and three for the unbound list printed with 0.
    EXPECT_NE(out.find("     font_size : 12.000000 point\n"), std::string::npos);
    EXPECT_NE(out.find("     language : ltr(376) (enum/symbol)\n"), std::string::npos);
    EXPECT_NE(out.find("     width : 7 (0x07)\n"), std::string::npos);
    EXPECT_NE(out.find("title : TRUE"), std::string::npos);
    // A null stream has to be tolerated; the check is that the call returns.
    list->print(nullptr, 0);
    List unbound = createNewPropertyList(nullptr);
    // Setting Unset still leaves an entry to print. Without a book the name cannot be looked up,
    // so the text "doc is NULL" appears in its place.
    unbound->setProperty(kTitle, PV::Unset);
    f = open_memstream(&text, &size);
    unbound->print(f, 0);
    std::fclose(f);
    out.assign(text, size);
    std::free(text);
    EXPECT_NE(out.find("   doc is NULL UNSET\n"), std::string::npos);
}

}  // namespace
}  // namespace qzsdk
