// The one process-wide PDF engine: its lock, its one-time start with our memory and font
// callbacks, cache release and shutdown.
#pragma once

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <string>

#include "fpdfemb.h"

namespace PruvetPDF {

// Every call into the engine is made while holding this recursive lock.
boost::recursive_mutex& engineMutex();

class EngineLock {
  public:
    EngineLock() : lock_(engineMutex()) {}
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

  private:
    boost::lock_guard<boost::recursive_mutex> lock_;
};

// Supplied by a host: the font file to use for a font a document does not embed.
class IExternalFontProvider {
  public:
    virtual ~IExternalFontProvider() = default;
    // The path of a font file; empty when the provider has none.
    virtual std::string getFontFile(int charset, bool fixedPitch, bool sansSerif, bool italic,
                                    std::string fontName) = 0;
};

// Starts the engine once; later calls return at once. Throws std::runtime_error when the
// engine's library is not on this machine.
void initialize();
void freeCaches();
int getExtraMemoryUsed();
// Takes over the provider; the previous one is released.
void setExternalFontProvider(IExternalFontProvider* provider);
// Releases the font provider and ends the engine; the next initialize starts it again.
void shutdown();

// The engine's callbacks, called from inside engine calls (so under the engine lock).
// Out of memory: logs, frees the engine's caches and answers their status.
FS_RESULT onEngineOutOfMemory(FPDFEMB_MEMMGR_EX* record);
// A font file for a font that is not embedded: 1 with the path (at most
// FPDFEMB_FONT_PATH_SIZE bytes, NUL included) and face index 0, else 0 with both untouched.
int mapEngineFont(FPDFEMB_FONT_MAPPER* record, const char* name, int charset, unsigned int flags,
                  int weight, char* path, int* faceIndex);

}  // namespace PruvetPDF
