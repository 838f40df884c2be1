// fuzz-libs: bv_novel bv_text
// The page tree and the rule-free finders on arbitrary page and address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "novel/chapter_list_finder.h"
#include "novel/chapter_text_finder.h"
#include "novel/html_dom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fields separated by 0x01: html, url.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = bytes.find('\x01');
  const std::string html = bytes.substr(0, cut);
  const std::string url = cut == std::string::npos ? "http://h/b/1.html" : bytes.substr(cut + 1);
  const bv::HtmlDom dom(html);
  bv::FindChapterList(bv::Utf8ToText(html), bv::Utf8ToText(url));
  bv::FindChapterText(bv::Utf8ToText(html), bv::Utf8ToText(url));
  return 0;
}
