// Families, the registry, the fallback search and style fonts over the built-in
// configuration, with the device-font folder as the only font directory.
#include <gtest/gtest.h>

#include <unicode/uscript.h>

#include <algorithm>
#include <list>

#include "FontTestSupport.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontFamily.h"
#include "qz/fonts/SimpleFontStream.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/fonts/TableReader.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qzio/InputStreams.h"

namespace qz::fontaccess {
namespace {

using testing::deviceFont;
using testing::testFont;
using testing::traitsOf;

// A null font gives an empty string, so a failed lookup shows up as a mismatch and not as a crash.
// A path without a slash is returned whole, because npos + 1 wraps to 0.
std::string fileName(const std::shared_ptr<IFont>& font) {
    if (!font) return "";
    const std::string& path = font->getPath();
    return path.substr(path.find_last_of('/') + 1);
}

// The built-in configuration with the device fonts found.
class RegistryTest : public ::testing::Test {
  protected:
    // The order matters: the configuration names files, and updateFontCache() can resolve them
    // only against directories already added. With no directory known, nothing resolves, as
    // UpdatingTwiceAddsNothingAndClearNeedsDirectoriesAgain shows.
    void SetUp() override {
        ASSERT_EQ(initializeFonts(), 1001);
        FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        FontSetup::updateFontCache();
    }
    // State must not pass from one test to the next in a process: DefaultFamily expects to start
    // without a default family, although other tests set one.
    void TearDown() override { shutdownFonts(); }

    // Makes a face straight from a file without registering it anywhere. The name "x" is a
    // placeholder that comes back in the listFaces() lines.
    static std::shared_ptr<IFont> fileFace(const std::string& path, FontTraits traits) {
        return FontSetup::getFactory()->createFont("x", traits, path);
    }
};

TEST_F(RegistryTest, ConfiguredFacesAreFoundByNameAndTraits) {
    struct Case {
        const char* family;
        FontTraits traits;
        const char* file;
    };
    // Comparing file names shows which configured file was picked, which a found match alone would
    // not tell, because substitutes and nearest faces count as found too.
    const Case cases[] = {
        {"Georgia", traitsOf(kWeightBold), "Georgia-Bold.ttf"},
        {"GEORGIA", traitsOf(kWeightNormal, kSlantItalic), "Georgia-Italic.ttf"},
        {"helvetica", traitsOf(kWeightNormal), "Helvetica.ttf"},  // a substitute
        {"simsun", traitsOf(kWeightBold), "STSongBold.ttf"},      // substitute, CJK
        {"quorin halden light", traitsOf(kWeightNormal), "QuorinHalden-Light.ttf"},  // altered
        {"quorin halden light", traitsOf(kWeightBold), "Quorin-Halden-Regular.ttf"},
        {"solvenda", traitsOf(kWeightNormal), "Solvenda-Regular.ttf"},  // altered from book
        // No exact face: the nearest by trait distance.
        {"pruvet symbol", traitsOf(kWeightBold), "Pruvet_Symbol.ttf"},
    };
    for (const Case& c : cases) {
        const FontMatch m = FontAccess::getFont(c.family, c.traits, 0);
        ASSERT_TRUE(m.found()) << c.family;
        EXPECT_EQ(fileName(m.font), c.file) << c.family;
    }
    EXPECT_FALSE(FontAccess::getFont("no such family", FontTraits(), 0).found());
    // Only lower-case substitute keys can match; a capitalised one is lowered first.
    EXPECT_EQ(FontAccess::getFont("Helvetica", FontTraits(), 0).familyName, "helvetica neue");
    // Monospace families carry their generic family onto their faces.
    EXPECT_EQ(FontAccess::getFont("PruvetBlackboxC", FontTraits(), 0).font->getTraits().generic,
              kGenericMonospace);
}

TEST_F(RegistryTest, UpdatingTwiceAddsNothingAndClearNeedsDirectoriesAgain) {
    std::list<std::string> before;
    FontAccess::listFaces(before);
    // Holding the shared pointer keeps this face alive, so a new face cannot appear at the same
    // address and make the comparison below pass by accident.
    const auto georgia = FontAccess::getFont("georgia", FontTraits(), 0).font;
    FontSetup::updateFontCache();
    std::list<std::string> after;
    FontAccess::listFaces(after);
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(FontAccess::getFont("georgia", FontTraits(), 0).font, georgia);
    // Two empty lists would also have equal sizes; this makes sure the comparison had something to
    // compare.
    EXPECT_GT(before.size(), 100u);

    // After clear() the configuration and the directories both have to be supplied again. The
    // steps below restore them one at a time: the update without a directory finds nothing, and it
    // must not stop the later update from finding the same files.
    FontSetup::clear();
    EXPECT_FALSE(FontAccess::getFont("georgia", FontTraits(), 0).found());
    FontSetup::resetToBuiltInConfiguration();
    FontSetup::updateFontCache();  // no directories: nothing resolves
    EXPECT_FALSE(FontAccess::getFont("georgia", FontTraits(), 0).found());
    FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    FontSetup::updateFontCache();
    EXPECT_TRUE(FontAccess::getFont("georgia", FontTraits(), 0).found());
}

TEST_F(RegistryTest, DefaultFamily) {
    EXPECT_FALSE(FontAccess::getDefaultFont(FontTraits()).found());
    EXPECT_TRUE(FontSetup::setDefaultFont(FamilyName(9)));  // georgia
    // Refusing kFamilyNone leaves the earlier default in place, so the next line still gets
    // Georgia.
    EXPECT_FALSE(FontSetup::setDefaultFont(kFamilyNone));
    EXPECT_EQ(fileName(FontAccess::getDefaultFont(FontTraits()).font), "Georgia.ttf");
    // A number without a family also returns false, but it clears the default. The return value
    // alone therefore does not tell a caller whether the old default survived.
    EXPECT_FALSE(FontSetup::setDefaultFont(FamilyName(99)));
    EXPECT_FALSE(FontAccess::getDefaultFont(FontTraits()).found());
    // 61 is the last number with a name here. The next one gives an empty string and not null,
    // which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(familyNameString(FamilyName(61)), "Noto Color Emoji");
    EXPECT_STREQ(familyNameString(FamilyName(62)), "");
}

// Forwards to a file stream and counts the read calls, so a test can see whether a font was
// refused before its data was touched.
class CountingStream : public FontStream {
  public:
    explicit CountingStream(std::string path) : inner_(path.c_str()) {}
    bool hasSource() override { return inner_.hasSource(); }
    unsigned read(uint8_t* b, unsigned n) override {
        // Counted before forwarding, so a read that fails or returns nothing counts as well.
        ++reads;
        return inner_.read(b, n);
    }
    bool isValid() override { return inner_.isValid(); }
    uint64_t position() override { return inner_.position(); }
    bool seek(uint64_t p) override { return inner_.seek(p); }
    uint64_t size() override { return inner_.size(); }
    int reads = 0;

  private:
    SimpleFontStream inner_;
};

TEST_F(RegistryTest, ApplicationFonts) {
    // The configuration already has a Georgia face with these traits, so the request is refused
    // from name and traits alone and the stream stays unread.
    auto existing = std::make_shared<CountingStream>(testFont("face-plain.ttf"));
    EXPECT_FALSE(FontSetup::addApplicationFont("georgia", FontTraits(), existing));
    EXPECT_EQ(existing->reads, 0);
    auto fresh = std::make_shared<CountingStream>(testFont("face-plain.ttf"));
    EXPECT_TRUE(FontSetup::addApplicationFont("qz app", FontTraits(), fresh));
    // Registered as "qz app" and found as "QZ App": the case of the name does not matter. The
    // PostScript name proves that the face came from the stream.
    EXPECT_EQ(FontAccess::getFont("QZ App", FontTraits(), 0).font->getPostScriptName(),
              "QzFace-Regular");
    // The stream object can be built for a file that does not exist; the failure appears when the
    // font is added.
    auto broken = std::make_shared<CountingStream>(testFont("no-such.ttf"));
    EXPECT_FALSE(FontSetup::addApplicationFont("qz broken", FontTraits(), broken));
    // Number 0 is skipped; the rest must all succeed.
    std::list<ApplicationFont> list = {
        {kFamilyNone, FontTraits(), broken},
        {FamilyName(18), traitsOf(kWeightLight),
         std::make_shared<SimpleFontStream>(testFont("face-cff.otf").c_str())},
    };
    // The first entry reuses the stream that has just failed. Had it been tried, the result would
    // be false, so true shows that it was passed over.
    EXPECT_TRUE(FontSetup::addApplicationFonts(list));
    // Number 18 was given in the list and "exo" is asked here: both lead to the same family.
    const FontMatch light = FontAccess::getFont("exo", traitsOf(kWeightLight), 0);
    // A face read from a stream has no file path, which sets it apart from a configured face. The
    // CFF table shows that the data is that of face-cff.otf. Its tag needs the trailing space,
    // since tags have four characters.
    EXPECT_TRUE(light.font->getPath().empty());
    EXPECT_TRUE(light.font->hasTable(makeTag("CFF ")));
}

TEST_F(RegistryTest, DocumentFontsStayWithTheirDocument) {
    // Two keys that agree in their low 32 bits stay apart.
    const DocumentKey first = 0x1;
    // This is 0x100000001. Cut to 32 bits it would be 1, the same as the first key, and the two
    // documents would share their fonts.
    const DocumentKey second = DocumentKey(1) << 32 | 0x1;
    // Shifting by 32 needs a type wider than 32 bits, so a narrower key type must stop the build
    // here.
    static_assert(sizeof(DocumentKey) >= 8);
    auto a =
        FontAccess::addDocumentFont("docfont", FontTraits(), first, testFont("face-plain.ttf"));
    auto b = FontAccess::addDocumentFont("docfont", FontTraits(), second, testFont("face-cff.otf"));
    // Two null faces would compare equal to failed lookups below, so both must exist before going
    // on.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(FontAccess::getFont("docfont", FontTraits(), first).font, a);
    EXPECT_EQ(FontAccess::getFont("docfont", FontTraits(), second).font, b);
    // A document may fall back to the faces of document 0, but a lookup for document 0 does not
    // see the faces of other documents.
    EXPECT_FALSE(FontAccess::getFont("docfont", FontTraits(), 0).found());
    // The first registration of a key wins.
    EXPECT_EQ(FontAccess::addDocumentFont("docfont", FontTraits(), first, testFont("face-cff.otf")),
              a);
    // Releasing one key must leave the face of the other document registered, even though both use
    // the same family name.
    releaseDocumentFonts(first);
    EXPECT_FALSE(FontAccess::getFont("docfont", FontTraits(), first).found());
    EXPECT_EQ(FontAccess::getFont("docfont", FontTraits(), second).font, b);
    // Through the document entry point: a stream, marked as not installed.
    const DocumentKey third = DocumentKey(7) << 40;
    // The low 32 bits of the third key are all zero, so a key cut to 32 bits would become 0, and
    // this entry point registers nothing for key 0, as the last call shows.
    addDocumentFont(
        third, std::make_shared<qzio::__SimpleIStream_File>(testFont("face-sbix.ttf").c_str()),
        qzds::ImmutableString("docfont", 7), symbols::kBold, symbols::kNormal, symbols::kNormal);
    const FontMatch bold = FontAccess::getFont("docfont", traitsOf(kWeightBold), third);
    ASSERT_TRUE(bold.found());
    EXPECT_EQ(bold.documentId, third);
    EXPECT_FALSE(bold.font->isInstalled());
    EXPECT_TRUE(bold.font->allowsSyntheticBold());
    // This call reports nothing back, so the lookup after it is what shows that key 0 was ignored.
    addDocumentFont(
        0, std::make_shared<qzio::__SimpleIStream_File>(testFont("face-sbix.ttf").c_str()),
        qzds::ImmutableString("zero", 4), symbols::kBold, symbols::kNormal, symbols::kNormal);
    EXPECT_FALSE(FontAccess::getFont("zero", FontTraits(), 0).found());
}

// The families here are local objects outside the registry, but fileFace() needs the factory that
// start-up installs, hence the base fixture.
class FamilyTest : public RegistryTest {};

TEST_F(FamilyTest, ExactFacesOfTheDocumentThenDocumentZeroThenNearest) {
    FontFamily family("fam");
    // Three different files give three distinct faces, so comparing pointers tells exactly which
    // registration answered.
    const auto regular = fileFace(testFont("face-plain.ttf"), traitsOf(kWeightNormal));
    const auto bold = fileFace(testFont("face-cff.otf"), traitsOf(kWeightBold));
    const auto docRegular = fileFace(testFont("face-sbix.ttf"), traitsOf(kWeightNormal));
    // An empty family gives a match with a null font, so callers have to check before using it.
    EXPECT_EQ(family.findFace(FontTraits(), 0).font, nullptr);
    family.addFace(traitsOf(kWeightBold), bold, 0);
    family.addFace(traitsOf(kWeightNormal), docRegular, 7);
    // Bold asked in document 7: document 0's exact bold comes before 7's nearest.
    EXPECT_EQ(family.findFace(traitsOf(kWeightBold), 7).font, bold);
    // Semibold: nearest; document 7's regular (distance 200) beats 0's bold (100 + 99).
    FontMatch semi = family.findFace(traitsOf(kWeightSemiBold), 7);
    // Document 0's bold is 100 away in weight and carries 99 for being outside the document, 199
    // in all against 200 for document 7's regular, so the bold wins.
    EXPECT_EQ(semi.font, bold);
    EXPECT_EQ(semi.documentId, 0u);
    // The match reports the traits of the face it found, not those requested, so a caller can see
    // how far the two differ.
    EXPECT_EQ(semi.traits, bold->getTraits());
    // Equal distance: the document's face wins.
    family.addFace(traitsOf(kWeightNormal), regular, 0);
    // Both documents now have a normal face at the same trait distance from light, so the document
    // alone decides.
    FontMatch light = family.findFace(traitsOf(kWeightLight), 7);
    EXPECT_EQ(light.font, docRegular);
    EXPECT_EQ(light.documentId, 7u);
    // First registration wins within a document; other documents keep their own.
    EXPECT_EQ(family.addFace(traitsOf(kWeightNormal), bold, 0), regular);
    // Taking document 7 away leaves the faces of document 0, so the same light request now falls
    // through to its regular.
    family.removeDocument(7);
    EXPECT_EQ(family.findFace(traitsOf(kWeightLight), 7).font, regular);
    std::list<std::string> lines;
    family.listFaces(lines);
    // The line is built from the document key in hex, the factory name "x", the PostScript name
    // and the path. A count of exactly one also shows that the refused duplicate was not listed.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "0x0 : [x, QzFace-Regular] " + testFont("face-plain.ttf")),
              1);
}

TEST_F(FamilyTest, MonospaceFamiliesGiveTheirGenericToNewFaces) {
    FontFamily mono("tbgothic");
    EXPECT_EQ(mono.generic(), kGenericMonospace);
    auto face = fileFace(testFont("face-plain.ttf"), FontTraits());
    // The generic is written into the face object itself, so the pointer held here sees the
    // change. A face shared between families would carry it along.
    mono.addFace(FontTraits(), face, 0);
    EXPECT_EQ(face->getTraits().generic, kGenericMonospace);
    // Unlike FontAccess::getFont(), which takes names in any case, building a family directly
    // needs the lower-case name to get its generic.
    EXPECT_EQ(FontFamily("TBGothic").generic(), kGenericNone);  // exact comparison
    EXPECT_EQ(familyGenericOfName("sans serif"), kGenericSansSerif);
    EXPECT_EQ(familyGenericOfName("hvl"), kGenericNone);
    // Weights that are not named values are moved to one: 1000 lies past the heaviest and stops
    // there, and 450 goes down to normal.
    EXPECT_EQ(familyNearestWeight(1000), kWeightUltraHeavy);
    EXPECT_EQ(familyNearestWeight(450), kWeightNormal);
}

// The fallback lists name families of the built-in configuration, so these tests need the device
// fonts found as well.
class FallbackTest : public RegistryTest {};

std::string familyOf(const FontMatch& m) {
    return m.found() ? m.familyName : "<none>";
}

TEST_F(FallbackTest, ScriptListsOfTheLanguageComeFirst) {
    const std::vector<uint32_t> han = {0x4E2D, 0x6587};
    // The text, script and traits stay the same in these three calls; only the language number
    // changes, so any difference in the answer comes from the language's own list.
    EXPECT_EQ(familyOf(FontFallback::getFontForText(han, 80, USCRIPT_HAN, FontTraits())),
              "tbgothic");
    EXPECT_EQ(familyOf(FontFallback::getFontForText(han, 30, USCRIPT_HAN, FontTraits())),
              "stbshusong");
    EXPECT_EQ(familyOf(FontFallback::getFontForText(han, 45, USCRIPT_HAN, FontTraits())),
              "tbgothic");
    // An empty run finds nothing. A plain check that every code point is covered would hold for no
    // code points at all and accept the first face in the list.
    EXPECT_FALSE(FontFallback::getFontForText({}, 45, USCRIPT_HAN, FontTraits()).found());
    // Unicode gives Common and Inherited to characters shared between scripts, so they offer no
    // list to search.
    EXPECT_FALSE(FontFallback::getFontForScript(45, USCRIPT_COMMON, FontTraits()).found());
    EXPECT_FALSE(FontFallback::getFontForScript(45, USCRIPT_INHERITED, FontTraits()).found());
    EXPECT_EQ(familyOf(FontFallback::getFontForScript(45, USCRIPT_HEBREW, FontTraits())),
              "noto sans hebrew");
}

TEST_F(FallbackTest, EveryCodePointOfTheRunMustBeCovered) {
    // Hangul and a Han ideograph: the Korean faces cover both.
    const std::vector<uint32_t> mixed = {0xD55C, 0x4E2D};
    const FontMatch m = FontFallback::getFontForText(mixed, 45, USCRIPT_HANGUL, FontTraits());
    // The loop below uses m.font, so a missing match has to stop the test here.
    ASSERT_TRUE(m.found());
    for (uint32_t cp : mixed) EXPECT_TRUE(m.font->hasGlyph(cp)) << familyOf(m);
    // A code point that no listed face shows finds nothing.
    EXPECT_FALSE(
        FontFallback::getFontForText({0x4E2D, 0x10FFFD}, 45, USCRIPT_HAN, FontTraits()).found());
    // The caller passes no script, so it has to follow from the code point: U+05D0 is a Hebrew
    // letter and leads to the same family as the Hebrew script above.
    const FontMatch cp = FontFallback::getFontForCodePoint(0x5D0, 45, FontTraits());
    EXPECT_EQ(familyOf(cp), "noto sans hebrew");
}

TEST_F(FallbackTest, GenericAndLanguageDefaults) {
    EXPECT_EQ(familyOf(FontFallback::getGenericFont(kGenericSerif, 45, FontTraits())), "solvenda");
    EXPECT_EQ(familyOf(FontFallback::getGenericFont(kGenericSerif, 80, FontTraits())), "tbmincho");
    EXPECT_EQ(familyOf(FontFallback::getGenericFont(kGenericMonospace, 45, FontTraits())),
              "pruvetblackboxc");
    // With no default family set, this language has nothing to fall back on. The same call
    // succeeds once a default is set.
    EXPECT_FALSE(FontFallback::getLanguageDefaultFont(FontTraits(), 45).found());
    FontSetup::setDefaultFont(FamilyName(15));  // palatino
    EXPECT_EQ(familyOf(FontFallback::getLanguageDefaultFont(FontTraits(), 45)), "palatino");
    // Korean asks the serif lists first (none of its own, so the common one) before the default.
    EXPECT_EQ(familyOf(FontFallback::getLanguageDefaultFont(FontTraits(), 92)), "solvenda");
    // Palatino is still the default, yet this language's own serif list comes first.
    EXPECT_EQ(familyOf(FontFallback::getLanguageDefaultFont(FontTraits(), 80)), "tbmincho");
}

TEST_F(FallbackTest, ScriptListsGrowOnlyWithRegisteredFamilies) {
    const size_t before = FontFallback::getScriptFamilies(USCRIPT_HEBREW, 0).size();
    EXPECT_FALSE(FontFallback::addScriptFallbackFamily(USCRIPT_HEBREW, 0, "no such family"));
    // Georgia is registered and the same call with language 0 succeeds below, so it is the
    // language number that is refused here.
    EXPECT_FALSE(FontFallback::addScriptFallbackFamily(USCRIPT_HEBREW, 45, "georgia"));
    EXPECT_FALSE(FontFallback::addScriptFallbackFamily(USCRIPT_HEBREW, 0, nullptr));
    // None of the refused calls may leave a partial entry, since the lists are searched by later
    // lookups.
    EXPECT_EQ(FontFallback::getScriptFamilies(USCRIPT_HEBREW, 0).size(), before);
    EXPECT_TRUE(FontFallback::addScriptFallbackFamily(USCRIPT_HEBREW, 0, "georgia"));
    // The new family goes to the end, so the families already listed keep their priority.
    EXPECT_EQ(FontFallback::getScriptFamilies(USCRIPT_HEBREW, 0).back(), "georgia");
}

// A style as a render property list: its own family list, a document key, and optionally a
// section whose base style names the default family.
struct StyleFixture {
    std::shared_ptr<RenderPropertyList> base =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    // Built from base, so base has to stay declared before it: members are initialised in the
    // order of their declaration.
    RenderDocSection section{base};
    std::shared_ptr<RenderPropertyList> list =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    // Its address serves as the document key and its value is not used. The key must not be 0, for
    // which the family list lookup finds nothing.
    int documentObject = 0;

    // The body runs after the members are built and before a test can call text(), which reads the
    // library's global string table.
    StyleFixture() {
        qzsdk::__PropertyList::initialize();
        list->setTextWrapper(&documentObject);
    }
    static qzsdk::PropertyValue text(const char* value) {
        return qzsdk::PropertyValue::fromString(qzsdk::__PropertyList::gApplicationWideStringTable,
                                                value, -1);
    }
    void setFamily(RenderPropertyList& l, const char* family) {
        l.setProperty(qzsdk::qzSymbol("font_family"), text(family), false);
    }
};

class StyleFontsTest : public RegistryTest {};

TEST_F(StyleFontsTest, FamilyListsAreTriedInOrder) {
    StyleFixture style;
    style.setFamily(*style.list, "No Such Face, default, serif");
    style.setFamily(*style.base, "palatino");
    style.list->setRenderContext(&style.section);
    // "No Such Face" is not registered, "default" then stands for the family of the section's base
    // style, which is Palatino, and "serif" is not reached.
    EXPECT_EQ(fileName(fontForStyle(*style.list)), "Palatino-Regular.ttf");
    // No section, no default family: "default" stays a missing name, and generic serif answers.
    style.list->setRenderContext(nullptr);
    EXPECT_EQ(fileName(fontForStyle(*style.list)), "Solvenda-Regular.ttf");
    // With the property gone altogether, the answer is the same serif face as when no name in the
    // list could be resolved.
    style.list->getProperties()->unsetProperty(qzsdk::qzSymbol("font_family"), true);
    EXPECT_EQ(fileName(fontForStyle(*style.list)), "Solvenda-Regular.ttf");
}

TEST_F(StyleFontsTest, MissingFamiliesAreRememberedPerDocument) {
    // This miss is stored for document 5. The face registered next, under key 0, does not undo it,
    // while document 6, which has not asked before, finds it at once.
    EXPECT_EQ(fontForFamilyList(5, "late family", FontTraits(), nullptr, 45), nullptr);
    FontAccess::registerFont("late family", FontTraits(),
                             fileFace(testFont("face-plain.ttf"), FontTraits()), 0);
    EXPECT_EQ(fontForFamilyList(5, "late family", FontTraits(), nullptr, 45), nullptr);
    EXPECT_NE(fontForFamilyList(6, "late family", FontTraits(), nullptr, 45), nullptr);
    // Releasing a document's fonts also forgets its misses, so the next request searches again.
    releaseDocumentFonts(5);
    EXPECT_NE(fontForFamilyList(5, "late family", FontTraits(), nullptr, 45), nullptr);
    // Georgia is registered, yet a family list asked with key 0 gives null. A caller needs a real
    // document key here.
    EXPECT_EQ(fontForFamilyList(0, "georgia", FontTraits(), nullptr, 45), nullptr);  // key 0
}

TEST_F(StyleFontsTest, NearestFaceIsRegisteredUnderTheRequestedKey) {
    // No bold face exists, so the nearest one is returned and also stored as bold for document 9.
    auto face = fontForFamilyList(9, "pruvet symbol", traitsOf(kWeightBold), nullptr, 45);
    ASSERT_TRUE(face);
    EXPECT_EQ(fileName(face), "Pruvet_Symbol.ttf");
    // findExactFace() does not search for the nearest, so it can succeed only because the request
    // above registered the face under this key and weight.
    const FontMatch exact = FontAccess::getFamily(*std::make_unique<std::string>("pruvet symbol"))
                                ->findExactFace(traitsOf(kWeightBold), 9);
    EXPECT_EQ(exact.font, face);
    EXPECT_TRUE(hasFamilyFont(qzds::ImmutableString("Pruvet Symbol", 13), 9));
}

TEST_F(StyleFontsTest, EmptyListsAreReportedAndFallBackToTheLanguageDefault) {
    FontSetup::setDefaultFont(FamilyName(9));
    ::testing::internal::CaptureStdout();
    // An empty list is not a failure for the caller: it is logged once and the default family,
    // Georgia, answers.
    auto face = resolveFamilyList(3, "", FontTraits(), nullptr, 45);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "QZ-ERROR:   No font name\n");
    EXPECT_EQ(fileName(face), "Georgia.ttf");
    // This gate admits levels up to 1 and silences the message, so the message is logged above
    // level 1. The null list has to be accepted like the empty one.
    setFontLogGate([](int level) { return level <= 1; });
    ::testing::internal::CaptureStdout();
    resolveFamilyList(3, nullptr, FontTraits(), nullptr, 45);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The fixture does not set the gate, so the test ends by installing one that admits level 2
    // again.
    setFontLogGate([](int level) { return level <= 2; });
}

TEST_F(StyleFontsTest, InstancesTakeTheStylesSizeAndBaseline) {
    StyleFixture style;
    style.setFamily(*style.list, "georgia");
    style.list->setProperty(qzsdk::qzSymbol("font_size"),
                            qzsdk::PropertyValue::fromFloat(200, qzsdk::PropertyValue::px), false);
    style.list->setProperty(qzsdk::qzSymbol("baseline_style"),
                            qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("subscript")), false);
    style.section.setContentExtent(1000, 455);  // a third: 150.15
    style.list->setRenderContext(&style.section);
    auto inst = instanceForStyle(*style.list, 0);
    ASSERT_TRUE(inst);
    // The section's content extent of 455 gives the size here, 0.33 * 455 = 150.15; the 200 px set
    // on the style does not appear in the result.
    EXPECT_FLOAT_EQ(inst->getSize(), 0.33f * 455.0f);
    // The shift is taken from the ascent of the instance already reduced, not from that of the
    // full-size font.
    EXPECT_FLOAT_EQ(inst->getBaselineShift(), 0.33f * inst->getAscent());
    // The second argument selects vertical text, for which hinting is switched off.
    auto vertical = instanceForStyle(*style.list, 1);
    EXPECT_TRUE(vertical->isVertical());
    EXPECT_FALSE(vertical->synthetic().hinting);
}

}  // namespace
}  // namespace qz::fontaccess
