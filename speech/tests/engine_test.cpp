// Engine instances, the error state, buffered files, line reading and the shared-file cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tts_engine.h"

namespace {

// Writes in binary mode so that the bytes reach the disk unchanged. A file of the same name from
// an earlier run is overwritten.
std::string temp_file(const std::string& name, const std::string& bytes) {
    std::string path = testing::TempDir() + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// A code outside the known ones, negative ones included, reads as "Unknown error", while the
// number itself is kept as given. The later calls differ in what they replace: the formatted
// setter changes code and text, the reset only the code, and the context setter puts its text in
// front of the existing message.
TEST(Engine, ErrorTextsAndMessages) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {{0, "Success"},
                 {4, "Failed to load voice"},
                 {5, "Format error"},
                 {6, "Argument out of range"},
                 {7, "Aborted by client"},
                 {8, "Invalid argument"},
                 {9, "Operating system error"},
                 {10, "Internal error"},
                 {11, "Unknown error"},
                 {-1, "Unknown error"}};
    for (const Case& c : cases) {
        tts_set_error(c.code);
        EXPECT_STREQ(tts_errmsg(), c.text);
        EXPECT_EQ(tts_errno(), c.code);
    }
    tts_set_error_fmt(8, "bad %s", "thing");
    EXPECT_STREQ(tts_errmsg(), "bad thing");
    tts_reset_error_code(5);
    EXPECT_EQ(tts_errno(), 5);
    EXPECT_STREQ(tts_errmsg(), "bad thing");
    tts_set_error_ctx(4, "loading %d", 3);
    EXPECT_STREQ(tts_errmsg(), "loading 3: bad thing");
    // The message holds at most 255 characters. A longer one keeps its first 252 and ends in three
    // dots, so that the cut is visible.
    tts_set_error_fmt(8, "%s", std::string(300, 'x').c_str());
    std::string msg = tts_errmsg();
    EXPECT_EQ(msg.size(), 255u);
    EXPECT_EQ(msg.substr(252), "...");
    // The code becomes 9 whatever the system error was, and only the text tells which error it was
    // and which call failed.
    tts_set_error_os(ENOENT, "open");
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_STREQ(tts_errmsg(), "open() failed: No such file or directory");
}

TEST(Engine, VendorBanner) {
    EXPECT_STREQ(tts_vendor_tag(), "TAVRI Text-To-Speech\ntavri-1.6.52\nApril 2015\n");
}

// Destroying null succeeds and leaves the error state alone, so cleanup code can call it without a
// check.
TEST(Engine, CreateAndDestroyKeepTheCount) {
    tts_set_error(0);
    EXPECT_EQ(tts_destroy(nullptr), 1);
    EXPECT_EQ(tts_errno(), 0);
    // The count covers the whole process and other tests may have left instances alive, so the
    // checks are relative to this value.
    int before = tts_instance_count();
    tts_instance* a = tts_create();
    tts_instance* b = tts_create();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(tts_instance_count(), before + 2);
    EXPECT_EQ(tts_destroy(a), 1);
    EXPECT_EQ(tts_destroy(b), 1);
    EXPECT_EQ(tts_instance_count(), before);

    // A zeroed structure does not carry the instance mark and is refused with code 8 before it is
    // treated as an instance.
    tts_instance fake{};
    EXPECT_EQ(tts_destroy(&fake), 0);
    EXPECT_EQ(tts_errno(), 8);
    // With the right mark, only the count stands between this stack object and being destroyed as
    // a real instance. The check can therefore run only while no instance is alive.
    if (before == 0) {
        fake.magic = TTS_INSTANCE_MAGIC;
        EXPECT_EQ(tts_destroy(&fake), 0);
        EXPECT_STREQ(tts_errmsg(), "Free instances below 0");
    }
}

// CR LF counts as one terminator of length 2, and a lone CR or LF as one of length 1. The
// terminator at the very end does not start an empty fourth line, so the reader reports the end
// there.
TEST(LineReader, TerminatorsAndEncodings) {
    file_buffer* b = file_buffer_from_bytes("a\r\nb\rc\n", 7);
    line_reader* r = line_reader_new(b, "ISO-8859-1");
    const char* lines[] = {"a", "b", "c"};
    size_t terms[] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(line_reader_next(r), 1);
        char* copy = line_reader_copy(r);
        EXPECT_STREQ(copy, lines[i]);
        ufw_free(copy);
        EXPECT_EQ(r->terminator_length, terms[i]);
    }
    EXPECT_EQ(line_reader_next(r), 0);
    line_reader_free(r);
    file_buffer_free(b);

    // The length is measured in bytes and leaves out the terminator: "x" takes 2 bytes in UTF-16,
    // and the 4 bytes of CR LF are not included.
    b = file_buffer_from_bytes("x\0\r\0\n\0", 6);
    r = line_reader_new(b, "UTF-16LE");
    ASSERT_EQ(line_reader_next(r), 1);
    EXPECT_EQ(line_reader_length(r), 2u);
    EXPECT_EQ(line_reader_next(r), 0);
    line_reader_free(r);
    file_buffer_free(b);
}

// The 2000 numbered lines and the unterminated "tail" make 2001, so the last piece must be
// returned as a line of its own.
TEST(LineReader, LastLineWithoutTerminatorAndReadLines) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    text += "tail";
    std::string path = temp_file("speech_lines.txt", text);
    file_buffer* b = file_buffer_open(path.c_str());
    ASSERT_NE(b, nullptr);
    line_reader* r = line_reader_new(b, nullptr);
    int count = 0;
    std::string last;
    while (line_reader_next(r)) {
        char* c = line_reader_copy(r);
        last = c;
        ufw_free(c);
        ++count;
    }
    EXPECT_EQ(count, 2001);
    EXPECT_EQ(last, "tail");
    line_reader_free(r);
    file_buffer_free(b);

    // Asking for three lines when there are two gives null, not the part that could be read.
    b = file_buffer_from_bytes("one\ntwo\n", 8);
    r = line_reader_new(b, nullptr);
    EXPECT_EQ(line_reader_read_lines(r, 3), nullptr);
    line_reader_free(r);
    file_buffer_free(b);
    // Each line is written with a newline after it, so the result ends in one even though the
    // source does not.
    b = file_buffer_from_bytes("one\ntwo", 7);
    r = line_reader_new(b, nullptr);
    char* two = line_reader_read_lines(r, 2);
    EXPECT_STREQ(two, "one\ntwo\n");
    ufw_free(two);
    line_reader_free(r);
    file_buffer_free(b);

    EXPECT_EQ(file_buffer_open("/nonexistent/speech"), nullptr);
    EXPECT_EQ(tts_errno(), 9);
}

// Together with the count below, this shows when the cache really loads or frees data and when it
// only hands out a pointer it already has.
int g_loads = 0;
int g_frees = 0;
// Returns a fresh copy for each load, so two loads that are alive together have different
// addresses and comparing pointers tells them apart.
void* count_load(const char* path, void*) {
    ++g_loads;
    return ufw_strdup(path);
}
void count_free(void* data) {
    ++g_frees;
    ufw_free(data);
}

// The cache recognises a file by its path and modification time and counts the users of each
// loaded copy. A copy that a newer one has replaced is freed with its last release, while the
// newest stays loaded without users until the cache itself is freed.
TEST(FileCache, SharesByPathAndModificationTime) {
    std::string path = temp_file("speech_cache.dat", "v1");
    g_loads = g_frees = 0;
    file_cache* c = file_cache_new(count_load, count_free);
    void* a = file_cache_acquire(c, path.c_str(), nullptr);
    void* b = file_cache_acquire(c, path.c_str(), nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(g_loads, 1);
    // The access and modification times. Setting them to a fixed moment long past makes the file
    // look changed without waiting for the clock to move on.
    struct utimbuf times {
        1000000, 1000000
    };
    utime(path.c_str(), &times);
    void* d = file_cache_acquire(c, path.c_str(), nullptr);
    EXPECT_NE(d, a);
    EXPECT_EQ(g_loads, 2);
    // It was acquired twice, so the first release leaves one user and frees nothing, and the
    // second frees it because a newer copy has taken its place.
    file_cache_release(c, a);
    EXPECT_EQ(g_frees, 0);
    file_cache_release(c, a);
    EXPECT_EQ(g_frees, 1);
    file_cache_release(c, d);
    EXPECT_EQ(g_frees, 1);  // the latest stays cached
    // A file that does not exist is reported before the loader is called, so the load count stays
    // at 2.
    EXPECT_EQ(file_cache_acquire(c, "/nonexistent/speech", nullptr), nullptr);
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_EQ(g_loads, 2);
    // Frees the copy that stayed cached, which brings the frees level with the two loads.
    file_cache_free(c);
    EXPECT_EQ(g_frees, 2);
}

}  // namespace
