// Scoring found chapter lists and texts against hand-written expectations.
#pragma once

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/ustring.h"

namespace bv::testing {

struct Score {
  double precision = 0;
  double recall = 0;
  double F1() const {
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
  }
};

// Precision and recall of two bags of items.
template <class T>
Score BagScore(const std::vector<T>& found, const std::vector<T>& expected) {
  std::map<T, int> want;
  for (const T& item : expected)
    ++want[item];
  size_t hits = 0;
  for (const T& item : found)
    if (want[item]-- > 0) ++hits;
  Score score;
  score.precision =
      found.empty() ? (expected.empty() ? 1 : 0) : static_cast<double>(hits) / found.size();
  score.recall = expected.empty() ? 1 : static_cast<double>(hits) / expected.size();
  return score;
}

// Words of ASCII letters and digits, and every other character but white space alone: Chinese
// text has no spaces to split at.
inline std::vector<std::u16string> Tokens(UStringView text) {
  std::vector<std::u16string> tokens;
  std::u16string word;
  auto flush = [&] {
    if (!word.empty()) tokens.push_back(word);
    word.clear();
  };
  for (const char16_t c : text) {
    const bool alnum =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (alnum) {
      word += c;
      continue;
    }
    flush();
    if (c > u' ' && c != u'\u3000' && c != u'\u00a0') tokens.push_back(std::u16string(1, c));
  }
  flush();
  return tokens;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace bv::testing
