// The byte layout of a message block, shared by every process of the program: the sender's
// process id, a short command in the system code page and a UTF-16LE text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ustring.h"

namespace bv::ipc {

inline constexpr size_t kBlockSize = 10300;
inline constexpr size_t kPidOffset = 0;
inline constexpr size_t kCommandLengthOffset = 4;
inline constexpr size_t kCommandOffset = 5;
inline constexpr size_t kCommandMax = 50;
inline constexpr size_t kTextOffset = 56;
// 10244 bytes hold 5122 UTF-16 units: the text and its terminating zero.
inline constexpr size_t kTextMax = (kBlockSize - kTextOffset) / 2 - 1;

struct BlockMessage {
  uint32_t pid = 0;
  UString command;
  UString text;
};

// The command in the system code page, cut to at most 50 bytes without splitting a character.
std::string CommandBytes(UStringView command);
// The text cut to what fits (5121 units, never half of a surrogate pair).
UStringView FittingText(UStringView text);

// Writes / reads the message in a block of kBlockSize bytes.
void WriteBlock(unsigned char* block, const BlockMessage& message);
BlockMessage ReadBlock(const unsigned char* block);

}  // namespace bv::ipc
