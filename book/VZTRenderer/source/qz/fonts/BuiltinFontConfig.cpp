// The compiled-in font configuration: the shipped families with their files, altered
// families, substitute family names, and the shipped families treated as monospace.
#include "qz/fonts/BuiltinFontConfig.h"

#include <cctype>

namespace qz::fontaccess {

namespace {

// Builds the traits of one face, with no generic family and with normal stretch unless one is
// given. Being constexpr, the constants below are fixed at compile time and do not depend on the
// order in which static objects are initialized.
constexpr FontTraits traits(FontWeight w, FontSlant s, FontStretch st = kStretchNormal) {
    return FontTraits(w, s, st, kGenericNone);
}

// These four normal-width faces are what four and two hand out by position, and what the altered
// families use as their second traits.
constexpr FontTraits N = traits(kWeightNormal, kSlantNormal);
constexpr FontTraits NI = traits(kWeightNormal, kSlantItalic);
constexpr FontTraits B = traits(kWeightBold, kSlantNormal);
constexpr FontTraits BI = traits(kWeightBold, kSlantItalic);
// The book and medium weights occur only in buildAlteredFamilies, as first traits of files that
// are paired there with a plain normal or bold face.
constexpr FontTraits BookN = traits(kWeightBook, kSlantNormal);
constexpr FontTraits BookI = traits(kWeightBook, kSlantItalic);
constexpr FontTraits MediumN = traits(kWeightMedium, kSlantNormal);
constexpr FontTraits MediumI = traits(kWeightMedium, kSlantItalic);
constexpr FontTraits LightN = traits(kWeightLight, kSlantNormal);
constexpr FontTraits LightI = traits(kWeightLight, kSlantItalic);
constexpr FontTraits LightICond = traits(kWeightLight, kSlantItalic, kStretchCondensed);
// The condensed counterparts of N, NI, B and BI. The "caecilia condensed" family pairs each of
// them with the same face at normal width.
constexpr FontTraits NCond = traits(kWeightNormal, kSlantNormal, kStretchCondensed);
constexpr FontTraits NICond = traits(kWeightNormal, kSlantItalic, kStretchCondensed);
constexpr FontTraits BCond = traits(kWeightBold, kSlantNormal, kStretchCondensed);
constexpr FontTraits BICond = traits(kWeightBold, kSlantItalic, kStretchCondensed);

// A family whose four faces follow the pattern regular, italic, bold, bold italic.
std::vector<FontFileEntry> four(const char* n, const char* ni, const char* b, const char* bi) {
    // The traits come from the argument's position alone, not from the file name, so
    // "Caecilia_LT_65_Medium.ttf" counts as normal weight. All parameters have the same type:
    // swapped files would compile and end up under the wrong face.
    return {{n, N}, {ni, NI}, {b, B}, {bi, BI}};
}

// A family with a regular and a bold face.
std::vector<FontFileEntry> two(const char* n, const char* b) {
    // No italic entry is made, so a family built this way lists upright faces only. A family with
    // an italic needs four or a list written out.
    return {{n, N}, {b, B}};
}

// Lists the families whose files are entered under a single set of traits. Some are incomplete
// here and get their other faces from buildAlteredFamilies: "solvenda" has only its bold files in
// this list, "lucida sans" only regular and italic, and "Diwan Muna" only bold. A change to one of
// these has to be checked in both lists.
FontFamilyList buildFamilies() {
    // Family names are stored exactly as spelled, some in lower case and some in mixed case.
    // buildSubstitutes refers to them by the same spelling, so a renamed family must be renamed
    // there too. Entries with a single face, or with faces in another order, as in "exo", are
    // written out instead of going through the helpers.
    return {
        {"solvenda", {{"Solvenda-Bold.ttf", B}, {"Solvenda-BoldItalic.ttf", BI}}},
        {"caecilia", four("Caecilia_LT_65_Medium.ttf", "Caecilia_LT_66_Medium_Italic.ttf",
                          "Caecilia_LT_75_Bold.ttf", "Caecilia_LT_76_Bold_Italic.ttf")},
        {"helvetica neue", four("Helvetica.ttf", "Helvetica-Italic.ttf", "Helvetica-Bold.ttf",
                                "Helvetica-BoldItalic.ttf")},
        {"helvetica neue lt",
         four("Helvetica_LT_65_Medium.ttf", "Helvetica_LT_66_Medium_Italic.ttf",
              "Helvetica_LT_75_Bold.ttf", "Helvetica_LT_76_Bold_Italic.ttf")},
        {"georgia",
         four("Georgia.ttf", "Georgia-Italic.ttf", "Georgia-Bold.ttf", "Georgia-BoldItalic.ttf")},
        {"palatino", four("Palatino-Regular.ttf", "Palatino-Italic.ttf", "Palatino-Bold.ttf",
                          "Palatino-BoldItalic.ttf")},
        {"baskerville", four("Baskerville-Regular.ttf", "Baskerville-Italic.ttf",
                             "Baskerville-Bold.ttf", "Baskerville-BoldItalic.ttf")},
        {"lucida sans", {{"LucidaSansWGL-Regular.ttf", N}, {"LucidaSansWGL-Italic.ttf", NI}}},
        {"quorin halden", four("Quorin-Halden-Regular.ttf", "Quorin-Halden-RegularItalic.ttf",
                               "Quorin-Halden-Bold.ttf", "Quorin-Halden-BoldItalic.ttf")},
        {"futura", four("Futura-Medium.ttf", "Futura-MediumOblique.ttf", "Futura-Bold.ttf",
                        "Futura-BoldOblique.ttf")},
        {"opendyslexic", four("OpenDyslexic-Regular.otf", "OpenDyslexic-Italic.otf",
                              "OpenDyslexic-Bold.otf", "OpenDyslexic-BoldItalic.otf")},
        {"PruvetBlackboxC", four("PruvetBlackboxRegular.ttf", "PruvetBlackboxItalic.ttf",
                                 "PruvetBlackboxBold.ttf", "PruvetBlackboxBoldItalic.ttf")},
        {"source code pro", two("SourceCodePro-Regular.ttf", "SourceCodePro-Bold.ttf")},
        {"pruvet symbol", {{"Pruvet_Symbol.ttf", N}}},
        {"exo",
         {{"Exo-Regular.ttf", N},
          {"Exo-Bold.ttf", B},
          {"Exo-Italic.ttf", NI},
          {"Exo-BoldItalic.ttf", BI}}},
        {"exo light", {{"Exo-Light.ttf", N}, {"Exo-LightItalic.ttf", NI}}},
        {"special elite", {{"SpecialElite-Regular.ttf", N}}},
        {"great vibes", {{"GreatVibes-Regular.ttf", N}}},
        {"TBMincho", two("TBMinchoMedium_213.ttf", "TBMinchoBold_213.ttf")},
        {"TsukushiMincho", two("TsukuMinPr5-Medium.ttf", "TsukuMinPr5-Bold.ttf")},
        {"TBGothic", two("TBGothicMed_213.ttf", "TBGothicBold_213.ttf")},
        {"HYMyeongJo", two("HYMyeongJoMedium.ttf", "HYMyeongJoBold.ttf")},
        {"HYGothic", two("HYGothicMedium.ttf", "HYGothicBold.ttf")},
        {"STKaiti", two("STKaiMedium.ttf", "STKaiBold.ttf")},
        {"STHeiti", two("STHeitiMedium.ttf", "STHeitiBold.ttf")},
        {"STZhongyuan", two("STYuanMedium.ttf", "STYuanBold.ttf")},
        {"STBShusong", two("STSongMedium.ttf", "STSongBold.ttf")},
        {"MYing Hei S", {{"MYingHeiSMedium.ttf", N}}},
        {"STHeitiTC", two("STHeitiTC.ttf", "STHeitiTCBold.ttf")},
        {"STKaitiTC", two("STKaitiTC.ttf", "STKaitiTCBold.ttf")},
        {"STSongTC", two("STSongTC.ttf", "STSongTCBold.ttf")},
        {"STYuanTC", two("STYuanTC.ttf", "STYuanTCBold.ttf")},
        {"Song T", two("SongTMedium.ttf", "SongTBold.ttf")},
        {"MYing Hei T", two("MYingHeiTMedium.ttf", "MYingHeiTBold.ttf")},
        {"MT Chinese Surrogates", {{"MTChineseSurrogates.ttf", N}}},
        {"Noto Sans TC", two("NotoSansTC-Regular.otf", "NotoSansTC-Bold.otf")},
        {"ITF Devanagari",
         two("Serif_Hindi_ITF_Devanagari-Regular.otf", "Serif_Hindi_ITF_Devanagari-Bold.otf")},
        {"New Malayalam MN",
         two("New-Malayalam-MN-Regular-19.ttf", "New-Malayalam-MN-Bold-19.ttf")},
        {"Saguna Gujarati",
         two("Serif_Gujarati_ITF_Saguna_Regular.otf", "Serif_Gujarati_ITF_Saguna_Bold.otf")},
        {"Tamil MN",
         two("Serif_Tamil_Murasu_Tamil-MN-Regular-15.ttf", "Serif_Tamil_Murasu_Tamil-MN-Bold.ttf")},
        {"Noto Sans Devanagari",
         two("NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari-Bold.ttf")},
        {"Noto Sans Malayalam", two("NotoSansMalayalam-Regular.ttf", "NotoSansMalayalam-Bold.ttf")},
        {"Noto Sans Gujarati", two("NotoSansGujarati-Regular.ttf", "NotoSansGujarati-Bold.ttf")},
        {"Noto Sans Tamil", two("NotoSansTamil-Regular.ttf", "NotoSansTamil-Bold.ttf")},
        {"Noto Sans Bengali", two("NotoSansBengali-Regular.ttf", "NotoSansBengali-Bold.ttf")},
        {"Noto Sans Kannada", two("NotoSansKannada-Regular.ttf", "NotoSansKannada-Bold.ttf")},
        {"Noto Sans Telugu", two("NotoSansTelugu-Regular.ttf", "NotoSansTelugu-Bold.ttf")},
        {"Sakkal Kitab", two("SakkalKitab-Regular.ttf", "SakkalKitab-Bold.ttf")},
        {"Diwan Muna", {{"DiwanMuna-Bold.ttf", B}}},
        {"Noto Naskh Arabic", two("NotoNaskh-Regular.ttf", "NotoNaskh-Bold.ttf")},
        {"Noto Kufi Arabic", two("NotoKufiArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf")},
        {"Noto Nastaliq Urdu", {{"NotoNastaliqUrdu-Regular.ttf", N}}},
        {"Noto Sans Hebrew", two("NotoSansHebrew-Regular.ttf", "NotoSansHebrew-Bold.ttf")},
        {"__code2000__", {{"code2000.ttf", N}}},
    };
}

// Lists files with two sets of traits. The first agrees with what the same file has in
// buildFamilies where it occurs in both, and the second names the face it fills in this family. In
// "quorin halden light", for example, "Quorin-Halden-Regular.ttf" is N by the first set and fills
// the bold face by the second.
AlteredFontFamilyList buildAlteredFamilies() {
    // The second traits of the four families found only in this list cover regular, italic, bold
    // and bold italic. In "helvetica neue light" the thin italic file stands twice, once as
    // condensed and once at normal width, and both entries fill the italic face. In "quorin halden
    // bold" the regular and bold files share the first traits B, so only the second traits tell
    // them apart.
    return {
        {"solvenda", {{"Solvenda-Regular.ttf", BookN, N}, {"Solvenda-Italic.ttf", BookI, NI}}},
        {"lucida sans",
         {{"LucidaSansWGL-Bold.ttf", MediumN, B}, {"LucidaSansWGL-BoldItalic.ttf", MediumI, BI}}},
        {"Diwan Muna", {{"DiwanMuna-Regular.ttf", BookN, N}}},
        {"quorin halden light",
         {{"QuorinHalden-Light.ttf", LightN, N},
          {"QuorinHalden-LightItalic.ttf", LightI, NI},
          {"Quorin-Halden-Regular.ttf", N, B},
          {"Quorin-Halden-RegularItalic.ttf", NI, BI}}},
        {"quorin halden bold",
         {{"QuorinHaldenBold-Regular.ttf", B, N},
          {"QuorinHaldenBold-Italic.ttf", BI, NI},
          {"QuorinHaldenBold-Bold.ttf", B, B},
          {"QuorinHaldenBold-BoldItalic.ttf", BI, BI}}},
        {"helvetica neue light",
         {{"Helvetica-Light.ttf", LightN, N},
          {"HelveticaNeueLT36ThinItalic.ttf", LightICond, NI},
          {"HelveticaNeueLT36ThinItalic.ttf", LightI, NI},
          {"Helvetica.ttf", N, B},
          {"Helvetica-Italic.ttf", NI, BI}}},
        {"caecilia condensed",
         {{"Caecilia_LT_67_Cond_Medium.ttf", NCond, N},
          {"Caecilia_LT_68_Cond_Medium_Italic.ttf", NICond, NI},
          {"Caecilia_LT_77_Cond_Bold.ttf", BCond, B},
          {"Caecilia_LT_78_Cond_Bold_Italic.ttf", BICond, BI}}},
    };
}

// Maps other names of a font to the family used in its place. The table is written by family,
// which keeps the names of one family together, and is turned round into a lookup by name.
FontSubstituteMap buildSubstitutes() {
    // Each group's first string must match a family name in buildFamilies or buildAlteredFamilies
    // letter for letter; "caecilia condensed" is found only in the latter. The substitute names
    // are all in lower case, and nothing here folds case, so a new name has to be entered that way
    // to match the others.
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {"STBShusong",
         {"cnepub", "fangsong", "lisong pro", "nsimsun", "simsun", "song", "songti", "songti sc",
          "stfangsong", "stsong", "stzhongsong", "中易仿宋", "仿宋", "华文中宋", "华文仿宋",
          "华文宋体", "宋体", "新宋体"}},
        {"STHeiti",
         {"hei", "heiti sc", "jhenghei", "lihei pro", "microsoft yahei", "ms hei", "ms黑体",
          "simhei", "sthei", "yahei", "中易黑体", "华文黑体", "微软雅黑", "黑体"}},
        {"STKaiti",
         {"kai", "kaiti", "kaiti sc", "mkai", "simkai", "stkai", "中易楷体", "华文楷体", "楷体"}},
        {"STZhongyuan",
         {"simyou", "styuan", "youyuan", "yuan", "yuanti", "yuanti sc", "zhongyuan", "华文中圆",
          "圆体", "幼圆"}},
        {"TsukushiMincho", {"qrntsukumincho m"}},
        {"caecilia", {"caecilia regular"}},
        {"caecilia condensed", {"condensed"}},
        {"helvetica neue", {"helvetica"}},
        {"lucida sans", {"lucida"}},
        {"ITF Devanagari", {"itfdevanagari"}},
        {"Saguna Gujarati", {"sagunagujarati"}},
        {"New Malayalam MN", {"newmalayalammn"}},
        {"Tamil MN", {"tamilmn"}},
    };
    FontSubstituteMap map;
    for (const auto& [family, names] : groups) {
        // Every name becomes a key of its own with the group's family as its value: "simhei" and
        // "yahei" both lead to "STHeiti".
        for (const char* name : names) map.emplace(name, family);
    }
    return map;
}

// The keys are lowered here, unlike the names in buildFamilies, so "TBGothic" is stored as
// "tbgothic". Names can therefore be added to the list in their usual spelling.
std::unordered_map<std::string, int32_t> buildMonospace() {
    std::unordered_map<std::string, int32_t> map;
    // Each name is copied into a string of its own, which the loop may change and then move from.
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (std::string name : {"PruvetBlackboxC", "Courier", "Droid Sans Mono", "TBGothic",
                             "Hiragino Sans", "STHeiti", "STZhongyuan"}) {
        // Only ASCII letters change: tolower in the default "C" locale.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // Every family gets the same value, so finding the key already settles the question. A
        // name that repeats an earlier one after lowering would be ignored by emplace.
        map.emplace(std::move(name), kGenericMonospace);
    }
    return map;
}

}  // namespace

// The list is built on the first call and kept until the process ends, so the reference may be
// held on to. The language makes this first call safe from several threads, and code that runs
// during static initialization can use it as well.
const FontFamilyList& builtinFontFamilies() {
    static const FontFamilyList families = buildFamilies();
    return families;
}

// Kept apart from builtinFontFamilies because its entries carry two sets of traits. Whoever wants
// all faces of "solvenda", "lucida sans" or "Diwan Muna" has to consult both lists.
const AlteredFontFamilyList& builtinAlteredFontFamilies() {
    static const AlteredFontFamilyList families = buildAlteredFamilies();
    return families;
}

// The result of a lookup is a family name and not a file; the files are then found under that name
// in one of the two family lists.
const FontSubstituteMap& builtinFontSubstitutes() {
    static const FontSubstituteMap substitutes = buildSubstitutes();
    return substitutes;
}

// A family name has to be lowered before it is looked up here: "STHeiti" as spelled in the family
// list is not a key, "stheiti" is.
const std::unordered_map<std::string, int32_t>& monospaceFamilies() {
    static const std::unordered_map<std::string, int32_t> families = buildMonospace();
    return families;
}

}  // namespace qz::fontaccess
