/*
 * Packs a BlockMessage into a fixed block and reads it back. The pid is stored little-endian at 0,
 * the command's byte count at 4 and its bytes from 5. The text follows as UTF-16LE units from 56
 * and ends in a zero unit. CommandBytes and FittingText cut both fields to size before WriteBlock
 * copies them.
 */
#include "ipc/block_layout.h"

#include <algorithm>
#include <cstring>

#include "text/codepage.h"

namespace bv::ipc {

std::string CommandBytes(UStringView command) {
  std::string bytes;
  size_t i = 0;
  while (i < command.size()) {
    size_t units = 1;
    if (command[i] >= 0xD800 && command[i] < 0xDC00 && i + 1 < command.size()) units = 2;
    const std::string one = TextToAnsi(command.substr(i, units));
    // The loop stops at the first character that would pass 50 bytes, so a later, shorter
    // character is never squeezed in.
    if (bytes.size() + one.size() > kCommandMax) break;
    bytes += one;
    i += units;
  }
  return bytes;
}

UStringView FittingText(UStringView text) {
  if (text.size() <= kTextMax) return text;
  size_t length = kTextMax;
  // Cutting at 5121 units right after a high surrogate would keep half a pair, so the cut drops to
  // 5120.
  if (text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00) --length;
  return text.substr(0, length);
}

void WriteBlock(unsigned char* block, const BlockMessage& message) {
  for (int i = 0; i < 4; ++i)
    block[kPidOffset + i] = static_cast<unsigned char>(message.pid >> (8 * i));
  const std::string command = CommandBytes(message.command);
  block[kCommandLengthOffset] = static_cast<unsigned char>(command.size());
  std::memcpy(block + kCommandOffset, command.data(), command.size());
  const UStringView text = FittingText(message.text);
  unsigned char* out = block + kTextOffset;
  for (char16_t c : text) {
    *out++ = static_cast<unsigned char>(c & 0xFF);
    *out++ = static_cast<unsigned char>(c >> 8);
  }
  // With all 5121 units written, the terminator lands on bytes 10298 and 10299, the last two of
  // the block.
  out[0] = out[1] = 0;
}

BlockMessage ReadBlock(const unsigned char* block) {
  BlockMessage message;
  for (int i = 0; i < 4; ++i)
    message.pid |= static_cast<uint32_t>(block[kPidOffset + i]) << (8 * i);
  // A length byte above 50 is clamped, so the read never goes past the command field.
  const size_t length = std::min<size_t>(block[kCommandLengthOffset], kCommandMax);
  message.command =
      AnsiToText(std::string_view(reinterpret_cast<const char*>(block + kCommandOffset), length));
  const unsigned char* in = block + kTextOffset;
  for (size_t i = 0; i < kTextMax; ++i, in += 2) {
    const char16_t c = static_cast<char16_t>(in[0] | (in[1] << 8));
    // A zero unit ends the text, so a text that holds a zero unit reads back cut there.
    if (c == 0) break;
    message.text.push_back(c);
  }
  return message;
}

}  // namespace bv::ipc
