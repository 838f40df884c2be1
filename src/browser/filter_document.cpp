#include "browser/filter_document.h"

#include <algorithm>

#include "text/charset.h"
#include "text/codepage.h"

namespace bv {

namespace {

// Enough of the page for the declaration rules, which only look at ASCII: one character per byte,
// up to and including "</head>" or the first 500 bytes.
UString PageHead(std::string_view bytes) {
  constexpr size_t kWithoutHead = 500;
  constexpr std::string_view kHeadEnd = "</head>";
  size_t end = std::min(bytes.size(), kWithoutHead);
  // The end tag may be written in any case; the rules lower-case the text first.
  for (size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    if (bytes.size() - at < kHeadEnd.size()) break;
    bool same = true;
    for (size_t k = 0; k < kHeadEnd.size() && same; ++k) {
      const char c = bytes[at + k];
      same = (c >= 'A' && c <= 'Z' ? c + 32 : c) == kHeadEnd[k];
    }
    if (same) {
      end = at + kHeadEnd.size();
      break;
    }
  }
  UString head(end, u'\0');
  std::transform(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end), head.begin(),
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  return head;
}

bool HasMark(std::string_view bytes) {
  return bytes.size() > 2 && (bytes.starts_with("\xEF\xBB") || bytes.starts_with("\xFF\xFE") ||
                              bytes.starts_with("\xFE\xFF"));
}

}  // namespace

FilteredDocument DecodeFilteredDocument(std::string_view bytes, UStringView contentType) {
  FilteredDocument document;
  if (HasMark(bytes)) {
    document.codePage = bytes.starts_with("\xEF\xBB") ? kCodePageUtf8 : kCodePageUtf16Le;
    document.text = BytesToText(bytes, document.codePage);
    return document;
  }
  document.codePage = SniffEncoding(PageHead(bytes), contentType);
  if (document.codePage == kCodePageUtf8 && !IsValidUtf8(bytes)) {
    // Read as UTF-8, a page in the system code page would lose every character past ASCII.
    document.codePage = SystemCodePage();
  }
  document.text = DecodeCodePage(bytes, document.codePage);
  return document;
}

std::string EncodeFilteredDocument(UStringView text, int codePage) {
  return EncodeCodePage(text, codePage);
}

}  // namespace bv
