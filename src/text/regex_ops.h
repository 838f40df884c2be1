// Host operations over TRegExp: regex literals ('/expression/flags'), the "looks like an
// expression" test, and regmatch / regmatchs / regreplace / regreplaces.
#pragma once

#include <memory>

#include "base/ustring.h"
#include "text/regex_literal.h"
#include "text/regexp.h"

namespace bv {

// A new object with options i + m and the expression and subject set when not empty.
std::unique_ptr<TRegExp> CreateReg(UStringView regex = u"", UStringView source = u"");

// First match of `pattern` in `source`: mode -1 gives the pattern text itself, n gives group n.
// Never raises: a bad expression gives "".
UString regmatch(UStringView source, UStringView pattern, int mode = -1, TRegExp* reg = nullptr);
// The same with a text mode: a text that reads as an integer acts as that number, any other text
// names a group.
UString regmatch(UStringView source, UStringView pattern, UStringView mode, TRegExp* reg = nullptr);

// regmatch over the "||"-alternatives of `pattern`, stopping at the first that matches.
UString regmatchs(UStringView source, UStringView pattern, int mode = -1);
UString regmatchs(UStringView source, UStringView pattern, UStringView mode);

// Every match replaced by `target` ("#13", "#10", "#space" converted first). Throws RegexError.
UString regreplace(UStringView source, UStringView pattern, UStringView target,
                   TRegExp* reg = nullptr);

// `pattern` is 'pattern||replacement||pattern||replacement...'. Throws RegexError.
UString regreplaces(UStringView source, UStringView pattern);

// `regreplace` with one engine per thread and expression, so a fixed expression compiles once.
// Throws RegexError like `regreplace`.
UString ReplaceFixed(UStringView source, UStringView expression, UStringView target);

// The text a host reports for an engine error: "check it regex:" + pattern + ";" + message.
UString RegexErrorReport(UStringView pattern, const RegexError& error);

}  // namespace bv
