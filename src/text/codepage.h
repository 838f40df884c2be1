// Byte strings <-> text through the code pages the system names by number.
#pragma once

#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

enum CodePage : int {
  kCodePageGbk = 936,
  kCodePageShiftJis = 932,
  kCodePageBig5 = 950,
  kCodePageUtf16Le = 1200,
  kCodePageUtf8 = 65001,
};

// The code page for byte strings that carry no encoding of their own (936 unless changed).
int SystemCodePage();
void SetSystemCodePage(int codePage);

// True for the code pages this build can convert.
bool IsKnownCodePage(int codePage);

// Bytes to text. 936 decodes as GB18030 so that nothing valid is lost, except the single byte
// 0x80, which is the euro sign as in GBK. Undecodable bytes become U+FFFD; an unknown code page
// decodes as the system code page.
UString DecodeCodePage(std::string_view bytes, int codePage);

// Text to bytes. Characters the code page cannot hold become "?"; 936 writes characters outside
// GBK as GB18030 four-byte codes and the euro sign as 0x80.
std::string EncodeCodePage(UStringView text, int codePage);

inline UString AnsiToText(std::string_view bytes) {
  return DecodeCodePage(bytes, SystemCodePage());
}
inline std::string TextToAnsi(UStringView text) {
  return EncodeCodePage(text, SystemCodePage());
}

}  // namespace bv
