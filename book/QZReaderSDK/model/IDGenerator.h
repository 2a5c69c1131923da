// Makes new object-id texts. Bound to a book it numbers ids from the book's element
// counter behind the caller's prefix; unbound it numbers them from its own counter behind
// a random prefix drawn once for the generator.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace qzsdk {

class IDigitalBook;

class IDGenerator {
  public:
    explicit IDGenerator(unsigned length);
    explicit IDGenerator(IDigitalBook* book);
    virtual ~IDGenerator() = default;

    // out = prefix + number in base 32 (bound; a null prefix means "k"), or random prefix
    // + number (unbound); 38 when the generator's length is 0, else 0.
    int generateID(char const* prefix, std::string& out);

    // n in base 32 with the alphabet 0-9, A-Z without I, L, O and Q.
    static std::string toBase32(std::uint32_t n);

  private:
    void prepare();

    std::mutex prefixMutex_;
    std::string prefix_;
    std::atomic<bool> prepared_{false};
    std::atomic<std::uint32_t> counter_{0};
    unsigned const length_;
    IDigitalBook* const book_;
};

}  // namespace qzsdk
