// Internals shared by the packet-request sources: the packet id and the packet log file writer.
#pragma once

#include <stdint.h>
#include <stdio.h>

namespace wanmodem {

constexpr uint32_t kNoPacketId = 255;

// The id that matches a response to its request (kNoPacketId when there is none).
uint32_t packetId(const uint8_t* packet, int32_t length);

// Appends the packet to the packet log file in its record form and flushes the file.
void writePacketLog(FILE* file, const uint8_t* packet, int32_t length);

// Writes the packet log file's header record; false when the write fails.
bool writePacketLogHeader(FILE* file);

}  // namespace wanmodem
