// Makes new object-id texts, numbered from the book's element counter or from the
// generator's own counter behind a random prefix.
#include "model/IDGenerator.h"

#include <algorithm>
#include <array>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

namespace {

// Builds id texts by appending a base 32 number to a prefix. generateID first has prepare fix the
// prefix once per generator, then takes its number either from the book, whose error codes it
// passes on, or from the atomic counter. The random prefix comes from UUID bytes in Base64, cut to
// the generator's length.
constexpr char kBase32[] = "0123456789ABCDEFGHJKMNPRSTUVWXYZ";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned kMaxPrefix = 22;

std::mutex gPrefixMutex;

// 16 random bytes marked as a version 4 UUID, in Base64 (22 characters before padding).
std::string randomPrefix(unsigned length) {
    boost::uuids::random_generator generator;
    boost::uuids::uuid uuid = generator();
    std::array<unsigned char, 16> bytes{};
    std::copy(uuid.begin(), uuid.end(), bytes.begin());
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    std::string text;
    // Sixteen bytes make five full groups of three, giving 20 characters, and one leftover byte
    // giving two more; that is the 22 of kMaxPrefix.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t chunk = bytes[i] << 16;
        if (i + 1 < bytes.size()) chunk |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
        text += kBase64[(chunk >> 18) & 63];
        text += kBase64[(chunk >> 12) & 63];
        if (i + 1 < bytes.size()) text += kBase64[(chunk >> 6) & 63];
        if (i + 2 < bytes.size()) text += kBase64[chunk & 63];
    }
    text.resize(std::min<std::size_t>(std::min(length, kMaxPrefix), text.size()));
    std::replace(text.begin(), text.end(), '/', '-');
    std::replace(text.begin(), text.end(), '+', '_');
    return text;
}

}  // namespace

IDGenerator::IDGenerator(unsigned length) : length_(length), book_(nullptr) {}

IDGenerator::IDGenerator(IDigitalBook* book) : length_(kMaxPrefix), book_(book) {}

std::string IDGenerator::toBase32(std::uint32_t n) {
    if (n == 0) return "0";
    std::string digits;
    while (n > 0) {
        // Digits come out lowest first, hence the reversal below: 700 gives W (28), then N (21),
        // and the result is "NW".
        digits += kBase32[n % 32];
        n /= 32;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

void IDGenerator::prepare() {
    if (prepared_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(gPrefixMutex);
    if (prepared_.load(std::memory_order_relaxed)) return;
    // The bound generator only marks itself prepared; its prefix is not used in ids.
    prefix_ = book_ ? "a" : randomPrefix(length_);
    // This store must follow the write of prefix_: a thread whose acquire load sees true then also
    // sees the finished prefix without taking the lock.
    prepared_.store(true, std::memory_order_release);
}

int IDGenerator::generateID(char const* prefix, std::string& out) {
    if (length_ == 0) return 38;
    prepare();
    if (book_) {
        unsigned n = 0;
        int rc = book_->nextElementId(n);
        if (rc != 0) return rc;
        out = (prefix ? prefix : "k") + toBase32(n);
        return 0;
    }
    // fetch_add returns the old value, so the first id ends in 0 and concurrent calls get
    // different numbers. The caller's prefix plays no part here.
    out = prefix_ + toBase32(counter_.fetch_add(1));
    return 0;
}

}  // namespace qzsdk
