// Voice database reader: header and section table, opening with every section checked
// against the file, registration in a voice, per-stream handles and unit fetching.
#include "voxdb.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "duration.h"
#include "ufw_support.h"

namespace {

// The casts keep the top byte from being shifted into the sign bit of an int.
uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t voxdb_read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A path that cannot be examined counts as no directory.
bool is_directory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A short read is a failure, while a size of 0 succeeds without touching the file.
bool read_at(FILE* f, uint64_t offset, void* buffer, size_t size) {
    if (size == 0) return true;
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return fread(buffer, 1, size, f) == size;
}

// Failure gives 0, which makes the bounds check in voxdb_open refuse a section with a nonzero
// offset.
uint64_t file_size_of(FILE* f) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

// Reads bytes 0 to 103 of raw, so the buffer must hold at least that many.
void parse_header(const uint8_t* raw, voxdb_header* h) {
    memcpy(h->magic, raw, 4);
    memcpy(h->name, raw + 4, 32);
    h->name[31] = 0;  // byte 35 of the file
    h->sample_rate = read_u32(raw + 36);
    h->codec = read_u32(raw + 40);
    h->key = read_u32(raw + 44);
    h->word48 = read_u32(raw + 48);
    h->word52 = read_u32(raw + 52);
    for (int i = 0; i < 12; ++i) h->fixed[i] = read_u32(raw + 56 + 4 * i);
}

// Every reference a table holds must land inside the table it names.
bool units_valid(const diphonedb* r) {
    for (int i = 0; i < r->num_diphones; ++i) {
        const diphone_entry& d = r->diphones[i];
        if (!memchr(d.name, 0, sizeof d.name)) return false;
        // Written as a subtraction because first + count could wrap in 32 bits. With 100
        // candidates, first 90 allows a count of up to 10.
        if (d.first > static_cast<uint32_t>(r->num_candidates) ||
            d.count > static_cast<uint32_t>(r->num_candidates) - d.first)
            return false;
        // diphonedb_find searches by halving, so the names must be in strcmp order. Equal names
        // are let through.
        if (i > 0 && strcmp(r->diphones[i - 1].name, d.name) > 0) return false;
    }
    for (int i = 0; i < r->num_candidates; ++i)
        if (r->candidates[i] + 1 >= static_cast<uint32_t>(r->num_units)) return false;
    for (int i = 0; i < r->num_units; ++i) {
        const voxdb_unit& u = r->units[i];
        for (uint8_t n : u.names)
            if (n >= r->num_strings) return false;
        // Contexts are chained by 16-bit distances from the current record: a syl at 100 whose
        // bytes 15 and 16 hold 40 leads to a word at 140. The sums are 64-bit so that they cannot
        // wrap before the comparison.
        const uint64_t syl = u.context;
        if (syl + 17 > r->contexts_size) return false;
        const uint64_t word = syl + voxdb_read_u16(r->contexts + syl + 15);
        if (word + 10 > r->contexts_size) return false;
        const uint64_t phrase = word + voxdb_read_u16(r->contexts + word + 8);
        if (phrase + 9 > r->contexts_size) return false;
    }
    return true;
}

// The duration model of sections 8 to 10, checked so that walking it stays inside its tables
// and always reaches a leaf.
zdur_cart* duration_model(const voxdb* db) {
    // The returned model is a small struct whose pointers lead into the section buffers, so it
    // must not be used after db is closed. Incomplete entries at a section's end are left out by
    // the divisions.
    const uint32_t nstr = db->section_sizes[8] / 64;
    const uint32_t nstat = db->section_sizes[9] / 6;
    const uint32_t nnode = db->section_sizes[10] / 4;
    auto* strings = reinterpret_cast<char(*)[64]>(db->sections[8]);
    // Terminates each string in the loaded section itself, so that later string calls stop inside
    // its 64 bytes.
    for (uint32_t i = 0; i < nstr; ++i) strings[i][63] = 0;
    const auto* stats = reinterpret_cast<const zdur_stat*>(db->sections[9]);
    bool ended = false;
    // Entries behind the 0xFF marker are not checked.
    for (uint32_t i = 0; i < nstat && !ended; ++i) {
        if (stats[i].name_index == 0xFF)
            ended = true;
        else if (stats[i].name_index >= nstr)
            return nullptr;
    }
    if (!ended || nstat < 2) return nullptr;  // at least one entry before the end marker
    const auto* nodes = reinterpret_cast<const zdur_node*>(db->sections[10]);
    if (nnode == 0) return nullptr;
    for (uint32_t i = 0; i < nnode; ++i) {
        if (nodes[i].question == 0xFF) continue;
        if (nodes[i].question >= nstr || nodes[i].operand >= nstr) return nullptr;
        // Both ways on from a node lead forward, to i + 1 or to a higher branch, so a walk cannot
        // loop. Node 5 of 12 may branch to 6 through 11, and the last node has to be a leaf.
        if (i + 1 >= nnode || nodes[i].branch <= i || nodes[i].branch >= nnode) return nullptr;
    }
    auto* z = static_cast<zdur_cart*>(ufw_calloc(1, sizeof(zdur_cart)));
    z->stats = stats;
    z->strings = strings;
    z->nodes = nodes;
    return z;
}

void warn_path(const char* format, const char* path) {
    ufw_warn(format, path);
}

// Looks for key in a list of decimal numbers separated by semicolons: 456 is found in "123;456".
// Text after a number is skipped up to the next semicolon.
bool checksum_has(const char* list, uint32_t key) {
    const char* p = list;
    while (*p) {
        char* end = nullptr;
        errno = 0;
        const unsigned long v = strtoul(p, &end, 10);
        // end != p keeps an empty item from counting as 0, and errno rules out a number too large
        // to represent.
        if (end != p && errno == 0 && v == key) return true;
        const char* semi = strchr(p, ';');
        if (!semi) break;
        p = semi + 1;
    }
    return false;
}

}  // namespace

extern "C" {

// On success the caller owns the open file and, if asked for, the section array. On failure the
// result is null and the output arguments are left unset. Passing null for sections reads the
// header alone.
FILE* voxdb_read_header(const char* path, voxdb_header* header, voxdb_section** sections,
                        int* count) {
    if (!path) return nullptr;
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    uint8_t raw[VOXDB_HEADER_SIZE];
    voxdb_header h;
    bool ok = fread(raw, 1, sizeof raw, f) == sizeof raw;
    if (ok) parse_header(raw, &h);
    // CDXV files keep offsets and sizes in the header itself; DDXV files reuse its words 48 and
    // 52, the second being the number of entries in a table that follows.
    const bool fixed = ok && !memcmp(h.magic, "CDXV", 4);
    const bool table = ok && !memcmp(h.magic, "DDXV", 4);
    ok = fixed || (table && h.word48 == 1 && h.word52 <= VOXDB_MAX_SECTIONS);
    std::vector<voxdb_section> list;
    if (ok && sections) {
        if (fixed) {
            // Words 48 and 52 describe section 1, and the pairs in fixed describe 2 to 7: type 3
            // takes fixed[2] and fixed[3], which are bytes 64 to 71 of the file.
            list.push_back({1, h.word48, h.word52});
            for (uint32_t t = 2; t <= 7; ++t)
                list.push_back({t, h.fixed[2 * (t - 2)], h.fixed[2 * (t - 2) + 1]});
        } else {
            // The file position is still just past the header, where the table of 12-byte entries
            // starts. The limit on word52 checked above bounds this allocation.
            std::vector<uint8_t> raw_table(12 * static_cast<size_t>(h.word52));
            ok = fread(raw_table.data(), 1, raw_table.size(), f) == raw_table.size();
            for (size_t i = 0; ok && i < h.word52; ++i)
                list.push_back({read_u32(&raw_table[12 * i]), read_u32(&raw_table[12 * i + 4]),
                                read_u32(&raw_table[12 * i + 8])});
        }
    }
    if (!ok) {
        fclose(f);
        return nullptr;
    }
    if (header) *header = h;
    if (sections) {
        *sections = static_cast<voxdb_section*>(
            ufw_calloc(list.empty() ? 1 : list.size(), sizeof(voxdb_section)));
        if (!list.empty()) memcpy(*sections, list.data(), list.size() * sizeof(voxdb_section));
        if (count) *count = static_cast<int>(list.size());
    }
    return f;
}

// Checks the whole section list first and then loads it, so a bad entry is found before any
// section is read. Returns null on failure; otherwise the caller closes the result with
// voxdb_close.
voxdb* voxdb_open(const char* path) {
    voxdb_header h;
    voxdb_section* list = nullptr;
    int count = 0;
    FILE* f = voxdb_read_header(path, &h, &list, &count);
    if (!f) return nullptr;
    auto* db = static_cast<voxdb*>(ufw_calloc(1, sizeof(voxdb)));
    db->file_size = file_size_of(f);
    const voxdb_section* first[3] = {nullptr, nullptr, nullptr};
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const voxdb_section& s = list[i];
        if (s.type >= VOXDB_SECTION_TYPES)
            ok = false;  // unknown types make the file invalid
        else if (s.offset && static_cast<uint64_t>(s.offset) + s.size > db->file_size)
            ok = false;  // a section that runs past the end of the file
        else if (s.type <= 2 && !first[s.type])
            first[s.type] = &s;
    }
    // Sections 1 and 2 must be listed, though their entries may have an offset of 0 or be empty.
    ok = ok && first[1] && first[2];
    for (int i = 0; i < count && ok; ++i) {
        const voxdb_section& s = list[i];
        if (!s.offset) continue;
        // For types 1 and 2 the first entry counts. For higher types a later entry replaces an
        // earlier one, whose buffer is freed below.
        if (s.type <= 2 && &s != first[s.type]) continue;
        if (s.type == 0) continue;
        // An empty section 2 stays null, which vorbis_state_open refuses and the raw decoder never
        // looks at.
        if (s.type == 2 && s.size == 0) continue;
        ufw_free(db->sections[s.type]);
        // An empty section still gets a buffer, so that tests for a null pointer see it as
        // present.
        db->sections[s.type] = static_cast<uint8_t*>(ufw_alloc(s.size ? s.size : 1, 1));
        db->section_sizes[s.type] = s.size;
        ok = read_at(f, s.offset, db->sections[s.type], s.size);
    }
    fclose(f);
    ufw_free(list);
    // Each unit has 8 bytes in section 1, a 32-bit offset and a 32-bit size.
    db->num_units_audio = static_cast<int>(db->section_sizes[1] / 8);
    db->sample_rate = static_cast<int32_t>(h.sample_rate);
    db->key = h.key;
    db->codec = h.codec;
    // The codec has to be stored before this call, which chooses by it. A header rate too large
    // for int32_t turns negative and fails the lower limit too.
    if (ok) ok = db->sample_rate >= 1000 && voxdb_install_codec(db);
    if (!ok) {
        voxdb_close(db);
        return nullptr;
    }
    // voxdb_handle_open opens the file again through this path.
    db->path = ufw_strdup(path);
    db->name = ufw_strdup(h.name);
    return db;
}

// Handles point to db and consult it when they close, so they must be closed first. The same holds
// for tables that lead into the sections.
void voxdb_close(voxdb* db) {
    if (!db) return;
    for (uint8_t* s : db->sections) ufw_free(s);
    ufw_free(db->path);
    ufw_free(db->name);
    ufw_free(db);
}

// Drops the digits after "vox@", so "vox@12abc" becomes "voxabc"; other names are copied
// unchanged. The caller frees the result.
char* voxdb_name_base(const char* name) {
    if (!ufw_str_has_prefix(name, "vox@")) return ufw_strdup(name);
    const char* p = name + 4;
    while (*p >= '0' && *p <= '9') ++p;
    return ufw_str_concat("vox", p);
}

// Names match when their bases are equal or one continues the other with an underscore: "voxabc"
// fits "voxabc_x" but not "voxabcd". A null voice name fits any database.
int voxdb_name_matches(const char* voice_name, const char* db_name) {
    if (!voice_name || !strcmp(voice_name, db_name)) return 1;
    char* a = voxdb_name_base(voice_name);
    char* b = voxdb_name_base(db_name);
    const size_t la = strlen(a), lb = strlen(b);
    const bool match = !strcmp(a, b) || (la > lb && !strncmp(a, b, lb) && a[lb] == '_') ||
                       (lb > la && !strncmp(a, b, la) && b[la] == '_');
    ufw_free(a);
    ufw_free(b);
    return match ? 1 : 0;
}

char* voxdb_read_name(const char* path) {
    voxdb_header h;
    FILE* f = voxdb_read_header(path, &h, nullptr, nullptr);
    if (!f) return nullptr;
    fclose(f);
    return ufw_strdup(h.name);
}

// Opens the database, checks it against the voice's name and checksum, builds the diphone record
// over its sections and puts that into the voice. The voice is changed only after the last check,
// so a failure leaves its features as they were.
diphonedb* voxdb_register(ufw_featset* voice, const char* path) {
    const char* name = ufw_featset_get_string_or(voice, "name", nullptr);
    char* file = ufw_strdup(path ? path : name);
    if (!file) return nullptr;
    const char* checksum = ufw_featset_get_string_or(voice, "checksum", nullptr);
    if (is_directory(file) && name && checksum) {
        const char* dbname = ufw_featset_get_string_or(voice, "voxdbname", name);
        const char* format = ufw_featset_get_string_or(voice, "voxdb_format", "22v");
        // The path uses only the first checksum of the list. Directory "data", name "abc" and
        // checksum "12;34" give "data/abc/12/abc22v" with the default format.
        const int first = static_cast<int>(strcspn(checksum, ";"));
        char* full =
            ufw_strprintf("%s/%s/%.*s/%s%s", file, dbname, first, checksum, dbname, format);
        ufw_free(file);
        file = full;
    }
    voxdb* db = voxdb_open(file);
    if (!db) {
        warn_path("**Error: cannot open or incorrect file `%s'\n", file);
        ufw_free(file);
        return nullptr;
    }
    // Serves the failures up to the creation of r, while db is still owned here. A null message
    // means that the caller gets null without a warning.
    auto fail = [&](const char* message) -> diphonedb* {
        if (message) warn_path(message, file);
        voxdb_close(db);
        ufw_free(file);
        return nullptr;
    };
    if (!voxdb_name_matches(name, db->name)) return fail(nullptr);
    if (checksum && !checksum_has(checksum, db->key)) return fail(nullptr);
    zdur_cart* model = nullptr;
    // A voice that already has a duration model keeps it, and the database then does not need
    // sections 8 to 10.
    if (!ufw_featset_has(voice, "zdur_cart")) {
        if (!db->sections[10] || !db->sections[8] || !db->sections[9])
            return fail("**Error: file `%s' does not have required sections\n");
        model = duration_model(db);
        if (!model) return fail("**Error: file `%s' does not have required sections\n");
    }
    for (int t = 3; t <= 7; ++t)
        if (!db->sections[t]) {
            // Nothing else owns the model yet, so it has to be freed before fail closes the db it
            // points into.
            ufw_free(model);
            return fail("**Error: file `%s' lacks needed features\n");
        }
    auto* r = static_cast<diphonedb*>(ufw_calloc(1, sizeof(diphonedb)));
    r->name = ufw_strdup(db->name);
    r->key = db->key;
    // Counts come from fixed entry sizes of 20, 4, 36 and 32 bytes. The tables are not copied: r
    // points straight into the sections and depends on r->db staying open.
    r->num_diphones = static_cast<int>(db->section_sizes[3] / 20);
    r->diphones = reinterpret_cast<const diphone_entry*>(db->sections[3]);
    r->num_candidates = static_cast<int>(db->section_sizes[4] / 4);
    r->candidates = reinterpret_cast<const uint32_t*>(db->sections[4]);
    r->num_units = static_cast<int>(db->section_sizes[5] / 36);
    r->units = reinterpret_cast<const voxdb_unit*>(db->sections[5]);
    r->contexts = db->sections[6];
    r->contexts_size = db->section_sizes[6];
    r->num_strings = static_cast<int>(db->section_sizes[7] / 32);
    auto* strings = reinterpret_cast<char(*)[32]>(db->sections[7]);
    // Terminates the strings before the search for "content" and the checks below use them.
    for (int i = 0; i < r->num_strings; ++i) strings[i][31] = 0;
    r->strings = strings;
    r->db = db;
    r->duration_model = model;
    r->content_index = -1;
    for (int i = 0; i < r->num_strings; ++i)
        if (!strcmp(r->strings[i], "content")) {
            r->content_index = i;
            break;
        }
    // r now owns both db and model, so diphonedb_free alone releases them; calling fail here would
    // close db twice.
    if (!units_valid(r)) {
        diphonedb_free(r);
        warn_path("**Error: cannot open or incorrect file `%s'\n", file);
        ufw_free(file);
        return nullptr;
    }
    ufw_free(file);
    if (model) ufw_featset_put(voice, "zdur_cart", ufw_value_new_zdur_cart(model));
    ufw_featset_put_int(voice, "sample_rate", db->sample_rate);
    ufw_featset_put(voice, "diphonedb", diphonedb_value(r));
    // Pitchmarks are made on the fly when section 11 has a first word other than 0.
    const bool on_fly =
        db->sections[11] && db->section_sizes[11] >= 4 && read_u32(db->sections[11]);
    ufw_featset_put_int(voice, "pitchmarks_on_fly", on_fly ? 1 : 0);
    return r;
}

ufw_value* diphonedb_value(diphonedb* record) {
    return ufw_value_new_user(UFW_KIND_DIPHONEDB, record);
}

// A value of another kind ends in ufw_kind_fatal instead of being cast to the wrong type.
diphonedb* diphonedb_of(const ufw_value* v) {
    if (ufw_value_kind(v) != UFW_KIND_DIPHONEDB) ufw_kind_fatal("diphonedb", v);
    return static_cast<diphonedb*>(ufw_value_pointer(v));
}

// Closing the db also releases the tables behind the record and its duration model, so pointers
// taken from either are dead afterwards.
void diphonedb_free(diphonedb* r) {
    if (!r) return;
    voxdb_close(r->db);
    ufw_free(r->duration_model);
    ufw_free(r->name);
    ufw_free(r);
}

void diphonedb_free_payload(void* payload) {
    diphonedb_free(static_cast<diphonedb*>(payload));
}

// Returns the index of a matching entry or -1, relying on the order that units_valid checked.
// Among equal names, it may be any one of them. An empty table starts with hi at -1 and skips the
// loop.
int diphonedb_find(const diphonedb* r, const char* name) {
    int lo = 0, hi = r->num_diphones - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = strcmp(r->diphones[mid].name, name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Each handle has a file of its own, so reads through one do not move the position of another.
voxdb_handle* voxdb_handle_open(voxdb* db) {
    voxdb_header h;
    FILE* f = voxdb_read_header(db->path, &h, nullptr, nullptr);
    if (!f) return nullptr;
    // The path is opened anew, so the file may have been replaced since voxdb_open; a different
    // rate or key would not fit the loaded tables.
    if (static_cast<int32_t>(h.sample_rate) != db->sample_rate || h.key != db->key) {
        fclose(f);
        return nullptr;
    }
    auto* handle = static_cast<voxdb_handle*>(ufw_calloc(1, sizeof(voxdb_handle)));
    handle->db = db;
    handle->file = f;
    // The codec's hook gets a handle whose db and file are already set. If it fails, free_state is
    // not called, so the hook must release what it made.
    if (db->open_state && !db->open_state(handle)) {
        fclose(f);
        ufw_free(handle);
        return nullptr;
    }
    return handle;
}

void voxdb_handle_close(voxdb_handle* h) {
    if (!h) return;
    // The codec state goes first, while the handle it hangs on still exists.
    if (h->db->free_state) h->db->free_state(h);
    fclose(h->file);
    ufw_free(h);
}

int voxdb_unit_needs_pitchmarks(const voxdb* db, const track* t) {
    return db->sections[11] && db->section_sizes[11] >= 4 && read_u32(db->sections[11]) &&
           t->num_frames == 3;
}

// Reads one unit's record from the file and decodes it into a new track that the caller owns. Null
// covers a bad index, a unit without audio, a failed read and data that does not decode.
track* voxdb_fetch_unit(voxdb_handle* h, int index) {
    voxdb* db = h->db;
    if (index < 0 || index >= db->num_units_audio) return nullptr;
    // Entry 5, for example, takes bytes 40 to 47 of section 1.
    const uint32_t offset = read_u32(db->sections[1] + 8 * index);
    const uint32_t size = read_u32(db->sections[1] + 8 * index + 4);
    if (offset == 0 && size == 0) return nullptr;
    if (static_cast<uint64_t>(offset) + size > db->file_size) return nullptr;
    std::vector<uint8_t> record(size ? size : 1);
    if (!read_at(h->file, offset, record.data(), size)) {
        // A read that merely comes up short may leave errno at 0, so EIO stands in for it.
        ufw_warn("**Error: voxdb read: `%s'\n", strerror(errno ? errno : EIO));
        return nullptr;
    }
    track* t = nullptr;
    // With no decode_block, the record holds the audio itself. Otherwise it holds the frame ends
    // and then a 10-byte reference to a block elsewhere in the file.
    if (!db->decode_block) {
        t = db->decode_record ? db->decode_record(h, record.data(), size) : nullptr;
    } else {
        if (size < 2) return nullptr;
        const uint32_t n = voxdb_read_u16(record.data());
        // The minimum is 2 bytes of count, 2 per end and 10 of reference: 3 frames need 18 bytes.
        // A count of 0 is refused because ends.back() is used below.
        if (size < 2 * n + 12 || n == 0) return nullptr;
        std::vector<uint32_t> ends(n);
        for (uint32_t i = 0; i < n; ++i) {
            ends[i] = voxdb_read_u16(record.data() + 2 + 2 * i);
            if (i && ends[i] < ends[i - 1]) return nullptr;
        }
        const uint8_t* tail = record.data() + 2 + 2 * n;
        const int skip = voxdb_read_u16(tail);
        const uint32_t block_offset = read_u32(tail + 2), block_size = read_u32(tail + 6);
        if (static_cast<uint64_t>(block_offset) + block_size > db->file_size) return nullptr;
        std::vector<uint8_t> block(block_size ? block_size : 1);
        if (!read_at(h->file, block_offset, block.data(), block_size)) {
            ufw_warn("**Error: voxdb read\n");
            return nullptr;
        }
        // Leaves decode_margin samples of room, and one more, behind the ends.back() samples
        // requested from the decoder.
        std::vector<int16_t> samples(ends.back() + static_cast<size_t>(db->decode_margin) + 1);
        if (db->decode_block(h, block.data(), block_size, skip, samples.data(),
                             static_cast<int>(ends.back())) != 0)
            return nullptr;
        t = track_new();
        track_resize(t, static_cast<int>(n));
        uint32_t start = 0;
        for (uint32_t i = 0; i < n; ++i) {
            t->ends[i] = ends[i];
            // One extra sample keeps the allocation from being empty when two ends are equal.
            t->frames[i] = static_cast<int16_t*>(ufw_calloc(ends[i] - start + 1, 2));
            memcpy(t->frames[i], samples.data() + start, (ends[i] - start) * 2);
            start = ends[i];
        }
    }
    if (!t) return nullptr;
    t->sample_rate = db->sample_rate;
    // This test reads num_frames, so it has to come after decoding; both decoding routes pass
    // through here.
    t->needs_pitchmarks = voxdb_unit_needs_pitchmarks(db, t);
    return t;
}

}  // extern "C"
