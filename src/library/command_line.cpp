#include "library/command_line.h"

namespace bv::library {

// Splits a command line into arguments: blanks outside quotes end an argument, a quote toggles
// quoting, and a run of backslashes stays literal unless a quote follows.
std::vector<UString> SplitCommandLine(UStringView line) {
  std::vector<UString> args;
  UString current;
  bool inArg = false;
  bool quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    const char16_t c = line[i];
    if (!quoted && (c == u' ' || c == u'\t')) {
      if (inArg) args.push_back(std::move(current));
      current.clear();
      inArg = false;
      ++i;
      continue;
    }
    // Set before any quote handling, so a bare "" still produces one empty argument.
    inArg = true;
    if (c == u'\\') {
      // Before a quote, backslashes halve: two backslashes and a quote give one backslash with the
      // quote toggling quoting; three give one backslash and a literal quote.
      size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == u'"') {
        current.append(slashes / 2, u'\\');
        if (slashes % 2) {
          current.push_back(u'"');
          ++i;
        }
      } else {
        current.append(slashes, u'\\');
      }
      continue;
    }
    if (c == u'"') {
      // "" inside quotes is one literal quote.
      if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
        current.push_back(u'"');
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current.push_back(c);
    ++i;
  }
  if (inArg) args.push_back(std::move(current));
  return args;
}

}  // namespace bv::library
