// Hints that ask for a cache line ahead of its use.
#pragma once

namespace pndk::concurrent {

// Asks for the line holding `address` for reading. Never faults, whatever the address.
inline void prefetchLine(const void* address) {
    __builtin_prefetch(address, 0);
}

// Asks for the line holding `address` for writing: a line another core has written moves
// here in one transfer, ready for the store. Never faults, whatever the address; a no-op on
// processors that lack the instruction. (Written out because the compiler emits a plain read
// prefetch for the built-in unless the whole build targets newer processors.)
inline void prefetchLineForWrite(const void* address) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

}  // namespace pndk::concurrent
