// The words the hub and the app processes exchange over the message blocks, and the small rules
// both sides apply to them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ustring.h"

namespace bv::shell {

inline constexpr char16_t kHubBlock[] = u"mainapp";
inline constexpr char16_t kHubRole[] = u"MAINAPP";
// Held open by the hub alone: it exists exactly while a hub runs (every app holds "mainapp" too,
// so that block outlives a hub that died).
inline constexpr char16_t kHubPresenceBlock[] = u"mainapp-hub";

// Lines of a message text ("\r\n" between them); a missing line reads as empty.
std::vector<UString> MessageLines(UStringView text);
UString LineAt(const std::vector<UString>& lines, size_t index);

// Start data crosses processes as Base64 of its system code page bytes.
UString EncodeStartData(UStringView text);
UString DecodeStartData(UStringView base64);

// An app name as the hub keeps it: lower case, every character other than a letter, digit or
// "_" replaced by "_".
UString AppBlockName(UStringView name);

// The window caption: the title (its first 40 characters and "..." when longer), " - " when it
// is not empty, then the product name and version.
UString WindowCaption(UStringView title, UStringView version);

// Drops a text that repeats the previous one within 3 seconds: the same CALL, FRONT or INIT
// announced twice (a block keeps only its last message, so senders repeat) runs once.
class DuplicateGuard {
 public:
  // True when the text is to be dropped. `now` is in whole seconds.
  bool Drop(UStringView text, int64_t now);
  bool Drop(UStringView text);

 private:
  UString last_;
  int64_t stamp_ = 0;
};

}  // namespace bv::shell
