// fuzz-libs: bv_novel bv_text
// Every novel matcher on arbitrary page, address and rule pattern, with the pause off.
#include <cstddef>
#include <cstdint>
#include <string>

#include "novel/chapter_content.h"
#include "novel/chapter_list.h"
#include "novel/chapter_sort.h"
#include "novel/page_links.h"
#include "novel/search_list.h"
#include "novel/title_author.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fields separated by 0x01: html, url, pattern.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Fields left unfilled stay empty. After a trailing 0x01, start equals size() and substr yields
  // an empty last field. Text after a third separator is dropped.
  bv::UString fields[3];
  size_t start = 0;
  for (int i = 0; i < 3 && start <= bytes.size(); ++i) {
    size_t end = bytes.find('\x01', start);
    if (end == std::string::npos) end = bytes.size();
    fields[i] = bv::Utf8ToText(bytes.substr(start, end - start));
    start = end + 1;
  }
  const bv::UString& html = fields[0];
  const bv::UString& url = fields[1];
  const bv::UString& pattern = fields[2];
  // One pause control is shared by every matcher call below.
  const bv::MatchControl noPause{nullptr, false};

  bv::TArrStr urls, titles, vips;
  // Each matcher runs first with an empty pattern and then with the fuzzed one. Both calls write
  // into the same output arrays.
  bv::MatchChapters(urls, titles, vips, html, url, u"", noPause);
  bv::MatchChapters(urls, titles, vips, html, url, pattern, noPause);
  // Sorting runs on whatever the two matches left in urls and titles.
  bv::SortChapters(urls, titles, pattern);
  bv::UString prev, next;
  bv::MatchChapterPageLinks(prev, next, html, url, u"", noPause);
  // The links are emptied so that the pattern-driven call starts from empty strings.
  prev.clear();
  next.clear();
  bv::MatchChapterPageLinks(prev, next, html, url, pattern, noPause);
  bv::MatchLink(html, url, pattern, noPause);
  bv::MatchImg(html, url, pattern, noPause);
  bv::MatchTitle(html, pattern);
  bv::MatchAuthor(html, pattern);
  bv::TStringHash images;
  // The pattern and empty-pattern content matches share one image table.
  bv::MatchChapterContent(html, url, pattern, &images, u"", noPause);
  bv::MatchChapterContent(html, url, u"", &images, u"", noPause);
  // The callback counts its calls and returns true from the 51st call on.
  int calls = 0;
  bv::MatchSearch(
      html, url, pattern, [&](bv::TStringHash&) { return ++calls > 50; }, noPause);
  return 0;
}
