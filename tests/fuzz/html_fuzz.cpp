// fuzz-libs: bv_text
// html2txt, analyzetitle and analyzecontent on arbitrary bytes read as UTF-8.
#include <cstddef>
#include <cstdint>

#include "text/html_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bv::UString html =
      bv::Utf8ToText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  bv::html2txt(html, data[0] % 4);
  bv::analyzetitle(html);
  bv::analyzecontent(html, u"http://a.example/b/c.html", data[0] % 2 ? -1 : data[0]);
  return 0;
}
