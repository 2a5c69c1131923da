// The device passcode: a salted, slow hash in a private file, the enabled marker, the hint,
// the master-reset code from the passcode settings, and moving the files aside for tests.
#include <deviceutil.h>
#include <durable_file.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <plog.h>
#include <policy.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <testroot.h>
#include <unistd.h>

#include <string>

#include "passcode.h"

// Stores, checks and removes the passcode through three files: the passcode record, an enabled
// marker that counts by being there, and the hint. Setting a passcode derives a salted record and
// hands it to the locked writer, which the hint shares. Validating tries the master-reset code
// first, then the salted record, then the older decimal hash, which a match turns into a salted
// record. Setting and enabling are separate calls, and disabling removes all three files. Paths go
// through qzDevicePath, and most calls answer 0 or an errno value.
#define pass_error(format, ...)                                                         \
    PLOG_LINE(libdeviceutil_g_plog_mask, PLOG_ERROR, LOG_ERR, "E", "libvexo33:" format, \
              ##__VA_ARGS__)

namespace {

const char kPasswordFile[] = "/var/local/system/userpasswd";
const char kEnabledFile[] = "/var/local/system/userpasswdenabled";
const char kHintFile[] = "/var/local/system/userpasswdhint";
const char kSettingsFile[] = "/etc/passcode.conf";
const char kScheme[] = "pbkdf2-sha256";
// Written into each new record and read back from it when checking, so a change here leaves stored
// records valid.
const int kIterations = 100000;
// This size and the key size below are tied to the widths 32 and 64 in parseSalted's scan format,
// two hex digits a byte; change them together.
const size_t kSaltSize = 16;
const size_t kPasscodeKeySize = 32;

std::string hex(const unsigned char* bytes, size_t size) {
    char* text = binToHexStr(bytes, static_cast<int>(size));
    std::string out = text ? text : "";
    free(text);
    return out;
}

// Turns "0aff" into the bytes 0a ff and refuses an odd length. strtol would also take a sign or a
// space, so the text must already be plain hex digits, as parseSalted's scan makes sure.
bool unhex(const std::string& text, std::string* bytes) {
    if (text.size() % 2) return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        long value = strtol(pair, &end, 16);
        if (*end) return false;
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

// Returns 32 raw bytes, or an empty string on failure, which cannot equal a parsed key because
// parseSalted insists on 32 bytes.
std::string derive(const char* passcode, const std::string& salt, int iterations) {
    unsigned char key[kPasscodeKeySize];
    if (PKCS5_PBKDF2_HMAC(passcode, static_cast<int>(strlen(passcode)),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), kPasscodeKeySize,
                          key) != 1)
        return "";
    return std::string(reinterpret_cast<char*>(key), kPasscodeKeySize);
}

// "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>\n"
std::string storedForm(const char* passcode) {
    unsigned char salt[kSaltSize];
    // A fresh salt for each record, so setting the same passcode twice stores two different texts.
    if (RAND_bytes(salt, kSaltSize) != 1) return "";
    std::string saltBytes(reinterpret_cast<char*>(salt), kSaltSize);
    std::string key = derive(passcode, saltBytes, kIterations);
    if (key.empty()) return "";
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + hex(salt, kSaltSize) +
           "$" + hex(reinterpret_cast<const unsigned char*>(key.data()), key.size()) + "\n";
}

bool readStored(std::string* text) {
    std::string path = qzDevicePath(kPasswordFile);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        pass_error("OpenFailed:errno=%d (%s), pid_path=%s:cannot open password file", errno,
                   strerror(errno), path.c_str());
        return false;
    }
    // A salted record is 119 characters: 13 of scheme, 6 of iterations, 32 of salt, 64 of key,
    // three "$" and the newline. A longer record format would need a larger buffer, as one read is
    // all that is made.
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n < 0) return false;
    text->assign(buffer, static_cast<size_t>(n));
    return true;
}

bool equalBytes(const std::string& a, const std::string& b) {
    // The sizes are compared first because CRYPTO_memcmp needs equal lengths; it then takes the
    // same time wherever the first difference lies, so timing does not show how much matched.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool isSalted(const std::string& stored) {
    // The older form is a decimal number, which cannot begin with the scheme's letters, so the
    // prefix alone tells the two apart.
    return stored.compare(0, sizeof kScheme - 1, kScheme) == 0;
}

struct SaltedRecord {
    int iterations = 0;
    std::string salt;
    std::string key;
};

// Reads "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>"; false when it is not of that form.
bool parseSalted(const std::string& stored, SaltedRecord* record) {
    if (!isSalted(stored)) return false;
    // Each buffer is the scan width plus a terminator, 33 and 65 bytes.
    char salt[2 * kSaltSize + 1] = "", key[2 * kPasscodeKeySize + 1] = "";
    std::string format = std::string(kScheme) + "$%d$%32[0-9a-f]$%64[0-9a-f]";
    // The upper bound keeps a damaged count from holding up validation with a huge derivation. The
    // scan stops after the key digits, so the closing newline does no harm.
    if (sscanf(stored.c_str(), format.c_str(), &record->iterations, salt, key) != 3 ||
        record->iterations < 1 || record->iterations > 10000000)
        return false;
    // The scan accepts fewer digits than its width, hence the size test: 62 key digits would make
    // 31 bytes and be refused.
    return unhex(salt, &record->salt) && unhex(key, &record->key) && record->key.size() == kPasscodeKeySize;
}

// 0 match, 1 mismatch, -1 the stored text is not of the salted form.
int checkSalted(const char* passcode, const std::string& stored) {
    if (!isSalted(stored)) return -1;
    SaltedRecord record;
    // A damaged salted record is a mismatch and not -1. With -1 the caller would read it as a
    // decimal number, which gives 0, and compare the passcode's fast hash with that.
    if (!parseSalted(stored, &record)) return 1;
    return equalBytes(derive(passcode, record.salt, record.iterations), record.key) ? 0 : 1;
}

// The 32-bit value a salted record stands for: the first four bytes of its derived key, never
// 0 (0 means "no passcode" to the readers of the stored hash); 0 for a malformed record.
int32_t saltedValue(const std::string& stored) {
    SaltedRecord record;
    if (!parseSalted(stored, &record)) return 0;
    const auto* k = reinterpret_cast<const unsigned char*>(record.key.data());
    // Highest byte first: 12 34 56 78 (hex) gives 0x12345678.
    uint32_t value = static_cast<uint32_t>(k[0]) << 24 | static_cast<uint32_t>(k[1]) << 16 |
                     static_cast<uint32_t>(k[2]) << 8 | k[3];
    return value == 0 ? 1 : static_cast<int32_t>(value);
}

void removeIfThere(const std::string& path) {
    unlink(path.c_str());
}

// Opens the passcode or hint file to take its lock, without changing it; an absent file is made
// empty (`created` tells). A link at the path is refused, as the file is never written through.
int openForLock(const char* path, bool* created) {
    // O_EXCL makes this open succeed just when the file was absent, which is how `created` is
    // known. With EEXIST the second open takes the existing file, and O_NOFOLLOW makes it fail on
    // a link.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    *created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

}  // namespace

// Returns 0 when the settings file or the entry is missing or holds no number, and the callers
// take 0 as no code set.
extern "C" uint32_t vexo33_password_master_reset_hash(void) {
    GKeyFile* keys = g_key_file_new();
    uint32_t value = 0;
    if (g_key_file_load_from_file(keys, qzDevicePath(kSettingsFile).c_str(), G_KEY_FILE_NONE,
                                  nullptr)) {
        gchar* text = g_key_file_get_value(keys, "passcode", "master_reset_hash", nullptr);
        // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8 and "16" is 16. The
        // cast keeps 32 bits, so a hash written as a negative number also matches.
        if (text) value = static_cast<uint32_t>(strtoul(text, nullptr, 0));
        g_free(text);
    }
    g_key_file_free(keys);
    return value;
}

// Takes the lock on the target, replaces the file, then unlocks. Answers 0 or an errno value:
// EALREADY when another process holds the lock, ENOLCK when locking fails otherwise.
extern "C" int prv_vexo33_password_write_to_file(const char* text, const char* path) {
    if (!text || !path) return EINVAL;
    bool created = false;
    int fd = openForLock(path, &created);
    if (fd < 0) {
        int err = errno;
        pass_error("OpenFailed:errno=%d (%s), filepath=%s:cannot open file", err, strerror(err),
                   path);
        return err;
    }
    // F_TLOCK fails at once where F_LOCK would wait. A lock held elsewhere may be reported as
    // EAGAIN or EACCES, so both count as busy.
    if (lockf(fd, F_TLOCK, 0) != 0) {
        int err = errno;
        close(fd);
        if (err == EAGAIN || err == EACCES) {
            pass_error(
                "LockFailed:errno=%d (%s), filepath=%s:cannot lock file; someone already "
                "accessing it",
                EALREADY, strerror(EALREADY), path);
            return EALREADY;
        }
        pass_error("LockFailed:errno=%d (%s), filename=%s:cannot lock file", ENOLCK,
                   strerror(ENOLCK), path);
        return ENOLCK;
    }
    // The text replaces the file whole under the lock: a kill or a failed write leaves the
    // passcode or hint stored before.
    int result = qz_replace_file(path, text, strlen(text), 0600, QZ_REPLACE_EXACT_MODE);
    if (result != 0) {
        pass_error("WriteFailed:errno=%d (%s), pid_path=%s:write to file failed", result,
                   strerror(result), path);
        // Takes away the empty file openForLock made for the lock. Left behind, an empty passcode
        // file would be read as a stored hash of 0.
        if (created) unlink(path);
    }
    lockf(fd, F_ULOCK, 0);
    close(fd);
    return result;
}

extern "C" int prv_vexo33_password_generate_password_file(const char* passcode) {
    if (!passcode) return EINVAL;
    std::string form = storedForm(passcode);
    // An empty form means that the random bytes or the derivation failed; ENOMEM stands for both.
    if (form.empty()) return ENOMEM;
    return prv_vexo33_password_write_to_file(form.c_str(), qzDevicePath(kPasswordFile).c_str());
}

extern "C" int32_t prv_vexo33_password_read_current_password(void) {
    std::string text;
    if (!readStored(&text)) return 0;
    if (isSalted(text)) return saltedValue(text);
    return static_cast<int32_t>(strtol(text.c_str(), nullptr, 10));
}

extern "C" int vexo33_password_set(const char* passcode) {
    if (!passcode) return EINVAL;
    uint32_t master = vexo33_password_master_reset_hash();
    uint32_t hash = static_cast<uint32_t>(vexo33_hash_getfasthash(passcode, strlen(passcode)));
    // validate tests the master code before the stored record, so a passcode with the same hash
    // would answer PASSCODE_MASTER_RESET each time and could not be used as a passcode.
    if (master != 0 && hash == master) return EINVAL;
    return prv_vexo33_password_generate_password_file(passcode);
}

// Answers 0 for a match, 1 for a mismatch, PASSCODE_MASTER_RESET for the reset code and EINVAL for
// null. The reset code is tested before the file is read, so it works even when the passcode file
// is missing or damaged.
extern "C" int vexo33_password_validate(const char* passcode) {
    if (!passcode) return EINVAL;
    uint32_t master = vexo33_password_master_reset_hash();
    int32_t hash = vexo33_hash_getfasthash(passcode, static_cast<int>(strlen(passcode)));
    if (master != 0 && static_cast<uint32_t>(hash) == master) return PASSCODE_MASTER_RESET;
    std::string stored;
    // With no readable record the stored hash counts as 0, which the empty text matches, since its
    // fast hash is 0.
    if (!readStored(&stored)) return hash == 0 ? 0 : 1;
    int salted = checkSalted(passcode, stored);
    if (salted >= 0) return salted;
    // A passcode of the older form: compare its fast hash, and store it salted on success.
    std::string mine = std::to_string(hash);
    // Going through a number drops the newline and leading zeros, so "0042\n" and 42 both compare
    // as "42".
    std::string theirs = std::to_string(static_cast<int32_t>(strtol(stored.c_str(), nullptr, 10)));
    if (!equalBytes(mine, theirs)) return 1;
    // The result is ignored because the passcode has already matched; if the write fails, the
    // older record stays and the next match tries again.
    prv_vexo33_password_generate_password_file(passcode);
    return 0;
}

// The file stays empty, as vexo33_password_is_enabled looks just for its existence. Enabling twice
// is harmless.
extern "C" int vexo33_password_enable(void) {
    std::string path = qzDevicePath(kEnabledFile);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        int err = errno;
        pass_error("OpenFailed:errno=%d (%s), pid_path=%s:cannot open password enable file", err,
                   strerror(err), path.c_str());
        return err;
    }
    close(fd);
    return 0;
}

extern "C" int vexo33_password_disable(void) {
    removeIfThere(qzDevicePath(kPasswordFile));
    removeIfThere(qzDevicePath(kHintFile));
    // The answer tells of the marker alone: ENOENT when the device was not enabled, whatever
    // became of the other two files.
    return unlink(qzDevicePath(kEnabledFile).c_str()) == 0 ? 0 : errno;
}

// Builds a bit set: 1 for the enabled marker, 2 for a bricked device, 3 for both. A control status
// of 3 answers 0 before either is looked at.
extern "C" int vexo33_password_is_enabled(void) {
    if (get_control_status() == 3) return 0;
    int state = is_device_bricked() ? 2 : 0;
    if (access(qzDevicePath(kEnabledFile).c_str(), F_OK) == 0) state |= 1;
    return state;
}

// Answers 2 and not 1 when the bit is set, so callers should test for nonzero.
extern "C" int vexo33_password_is_brick(int state) {
    return state & 2;
}
extern "C" int vexo33_password_is_device(int state) {
    return state & 1;
}

extern "C" int vexo33_password_set_hint(const char* hint) {
    return prv_vexo33_password_write_to_file(hint, qzDevicePath(kHintFile).c_str());
}

// Reads the whole file into a buffer that grows by 128 bytes. On 0 the caller owns *hint and frees
// it; on failure *hint is null, unless hint itself was null.
extern "C" int vexo33_password_get_hint(char** hint) {
    if (!hint) return EINVAL;
    *hint = nullptr;
    size_t size = 128, used = 0;
    char* text = static_cast<char*>(malloc(size));
    if (!text) return ENOMEM;
    std::string path = qzDevicePath(kHintFile);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        pass_error("OpenFailed:errno=%d (%s), pid_path=%s:cannot open hint file", err,
                   strerror(err), path.c_str());
        free(text);
        return err;
    }
    for (;;) {
        ssize_t n = read(fd, text + used, size - used - 1);
        if (n < 0) {
            int err = errno;
            pass_error("ReadFailed:errno=%d (%s), pid_path=%s:cannot read hint file", err,
                       strerror(err), path.c_str());
            free(text);
            close(fd);
            return err;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
        // Grown as soon as just the terminator's byte is free. Otherwise the next read would ask
        // for 0 bytes, get 0 and look like the end of the file: a 127-byte hint fills 128, so the
        // buffer becomes 256 before the read that finds the end.
        if (used + 1 == size) {
            // Kept apart from `text` because a failed realloc leaves the old block allocated, and
            // it must still be freed.
            char* grown = static_cast<char*>(realloc(text, size + 128));
            if (!grown) {
                free(text);
                close(fd);
                return ENOMEM;
            }
            text = grown;
            size += 128;
        }
    }
    close(fd);
    text[used] = '\0';
    *hint = text;
    return 0;
}

namespace {

const char* const kFiles[] = {kEnabledFile, kPasswordFile, kHintFile};

void moveFiles(bool toOld) {
    for (const char* file : kFiles) {
        std::string current = qzDevicePath(file);
        std::string old = current + ".old";
        const std::string& from = toOld ? current : old;
        const std::string& to = toOld ? old : current;
        // link fails when the new name exists, so that name is cleared first. With no source file
        // the destination ends up absent too, which brings back the state of a device that had no
        // such file.
        unlink(to.c_str());
        // The old name goes after the link has worked, so a failed link leaves the contents where
        // they were.
        if (link(from.c_str(), to.c_str()) == 0) unlink(from.c_str());
    }
}

}  // namespace

// Moves the files and does not copy them, so the device has no passcode, marker or hint until the
// restore. Run the restore before another backup, as each move clears its destination names first.
extern "C" int vexo33_password_test_backup(void) {
    moveFiles(true);
    return 0;
}

extern "C" int vexo33_password_test_restore(void) {
    moveFiles(false);
    return 0;
}
