// Key maps: the gzip-compressed JSON files of a language and screen size, inflated and parsed
// into flat layout and key records.
#include <errno.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kb_internal.h"

namespace {

// Both the target of the inflate and the source of the parse in keymap_load_language. Each
// language load overwrites it, so its content belongs to the last language inflated.
constexpr const char* kWorkingKeymap = "/var/local/system/current.keymap";
// Size of the input buffer and of the output buffer in prv_gzip_inflate, and so the largest single
// read or write there.
constexpr size_t kChunk = 16384;

// The code appears twice, as directory and as file prefix: "de" on a 1072 by 1448 screen gives
// /usr/share/keyboard/de/de-1072x1448.keymap.gz. The language goes into the path unchecked, so
// callers must first have it pass kb::languageCodeIsSafe, which keymap_exists does.
bool keymapPath(std::string& out, const char* language) {
    int width = 0, height = 0;
    x11_get_screen_dimensions(&width, &height);
    if (!kb::formatPath(out, "/usr/share/keyboard/%s/%s-%dx%d.keymap.gz", language, language, width,
                        height)) {
        plog_error("def:kb:filename=%s:generated filename is truncated", out.c_str());
        return false;
    }
    return true;
}

// Inflates a gzip stream between two open files; 0 at the end of the stream, -1 for a read or
// write error, -3 for a stream that needs a dictionary or ends early, else zlib's code.
int prv_gzip_inflate(FILE* source, FILE* destination) {
    // The zeroed struct matters: null allocator members make zlib use its default allocation
    // functions.
    z_stream stream{};
    // 31 is 15 + 16: the largest window of 32 KiB, plus 16 to accept a gzip header and trailer
    // only. A bare zlib or raw deflate stream ends in Z_DATA_ERROR.
    if (inflateInit2(&stream, 31) != Z_OK) return Z_MEM_ERROR;
    std::vector<unsigned char> in(kChunk), out(kChunk);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.avail_in = static_cast<uInt>(fread(in.data(), 1, kChunk, source));
        if (ferror(source)) {
            status = -1;
            break;
        }
        // No bytes left although zlib has not reported Z_STREAM_END, so the file is empty or cut
        // short. Without this test the loop would never end on such a file.
        if (stream.avail_in == 0) {
            status = -3;
            break;
        }
        stream.next_in = in.data();
        // One input chunk can expand to more than one output buffer. A full buffer means more may
        // be pending, so inflate runs again with the same input: 40000 bytes of output leave as
        // writes of 16384, 16384 and 7232, and the room left after the third ends the loop.
        do {
            stream.avail_out = kChunk;
            stream.next_out = out.data();
            status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_NEED_DICT) status = -3;
            // Z_BUF_ERROR is left out of this list on purpose of the loop above: it arises when
            // the last pass filled the buffer exactly and no input remains. Then have is 0 and the
            // outer loop simply reads the next chunk.
            if (status == -3 || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
                status == Z_STREAM_ERROR) {
                inflateEnd(&stream);
                return status;
            }
            size_t have = kChunk - stream.avail_out;
            if (fwrite(out.data(), 1, have, destination) != have) {
                inflateEnd(&stream);
                return -1;
            }
        } while (stream.avail_out == 0 && status != Z_STREAM_END);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? 0 : status;
}

// JSON readers; a value of the wrong type counts as absent.
bool jsonString(const cJSON* obj, const char* key, char** out) {
    // On success the caller owns a heap copy, which outlives cJSON_Delete of the tree. An absent
    // member or one of another type leaves *out untouched, so optional fields stay null in records
    // that came from calloc.
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (!cJSON_IsString(item) || !item->valuestring) return false;
    *out = strdup(item->valuestring);
    return *out != nullptr;
}

bool jsonInt(const cJSON* obj, const char* key, int32_t* out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (!cJSON_IsNumber(item)) return false;
    double v = item->valuedouble;
    // The range is tested first because converting an out-of-range double to an integer is
    // undefined in C++. 3000000000 becomes 2147483647, and an in-range fraction such as 12.9 is
    // cut to 12.
    if (v >= 2147483647.0)
        *out = INT32_MAX;
    else if (v <= -2147483648.0)
        *out = INT32_MIN;
    else
        *out = static_cast<int32_t>(v);
    return true;
}

// The fallback stands in only for a missing or non-numeric member; an explicit 0 in the file is
// kept as 0.
int32_t jsonIntOr(const cJSON* obj, const char* key, int32_t fallback) {
    int32_t v = fallback;
    return jsonInt(obj, key, &v) ? v : fallback;
}

int32_t jsonBoolOr(const cJSON* obj, const char* key, int32_t fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (!cJSON_IsBool(item)) return fallback;
    return cJSON_IsTrue(item) ? 1 : 0;
}

// Releases the strings but not the key, which is an element of its layout's array. Fields that
// were never filled are null, which free accepts, so a half-parsed key can be passed too.
void freeKey(KbKey* key) {
    free(key->label);
    free(key->press);
    free(key->value);
    free(key->key_language);
    free(key->font);
    free(key->alt_font);
}

// Copes with a layout whose parsing stopped at any step: keys may still be null, and key_count
// covers just the keys that were begun.
void freeLayout(KbLayout* layout) {
    if (!layout) return;
    for (int i = 0; layout->keys && i < layout->key_count; ++i) freeKey(&layout->keys[i]);
    free(layout->keys);
    free(layout->font);
    free(layout->layout_language);
    free(layout);
}

// The single clean-up path for finished and for half-built maps. It relies on the records having
// been zeroed and on the counts being raised before each element is filled.
void freeKeymap(KbKeymap* map) {
    if (!map) return;
    for (int i = 0; map->layouts && i < map->layout_count; ++i) freeLayout(map->layouts[i]);
    free(map->layouts);
    free(map->keyboard_language);
    free(map->candidate_font);
    free(map);
}

// The carried-over defaults of layouts.
struct LayoutDefaults {
    // These values hold until a layout states its own; parseLayout then overwrites them for itself
    // and for the layouts after it.
    int32_t width = 50;
    int32_t height = 50;
    int32_t modifier = 0;
};

// label, value, x and y are required, and lacking one of them refuses the whole key map, not just
// the key. The strings are stored straight into the key, so a failure needs no clean-up here:
// parseLayout has already counted the key and freeKeymap will reach it.
bool parseKey(const cJSON* item, KbKey* key, const KbKeymap* map, const LayoutDefaults& d,
              int layoutIndex, int keyIndex) {
    for (auto [name, field] : {std::pair<const char*, char**>{"label", &key->label},
                               std::pair<const char*, char**>{"value", &key->value}}) {
        if (!jsonString(item, name, field)) {
            plog_error("def:kb:key=%s,layout=%d,key=%d:Failed to get string", name, layoutIndex,
                       keyIndex);
            return false;
        }
    }
    for (auto [name, field] : {std::pair<const char*, int32_t*>{"x", &key->x},
                               std::pair<const char*, int32_t*>{"y", &key->y}}) {
        if (!jsonInt(item, name, field)) {
            plog_error("def:kb:key=%s,layout=%d,key=%d:Failed to get integer", name, layoutIndex,
                       keyIndex);
            return false;
        }
    }
    // The results of the optional strings are ignored, so an absent one leaves the field null.
    jsonString(item, "press", &key->press);
    jsonString(item, "key_language", &key->key_language);
    jsonString(item, "font", &key->font);
    // Key rows start below the candidate bar; a sum past the integer range refuses the key.
    if (__builtin_add_overflow(key->y, map->candidate_height, &key->y)) {
        plog_error("def:kb:key=%s,layout=%d,key=%d:Failed to get integer", "y", layoutIndex,
                   keyIndex);
        return false;
    }
    // A size given on the key applies to that key alone, since d is read-only here and the next
    // key starts again from the layout's values.
    key->width = jsonIntOr(item, "width", d.width);
    key->height = jsonIntOr(item, "height", d.height);
    key->modifier = jsonIntOr(item, "modifier", d.modifier);
    key->hold = jsonIntOr(item, "hold", 0);
    key->offset_y = jsonIntOr(item, "offset_y", 0);
    key->alt_offset_y = jsonIntOr(item, "alt_offset_y", 0);
    jsonString(item, "alt_font", &key->alt_font);
    return true;
}

// Fills one layout and hooks each allocation into the map as it is made. On false the map is left
// partly built for keymap_load_file to free.
bool parseLayout(const cJSON* array, int index, KbKeymap* map, LayoutDefaults& d) {
    auto* layout = static_cast<KbLayout*>(calloc(1, sizeof(KbLayout)));
    if (!layout) {
        plog_error("def:kb:size=%d:Failed memory allocation", static_cast<int>(sizeof(KbLayout)));
        return false;
    }
    // The layout is attached and counted before it is parsed; otherwise an early return below
    // would leak it, as freeKeymap visits only the first layout_count entries.
    map->layouts[index] = layout;
    map->layout_count = index + 1;
    const cJSON* item = cJSON_GetArrayItem(array, index);
    if (!item) {
        plog_error("def:kb:index=%d:Failed to get array item", index);
        return false;
    }
    int32_t type = 0;
    if (!jsonInt(item, "type", &type)) {
        plog_error("def:kb:key=%s,layout=%d:Failed to get integer", "type", index);
        return false;
    }
    layout->type = static_cast<uint32_t>(type);
    if (!jsonString(item, "font", &layout->font)) {
        plog_error("def:kb:key=%s,layout=%d:Failed to get string", "font", index);
        return false;
    }
    // d is shared by reference across the layouts, so a value carries forward. If layout 0 says
    // width 80 and layout 1 says nothing, keys of layout 1 without their own width are 80 wide
    // too, not 50.
    d.width = jsonIntOr(item, "width", d.width);
    d.height = jsonIntOr(item, "height", d.height);
    d.modifier = jsonIntOr(item, "modifier", d.modifier);
    jsonString(item, "layout_language", &layout->layout_language);
    layout->diacritical = jsonIntOr(item, "diacritical", 0);
    const cJSON* keys = cJSON_GetObjectItemCaseSensitive(item, "keys");
    if (!cJSON_IsArray(keys)) {
        plog_error("def:kb:key=%s,layout=%d:Failed to get array", "keys", index);
        return false;
    }
    int count = cJSON_GetArraySize(keys);
    // calloc of zero elements may return null, which would look like a failed allocation. Asking
    // for at least one element keeps an empty "keys" array valid, with key_count 0.
    layout->keys = static_cast<KbKey*>(calloc(count > 0 ? count : 1, sizeof(KbKey)));
    if (!layout->keys) {
        plog_error("def:kb:size=%d,layout=%d:Failed memory allocation",
                   static_cast<int>(count * sizeof(KbKey)), index);
        return false;
    }
    int k = 0;
    // Follows the sibling links instead of calling cJSON_GetArrayItem, which walks from the first
    // element for each index.
    for (const cJSON* key = keys->child; key; key = key->next, ++k) {
        // Raised before parsing, so that freeLayout also releases the strings of a key that fails
        // halfway.
        layout->key_count = k + 1;
        if (!parseKey(key, &layout->keys[k], map, d, index, k)) return false;
    }
    layout->key_count = k;
    return true;
}

// Reads the members outside "layouts". Required ones stop the parse with a log line, while
// optional ones take the default written beside them.
bool parseTop(const cJSON* root, KbKeymap* map) {
    auto needString = [&](const char* key, char** out) {
        if (jsonString(root, key, out)) return true;
        plog_error("def:kb:key=%s:Failed to get string", key);
        return false;
    };
    auto needInt = [&](const char* key, int32_t* out) {
        if (jsonInt(root, key, out)) return true;
        plog_error("def:kb:key=%s:Failed to get integer", key);
        return false;
    };
    if (!needString("keyboard_language", &map->keyboard_language)) return false;
    map->supports_caps = jsonBoolOr(root, "keyboard_supports_caps", 1);
    const cJSON* scale = cJSON_GetObjectItemCaseSensitive(root, "large_font_scale");
    // -1.0 marks an absent scale. kb::largeFontScale accepts only positive values and then turns
    // to the global setting.
    map->large_font_scale = cJSON_IsNumber(scale) ? scale->valuedouble : -1.0;
    if (!needString("candidate_font", &map->candidate_font)) return false;
    if (!needInt("candidate_border", &map->candidate_border)) return false;
    if (!needInt("candidate_separation", &map->candidate_separation)) return false;
    if (!needInt("candidate_height", &map->candidate_height)) return false;
    map->can_scroll = jsonBoolOr(root, "candidate_list_can_scroll", 1);
    map->can_expand = jsonBoolOr(root, "candidate_list_can_expand", 0);
    if (!needInt("keyboard_height", &map->keyboard_height)) return false;
    map->x_gap = jsonIntOr(root, "keyboard_x_gap", 0);
    map->y_gap = jsonIntOr(root, "keyboard_y_gap", 0);
    map->portrait_height = jsonIntOr(root, "portrait_height", 0);
    map->landscape_height = jsonIntOr(root, "landscape_height", 0);
    map->key_border_thickness = jsonIntOr(root, "key_border_thickness", 2);
    map->key_bottom_border_thickness = jsonIntOr(root, "key_bottom_border_thickness", 5);
    map->ui_direction = jsonIntOr(root, "ui_direction", 0);
    return true;
}

// The top-level members must come first: parseKey adds map->candidate_height to each y, so layouts
// parsed earlier would get rows shifted by 0.
bool parseKeymap(const cJSON* root, KbKeymap* map) {
    if (!parseTop(root, map)) return false;
    const cJSON* layouts = cJSON_GetObjectItemCaseSensitive(root, "layouts");
    if (!cJSON_IsArray(layouts)) {
        plog_error("def:kb:array=%s:Failed to get array", "layouts");
        return false;
    }
    int count = cJSON_GetArraySize(layouts);
    // At least one pointer is requested for the same reason as with the keys. layout_count is
    // still 0 here and grows only in parseLayout.
    map->layouts = static_cast<KbLayout**>(calloc(count > 0 ? count : 1, sizeof(KbLayout*)));
    if (!map->layouts) {
        plog_error("def:kb:size=%d:Failed memory allocation",
                   static_cast<int>(count * sizeof(KbLayout*)));
        return false;
    }
    LayoutDefaults defaults;
    for (int i = 0; i < count; ++i) {
        if (!parseLayout(layouts, i, map, defaults)) return false;
    }
    return true;
}

// Appends to out, so the caller passes an empty string. After a read error it returns false,
// though out may already hold part of the file.
bool readWholeFile(const std::string& path, std::string& out) {
    FILE* file = fopen(kb::devicePath(path).c_str(), "rb");
    if (!file) return false;
    char buffer[16384];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

}  // namespace

extern "C" int gzip_inflate_file(const char* source, const char* destination) {
    if (!source || !destination) {
        plog_error("def:kb:source=%d destination=%d:gzip_inflate_file() failed", source != nullptr,
                   destination != nullptr);
        return -1;
    }
    FILE* in = fopen(kb::devicePath(source).c_str(), "rb");
    if (!in) {
        plog_error("def:kb:source=%s:gzip_inflate_file() fopen failed", source);
        return -1;
    }
    // Opening with "w" empties the destination at once, so a failed inflate leaves it empty or
    // partly written, not with its former content.
    FILE* out = fopen(kb::devicePath(destination).c_str(), "w");
    if (!out) {
        plog_error("def:kb:destination=%s:gzip_inflate_file() fopen failed", destination);
        fclose(in);
        return -1;
    }
    int status = prv_gzip_inflate(in, out);
    if (status != 0) plog_error("def:kb:status=%d:prv_gzip_inflate() failed", status);
    fclose(in);
    // Buffered bytes may reach the disk only at fclose, so a full disk can first show here. Its
    // failure counts unless an earlier one is already recorded.
    if (fclose(out) != 0 && status == 0) status = -1;
    return status == 0 ? 0 : -1;
}

// Returns 1 only when a readable map exists for this language at the present screen size. The code
// is checked before it is put into a path.
extern "C" int keymap_exists(const char* language) {
    if (!language) {
        plog_error("def:kb:language=%s:language is null", "(null)");
        return 0;
    }
    if (!kb::languageCodeIsSafe(language)) {
        plog_error("def:kb:language=%s:keymap does not exist for language", language);
        return 0;
    }
    std::string path;
    if (!keymapPath(path, language)) return 0;
    std::string real = kb::devicePath(path);
    if (access(real.c_str(), F_OK) != 0) {
        plog_error("def:kb:filename=%s, error=%d:the file does not exist", path.c_str(), errno);
        return 0;
    }
    if (access(real.c_str(), R_OK) != 0) {
        plog_error("def:kb:filename=%s, error=%d:the file is not readable", path.c_str(), errno);
        return 0;
    }
    return 1;
}

// Returns a map that the caller owns and gives back through keymap_unload, or null when there is
// no map file or it does not parse.
extern "C" KbKeymap* keymap_load_language(const char* language) {
    if (!keymap_exists(language)) {
        plog_error("def:kb:language=%s:keymap does not exist for language",
                   language ? language : "(null)");
        return nullptr;
    }
    std::string path;
    if (!keymapPath(path, language)) return nullptr;
    gzip_inflate_file(path.c_str(), kWorkingKeymap);  // a failure shows up as a parse failure
    return keymap_load_file(kWorkingKeymap);
}

// A null path, an unreadable file and invalid JSON all end as a null root and take the same exit.
// The JSON tree is only needed during the parse, as the records hold their own copies of the
// strings.
extern "C" KbKeymap* keymap_load_file(const char* path) {
    kb::PerfMark perf;
    std::string text;
    cJSON* root = nullptr;
    if (path && readWholeFile(path, text)) root = cJSON_ParseWithLength(text.data(), text.size());
    if (!root) {
        plog_error("def:kb:obj=0x%p:obj is null", static_cast<void*>(root));
        return nullptr;
    }
    // Zeroed memory is required: freeKeymap runs on whatever parseKeymap managed to fill, and
    // reads the remaining pointers and counts as null and 0.
    auto* map = static_cast<KbKeymap*>(calloc(1, sizeof(KbKeymap)));
    if (!map) {
        plog_error("def:kb:size=%d:Failed memory allocation", 80);
    } else if (!parseKeymap(root, map)) {
        plog_error("def:kb:keymap=0x%p:reached prv_keymap_load error", static_cast<void*>(map));
        freeKeymap(map);
        map = nullptr;
    }
    cJSON_Delete(root);
    if (map) perf.mark("keymap_load_file");
    return map;
}

// A null map frees nothing, but the keyboard reset still runs. The result is 0 in either case.
extern "C" int keymap_unload(KbKeymap* keymap) {
    freeKeymap(keymap);
    keyboard_reset();
    return 0;
}

namespace kb {

int keymapCandidateHeight() {
    return globals.keymap ? globals.keymap->candidate_height : 0;
}

// Key positions already include the candidate bar, so this sum is in the same coordinates: a
// keyboard_height of 500 with a candidate_height of 60 gives 560.
int keymapTotalHeight() {
    return globals.keymap ? globals.keymap->keyboard_height + globals.keymap->candidate_height : 0;
}

// The key map's own scale wins, then the global one, then 1.5. Zero or negative values, such as
// the -1.0 used for an absent scale, count as not set.
double largeFontScale() {
    if (globals.keymap && globals.keymap->large_font_scale > 0)
        return globals.keymap->large_font_scale;
    if (globals.large_font_scale > 0) return globals.large_font_scale;
    return 1.5;
}

// The caller owns the result and frees it with pango_font_description_free. Sizes are in Pango
// units, 1024 to the point, and need no conversion to be scaled: 10 points are 10240, and a scale
// of 1.5 makes that 15360, or 15 points. A description without a size yields 0 and stays at 0.
PangoFontDescription* scaledFont(const char* description, bool large) {
    PangoFontDescription* font = pango_font_description_from_string(description ? description : "");
    if (large && globals.large_font_enabled) {
        int size = pango_font_description_get_size(font);
        pango_font_description_set_size(font, static_cast<int>(size * largeFontScale()));
    }
    return font;
}

}  // namespace kb
