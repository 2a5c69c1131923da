// Setting and validating the passcode, the master-reset code, the older stored form, the
// marker, hint and policy, and the hashing helpers.
#include <errno.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <passcode.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "TestWait.h"

namespace {

class PasscodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/passroot.XXXXXX";
        dir_ = mkdtemp(tmpl);
        for (const char* sub : {"/etc", "/var", "/var/local", "/var/local/system"})
            mkdir((dir_ + sub).c_str(), 0700);
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string file(const std::string& devicePath) const { return dir_ + devicePath; }
    void write(const std::string& devicePath, const std::string& bytes) {
        std::ofstream(file(devicePath), std::ios::binary) << bytes;
    }
    std::string read(const std::string& devicePath) {
        std::ifstream in(file(devicePath), std::ios::binary);
        if (!in) return "(missing)";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void masterCode(const char* code) {
        char text[64];
        snprintf(text, sizeof text, "[passcode]\nmaster_reset_hash=0x%08X\n",
                 static_cast<uint32_t>(vexo33_hash_getfasthash(code, strlen(code))));
        write("/etc/passcode.conf", text);
    }
    std::string dir_;
};

const char kPass[] = "/var/local/system/userpasswd";

TEST_F(PasscodeTest, SetValidateAndTheStoredForm) {
    EXPECT_EQ(vexo33_password_validate(""), 0);  // nothing stored: only the empty text
    EXPECT_EQ(vexo33_password_validate("1234"), 1);
    ASSERT_EQ(vexo33_password_set("1234"), 0);
    std::string stored = read(kPass);
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("1234"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(file(kPass).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(vexo33_password_validate("1234"), 0);
    EXPECT_EQ(vexo33_password_validate("1235"), 1);
    EXPECT_EQ(vexo33_password_validate(""), 1);
    ASSERT_EQ(vexo33_password_set("1234"), 0);
    EXPECT_NE(read(kPass), stored);  // a new salt each time
    EXPECT_EQ(vexo33_password_validate(nullptr), EINVAL);
    EXPECT_EQ(vexo33_password_set(nullptr), EINVAL);
}

TEST_F(PasscodeTest, TheOlderFormValidatesOnceAndIsStoredSalted) {
    char old[32];
    snprintf(old, sizeof old, "%d\n", vexo33_hash_getfasthash("2580", 4));
    write(kPass, old);
    EXPECT_EQ(vexo33_password_validate("2581"), 1);
    EXPECT_EQ(read(kPass), old);
    EXPECT_EQ(vexo33_password_validate("2580"), 0);
    EXPECT_EQ(read(kPass).rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(vexo33_password_validate("2580"), 0);
}

// The stored hash read back: the fast hash of an older record, and for a salted record the
// leading bytes of its key, which is PBKDF2-HMAC-SHA256 of the passcode under the record's salt.
TEST_F(PasscodeTest, TheStoredHashOfEveryRecord) {
    EXPECT_EQ(prv_vexo33_password_read_current_password(), 0);  // nothing stored
    write(kPass, "2003211409\n");
    EXPECT_EQ(prv_vexo33_password_read_current_password(), 2003211409);
    write(kPass, "-1136911539\n");
    EXPECT_EQ(prv_vexo33_password_read_current_password(), -1136911539);

    for (const char* code : {"1234", "1234", "ab\xe9"}) {
        ASSERT_EQ(vexo33_password_set(code), 0);
        std::string stored = read(kPass);
        int iterations = 0;
        char salt[33] = "", key[65] = "";
        ASSERT_EQ(sscanf(stored.c_str(), "pbkdf2-sha256$%d$%32[0-9a-f]$%64[0-9a-f]", &iterations,
                         salt, key),
                  3)
            << stored;
        unsigned char saltBytes[16], derived[32];
        for (int i = 0; i < 16; ++i) sscanf(salt + 2 * i, "%2hhx", &saltBytes[i]);
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(code, static_cast<int>(strlen(code)), saltBytes, 16, iterations,
                                    EVP_sha256(), 32, derived),
                  1);
        char* derivedHex = binToHexStr(derived, 32);
        EXPECT_STREQ(derivedHex, key) << code;
        free(derivedHex);
        uint32_t leading = uint32_t(derived[0]) << 24 | uint32_t(derived[1]) << 16 |
                           uint32_t(derived[2]) << 8 | derived[3];
        int32_t current = prv_vexo33_password_read_current_password();
        EXPECT_NE(current, 0) << code;
        if (leading != 0) {
            EXPECT_EQ(static_cast<uint32_t>(current), leading) << code;
        }
    }
    write(kPass, "pbkdf2-sha256$100000$00ff$zz\n");  // a damaged record holds no hash
    EXPECT_EQ(prv_vexo33_password_read_current_password(), 0);
    EXPECT_EQ(vexo33_password_validate("1234"), 1);
}

TEST_F(PasscodeTest, TheMasterResetCodeComesFromTheSettings) {
    symlink(PASSCODE_SETTINGS, file("/etc/passcode.conf").c_str());
    EXPECT_EQ(vexo33_password_master_reset_hash(), 0x2C7B9E41u);
    unlink(file("/etc/passcode.conf").c_str());
    EXPECT_EQ(vexo33_password_master_reset_hash(), 0u);
    masterCode("open sesame");
    ASSERT_EQ(vexo33_password_set("1234"), 0);
    EXPECT_EQ(vexo33_password_set("open sesame"), EINVAL);
    EXPECT_EQ(vexo33_password_validate("1234"), 0);  // unchanged
    EXPECT_EQ(vexo33_password_validate("open sesame"), PASSCODE_MASTER_RESET);
}

// With the shipped settings, a text whose fast hash is their value (found apart from this
// library by searching ten-digit codes) is the master-reset code.
TEST_F(PasscodeTest, TheShippedMasterResetValue) {
    symlink(PASSCODE_SETTINGS, file("/etc/passcode.conf").c_str());
    EXPECT_EQ(static_cast<uint32_t>(vexo33_hash_getfasthash("3189184883", 10)), 0x2C7B9E41u);
    ASSERT_EQ(vexo33_password_set("1234"), 0);
    EXPECT_EQ(vexo33_password_set("3189184883"), EINVAL);
    EXPECT_EQ(vexo33_password_validate("1234"), 0);
    EXPECT_EQ(vexo33_password_validate("3189184883"), PASSCODE_MASTER_RESET);
    EXPECT_EQ(vexo33_password_validate("3189184884"), 1);
}

TEST_F(PasscodeTest, MarkerHintPolicyBackupAndDisable) {
    EXPECT_EQ(vexo33_password_is_enabled(), 0);
    ASSERT_EQ(vexo33_password_enable(), 0);
    EXPECT_EQ(vexo33_password_is_enabled(), 1);
    chmod(file("/var/local/system/userpasswdenabled").c_str(), 0400);
    EXPECT_EQ(vexo33_password_is_enabled(), 1);  // existence, not writability
    write("/var/local/policy.conf", "[policy]\nbricked=1\n");
    int state = vexo33_password_is_enabled();
    EXPECT_EQ(state, 3);
    EXPECT_TRUE(vexo33_password_is_brick(state) && vexo33_password_is_device(state));
    write("/var/local/policy.conf", "[policy]\ncontrol_status=3\nbricked=1\n");
    EXPECT_EQ(vexo33_password_is_enabled(), 0);
    unlink(file("/var/local/policy.conf").c_str());

    std::string hint(128, 'h');
    ASSERT_EQ(vexo33_password_set_hint(hint.c_str()), 0);
    char* got = nullptr;
    ASSERT_EQ(vexo33_password_get_hint(&got), 0);
    EXPECT_EQ(std::string(got), hint);
    free(got);
    ASSERT_EQ(vexo33_password_set("42"), 0);
    EXPECT_EQ(vexo33_password_test_backup(), 0);
    EXPECT_EQ(vexo33_password_is_enabled(), 0);
    EXPECT_EQ(vexo33_password_get_hint(&got), ENOENT);
    EXPECT_EQ(vexo33_password_test_restore(), 0);
    EXPECT_EQ(vexo33_password_validate("42"), 0);
    EXPECT_EQ(vexo33_password_disable(), 0);
    EXPECT_EQ(read(kPass), "(missing)");
    EXPECT_EQ(read("/var/local/system/userpasswdhint"), "(missing)");
    EXPECT_EQ(vexo33_password_disable(), ENOENT);
}

TEST_F(PasscodeTest, WritesRefuseALinkedPath) {
    write("/var/local/elsewhere", "keep");
    ASSERT_EQ(symlink(file("/var/local/elsewhere").c_str(), file(kPass).c_str()), 0);
    EXPECT_EQ(vexo33_password_set("1234"), ELOOP);
    EXPECT_EQ(read("/var/local/elsewhere"), "keep");
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[16];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    char* hex = binToHexStr(digest, 16);
    std::string out = hex;
    free(hex);
    return out;
}

// SuperFastHash as published: 16-bit little-endian reads, seeded with the length, and the one
// or three trailing bytes taken as signed chars. The values were computed apart from this
// library, from the published algorithm.
TEST(FastHash, KnownAnswers) {
    const struct {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"a", 0x115ea782},
        {"ab", 0x516b8b44},
        {"abc", 0xd2be198a},
        {"abcd", 0xdad8b8db},
        {"1234", 0x8775bd2d},
        {"0000", 0x4139d310},
        {"hello world", 0xa68c6882},
        {"The quick brown fox jumps over the lazy dog", 0x05bf7ce3},
        // Trailing bytes above 0x7f: one byte and three bytes are signed, two are not.
        {"\xe9", 0x69ea06c0},
        {"a\xe9", 0x83322156},
        {"ab\xe9", 0xb4dfd4b5},
        {"abcd\xff", 0xbc3c1b4d},
        {"abcde\x80", 0x17e69b86},
        {"abcdef\xfe", 0x513d77ab},
        {"\xff\xff\xff", 0xcd1ca2a0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(
                      vexo33_hash_getfasthash(c.text, static_cast<int>(strlen(c.text)))),
                  c.hash)
            << c.text;
    }
    EXPECT_EQ(vexo33_hash_getfasthash("1234", 4), -2022326995);  // handed out signed
}

TEST_F(PasscodeTest, HashingHelpers) {
    const unsigned char bytes[] = {0x00, 0xff};
    char* hex = binToHexStr(bytes, 2);
    EXPECT_STREQ(hex, "00ff");
    free(hex);
    EXPECT_EQ(binToHexStr(bytes, 0), nullptr);
    EXPECT_EQ(vexo33_hash_getfasthash("", 0), 0);
    EXPECT_EQ(vexo33_hash_getfasthash(nullptr, 4), 0);
    // Every tail length, and bytes above 0x7f, give distinct stable values.
    EXPECT_NE(vexo33_hash_getfasthash("a\xe9", 2), vexo33_hash_getfasthash("a\xe8", 2));
    EXPECT_NE(vexo33_hash_getfasthash("abcde", 5), vexo33_hash_getfasthash("abcdf", 5));
    EXPECT_EQ(vexo33_hash_getfasthash("abcdefg", 7), vexo33_hash_getfasthash("abcdefg", 7));

    const char* texts[] = {"a", "b", "c"};
    unsigned char digest[16];
    ASSERT_EQ(getMD5Hash(texts, 2, digest), 16);
    hex = binToHexStr(digest, 16);
    EXPECT_EQ(std::string(hex), md5Hex("ab"));
    free(hex);
    EXPECT_EQ(getMD5Hash(texts, 0, digest), 0);
    char* md5 = getMD5Hash2("reader");
    EXPECT_EQ(std::string(md5), md5Hex("reader"));
    free(md5);
    write("/var/local/data.bin", std::string(9000, 'x'));
    ASSERT_EQ(getFileMD5Hash(file("/var/local/data.bin").c_str(), digest), 16);
    hex = binToHexStr(digest, 16);
    EXPECT_EQ(std::string(hex), md5Hex(std::string(9000, 'x')));
    free(hex);
    EXPECT_EQ(getFileMD5Hash(file("/none").c_str(), digest), 0);
}

TEST_F(PasscodeTest, HmacUnderThePrivateDeviceKey) {
    char* first = getHMAC("serial");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(strlen(first), 64u);
    struct stat st;
    ASSERT_EQ(stat(file("/var/local/hmacrand.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 16);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char* again = getHMAC("serial");
    EXPECT_STREQ(first, again);
    free(again);
    write("/var/local/hmacrand.txt", "0123456789");  // a short key is replaced
    char* other = getHMAC("serial");
    EXPECT_STRNE(first, other);
    EXPECT_EQ(read("/var/local/hmacrand.txt").size(), 16u);
    free(other);
    free(first);
    EXPECT_EQ(getHMAC(nullptr), nullptr);
}

TEST_F(PasscodeTest, TheDialogReportsItsAnswerAndCanBeClosed) {
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", dir_.c_str(), 1);  // no dialog program here
    EXPECT_EQ(vexo33_password_dialog(1), 1);
    EXPECT_EQ(vexo33_password_dialog_close(), 1);
    // A dialog that answers with its exit status; the answer goes out as an event.
    write("/passwdlg", "#!/bin/sh\n[ \"$2\" = 7 ]\n");
    write("/sipc-send-event", "#!/bin/sh\necho \"$@\" >> '" + file("/events") + "'\n");
    chmod(file("/passwdlg").c_str(), 0700);
    chmod(file("/sipc-send-event").c_str(), 0700);
    // The events file holds a line for each answer sent.
    auto eventsSent = [&] {
        std::string events = read("/events");
        return events == "(missing)" ? 0 : std::count(events.begin(), events.end(), '\n');
    };
    EXPECT_EQ(vexo33_password_dialog(7), 0);
    EXPECT_TRUE(testwait::until([&] { return eventsSent() >= 1; }));
    EXPECT_EQ(vexo33_password_dialog(8), 0);
    EXPECT_TRUE(testwait::until([&] { return eventsSent() >= 2; }));
    EXPECT_EQ(read("/events"),
              "-r 3 com.vexo33.hal passwordIsValid\n-r 3 com.vexo33.hal passwordIsInvalid\n");
    write("/passwdlg", "#!/bin/sh\nexec /bin/sleep 30\n");
    EXPECT_EQ(vexo33_password_dialog(1), 0);
    EXPECT_EQ(vexo33_password_dialog_close(), 0);
    EXPECT_TRUE(testwait::until([&] { return eventsSent() >= 3; }));
    EXPECT_EQ(read("/events"),
              "-r 3 com.vexo33.hal passwordIsValid\n"
              "-r 3 com.vexo33.hal passwordIsInvalid\n"
              "-r 3 com.vexo33.hal passwordIsInvalid\n");
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
