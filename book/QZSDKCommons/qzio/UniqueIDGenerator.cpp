// Random identifiers (version-4 UUID texts) for unique file and directory names.
#include "qzio/UniqueIDGenerator.h"

#include <unistd.h>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <mutex>
#include <optional>

namespace qzio {

int UniqueIDGenerator::getUniqueID(std::string& out) {
    // One generator for the process: a Mersenne twister seeded from system entropy. A process
    // forked from this one seeds its own, or it would draw the same ids as its parent.
    static std::optional<boost::uuids::random_generator_mt19937> generator;
    static pid_t seededIn = 0;
    static std::mutex mutex;
    boost::uuids::uuid id;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!generator || seededIn != ::getpid()) {
            generator.emplace();
            seededIn = ::getpid();
        }
        id = (*generator)();  // sets the RFC 4122 variant and version 4
    }
    out = boost::lexical_cast<std::string>(id);
    return 0;
}

}  // namespace qzio
