#include "shell/hub_messages.h"

#include <ctime>

#include "base/ascii_text.h"
#include "text/base64.h"
#include "text/codepage.h"

namespace bv::shell {

std::vector<UString> MessageLines(UStringView text) {
  std::vector<UString> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(u"\r\n", start)) != UStringView::npos; start = at + 2)
    lines.emplace_back(text.substr(start, at - start));
  lines.emplace_back(text.substr(start));
  return lines;
}

UString LineAt(const std::vector<UString>& lines, size_t index) {
  return index < lines.size() ? lines[index] : UString();
}

UString EncodeStartData(UStringView text) {
  return AnsiToText(base64encode(TextToAnsi(text)));
}

UString DecodeStartData(UStringView base64) {
  return AnsiToText(base64decode(TextToAnsi(base64)));
}

UString AppBlockName(UStringView name) {
  UString out;
  for (char16_t c : name) {
    // Letters beyond ASCII count as letters, as app folder names may be in any script.
    const bool keep =
        IsAsciiWordChar(c) || (c >= 0x80 && c != 0xFFFD && !(c >= 0xD800 && c < 0xE000));
    out += keep ? AsciiLowerChar(c) : u'_';
  }
  return out;
}

UString WindowCaption(UStringView title, UStringView version) {
  UString caption;
  if (title.size() > 40)
    caption = UString(title.substr(0, 40)) + u"...";
  else
    caption = UString(title);
  if (!caption.empty()) caption += u" - ";
  caption += u"Brivet ";
  caption += version;
  return caption;
}

bool DuplicateGuard::Drop(UStringView text, int64_t now) {
  // The stamp is that of the last text let through, so the first repeat is caught as well.
  const bool drop = text == last_ && now - stamp_ <= 3;
  if (!drop) stamp_ = now;
  last_ = UString(text);
  return drop;
}

bool DuplicateGuard::Drop(UStringView text) {
  return Drop(text, static_cast<int64_t>(std::time(nullptr)));
}

}  // namespace bv::shell
