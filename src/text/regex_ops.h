// Host operations over TRegExp: regex literals ('/expression/flags'), the "looks like an
// expression" test, and regmatch / regmatchs / regreplace / regreplaces.
#pragma once

#include <memory>

#include "text/regexp.h"
#include "text/ustring.h"

namespace bv {

// True when the text contains one of the marks of an expression ("\d", ".*", "[^", ...),
// found ignoring case.
bool LooksLikeRegex(UStringView text);

// '/body/flags' -> body and option bits. Text that looks like an expression and does not start
// with "/" is first wrapped as "/text/is". Leaves `text` unchanged and returns false otherwise.
bool ParseRegexLiteral(UString& text, int& options);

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

// The text a host reports for an engine error: "check it regex:" + pattern + ";" + message.
UString RegexErrorReport(UStringView pattern, const RegexError& error);

}  // namespace bv
