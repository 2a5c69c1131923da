// The renderer's font back end: faces opened with FreeType, characters mapped through
// fontconfig, instances drawn as cairo scaled fonts. CairoFontFactory makes the faces.
#include "qz/fonts/CairoFont.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>

#include "qz/fonts/FontSetup.h"
#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {

// Opens a font's FreeType face on first use, answers name, glyph and table queries from it, and
// turns it into cairo scaled fonts. Nearly everything goes through face(), which opens a file or
// stream, reads a private table once and uses the result to choose between two face slots. The
// faces, their memory and a library reference sit in a counted holder shared by the font and the
// cairo font faces made from it, so they outlive whichever goes first. Locks nest in one order:
// cacheMutex_, then faceMutex_, then the library mutex.
struct FaceHolder {
    std::atomic<int> refCount{1};
    FT_Library library = nullptr;
    FT_Face firstFace = nullptr;
    FT_Face secondFace = nullptr;
    // FreeType reads a memory face in place without copying it, so each buffer must last until
    // FT_Done_Face has run on its face. The index matches the slot in openFace: 0 for firstFace, 1
    // for secondFace.
    std::vector<uint8_t> buffers[2];  // memory images of a stream font's faces
};

namespace {

// FreeType requires that faces of one library are created and destroyed one at a time.
std::mutex& libraryMutex() {
    static std::mutex mutex;
    return mutex;
}

// The count starts at 1, the share of the CairoFont being built. The added library reference lets
// the faces outlive the factory's own FT_Done_Library.
FaceHolder* newHolder(FT_Library library) {
    auto* holder = new FaceHolder;
    holder->library = library;
    FT_Reference_Library(library);
    return holder;
}

// Gives back one share; the signature is that of a cairo destroy callback, so cairo can call it
// too. fetch_sub returns the old count: with a font and two cairo faces it yields 3, 2, then 1,
// and only the last call tears down. Faces go before the library that made them, and the buffers
// go last, with the holder.
void releaseFaceHolder(void* data) {
    auto* holder = static_cast<FaceHolder*>(data);
    if (holder == nullptr || holder->refCount.fetch_sub(1) != 1) return;
    {
        std::lock_guard lock(libraryMutex());
        if (holder->firstFace != nullptr) FT_Done_Face(holder->firstFace);
        if (holder->secondFace != nullptr) FT_Done_Face(holder->secondFace);
        FT_Done_Library(holder->library);
    }
    delete holder;
}

// The value counts as a number: "1" or "700" gives true, while "0", "bold" or an unset variable
// gives false.
bool emberWeightRequested() {
    const char* value = std::getenv("EMB_WEIGHT");
    return value != nullptr && std::atoi(value) != 0;
}

}  // namespace

// Nothing is opened here; the path is first used when face() is called, so a bad file shows up
// there as a null face.
CairoFont::CairoFont(const std::string& familyName, const FontTraits& traits, FT_Library library,
                     const std::string& path)
    : Font(familyName.c_str(), traits, path), holder_(newHolder(library)), library_(library) {}

CairoFont::CairoFont(const std::string& familyName, const FontTraits& traits, FT_Library library,
                     std::shared_ptr<FontStream> stream)
    : Font(familyName.c_str(), traits, std::string()),
      holder_(newHolder(library)),
      library_(library),
      stream_(std::move(stream)) {}

CairoFont::~CairoFont() {
    // Drops only this font's share; cairo font faces that still hold the holder keep the FreeType
    // faces open.
    releaseFaceHolder(holder_);
}

// Opens one more face into the next free holder slot, or returns null once both are taken. Slots
// fill in order of opening and do not correspond to primaryFace_ and alternateFace_. face() calls
// this with faceMutex_ held, which keeps the slot choice and the final store together.
FT_Face CairoFont::openFace() {
    FaceHolder& holder = *holder_;
    const int slot = holder.firstFace == nullptr ? 0 : holder.secondFace == nullptr ? 1 : -1;
    if (slot < 0) return nullptr;
    FT_Face face = nullptr;
    if (stream_) {
        if (!stream_->isValid()) return nullptr;
        const uint64_t size = stream_->size();
        if (size == 0 || size > kMaxStreamFontBytes || !stream_->seek(0)) return nullptr;
        std::vector<uint8_t> buffer(size);
        uint64_t got = 0;
        // A read may return fewer bytes than asked for, so reading goes on until the buffer is
        // full. A stream that ends before its stated size is refused below. The size limit keeps
        // the remaining count within unsigned.
        while (got < size) {
            const unsigned n = stream_->read(buffer.data() + got, unsigned(size - got));
            if (n == 0) break;
            got += n;
        }
        if (got != size) return nullptr;
        FT_Parameter parameter{FT_MAKE_TAG('d', 'r', 'v', 'r'), nullptr};
        FT_Open_Args args{};
        args.flags = FT_OPEN_MEMORY | FT_OPEN_PARAMS;
        args.memory_base = buffer.data();
        args.memory_size = FT_Long(size);
        args.num_params = 1;
        args.params = &parameter;
        std::lock_guard lock(libraryMutex());
        if (FT_Open_Face(library_, &args, 0, &face) != 0) return nullptr;
        // Stream fonts come from books and hosts. Only faces FreeType can scale are kept:
        // cairo ignores a failed glyph load of a bitmap-only face (a Windows FNT font, say)
        // and reads its empty bitmap, and cannot size a strike it lacks.
        if (!FT_IS_SCALABLE(face)) {
            // The face must be closed while the local buffer it reads from still exists.
            FT_Done_Face(face);
            return nullptr;
        }
        holder.buffers[slot] = std::move(buffer);  // the vector's storage does not move
    } else {
        std::lock_guard lock(libraryMutex());
        if (FT_New_Face(library_, getPath().c_str(), 0, &face) != 0) return nullptr;
    }
    (slot == 0 ? holder.firstFace : holder.secondFace) = face;
    return face;
}

// Sets the two flags that chooseSlot works from. Version 1 means the flag is set; version 2 holds
// a list of tag and offset records; a missing table or another version leaves both false. For
// "FLAG" only the lowest bit of the value counts, so 5 sets it and 4 does not. For "FTYP" the
// record's presence is enough and its offset is not followed.
void CairoFont::readPrivateTable(FT_Face face) {
    const FT_ULong tag = makeTag("QUOR");
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, tag, 0, table.data(), &length) != 0) return;
    bool flag = false;
    bool ftyp = false;
    try {
        TableReader reader(table.data(), uint32_t(table.size()));
        const uint16_t version = uint16_t(reader.readU16());
        if (version == 1) {
            flag = true;
        } else if (version == 2) {
            reader.skip(2);
            const uint32_t count = reader.readU32();
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t recordTag = reader.readU32();
                const uint32_t offset = reader.readU32();
                if (recordTag == makeTag("FLAG")) {
                    // Seeking on a copy leaves the main reader at the next record.
                    TableReader value = reader;
                    value.seek(offset);
                    flag = (value.readU32() & 1u) != 0;
                } else if (recordTag == makeTag("FTYP")) {
                    ftyp = true;
                }
            }
        }
    } catch (const std::exception&) {
        // A table that fails partway counts as having neither record, even if one was already
        // found.
        flag = false;
        ftyp = false;
    }
    flagSet_.store(flag);
    ftypPresent_.store(ftyp);
}

// Reads the atomics directly, because flagSet() and ftypPresent() call face(), which would lock
// faceMutex_ again while it is already held. The environment is consulted on each call that gets
// that far, so a change of EMB_WEIGHT while running can switch slots and make face() open the
// second face.
std::atomic<FT_Face>& CairoFont::chooseSlot() {
    if (flagSet_.load() || !ftypPresent_.load()) return primaryFace_;
    return emberWeightRequested() ? alternateFace_ : primaryFace_;
}

// Both slots empty means nothing has been opened yet; the test is repeated under the lock so that
// two threads do not both open the first face. A failed open clears loadable_, and later calls
// then return null without trying again.
FT_Face CairoFont::face() {
    if (!loadable_.load()) return nullptr;
    if (primaryFace_.load() == nullptr && alternateFace_.load() == nullptr) {
        std::lock_guard lock(faceMutex_);
        if (primaryFace_.load() == nullptr && alternateFace_.load() == nullptr) {
            FT_Face opened = openFace();
            if (opened == nullptr) {
                loadable_.store(false);
                return nullptr;
            }
            // The table must be read before the slot is filled: another thread that sees a filled
            // slot skips the lock and calls chooseSlot at once, relying on the flags.
            readPrivateTable(opened);
            chooseSlot().store(opened);
            return opened;
        }
    }
    std::atomic<FT_Face>& slot = chooseSlot();
    FT_Face current = slot.load();
    // Reached with an empty slot when the choice has moved to the other slot since the first open.
    // The second face comes from the same file or stream, and the private table is not read again.
    if (current == nullptr) {
        std::lock_guard lock(faceMutex_);
        current = slot.load();
        if (current == nullptr) {
            current = openFace();
            if (current == nullptr) {
                loadable_.store(false);
                return nullptr;
            }
            slot.store(current);
        }
    }
    return current;
}

const std::string& CairoFont::getFaceFamilyName() {
    std::lock_guard lock(cacheMutex_);
    if (faceFamilyName_.empty()) {
        FT_Face f = face();
        FcPattern* pattern =
            f != nullptr ? FcFreeTypeQueryFace(f, reinterpret_cast<const FcChar8*>(""), 0, nullptr)
                         : nullptr;
        FcChar8* family = nullptr;
        if (pattern != nullptr &&
            FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
            // The string belongs to the pattern, so it is copied before the pattern is destroyed.
            faceFamilyName_ = reinterpret_cast<const char*>(family);
        } else {
            // The placeholder also fills the cache, so a failed query is not repeated.
            faceFamilyName_ = "invalid";
        }
        if (pattern != nullptr) FcPatternDestroy(pattern);
    }
    return faceFamilyName_;
}

const std::string& CairoFont::getPostScriptName() {
    std::lock_guard lock(cacheMutex_);
    if (postScriptName_.empty()) {
        if (FT_Face f = face()) {
            const char* name = FT_Get_Postscript_Name(f);
            if (name != nullptr) postScriptName_ = name;
        }
    }
    return postScriptName_;
}

// Compares face handles, not files: two fonts opened separately from one path are different.
// Either side may be opened by the call.
bool CairoFont::isSameFace(const IFont* other) {
    auto* cairoOther = dynamic_cast<const CairoFont*>(other);
    if (cairoOther == nullptr) return false;
    return face() == const_cast<CairoFont*>(cairoOther)->face();
}

uint32_t CairoFont::getGlyphIndex(uint32_t codePoint) {
    std::lock_guard lock(cacheMutex_);
    const auto it = glyphIndexCache_.find(codePoint);
    if (it != glyphIndexCache_.end()) return it->second;
    FT_Face f = face();
    const uint32_t glyph = f != nullptr ? FcFreeTypeCharIndex(f, codePoint) : 0;
    // Misses are cached as 0 too, so repeated hasGlyph calls for an absent character stay cheap.
    glyphIndexCache_.emplace(codePoint, glyph);
    return glyph;
}

uint32_t CairoFont::getVariantGlyph(uint32_t codePoint, uint32_t selector) {
    // Nothing is cached here; the lock keeps this lookup from running alongside getGlyphIndex on
    // the same face, where fontconfig may switch the current charmap.
    std::lock_guard lock(cacheMutex_);
    FT_Face f = face();
    return f != nullptr ? FT_Face_GetCharVariantIndex(f, codePoint, selector) : 0;
}

int CairoFont::getUnitsPerEm() {
    FT_Face f = face();
    return f != nullptr ? f->units_per_EM : 0;
}

void CairoFont::loadTableDirectory() {
    std::vector<TableEntry> entries;
    if (FT_Face f = face()) {
        // FreeType reports an error past the last table, which ends the loop; a font with 70
        // tables would list its first 64. Only the tag is filled in, and loadTable fetches
        // contents by tag.
        for (FT_UInt index = 0; index < 64; ++index) {
            FT_ULong tag = 0;
            FT_ULong length = 0;
            if (FT_Sfnt_Table_Info(f, index, &tag, &length) != 0) break;
            TableEntry entry;
            entry.tag = uint32_t(tag);
            entries.push_back(entry);
        }
    }
    setTableDirectory(std::move(entries));
}

// The first FreeType call, with a null buffer, only asks for the size; the second copies the
// table. The result comes from malloc and must be released with free. On failure it is null and
// length stays 0.
uint8_t* CairoFont::loadTable(uint32_t tag, uint32_t& length) {
    length = 0;
    FT_Face f = face();
    if (f == nullptr) return nullptr;
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(f, tag, 0, nullptr, &size) != 0 || size == 0 || size > UINT32_MAX) {
        return nullptr;
    }
    auto* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (buffer == nullptr) return nullptr;
    if (FT_Load_Sfnt_Table(f, tag, 0, buffer, &size) != 0) {
        std::free(buffer);
        return nullptr;
    }
    length = uint32_t(size);
    return buffer;
}

namespace {

// Cairo identifies user data by the key's address, so the contents do not matter but the object
// must be this single static one.
const cairo_user_data_key_t kHolderKey{};

}  // namespace

// Builds the font matrix, the fontconfig pattern and the hinting options, then joins them in a
// scaled font. Sizes below 0.51 are raised to it, so 0.3 becomes 0.51.
std::shared_ptr<FontInstance> CairoFont::createInstance(const FontInstanceParams& params,
                                                        const SyntheticStyle& synthetic) {
    const double size = params.size < 0.51f ? 0.51 : double(params.size);
    // Without its own face cairo would pick some installed font for the pattern instead.
    FT_Face ftFace = face();
    if (ftFace == nullptr) return nullptr;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_matrix_t fontMatrix;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    // A fixed shear, not scaled with the size.
    if (synthetic.italic) fontMatrix.xy = -6.0;

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddFTFace(pattern, FC_FT_FACE, ftFace);
    uint8_t emboldenOffset = 0;
    // A delta of exactly 100 adds no weight. Above that, cairo emboldens flagged or CFF fonts
    // through the pattern; for others the instance is given an offset of 1 instead.
    if (synthetic.boldDelta > 100) {
        if (flagSet() || hasTable(makeTag("CFF "))) {
            FcPatternAddBool(pattern, FC_EMBOLDEN, FcTrue);
        } else {
            emboldenOffset = 1;
        }
    }
    if (synthetic.stretchPercent != 100) {
        // Only the horizontal scale changes: size 12 at 150 percent gives xx 18 and yy 12, and an
        // italic shear stays at -6.
        cairo_matrix_scale(&fontMatrix, synthetic.stretchPercent / 100.0, 1.0);
    }
    const bool vertical = params.orientation == 1;
    // Horizontal text in an installed font is hinted even when the style does not ask for it;
    // vertical text only on request.
    const bool hinted = synthetic.hinting || (!vertical && isInstalled());
    if (hinted) {
        cairo_font_options_set_hint_style(options, flagSet() && hasTable(makeTag("fpgm"))
                                                       ? CAIRO_HINT_STYLE_FULL
                                                       : CAIRO_HINT_STYLE_SLIGHT);
    } else {
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // With metric hinting off, cairo does not round advances to whole pixels.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    }
    if (vertical) FcPatternAddBool(pattern, FC_VERTICAL_LAYOUT, FcTrue);

    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_pattern(pattern);
    // The share is taken before cairo gets the pointer, since cairo will release it through the
    // callback when the font face dies. If attaching fails, cairo never calls back, so the share
    // is returned here.
    holder_->refCount.fetch_add(1);
    if (cairo_font_face_set_user_data(fontFace, &kHolderKey, holder_, releaseFaceHolder) !=
        CAIRO_STATUS_SUCCESS) {
        releaseFaceHolder(holder_);
    }
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(fontFace, &fontMatrix, &identity, options);
    // The scaled font keeps its own reference to the font face, so this drops only the local one.
    cairo_font_face_destroy(fontFace);
    cairo_font_options_destroy(options);
    FcPatternDestroy(pattern);
    return std::make_shared<CairoFontInstance>(scaled, float(size), emboldenOffset,
                                               params.baselineStyle, params.orientation, this);
}

}  // namespace qz::fontaccess
