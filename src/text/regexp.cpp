/*
 * A PCRE2 wrapper in 16-bit UTF mode. The expression and options are compiled lazily, and a
 * subject is searched with non-empty matches only. Setters clear the current match, and an
 * expression or option change marks the compiled code stale. MatchAt is the single search step
 * behind FindFirst and FindNext: it retries JIT stack exhaustion with a larger stack, may step
 * over starts that exceed engine limits, and copies the match offsets so group lookups and
 * template expansion can read them. ReplaceAll, SplitSubject, Matchs and MatchCount all iterate
 * with FindFirst/FindNext. Matchs and MatchCount restore the previous match afterwards.
 */
#include "text/regexp.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "base/decimal.h"
#include "text/regex_literal.h"
#include "text/text_case.h"

namespace bv {

namespace {

// The default options 3 become UTF | MATCH_INVALID_UTF | CASELESS | MULTILINE.
uint32_t EngineOptions(int options) {
  // UTF mode always; invalid UTF-16 (lone surrogates) simply never matches instead of failing.
  uint32_t engine = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (options & kRegCaseless) engine |= PCRE2_CASELESS;
  if (options & kRegMultiLine) engine |= PCRE2_MULTILINE;
  if (options & kRegDotAll) engine |= PCRE2_DOTALL;
  if (options & kRegExtended) engine |= PCRE2_EXTENDED;
  if (options & kRegAnchored) engine |= PCRE2_ANCHORED;
  if (options & kRegUngreedy) engine |= PCRE2_UNGREEDY;
  if (options & kRegNoAutoCapture) engine |= PCRE2_NO_AUTO_CAPTURE;
  return engine;
}

std::string ErrorText(int code) {
  PCRE2_UCHAR16 buffer[256];
  // A negative return (an unknown code, or a message longer than the buffer) falls back to a text
  // holding the number.
  int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
  if (n < 0) return "regular expression error " + std::to_string(code);
  return TextToUtf8(UStringView(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n)));
}

// The default JIT stack (32 KiB of machine stack) runs out after some hundreds of repetitions
// of a group, as in a tag with a long quoted attribute; a retry gets this one, and past it the
// interpreter takes over.
constexpr size_t kJitStackStart = 64 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;

// One per thread: a JIT stack must not serve two matches at once.
pcre2_jit_stack_16* ThreadJitStack() {
  // Created on the first call in each thread and freed when that thread ends.
  struct Holder {
    pcre2_jit_stack_16* stack = pcre2_jit_stack_create_16(kJitStackStart, kJitStackMax, nullptr);
    ~Holder() { pcre2_jit_stack_free_16(stack); }
  };
  thread_local Holder holder;
  return holder.stack;
}

// These are the results that the stepping search treats as an attempt that gave up, rather than as
// a plain failure.
bool IsLimitError(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
         rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_NOMEMORY ||
         rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

UString CapitaliseFirst(UStringView text) {
  UString out(text);
  if (!out.empty()) out[0] = UpperChar(out[0]);
  return out;
}

// Initial capitals: the first letter of every word upper-cased, the rest lower-cased.
UString InitialCapitals(UStringView text) {
  UString out = LowerText(text);
  bool wordStart = true;
  for (char16_t& c : out) {
    // A character that case mapping changes, or a digit, continues a word; anything else starts a
    // new one. So "o'neil SMITH" becomes "O'Neil Smith".
    bool letter = UpperChar(c) != c || LowerChar(c) != c || (c >= u'0' && c <= u'9');
    if (letter && wordStart) c = UpperChar(c);
    wordStart = !letter;
  }
  return out;
}

}  // namespace

// Owns the PCRE2 objects for one TRegExp. The compile context sets the newline convention to any.
// The match context carries the match limit and a JIT stack borrowed only for a retry. `dirty`
// means `code` does not reflect the current regex_/options_. `lastRc` is the number of offset
// pairs in `groups`.
struct TRegExp::Engine {
  pcre2_compile_context_16* context = nullptr;
  pcre2_match_context_16* matchContext = nullptr;
  pcre2_code_16* code = nullptr;
  pcre2_match_data_16* data = nullptr;
  bool dirty = true;
  int lastRc = 0;
  // Offsets of the current match, copied so that look-ahead searches can restore it.
  std::vector<PCRE2_SIZE> groups;

  Engine() {
    context = pcre2_compile_context_create_16(nullptr);
    pcre2_set_newline_16(context, PCRE2_NEWLINE_ANY);
    matchContext = pcre2_match_context_create_16(nullptr);
  }
  ~Engine() {
    Release();
    pcre2_match_context_free_16(matchContext);
    pcre2_compile_context_free_16(context);
  }
  void Release() {
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
    data = nullptr;
    code = nullptr;
  }
};

TRegExp::TRegExp() : engine_(std::make_unique<Engine>()) {}
TRegExp::~TRegExp() = default;

void TRegExp::SetRegEx(UStringView regex) {
  // Re-setting the same expression on compiled code changes nothing, not even the current match.
  if (regex == regex_ && !engine_->dirty) return;
  regex_ = UString(regex);
  engine_->dirty = true;
  found_ = false;
  stepping_ = false;
}

// A new subject never forces a recompile; it resets the search to the start.
void TRegExp::SetSubject(UStringView subject) {
  subject_ = UString(subject);
  found_ = false;
  searchStart_ = 0;
  stepping_ = false;
}

void TRegExp::SetOptions(int options) {
  if (options == options_) return;
  options_ = options;
  engine_->dirty = true;
  found_ = false;
  stepping_ = false;
}

void TRegExp::SetMatchLimit(uint32_t limit) {
  // PCRE2's own default, which a zero asks for.
  constexpr uint32_t kEngineDefault = 10000000;
  // Set on the match context, so the limit applies to every later attempt of this object.
  pcre2_set_match_limit_16(engine_->matchContext, limit == 0 ? kEngineDefault : limit);
}

void TRegExp::Compile() {
  if (!engine_->dirty) return;
  // Old code and match data are freed first. If compiling throws, `dirty` stays true and `code`
  // null, so the next Compile tries again.
  engine_->Release();
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  engine_->code =
      pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(regex_.data()), regex_.size(),
                       EngineOptions(options_), &errorCode, &errorOffset, engine_->context);
  if (!engine_->code)
    throw RegexError(ErrorText(errorCode) + " at offset " + std::to_string(errorOffset));
  // The result is ignored: pcre2_match uses JIT code when it exists and interprets otherwise.
  pcre2_jit_compile_16(engine_->code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter
  engine_->data = pcre2_match_data_create_from_pattern_16(engine_->code, nullptr);
  engine_->dirty = false;
}

int TRegExp::RunEngine(size_t start, uint32_t options) {
  const auto run = [&](uint32_t extra) {
    return pcre2_match_16(engine_->code, reinterpret_cast<PCRE2_SPTR16>(subject_.data()),
                          subject_.size(), start, options | extra, engine_->data,
                          engine_->matchContext);
  };
  int rc = run(0);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The thread's stack is attached only for this retry and detached right after, so the object's
    // match context never keeps another thread's stack.
    pcre2_jit_stack_assign_16(engine_->matchContext, nullptr, ThreadJitStack());
    rc = run(0);
    pcre2_jit_stack_assign_16(engine_->matchContext, nullptr, nullptr);
    // Past the thread stack's maximum, the same match runs in the interpreter.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(PCRE2_NO_JIT);
  }
  return rc;
}

int TRegExp::StepAnchored(size_t& at) {
  // Tries every start from `at` up to the subject end, anchored, and leaves `at` at the first
  // start that gives a match or an error. A start between the two halves of a surrogate pair is
  // skipped.
  for (; at <= subject_.size(); ++at) {
    if (at > 0 && at < subject_.size() && IsLowSurrogate(subject_[at]) &&
        IsHighSurrogate(subject_[at - 1]))
      continue;  // inside a character
    const int rc = RunEngine(at, PCRE2_NOTEMPTY | PCRE2_ANCHORED);
    if (rc != PCRE2_ERROR_NOMATCH && rc != PCRE2_ERROR_PARTIAL) return rc;
  }
  return PCRE2_ERROR_NOMATCH;
}

// While stepping_ is set, it survives between calls. A later FindNext then keeps trying anchored
// starts from searchStart_ instead of rerunning the unanchored search that hit the limit. With
// step-over off, a limit error breaks out and is thrown below.
bool TRegExp::MatchAt(size_t start) {
  Compile();
  found_ = false;
  int rc = PCRE2_ERROR_NOMATCH;
  for (size_t from = start; from <= subject_.size();) {
    // An empty match is never accepted: an expression cannot succeed on the empty string.
    if (!stepping_) {
      rc = RunEngine(from, PCRE2_NOTEMPTY);
      if (!IsLimitError(rc) || !stepOverLimits_) break;
      stepping_ = true;  // somewhere ahead an attempt gives up; find where, one start at a time
    }
    size_t at = from;
    rc = StepAnchored(at);
    if (!IsLimitError(rc)) {
      if (rc == PCRE2_ERROR_NOMATCH) stepping_ = false;  // the end, and no fault met
      break;
    }
    // The start at fault counts as not matching; past it the search is an ordinary one again.
    stepping_ = false;
    rc = PCRE2_ERROR_NOMATCH;
    from = at + 1;
  }
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return false;
  if (rc < 0) throw RegexError(ErrorText(rc));
  // A 0 from the engine means the offset vector filled up; all of its pairs are kept.
  if (rc == 0) rc = static_cast<int>(pcre2_get_ovector_count_16(engine_->data));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(engine_->data);
  engine_->groups.assign(ovector, ovector + 2 * rc);
  engine_->lastRc = rc;
  found_ = true;
  size_t end = engine_->groups[1];
  // The next search starts at the match end, for example 7 for a match over [3,7); an empty match
  // moves one position further.
  searchStart_ = end > engine_->groups[0] ? end : end + 1;
  return true;
}

bool TRegExp::FindFirst() {
  return MatchAt(0);
}

bool TRegExp::FindNext() {
  return MatchAt(searchStart_);
}

int TRegExp::GroupCount() const {
  return found_ ? engine_->lastRc - 1 : -1;
}

UString TRegExp::Group(int n) const {
  if (!found_ || n < 0 || n >= engine_->lastRc) return UString();
  PCRE2_SIZE start = engine_->groups[2 * n];
  PCRE2_SIZE end = engine_->groups[2 * n + 1];
  // An unset group, as in "(a)|(b)" matching "b" for group 1, gives "".
  if (start == PCRE2_UNSET || end < start) return UString();
  return subject_.substr(start, end - start);
}

int TRegExp::GroupNumber(UStringView name) const {
  if (!engine_->code || name.empty()) return -1;
  // PCRE2 needs a zero-terminated name, hence the copy. Before the first compile, or for an
  // unknown or ambiguous name, the result is -1.
  UString terminated(name);
  int n = pcre2_substring_number_from_name_16(engine_->code,
                                              reinterpret_cast<PCRE2_SPTR16>(terminated.c_str()));
  return n > 0 ? n : -1;
}

UString TRegExp::FirstGroupName() {
  Compile();
  uint32_t count = 0;
  pcre2_pattern_info_16(engine_->code, PCRE2_INFO_NAMECOUNT, &count);
  if (count == 0) return UString();
  uint32_t entrySize = 0;
  PCRE2_SPTR16 table = nullptr;
  pcre2_pattern_info_16(engine_->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  pcre2_pattern_info_16(engine_->code, PCRE2_INFO_NAMETABLE, &table);
  // Entries are sorted by name; the first group in the expression has the lowest number.
  uint32_t best = 0;
  // Each name-table entry starts with its group number in one code unit, followed by the
  // zero-terminated name. For "(?<y>a)(?<x>b)" the table lists x(2) then y(1), and y is returned.
  for (uint32_t i = 1; i < count; ++i)
    if (table[i * entrySize] < table[best * entrySize]) best = i;
  return UString(reinterpret_cast<const char16_t*>(table + best * entrySize + 1));
}

size_t TRegExp::MatchOffset() const {
  return found_ ? engine_->groups[0] : 0;
}
size_t TRegExp::MatchLength() const {
  return found_ ? engine_->groups[1] - engine_->groups[0] : 0;
}

// Expands "$n" and "\n", "$$" and "\\", "\g<name>", and the one-shot case markers \U \L \F \I. A
// marker changes only the next inserted group, not the literal text that follows it. A lone
// trailing "$" or "\" is copied as is.
UString TRegExp::ExpandTemplate(UStringView tmpl) const {
  UString out;
  enum class CaseChange { kNone, kUpper, kLower, kFirst, kInitials } change = CaseChange::kNone;
  auto insert = [&](const UString& group) {
    switch (change) {
      case CaseChange::kUpper:
        out += UpperText(group);
        break;
      case CaseChange::kLower:
        out += LowerText(group);
        break;
      case CaseChange::kFirst:
        out += CapitaliseFirst(group);
        break;
      case CaseChange::kInitials:
        out += InitialCapitals(group);
        break;
      case CaseChange::kNone:
        out += group;
        break;
    }
    change = CaseChange::kNone;
  };
  const int groupCount = found_ ? engine_->lastRc - 1 : 0;
  const size_t n = tmpl.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = tmpl[i];
    if ((c != u'$' && c != u'\\') || i + 1 >= n) {
      out.push_back(c);
      continue;
    }
    char16_t next = tmpl[i + 1];
    if (next >= u'0' && next <= u'9') {
      // The longest run of digits that names an existing group; "$10" with one group is "$1"
      // followed by "0".
      int number = 0;
      // At most three digits are read. With one group, "$10" reads 10, backs off to 1, and leaves
      // "0" to be copied; "$0" is the whole match.
      size_t digits = ReadDigits(tmpl.substr(i + 1, 3), number);
      while (number > groupCount && digits > 1)
        ReadDigits(tmpl.substr(i + 1, --digits), number);
      insert(Group(number));  // a group that does not exist inserts nothing
      i += digits;
      continue;
    }
    // Covers "$$" and "\\", and also "\$", each giving the second character.
    if (next == u'$' || (c == u'\\' && next == u'\\')) {
      out.push_back(next);
      ++i;
      continue;
    }
    if (c == u'\\' && next == u'g' && i + 2 < n && tmpl[i + 2] == u'<') {
      size_t close = tmpl.find(u'>', i + 3);
      if (close != UStringView::npos) {
        int number = GroupNumber(tmpl.substr(i + 3, close - i - 3));
        // An unknown name inserts nothing, but the text up to '>' is still consumed.
        if (number > 0) insert(Group(number));
        i = close;
        continue;
      }
    }
    if (c == u'\\') {
      switch (next) {
        case u'U':
        case u'u':
          change = CaseChange::kUpper;
          ++i;
          continue;
        case u'L':
        case u'l':
          change = CaseChange::kLower;
          ++i;
          continue;
        case u'F':
        case u'f':
          change = CaseChange::kFirst;
          ++i;
          continue;
        case u'I':
        case u'i':
          change = CaseChange::kInitials;
          ++i;
          continue;
        default:
          break;
      }
    }
    // Any other escape, such as "\n", is copied as a backslash; the next character is handled on
    // the next turn.
    out.push_back(c);
  }
  return out;
}

bool TRegExp::ReplaceAll(UStringView replacementTemplate) {
  // Each match must be expanded before FindNext replaces the current match. The gaps between
  // matches are copied from `copied` up to each match offset.
  if (!FindFirst()) return false;
  UString result;
  result.reserve(subject_.size());  // grown step by step, a long page would be copied often
  size_t copied = 0;
  do {
    result.append(subject_, copied, MatchOffset() - copied);
    result += ExpandTemplate(replacementTemplate);
    copied = MatchOffset() + MatchLength();
  } while (FindNext());
  result.append(subject_, copied);
  // Clears the match and search state before installing the result, so Found() is false
  // afterwards.
  SetSubject(UString());
  subject_ = std::move(result);
  return true;
}

// With n matches it returns n+1 pieces. Adjacent matches give an empty piece, and no match gives
// the whole subject.
std::vector<UString> TRegExp::SplitSubject() {
  std::vector<UString> pieces;
  size_t copied = 0;
  for (bool ok = FindFirst(); ok; ok = FindNext()) {
    pieces.push_back(subject_.substr(copied, MatchOffset() - copied));
    copied = MatchOffset() + MatchLength();
  }
  pieces.push_back(subject_.substr(copied));
  return pieces;
}

bool TRegExp::Match(UStringView source, UStringView pattern) {
  SetSubject(source);
  // An empty pattern keeps the expression already set.
  if (!pattern.empty()) SetRegEx(pattern);
  return FindFirst();
}

UString TRegExp::Replace(UStringView source, UStringView replaceTo) {
  SetSubject(source);
  // With no match, ReplaceAll leaves the subject as `source`, so the source itself is returned.
  ReplaceAll(replaceTo);
  return subject_;
}

std::vector<UString> TRegExp::Split(UStringView source, UStringView pattern) {
  UString expression(pattern);
  size_t first = expression.find_first_not_of(u" \t\r\n");
  // A pattern not starting with '/' after leading blanks is wrapped: "," becomes "/,/is", with
  // body "," and options 5. An empty pattern becomes "//is", which fails to parse, so the whole
  // source comes back as one piece.
  if (first == UString::npos || expression[first] != u'/') expression = u"/" + expression + u"/is";
  int options = 0;
  if (!ParseRegexLiteral(expression, options)) return {UString(source)};
  // A literal without flags, such as "/,/", gets the default options 3.
  SetOptions(options == 0 ? kRegDefaultOptions : options);
  SetRegEx(expression);
  SetSubject(source);
  return SplitSubject();  // unlike the host's split, an engine error is raised
}

// The n-th match from the start, 0-based, or "" when there is none or n is negative. The current
// match and search start are restored, so a FindNext iteration in progress continues where it was.
UString TRegExp::Matchs(int n) {
  const bool savedFound = found_;
  const size_t savedStart = searchStart_;
  const auto savedGroups = engine_->groups;
  const int savedRc = engine_->lastRc;
  UString text;
  if (n >= 0) {
    bool ok = FindFirst();
    for (int i = 0; ok && i < n; ++i)
      ok = FindNext();
    if (ok) text = Group(0);
  }
  found_ = savedFound;
  searchStart_ = savedStart;
  engine_->groups = savedGroups;
  engine_->lastRc = savedRc;
  return text;
}

UString TRegExp::SubMatchs(int n) {
  return Group(n);
}

UString TRegExp::SubMatchs(UStringView name) {
  int number = GroupNumber(name);
  return number > 0 ? Group(number) : UString();
}

int TRegExp::MatchCount() {
  // Without a current match this is 0 even when the subject has matches. Otherwise every match
  // from the start is counted and the current match is restored.
  if (!found_) return 0;
  const size_t savedStart = searchStart_;
  const auto savedGroups = engine_->groups;
  const int savedRc = engine_->lastRc;
  int count = 0;
  for (bool ok = FindFirst(); ok; ok = FindNext())
    ++count;
  found_ = true;
  searchStart_ = savedStart;
  engine_->groups = savedGroups;
  engine_->lastRc = savedRc;
  return count;
}

int TRegExp::SubMatchCount() const {
  if (!found_) throw RegexError("no match");
  return engine_->lastRc - 1;
}

UString TRegExp::MatchString() const {
  if (!found_) throw RegexError("no match");
  return Group(0);
}

}  // namespace bv
