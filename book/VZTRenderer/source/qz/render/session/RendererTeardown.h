// The release of the renderer's process-wide resources when the session ends, and the session's
// feature table as the rest of the renderer reads it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qz {

// The features the session supports (name, version); null while no session exists.
const std::map<std::string, int32_t>* getSessionFeatures();

// Releases, in this order: the hyphenation system, the text-layout caches (the break-iterator
// pool and the work queue), the font set-up, the graphics layer's drawing paths, the icons and
// their resource books, the container factory's creators, the image cache manager (destroyed),
// the viewer metrics, and last the book factory (one start of it). Called by
// qz::Session::terminate.
void releaseRendererResources();

}  // namespace qz
