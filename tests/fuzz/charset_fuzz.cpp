// fuzz-libs: bv_text
// Downloaded bytes of any shape through encoding sniffing, decoding and the Chinese conversions.
// Input: one byte choosing the code page, then the page bytes; the header charset is taken from
// the page's first line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/charset.h"
#include "text/charset_chinese.h"
#include "text/charset_pinyin.h"
#include "text/codepage.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr int kCodePages[] = {bv::kNoCodePage,       bv::kCodePageGbk,
                                       bv::kCodePageUtf8,     bv::kCodePageBig5,
                                       bv::kCodePageShiftJis, bv::kCodePageUtf16Le};
  const int codePage = kCodePages[data[0] % std::size(kCodePages)];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const bv::UString ansi = bv::AnsiToText(bytes);
  const bv::UString header = ansi.substr(0, ansi.find(u'\n'));
  const int sniffed = bv::SniffEncoding(ansi, header);
  Check(bv::IsKnownCodePage(sniffed));

  const bv::UString text = bv::BytesToText(bytes, codePage);
  bv::BytesToText(bytes, sniffed);
  Check(bv::GetPy(text).size() <= 255);
  Check(bv::gb2bigByCharacter(text).size() == text.size());
  Check(bv::big2gbByCharacter(text).size() == text.size());
  bv::gb2big(text);
  bv::big2gb(text);
  Check(bv::full2half(text).size() == text.size());

  // Decoding 936 never grows the text, and what it decodes encodes and decodes to the same text.
  const bv::UString gbk = bv::DecodeCodePage(bytes, bv::kCodePageGbk);
  Check(gbk.size() <= bytes.size());
  Check(bv::DecodeCodePage(bv::EncodeCodePage(gbk, bv::kCodePageGbk), bv::kCodePageGbk) == gbk);
  if (bv::IsValidUtf8(bytes)) Check(bv::TextToUtf8(bv::Utf8ToText(bytes)) == bytes);
  return 0;
}
