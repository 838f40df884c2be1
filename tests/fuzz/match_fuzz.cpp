// fuzz-libs: bv_text
// match, split and replacecontent on arbitrary source, pattern and masks.
#include <cstddef>
#include <cstdint>

#include "text/match_content.h"
#include "text/pattern.h"
#include "text/replace_content.h"
#include "text/split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fields separated by 0x01: source, pattern, contact, maskhide, maskmatch.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bv::UString fields[5] = {u"", u"", u"||", u"[*]", u"(*)"};
  size_t start = 0;
  for (int i = 0; i < 5 && start <= bytes.size(); ++i) {
    size_t end = bytes.find('\x01', start);
    if (end == std::string::npos) end = bytes.size();
    fields[i] = bv::Utf8ToText(bytes.substr(start, end - start));
    start = end + 1;
  }
  bv::match(fields[0], fields[1], fields[2], fields[3], fields[4], false);
  bv::match(fields[0], fields[1], fields[2], fields[3], fields[4], true);
  bv::split(fields[0], fields[1]);
  bv::getmidstr(fields[0], fields[1], fields[2], true);
  if (fields[0].size() < 2000) bv::replacecontent(fields[0], fields[1], fields[2]);
  bv::matchcontent(fields[0], fields[1]);
  return 0;
}
