// TRegExp: the one regular-expression object of the program, over PCRE2 (16-bit, UTF mode, any
// newline, empty matches never accepted). Compiles once per expression/options change.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/ustring.h"

namespace bv {

// Option bits of the option byte, and the letters of a regex literal that set them.
enum RegexOption : int {
  kRegCaseless = 1,        // i
  kRegMultiLine = 2,       // m
  kRegDotAll = 4,          // s
  kRegExtended = 8,        // x
  kRegAnchored = 16,       // u
  kRegUngreedy = 32,       // a
  kRegNoAutoCapture = 64,  // g
};
constexpr int kRegDefaultOptions = kRegCaseless | kRegMultiLine;

// An engine error (compile or match); the message is the engine's description.
class RegexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRegExp {
 public:
  TRegExp();
  ~TRegExp();
  TRegExp(const TRegExp&) = delete;
  TRegExp& operator=(const TRegExp&) = delete;

  // --- engine state ---
  const UString& RegEx() const { return regex_; }
  void SetRegEx(UStringView regex);
  const UString& Subject() const { return subject_; }
  void SetSubject(UStringView subject);
  int Options() const { return options_; }
  void SetOptions(int options);

  // The engine's budget for one match attempt (0: the engine's default).
  void SetMatchLimit(uint32_t limit);
  // When on, a start position whose attempt exhausts the engine's limits counts as not matching
  // and the search goes on after it, so one pathological spot cannot cost a whole text its
  // matches. When off (the default) such an attempt raises RegexError.
  void SetStepOverEngineLimits(bool on) { stepOverLimits_ = on; }

  // Compiles now if needed; throws RegexError.
  void Compile();
  // First match from the start of the subject / next match from the search start.
  bool FindFirst();
  bool FindNext();
  bool Found() const { return found_; }
  // Groups of the current match; group 0 is the whole match.
  int GroupCount() const;
  UString Group(int n) const;
  // The number of the group with this name, or -1.
  int GroupNumber(UStringView name) const;
  UString FirstGroupName();
  // 0-based offset and length of the current match in the subject.
  size_t MatchOffset() const;
  size_t MatchLength() const;
  // Replaces every match in the subject by the template; false when nothing matched.
  bool ReplaceAll(UStringView replacementTemplate);
  // The texts before, between and after all matches in the subject.
  std::vector<UString> SplitSubject();

  // --- operations scripts call ---
  bool Match(UStringView source, UStringView pattern = u"");
  bool test(UStringView source, UStringView pattern = u"") { return Match(source, pattern); }
  UString Replace(UStringView source, UStringView replaceTo);
  std::vector<UString> Split(UStringView source, UStringView pattern = u"");
  UString Matchs(int n);
  UString SubMatchs(int n);
  UString SubMatchs(UStringView name);
  bool FoundMatch() const { return found_; }
  bool MatchNext() { return FindNext(); }
  int MatchCount();
  int SubMatchCount() const;  // throws RegexError when there is no current match
  int GroupCountOfMatch() const { return SubMatchCount(); }
  UString MatchString() const;  // throws RegexError when there is no current match

 private:
  struct Engine;
  bool MatchAt(size_t start);
  int RunEngine(size_t start, uint32_t options);
  int StepAnchored(size_t& at);
  UString ExpandTemplate(UStringView tmpl) const;

  UString regex_;
  UString subject_;
  int options_ = 0;
  bool found_ = false;
  size_t searchStart_ = 0;  // 0-based
  bool stepOverLimits_ = false;
  // Set after a search gave up: start positions are tried one by one until the one at fault.
  bool stepping_ = false;
  std::unique_ptr<Engine> engine_;
};

}  // namespace bv
