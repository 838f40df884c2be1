// fuzz-libs: bv_text
// ParseRegexLiteral + regmatch / regreplace on arbitrary expressions and subjects.
#include <cstddef>
#include <cstdint>

#include "text/regex_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fields separated by 0x01: source, pattern, target.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Same 0x01 splitting as the other fuzz targets: source, pattern, target.
  bv::UString fields[3];
  size_t start = 0;
  for (int i = 0; i < 3 && start <= bytes.size(); ++i) {
    size_t end = bytes.find('\x01', start);
    if (end == std::string::npos) end = bytes.size();
    fields[i] = bv::Utf8ToText(bytes.substr(start, end - start));
    start = end + 1;
  }
  // ParseRegexLiteral works on a copy. fields[1] stays raw for the regmatch calls, while the
  // parsed literal goes to TRegExp::Match.
  bv::UString literal = fields[1];
  int options = 0;
  bv::ParseRegexLiteral(literal, options);
  // regmatch is called with the integer 0 and with the target text.
  bv::regmatch(fields[0], fields[1], 0);
  bv::regmatch(fields[0], fields[1], fields[2]);
  bv::regmatchs(fields[0], fields[1], 1);
  // Only the replace calls and TRegExp may throw RegexError here. The regmatch calls above must
  // not throw at all.
  try {
    bv::regreplace(fields[0], fields[1], fields[2]);
    bv::regreplaces(fields[0], fields[1]);
    bv::TRegExp reg;
    // The accessors are called only after a successful match.
    if (reg.Match(fields[0], literal)) {
      reg.MatchCount();
      reg.Matchs(2);
      reg.SubMatchs(fields[2]);
      reg.Replace(fields[0], fields[2]);
    }
  } catch (const bv::RegexError&) {
  }
  return 0;
}
