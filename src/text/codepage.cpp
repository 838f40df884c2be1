/*
 * Converts bytes to text and back for a few code pages identified by number. UTF-8, GBK and
 * UTF-16LE are handled directly. The other pages go through iconv after an ASCII prefix has been
 * copied as it is. A process-wide system code page replaces any unknown number, and IconvName is
 * the single list that decides which numbers are known.
 */
#include "text/codepage.h"

#include "text/charset_gbk.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "text/iconv_handle.h"

namespace bv {

namespace {

std::atomic<int> g_systemCodePage{kCodePageGbk};

const char* IconvName(int codePage) {
  switch (codePage) {
    case kCodePageGbk:
      return "GB18030";
    case kCodePageShiftJis:
      return "CP932";
    case kCodePageBig5:
      return "CP950";
    case kCodePageUtf16Le:
      return "UTF-16LE";
    case kCodePageUtf8:
      return "UTF-8";
    default:
      return nullptr;
  }
}

}  // namespace

int SystemCodePage() {
  return g_systemCodePage.load(std::memory_order_relaxed);
}
void SetSystemCodePage(int codePage) {
  // Unknown numbers are ignored, so SystemCodePage always returns a known page. That keeps the
  // fallbacks in DecodeCodePage and EncodeCodePage from reaching a null iconv name.
  if (IsKnownCodePage(codePage)) g_systemCodePage.store(codePage, std::memory_order_relaxed);
}

bool IsKnownCodePage(int codePage) {
  return IconvName(codePage) != nullptr;
}

UString DecodeCodePage(std::string_view bytes, int codePage) {
  if (!IsKnownCodePage(codePage)) codePage = SystemCodePage();
  if (codePage == kCodePageUtf8) return Utf8ToText(bytes);
  if (codePage == kCodePageGbk) return gbk::Decode(bytes);
  if (codePage == kCodePageUtf16Le) {
    // An odd trailing byte is dropped: 5 bytes give 2 characters.
    UString out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
  }
  UString out;
  out.reserve(bytes.size());
  // ASCII runs need no converter; most pages are mostly ASCII.
  size_t i = 0;
  // Only the leading ASCII run is copied here. From the first non-ASCII byte on, everything goes
  // through iconv.
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
    out.push_back(bytes[i++]);
  if (i == bytes.size()) return out;

  Iconv cd("UTF-16LE", IconvName(codePage));
  if (!cd.ok()) {
    // When the converter cannot be opened, each remaining byte becomes the character with the same
    // value.
    for (; i < bytes.size(); ++i)
      out.push_back(static_cast<unsigned char>(bytes[i]));
    return out;
  }
  char16_t buffer[4096];
  char* in = const_cast<char*>(bytes.data()) + i;
  size_t inLeft = bytes.size() - i;
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    // Output produced before an error or a full buffer is kept. E2BIG only means the buffer
    // filled, so the next pass carries on from `in`.
    out.append(buffer, (sizeof buffer - outLeft) / sizeof(char16_t));
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or truncated sequence: one replacement character, then go on after the byte.
      out.push_back(0xFFFD);
      // Exactly one byte is skipped, and the conversion state is reset before the next pass.
      ++in;
      --inLeft;
      cd.Reset();
    }
  }
  return out;
}

std::string EncodeCodePage(UStringView text, int codePage) {
  if (!IsKnownCodePage(codePage)) codePage = SystemCodePage();
  if (codePage == kCodePageUtf8) return TextToUtf8(text);
  if (codePage == kCodePageGbk) return gbk::Encode(text, true);
  if (codePage == kCodePageUtf16Le) {
    // Each unit is written low byte first.
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      out[2 * i] = static_cast<char>(text[i] & 0xFF);
      out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return out;
  }
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size() && text[i] < 0x80)
    out.push_back(static_cast<char>(text[i++]));
  if (i == text.size()) return out;

  Iconv cd(IconvName(codePage), "UTF-16LE");
  if (!cd.ok()) {
    for (; i < text.size(); ++i)
      out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return out;
  }
  char buffer[8192];
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data() + i));
  size_t inLeft = (text.size() - i) * sizeof(char16_t);
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // A character the code page cannot hold (or a lone surrogate): "?" as the platform does.
      out.push_back('?');
      // A surrogate pair is skipped as one unit, so an unmappable supplementary character gives a
      // single "?" and not two.
      size_t skip = sizeof(char16_t);
      char16_t unit;
      // The unit is read by memcpy because `in` is a byte pointer.
      std::memcpy(&unit, in, sizeof unit);
      if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 2 * sizeof(char16_t)) {
        char16_t next;
        std::memcpy(&next, in + sizeof unit, sizeof next);
        if (next >= 0xDC00 && next <= 0xDFFF) skip *= 2;
      }
      in += skip;
      inLeft -= skip;
      cd.Reset();
    }
  }
  return out;
}

}  // namespace bv
