// Hashing helpers: the fast 32-bit hash, MD5 of texts and files, HMAC-SHA256 under the device
// key, and hexadecimal texts.
#include <durable_file.h>
#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <plog.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <testroot.h>
#include <time.h>
#include <unistd.h>

#include "passcode.h"

// Turns texts and files into digests and hex, and keeps the key behind the HMAC. The fast hash,
// the MD5 calls and the hex writer store nothing between calls; the HMAC path does, through a key
// file. getHMAC asks getRandKey for the key, which reads the file or makes a new key and hands it
// to writeToFile, so that later calls answer the same for the same text. Returned pointers come
// from malloc and are the caller's to free. Null stands for failure where a pointer is returned, 0
// where a digest size is.
uint32_t gHashLogMask = 0;

#define hash_log(bit, prio, letter, format, ...) \
    PLOG_LINE(gHashLogMask, bit, prio, letter, "libvexo33:" format, ##__VA_ARGS__)
#define hash_error(format, ...) hash_log(PLOG_ERROR, LOG_ERR, "E", format, ##__VA_ARGS__)

namespace {

// Raising this would make a stored 16-byte key count as short: getRandKey would replace it, and
// getHMAC would answer differently for the same text.
const size_t kKeySize = 16;
const char kKeyFile[] = "/var/local/hmacrand.txt";

// Low byte first whatever the machine's byte order or the alignment of p: bytes 34 12 (hex) give
// 0x1234.
uint32_t get16(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (p[1] << 8);
}

}  // namespace

// Older passcode files and the master-reset code hold values of this hash, so its results must not
// change. Four bytes go into each round, the 1 to 3 left over are mixed in by the switch, and the
// closing shifts spread the last bits. "1" starts at its length 1, adds 0x31 to make 50, becomes
// 51250 after the xor and 76875 after the add, then goes through the closing shifts. Null or empty
// input gives 0.
extern "C" int32_t vexo33_hash_getfasthash(const char* data, int length) {
    if (!data || length <= 0) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    uint32_t hash = static_cast<uint32_t>(length);
    int rem = length & 3;
    for (int n = length >> 2; n > 0; --n, p += 4) {
        hash += get16(p);
        uint32_t tmp = (get16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        hash += hash >> 11;
    }
    switch (rem) {
        case 3:
            hash += get16(p);
            hash ^= hash << 16;
            // The odd byte is taken as signed, which matters from 0x80 up: 0xE9 widens to
            // 0xFFFFFFE9 and shifts to 0xFFA40000, where an unsigned byte would give 0x03A40000.
            hash ^= static_cast<uint32_t>(static_cast<signed char>(p[2])) << 18;
            hash += hash >> 11;
            break;
        case 2:
            hash += get16(p);
            hash ^= hash << 11;
            hash += hash >> 17;
            break;
        case 1:
            hash += static_cast<uint32_t>(static_cast<signed char>(p[0]));
            hash ^= hash << 10;
            hash += hash >> 1;
            break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return static_cast<int32_t>(hash);
}

extern "C" char* binToHexStr(const unsigned char* bytes, int length) {
    if (!bytes || length <= 0) return nullptr;
    char* text = static_cast<char*>(malloc(2 * static_cast<size_t>(length) + 1));
    if (!text) return nullptr;
    // Two lowercase digits a byte, so 0a ff becomes "0aff". The size 3 leaves room for the
    // terminator, which the next pair overwrites.
    for (int i = 0; i < length; ++i) snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    text[2 * length] = '\0';
    return text;
}

// Digests the texts as if joined, so {"ab", "c"} gives the same as {"abc"}. A null entry ends the
// list before count is reached. The digest buffer needs room for MD5's 16 bytes, and 16 is then
// the answer.
extern "C" int getMD5Hash(const char* const* texts, int count, unsigned char* digest) {
    if (!texts || count < 1 || !digest) return 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned int size = 0;
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    for (int i = 0; ok && i < count && texts[i]; ++i)
        ok = EVP_DigestUpdate(ctx, texts[i], strlen(texts[i]));
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    return ok ? static_cast<int>(size) : 0;
}

extern "C" int getFileMD5Hash(const char* path, unsigned char* digest) {
    if (!path || !digest) {
        hash_error("getFileMD5Hash:Error in input params.:");
        return 0;
    }
    FILE* f = fopen(path, "rb");
    if (!f) {
        hash_error("getFileMD5Hash:Error in fopen:");
        return 0;
    }
    unsigned char* block = static_cast<unsigned char*>(malloc(4096));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!block || !ctx) {
        hash_error("getFileMD5Hash:Error in malloc:");
        free(block);
        EVP_MD_CTX_free(ctx);
        fclose(f);
        return 0;
    }
    bool ok = EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    size_t n;
    while (ok && (n = fread(block, 1, 4096, f)) > 0) ok = EVP_DigestUpdate(ctx, block, n);
    // fread gives 0 both at the end of the file and on a read error; without this test a file read
    // in part would get a digest as if whole.
    ok = ok && !ferror(f);
    unsigned int size = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    free(block);
    fclose(f);
    return ok ? static_cast<int>(size) : 0;
}

extern "C" char* getMD5Hash2(const char* text) {
    if (!text) return nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    const char* texts[] = {text};
    int size = getMD5Hash(texts, 1, digest);
    if (size == 0) return nullptr;
    char* hex = binToHexStr(digest, size);
    if (!hex) hash_error("md5_obfuscate:Error in malloc:");
    return hex;
}

// The key must hold kKeySize bytes. A failure is logged and not reported to the caller.
extern "C" void writeToFile(const unsigned char* key) {
    if (!key) return;
    hash_log(PLOG_INFO, LOG_NOTICE, "I", "writeToFile:writing into the hmacrand file:");
    // Replaced whole: a kill or a full disk leaves the file as it was, never a key cut short.
    if (qz_replace_file(qzDevicePath(kKeyFile).c_str(), key, kKeySize, 0600,
                        QZ_REPLACE_EXACT_MODE) != 0)
        hash_error("writeToFile:unable to write in the hmacrand fle:");
}

extern "C" unsigned char* getRandKey(void) {
    unsigned char* key = static_cast<unsigned char*>(malloc(kKeySize));
    if (!key) {
        hash_error("getRandKey:Error in malloc:");
        return nullptr;
    }
    int fd = open(qzDevicePath(kKeyFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n = read(fd, key, kKeySize);
        close(fd);
        // A file of fewer than 16 bytes is not used: the code goes on to make a new key, which
        // overwrites the bytes read so far and replaces the file.
        if (n == static_cast<ssize_t>(kKeySize)) return key;
        hash_log(PLOG_WARN, LOG_WARNING, "W", "getRandKey:Error while reading the file:");
    }
    if (RAND_bytes(key, static_cast<int>(kKeySize)) != 1) {
        free(key);
        return nullptr;
    }
    writeToFile(key);
    return key;
}

extern "C" char* getHMAC(const char* text) {
    if (!text) {
        hash_error("HMAC:invalid input:");
        return nullptr;
    }
    struct timespec start = {0, 0}, end = {0, 0};
    if (clock_gettime(CLOCK_MONOTONIC, &start) != 0)
        hash_error("pc:errno=(%d):clock_gettime() failed", errno);
    // 32 bytes of SHA-256 as two digits each, plus the terminator: 2 * 32 + 1 = 65.
    char* result = static_cast<char*>(malloc(65));
    if (!result) {
        hash_error("HMAC:Error in malloc:");
        return nullptr;
    }
    unsigned char* key = getRandKey();
    if (!key) {
        hash_error("HMAC:Error in generating randkey:");
        free(result);
        return nullptr;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    bool ok = HMAC(EVP_sha256(), key, static_cast<int>(kKeySize),
                   reinterpret_cast<const unsigned char*>(text), strlen(text), mac, &size);
    // Wiped before the free so that the key does not stay in released heap memory; a plain memset
    // here could be optimised away.
    OPENSSL_cleanse(key, kKeySize);
    free(key);
    if (!ok || size != 32) {
        free(result);
        return nullptr;
    }
    for (unsigned int i = 0; i < size; ++i) snprintf(result + 2 * i, 3, "%02x", mac[i]);
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1 + (-0.8) =
    // 0.2 s.
    double taken = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
    hash_log(PLOG_INFO, LOG_NOTICE, "I",
             "HMAC:Time taken for HMAC conversion:string length=%d time_taken=%f",
             static_cast<int>(strlen(text)), taken);
    return result;
}
