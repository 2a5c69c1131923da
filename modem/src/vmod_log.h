// Log lines of the WAN abstraction layer ("vesk", "proxlib"), gated by gVeskModuleLogMask.
#pragma once

#include <stdint.h>

namespace wanmodem {

constexpr uint32_t kModErrorBit = 0x2000000;
constexpr uint32_t kModWarnBit = 0x1000000;
constexpr uint32_t kModInfoBit = 0x800000;
constexpr uint32_t kModEventBit = 0x8000;
constexpr uint32_t kModGeneralBit = 0x800;
constexpr uint32_t kModTraceBit = 0x400;

bool modEnabled(uint32_t bit);

// A line at the priority the bit stands for, when the bit is set.
void modLog(uint32_t bit, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A debug line ending with " (function:module:line)".
void modDebug(uint32_t bit, const char* function, const char* module, int line, const char* format,
              ...) __attribute__((format(printf, 5, 6)));

}  // namespace wanmodem

#define VMOD_E(...) ::wanmodem::modLog(::wanmodem::kModErrorBit, __VA_ARGS__)
#define VMOD_W(...) ::wanmodem::modLog(::wanmodem::kModWarnBit, __VA_ARGS__)
#define VMOD_I(...) ::wanmodem::modLog(::wanmodem::kModInfoBit, __VA_ARGS__)
#define VMOD_D(bit, module, ...) ::wanmodem::modDebug(bit, __func__, module, __LINE__, __VA_ARGS__)
