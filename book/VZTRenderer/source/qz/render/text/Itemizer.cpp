// Cutting a paragraph's runs where the bidi embedding level, the script or (in vertical text)
// the glyph orientation changes, with the bidi controls that styles ask for.
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/EventsData.h"
#include "model/Structure.h"
#include "qz/base/RenderLog.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/Container.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutSymbols.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Refines one list of runs in three passes. itemizeBidi collects the controls of the paragraph and
// its spans in bidiControls, hands them to ICU together with the characters, and cuts the runs by
// the levels that come back. itemizeScripts cuts by script and gives runs without a script of
// their own that of a neighbour, which it picks by comparing bidi levels, so the levels must be
// set before it runs. itemizeOrientation applies to vertical text and needs the glyphs as well.
// The character ranges of runs are inclusive at both ends, while style spans exclude their end.
constexpr uint32_t kItemizerObjectReplacement = 0xFFFC;

// The controls of one bidi_unicode value: the openings for ltr and rtl, and the closing.
struct BidiControlSequence {
    qzsdk::SymbolID value;
    std::vector<uint32_t> ltr;
    std::vector<uint32_t> rtl;
    // Held in the reverse order of the openings they end, so an override inside an isolate is
    // closed before the isolate is.
    std::vector<uint32_t> closing;
};

// Built once on first use and kept from then on, so controlsOf can hand out pointers into its
// vectors. Plaintext opens with U+2068 for both directions, because that control takes its
// direction from the first strong character after it.
const std::vector<BidiControlSequence>& controlTable() {
    static const std::vector<BidiControlSequence> table = {
        {layoutsym::kBidiEmbed, {0x202A}, {0x202B}, {0x202C}},
        {layoutsym::kIsolate, {0x2066}, {0x2067}, {0x2069}},
        {layoutsym::kOverride, {0x202D}, {0x202E}, {0x202C}},
        {layoutsym::kIsolateOverride, {0x2068, 0x202D}, {0x2068, 0x202E}, {0x202C, 0x2069}},
        {layoutsym::kPlaintext, {0x2068}, {0x2068}, {0x2069}},
    };
    return table;
}

// Spaces, digits and most punctuation are common, and many combining marks inherited. Such
// characters give no reason to cut and go with the text around them.
bool isStrongScript(int32_t script) {
    return script != USCRIPT_COMMON && script != USCRIPT_INHERITED;
}

// A BMP character with the same bidi class as c, so that every character of the paragraph
// takes exactly one UTF-16 unit in the bidi text.
UChar bidiStandIn(uint32_t c) {
    // BMP characters go in as they are, so ICU sees their real class. Of the others, U+10840 for
    // example is right-to-left and becomes U+05D0.
    if (c <= 0xFFFF) return static_cast<UChar>(c);
    switch (u_charDirection(static_cast<UChar32>(c))) {
        case U_LEFT_TO_RIGHT:
            return u'A';
        case U_RIGHT_TO_LEFT:
            return 0x05D0;
        case U_RIGHT_TO_LEFT_ARABIC:
            return 0x0627;
        case U_EUROPEAN_NUMBER:
            return u'0';
        case U_EUROPEAN_NUMBER_SEPARATOR:
            return u'+';
        case U_EUROPEAN_NUMBER_TERMINATOR:
            return u'#';
        case U_ARABIC_NUMBER:
            return 0x0660;
        case U_COMMON_NUMBER_SEPARATOR:
            return u',';
        case U_BLOCK_SEPARATOR:
            return 0x2029;
        case U_SEGMENT_SEPARATOR:
            return 0x0009;
        case U_WHITE_SPACE_NEUTRAL:
            return u' ';
        case U_DIR_NON_SPACING_MARK:
            return 0x0300;
        case U_BOUNDARY_NEUTRAL:
            return 0x200B;
        default:
            return u'!';
    }
}

// The style's opening and closing controls for its bidi_unicode and bidi_direction.
void controlsOf(const PropertyValue& unicode, const PropertyValue& direction,
                const std::vector<uint32_t>*& opening, const std::vector<uint32_t>*& closing) {
    opening = nullptr;
    closing = nullptr;
    // Without a symbol, unset included, both pointers stay null and addControls leaves the map
    // alone. A symbol that is not in the table ends the same way.
    if (!unicode.isSymbol()) return;
    for (const auto& entry : controlTable()) {
        if (entry.value != unicode.getPayload()) continue;
        closing = &entry.closing;
        const qzsdk::SymbolID dir = direction.isUnset()    ? layoutsym::kLtr
                                    : direction.isSymbol() ? direction.getPayload()
                                                           : 0;
        if (dir == layoutsym::kLtr) opening = &entry.ltr;
        if (dir == layoutsym::kRtl) opening = &entry.rtl;
        return;
    }
}

// Adds a style's controls around [start, end) to the map; answers how many were added.
int32_t addControls(BidiControlMap& map, const PropertyValue& unicode,
                    const PropertyValue& direction, int32_t start, int32_t end) {
    const std::vector<uint32_t>* opening = nullptr;
    const std::vector<uint32_t>* closing = nullptr;
    controlsOf(unicode, direction, opening, closing);
    int32_t added = 0;
    if (opening != nullptr) {
        auto& queue = map[start];
        // Openings go to the back, so at the same character a style added later opens inside one
        // added earlier.
        for (uint32_t c : *opening) queue.push_back({c, 0});
        added += static_cast<int32_t>(opening->size());
    }
    if (closing != nullptr) {
        auto& queue = map[end];
        // Closings go to the front, so the style added last closes first, and closings stand ahead
        // of the openings of a span that begins here. With an rtl embedding on a paragraph of 5
        // characters and an isolated span [3, 5), position 5 holds U+2069 and then U+202C.
        queue.insert(queue.begin(), closing->size(), BidiControl{});
        for (size_t i = 0; i < closing->size(); ++i) queue[i].character = (*closing)[i];
        added += static_cast<int32_t>(closing->size());
    }
    return added;
}

// Takes whole blocks, and the invisible direction marks and controls too. Saying yes too often
// only costs a bidi pass that finds level 0 everywhere.
bool inRightToLeftBlock(uint32_t c) {
    if (c < 0x0590) return false;
    return (c >= 0x200E && c <= 0x200F) || (c >= 0x0590 && c <= 0x08FF) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// Owns an ICU bidi object.
struct BidiCloser {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// The index one past the grapheme cluster that starts at c, bounded by end (inclusive).
int32_t clusterEnd(const UnicodeEntryArray& chars, int32_t c, int32_t last) {
    int32_t k = c + 1;
    while (k <= last && !chars[k].has(kClusterStart)) ++k;
    return k;
}

// A placeholder run takes the text_combine of its object when the object combines its text.
void copyTextCombine(TextRun& run, InlineObjectRecord* record) {
    if (record == nullptr || !run.style) return;
    PropertyValue value;
    // The properties of the created container win; the model structure is asked only when there is
    // no container with a property list.
    if (record->container && record->container->getPropertyList()) {
        const auto& list = *record->container->getPropertyList();
        if (isTextCombineAll(list)) value = list.getProperty(layoutsym::kTextCombine);
    } else if (record->structure && record->structure->getPropertyList()) {
        const auto& list = *record->structure->getPropertyList();
        if (isTextCombineAll(list)) value = list.getProperty(layoutsym::kTextCombine);
    }
    if (value.isUnset()) return;
    std::const_pointer_cast<RenderPropertyList>(run.style)->setProperty(layoutsym::kTextCombine,
                                                                        value, false);
}

}  // namespace

UScriptCode TextLayout::icuGetScriptWrapper(uint32_t codePoint) {
    // ASCII letters are Latin, the rest of ASCII common to every script.
    if (codePoint < 0x80) {
        // Setting bit 0x20 turns capitals into small letters, 'A' 0x41 into 0x61. Their neighbours
        // stay outside the range: '@' becomes 0x60 and '[' becomes 0x7B.
        const uint32_t folded = codePoint | 0x20;
        return folded >= 'a' && folded <= 'z' ? USCRIPT_LATIN : USCRIPT_COMMON;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(codePoint), &status);
    if (U_FAILURE(status)) {
        if (isLogLevelEnabled(2)) std::printf("QZ-ERROR:   ICU Error in icuGetScriptWrapper.\n");
        return USCRIPT_COMMON;
    }
    switch (script) {
        // Kana count as Han, so Japanese text is not cut at every change between kanji and kana.
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_KATAKANA_OR_HIRAGANA:
            return USCRIPT_HAN;
        default:
            return script;
    }
}

bool TextLayout::hasRightToLeftText() const {
    if (!characters) return false;
    for (const UnicodeEntry& e : *characters) {
        if (inRightToLeftBlock(e.codePoint)) return true;
    }
    return false;
}

// Fills bidiControls, where the key is the index of the character the controls stand before, and n
// for those after the last one. The paragraph's controls go in first, so those of the spans nest
// inside them. The answer is the total number of controls.
int32_t TextLayout::insertBidiControls() {
    // Formatting the paragraph again must not nest every control once more.
    bidiControls.clear();
    if (!characters) return 0;
    const int32_t n = static_cast<int32_t>(characters->size());
    int32_t added = 0;
    if (style) {
        added += addControls(bidiControls, style->getProperty(layoutsym::kBidiUnicode),
                             style->getProperty(layoutsym::kBidiDirection), 0, n);
    }
    if (input == nullptr) return added;
    for (const StyleSpan& span : input->getStyleSpans()) {
        if (!span.properties || !span.event) continue;
        const int64_t start = span.event->getOffset().value();
        const int64_t end = start + span.event->getLength().value();
        // A span reaching outside the text is skipped whole: itemizeBidi looks up only the keys 0
        // to n, so a closing beyond n would be lost while its opening stayed.
        if (start < 0 || start > n || end > n) continue;
        added += addControls(bidiControls, span.properties->getProperty(layoutsym::kBidiUnicode),
                             span.properties->getProperty(layoutsym::kBidiDirection),
                             static_cast<int32_t>(start), static_cast<int32_t>(end));
    }
    return added;
}

void TextLayout::itemizeBidi() {
    isPlainLeftToRight = true;
    if (!characters || characters->empty()) return;
    // Comes before the early return, so that the controls of an earlier formatting are cleared
    // even when no bidi pass follows.
    const int32_t controls = insertBidiControls();
    const bool rtl = typography && typography->rightToLeft;
    // With no controls, a left-to-right base and no right-to-left characters, every level would be
    // 0 and there is nothing to cut.
    if (controls == 0 && !rtl && !hasRightToLeftText()) return;

    const UnicodeEntryArray& chars = *characters;
    const int32_t n = static_cast<int32_t>(chars.size());
    std::vector<UChar> text;
    text.reserve(static_cast<size_t>(n) + static_cast<size_t>(controls));
    const auto appendControls = [&](int32_t i) {
        if (bidiControls.empty()) return;
        const auto found = bidiControls.find(i);
        if (found == bidiControls.end()) return;
        for (const BidiControl& c : found->second) text.push_back(static_cast<UChar>(c.character));
    };
    // ICU answers one level per UTF-16 unit. As each control and each character takes one unit,
    // the reading loop can follow with a single counter: with one control at key 0 and three
    // characters, the control is unit 0 and the characters are units 1 to 3.
    for (int32_t i = 0; i < n; ++i) {
        appendControls(i);
        text.push_back(bidiStandIn(chars[i].codePoint));
    }
    appendControls(n);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
    if (!bidi) return;
    // The base level is given outright, 1 for right-to-left, instead of being detected from the
    // text. ICU keeps a pointer to the text and not a copy, so the vector must outlive the bidi
    // object.
    ubidi_setPara(bidi.get(), text.data(), static_cast<int32_t>(text.size()), rtl ? 1 : 0, nullptr,
                  &status);
    if (U_FAILURE(status)) return;

    const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
    if (U_FAILURE(status) || levels == nullptr) return;
    int32_t position = 0;
    // Has to visit the same keys in the same order as appendControls; otherwise position drifts
    // and the characters after that get the level of another unit.
    const auto readControlLevels = [&](int32_t i) {
        if (bidiControls.empty()) return;
        const auto found = bidiControls.find(i);
        if (found == bidiControls.end()) return;
        for (BidiControl& c : found->second) c.level = levels[position++];
    };
    std::vector<LevelStretch> stretches;
    for (int32_t i = 0; i < n; ++i) {
        readControlLevels(i);
        const uint8_t level = levels[position++];
        // Only characters form stretches; the levels of controls go to their own records.
        // Character levels 0 0 1 1 0 give 0-1 at level 0, 2-3 at level 1 and 4-4 at level 0.
        if (stretches.empty() || stretches.back().level != level) {
            stretches.push_back({i, i, level});
        } else {
            stretches.back().last = i;
        }
    }
    readControlLevels(n);
    cutRunsByLevel(stretches);
    // A single level above 0 makes this false, while controls whose text still resolves to level 0
    // leave it true.
    isPlainLeftToRight = true;
    for (const LevelStretch& st : stretches)
        isPlainLeftToRight = isPlainLeftToRight && st.level == 0;
}

// Expects the runs in character order and stretches that cover their characters without gaps; a
// run past the last stretch would not reach the new list.
void TextLayout::cutRunsByLevel(const std::vector<LevelStretch>& stretches) {
    // The same cuts as setting each stretch's level in turn, made in one pass: every run is
    // cut where a stretch ends inside it.
    Runs out;
    out.reserve(runs.size() + stretches.size());
    size_t s = 0;
    for (TextRun& run : runs) {
        while (s < stretches.size() && stretches[s].last < run.firstChar) ++s;
        int32_t c = run.firstChar;
        // A run 0-9 with stretches ending at 3 and 9 yields 0-3, then c moves to 4 and yields 4-9.
        // s is not moved here, because the next run may begin in the stretch where this one ended.
        for (size_t k = s; k < stretches.size(); ++k) {
            const int32_t end = std::min(run.lastChar, stretches[k].last);
            // A run that lies within one stretch is moved over whole instead of being copied, and
            // must not be read after that.
            if (c == run.firstChar && end == run.lastChar) {
                run.bidiLevel = stretches[k].level;
                out.push_back(std::move(run));
                break;
            }
            out.emplace_back(run, c, end, nullptr);
            out.back().bidiLevel = stretches[k].level;
            if (end == run.lastChar) break;
            c = end + 1;
        }
    }
    runs = std::move(out);
}

void TextLayout::firstStrongScript(TextRun& run, int32_t& index, int32_t& script) const {
    strongScriptOf(run, index, script);
    run.script = script;
}

// Leaves index on the first character with a strong script or, when there is none, on the last
// character, whose weak script is then the answer. The run is not written to, so neighbourScript
// can ask about runs that are not settled yet.
void TextLayout::strongScriptOf(const TextRun& run, int32_t& index, int32_t& script) const {
    index = run.firstChar;
    script = USCRIPT_COMMON;
    if (!characters) return;
    const UnicodeEntryArray& chars = *characters;
    const int32_t last = std::min<int32_t>(run.lastChar, static_cast<int32_t>(chars.size()) - 1);
    for (int32_t c = run.firstChar; c <= last; ++c) {
        index = c;
        script = icuGetScriptWrapper(chars[c].codePoint);
        if (isStrongScript(script)) break;
    }
}

// Each turn settles the run at r and steps past it. What a turn cuts off without settling comes up
// as a run of its own on the next turn.
void TextLayout::itemizeScripts() {
    if (!characters) return;
    const UnicodeEntryArray& chars = *characters;
    size_t r = 0;
    while (r < runs.size()) {
        int32_t index = 0;
        int32_t script = 0;
        firstStrongScript(runs[r], index, script);

        // An object placeholder before the first strong character becomes a run of its own.
        int32_t object = -1;
        // Everything before index is weak, so this search covers the part ahead of the first
        // strong character. Objects after that character are cut out by splitByScript.
        for (int32_t c = runs[r].firstChar; c <= index; ++c) {
            if (chars[c].codePoint == kItemizerObjectReplacement) {
                object = c;
                break;
            }
        }
        if (object >= 0) {
            auto it = runs.begin() + static_cast<std::ptrdiff_t>(r);
            const bool atStart = object == it->firstChar;
            // With '(' at 0, an object at 1 and 'abc' at 2 to 4, the run falls into 0-0, 1-1 and
            // 2-4. The object takes Latin from the letters after it, and r moves on by two to
            // reach 2-4.
            isolateRunRange(it, object, object);
            it->script = script;
            copyTextCombine(
                *it, input ? input->findInlineObject(static_cast<uint32_t>(object)) : nullptr);
            if (!atStart) {
                // The characters before the placeholder have no strong script of their own.
                runs[r].script = neighbourScript(r, USCRIPT_COMMON);
                ++r;
            }
            ++r;  // the placeholder run is done
            continue;
        }

        if (isStrongScript(script)) {
            r += splitByScript(r, index, script);
            continue;
        }
        runs[r].script = neighbourScript(r, script);
        ++r;
    }
}

// Cuts run r before each strong script that differs from the current one and on both sides of an
// object, and answers how many runs it became so that the caller can step over them. Weak
// characters stay with the segment before them: three Latin letters, a comma, a space and three
// Cyrillic letters give 0-4 and 5-7, answer 2.
size_t TextLayout::splitByScript(size_t r, int32_t from, int32_t script) {
    const UnicodeEntryArray& chars = *characters;
    const int32_t last = runs[r].lastChar;
    // Latin text of ASCII alone holds no other strong script and no object: it stays whole.
    if (script == USCRIPT_LATIN && from >= 0 && from <= last &&
        std::all_of(chars.begin() + from, chars.begin() + last + 1,
                    [](const UnicodeEntry& e) { return e.codePoint < 0x80; })) {
        runs[r].script = script;
        return 1;
    }
    int32_t segmentStart = runs[r].firstChar;
    int32_t s = script;
    size_t segments = 1;
    auto it = runs.begin() + static_cast<std::ptrdiff_t>(r);
    // Moves by whole clusters, so that a script change cannot part a mark from its base.
    for (int32_t c = clusterEnd(chars, from, last), end = 0; c <= last; c = end) {
        end = clusterEnd(chars, c, last);
        // When the first character of the cluster is weak, the first strong script among the rest
        // speaks for the cluster.
        int32_t clusterScript = icuGetScriptWrapper(chars[c].codePoint);
        for (int32_t k = c + 1; !isStrongScript(clusterScript) && k < end; ++k) {
            const int32_t next = icuGetScriptWrapper(chars[k].codePoint);
            if (isStrongScript(next)) clusterScript = next;
        }
        const bool strongChange = isStrongScript(clusterScript) && clusterScript != s;
        const bool afterObject =
            chars[c - 1].codePoint == kItemizerObjectReplacement && c != segmentStart;
        if (c != 0 &&
            (chars[c].codePoint == kItemizerObjectReplacement || afterObject || strongChange)) {
            // The segment before c becomes a run of script s; it continues with the rest.
            TextRun tail(*it, c, it->lastChar, nullptr);
            // The tail has to be copied before this, while the run still has its full end.
            it->setCharRange(segmentStart, c - 1);
            it->script = s;
            // Inserting may move the list to new storage, so the place is kept as an index and the
            // iterator taken anew. It then stands on the tail, which is the segment to cut next.
            const auto index = std::distance(runs.begin(), it);
            it = runs.insert(runs.begin() + index + 1, std::move(tail));
            ++segments;
            segmentStart = c;
            if (isStrongScript(clusterScript)) s = clusterScript;
        }
    }
    it->script = s;
    return segments;
}

// Looks backwards and then forwards for a strong script on the run's own level. Deeper runs are
// stepped over and a shallower one ends the search, so the script comes from the same embedding:
// with Latin at level 0, Hebrew at level 1 and a lone full stop at level 0, the full stop becomes
// Latin.
int32_t TextLayout::neighbourScript(size_t r, int32_t found) {
    const uint8_t level = runs[r].bidiLevel;
    for (size_t k = r; k-- > 0 && runs[k].bidiLevel >= level;) {
        if (runs[k].bidiLevel == level && isStrongScript(runs[k].script)) return runs[k].script;
    }
    for (size_t k = r + 1; k < runs.size() && runs[k].bidiLevel >= level; ++k) {
        int32_t index = 0;
        int32_t script = 0;
        // Runs further on have not been given their script yet, so it is read from their
        // characters.
        strongScriptOf(runs[k], index, script);
        if (runs[k].bidiLevel == level && isStrongScript(script)) return script;
    }
    if (runs.size() < 2) return found;
    const auto nextScript = [this, r] {
        int32_t index = 0;
        int32_t script = 0;
        strongScriptOf(runs[r + 1], index, script);
        return script;
    };
    // Nothing on this level helped, so an adjoining run decides whatever its level: the one before
    // if it is shallower, otherwise the one after, and at either end of the list the only one
    // there is. The answer can still be a weak script.
    if (r == 0) return nextScript();
    if (r + 1 == runs.size()) return runs[r - 1].script;
    return runs[r - 1].bidiLevel < level ? runs[r - 1].script : nextScript();
}

void TextLayout::itemizeOrientation() {
    if (!typography || !typography->vertical || !characters || !glyphs) return;
    const UnicodeEntryArray& chars = *characters;
    // Only class 1 counts as sideways. A change among the other classes does not cut, and the run
    // then takes the class of its first cluster.
    const auto upright = [](int cls) { return cls != 1; };
    for (size_t r = 0; r < runs.size(); ++r) {
        TextRun& run = runs[r];
        const PropertyValue v =
            run.style ? run.style->getProperty(layoutsym::kTextOrientation) : PropertyValue();
        int orientation = 0;
        // An explicit upright or sideways style settles the whole run, with no look at its glyphs
        // and no cut.
        if (v.isSymbol() && v.getPayload() == layoutsym::kUpright) {
            orientation = 0;
        } else if (v.isSymbol() && v.getPayload() == layoutsym::kSideways) {
            orientation = 1;
        } else {
            const TextLayoutUtils::GlyphCluster head(run.firstChar, run.firstChar, run.lastChar,
                                                     chars, *glyphs);
            orientation = head.verticalOrientation();
            for (int32_t c = clusterEnd(chars, run.firstChar, run.lastChar); c <= run.lastChar;
                 c = clusterEnd(chars, c, run.lastChar)) {
                const TextLayoutUtils::GlyphCluster cluster(c, c, run.lastChar, chars, *glyphs);
                if (upright(cluster.verticalOrientation()) == upright(orientation)) continue;
                TextRun tail(run, c, run.lastChar, nullptr);
                runs[r].setCharRange(runs[r].firstChar, c - 1);
                // The insertion can reallocate the list and leave the reference run dangling, so
                // the loop ends here and the code after it goes through runs[r]. The tail is
                // examined on the next turn: if a run 0-5 turns sideways at 3, 0-2 is settled now
                // and 3-5 next.
                runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(r) + 1, std::move(tail));
                break;
            }
        }
        runs[r].setOrientation(static_cast<uint8_t>(orientation));
    }
}

}  // namespace qz
