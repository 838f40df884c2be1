// Text operations: splitting and joining, searching and replacing, patterns, Chinese text.
#include <cmath>

#include "engine/convert.h"
#include "library/general_handlers.h"
#include "library/int_text.h"
#include "script/call_args.h"
#include "text/charset_chinese.h"
#include "text/charset_pinyin.h"
#include "text/chinese_numerals.h"
#include "text/html_text.h"
#include "text/match_content.h"
#include "text/pattern.h"
#include "text/replace_content.h"
#include "text/split.h"
#include "text/text_case.h"

namespace bv::library {

// Argument 0 is the first operand of split and argument 1 the second; each resulting piece becomes
// one text element of the returned array.
Value Split(HostCall& call, Interpreter&) {
  return TextArray(split(ArgText(call, 0), ArgText(call, 1)));
}

// The same split with the two arguments swapped: argument 1 goes to split first and argument 0
// second.
Value Explode(HostCall& call, Interpreter&) {
  return TextArray(split(ArgText(call, 1), ArgText(call, 0)));
}

Value Implode(HostCall& call, Interpreter&) {
  const UString separator = ArgText(call, 0);
  const std::vector<Value>& items = ArgArray(call, 1);
  UString out;
  // A separator follows every joined item, and the resize below removes the last one: items "a",
  // "b" with "," build "a,b," and give "a,b"; an empty array gives "".
  for (const Value& item : items) {
    try {
      out += script::ToText(item);
    } catch (const script::ScriptError&) {
      // The break comes before that item's separator is added, so the trim below still removes
      // exactly the separator after the last joined item.
      break;  // joining stops at an element that has no text form
    }
    out += separator;
  }
  // The clamp keeps an empty result at length zero when nothing was joined.
  out.resize(out.size() >= separator.size() ? out.size() - separator.size() : 0);
  return Value(std::move(out));
}

// Left to right, non-overlapping; case-insensitive search uses the program's PosText.
Value Replace(HostCall& call, Interpreter&) {
  const UString source = ArgText(call, 0);
  if (source.empty()) return Value(UString());
  const UString oldText = ArgText(call, 1);
  const UString toText = ArgText(call, 2);
  const bool icase = ArgBool(call, 3);
  const bool global = ArgBool(call, 4);
  // An empty search text would never advance `from`, so the source is returned unchanged.
  if (oldText.empty()) return Value(source);
  UString out;
  size_t from = 0;  // 0-based
  while (from < source.size()) {
    size_t at;
    if (icase) {
      // PosText works 1-based and answers 0 for no match, so `from` is shifted up by one and the
      // answer shifted back.
      int p = PosText(oldText, source, static_cast<int>(from) + 1);
      at = p == 0 ? UString::npos : static_cast<size_t>(p - 1);
    } else {
      at = source.find(oldText, from);
    }
    if (at == UString::npos) break;
    out.append(source, from, at - from);
    out += toText;
    // The search resumes after the replaced part, so matches never overlap. For "aXbX", "X" to
    // "-", global: matches at 1 and 3 give "a-b-"; not global gives "a-bX".
    from = at + oldText.size();
    if (!global) break;
  }
  // Whatever follows the last replacement, or the whole source when nothing matched, is copied
  // unchanged.
  out.append(source, std::min(from, source.size()), UString::npos);
  return Value(std::move(out));
}

// The start index is accepted and not used: the search always starts at the first character.
Value PosEx(HostCall& call, Interpreter&) {
  // Argument 0 is searched for inside argument 1, the same order Replace uses; the result is
  // 1-based, or 0 when not found.
  return Value(static_cast<int32_t>(PosText(ArgText(call, 0), ArgText(call, 1), 1)));
}

Value SqlQuot(HostCall& call, Interpreter&) {
  // Each quote is doubled, then the whole text is wrapped in quotes: O'Neil becomes 'O''Neil'.
  return Value(u"'" + StringReplaceAll(ArgText(call, 0), u"'", u"''") + u"'");
}

Value ByteLength(HostCall& call, Interpreter&) {
  // Two bytes per UTF-16 code unit, clamped so the count fits an int32.
  return Value(static_cast<int32_t>(std::min<size_t>(ArgText(call, 0).size() * 2, INT32_MAX)));
}

Value High(HostCall& call, Interpreter&) {
  // The last index, so an empty array gives -1.
  return Value(static_cast<int32_t>(ArgArray(call, 0).size()) - 1);
}

Value Low(HostCall&, Interpreter&) {
  return Value(0);
}

Value GetPyOp(HostCall& call, Interpreter&) {
  return Value(GetPy(ArgText(call, 0), ArgInt(call, 1)));
}

Value StrToIntDef(HostCall& call, Interpreter&) {
  // The default is returned as it was passed, not converted; it is also returned when the text is
  // not a 32-bit integer or the argument has no text form.
  if (call.Arg(0).IsNull()) return call.Arg(1);
  try {
    if (auto n = ParseInt32(script::ToText(call.Arg(0)))) return Value(*n);
  } catch (const script::ScriptError&) {
  }
  return call.Arg(1);
}

Value IsNumeric(HostCall& call, Interpreter&) {
  return Value(ParseInt32(ArgText(call, 0)).has_value());
}

Value AnsiStringOp(HostCall& call, Interpreter&) {
  return Value::FromBytes(ArgBytes(call, 0));
}

Value GetMidStr(HostCall& call, Interpreter&) {
  return Value(getmidstr(ArgText(call, 0), ArgText(call, 1), ArgText(call, 2), ArgBool(call, 3)));
}

// The length form only when argument 1 holds a 32-bit integer.
Value CutStr(HostCall& call, Interpreter&) {
  const UString source = ArgText(call, 0);
  // RawInt is read only after IsInt has confirmed that form.
  if (call.Arg(1).IsInt()) {
    return Value(cutstr(source, call.Arg(1).RawInt(), ArgText(call, 2)));
  }
  return Value(cutstr(source, ArgText(call, 1), ArgText(call, 2), ArgBool(call, 3)));
}

Value Match(HostCall& call, Interpreter&) {
  // Null parts become empty text before they are read, so a missing argument acts as an empty
  // string.
  for (size_t i = 0; i < 6; ++i) {
    if (call.Arg(i).IsNull()) call.Arg(i) = Value(UString());
  }
  return Value(match(ArgText(call, 0), ArgText(call, 1), ArgText(call, 2), ArgText(call, 3),
                     ArgText(call, 4), ArgBool(call, 5)));
}

Value MatchContent(HostCall& call, Interpreter&) {
  return Value(matchcontent(ArgText(call, 0), ArgText(call, 1)));
}

Value ReplaceContent(HostCall& call, Interpreter&) {
  return Value(replacecontent(ArgText(call, 0), ArgText(call, 1), ArgText(call, 2)));
}

Value Gb2Big(HostCall& call, Interpreter&) {
  return Value(gb2big(ArgText(call, 0)));
}

Value Big2Gb(HostCall& call, Interpreter&) {
  return Value(big2gb(ArgText(call, 0)));
}

Value Full2Half(HostCall& call, Interpreter&) {
  return Value(full2half(ArgText(call, 0)));
}

Value Num2Char(HostCall& call, Interpreter&) {
  try {
    return Value(num2char(ArgDouble(call, 0)));
  } catch (const EConvertError& e) {
    // A conversion failure is raised as a script error that carries the same message.
    script::ThrowError(Utf8ToText(e.what()));
  }
}

Value Char2Num(HostCall& call, Interpreter&) {
  return Value(static_cast<int32_t>(char2num(ArgText(call, 0))));
}

Value AnalyzeTitle(HostCall& call, Interpreter&) {
  return Value(analyzetitle(ArgText(call, 0)));
}

Value AnalyzeContent(HostCall& call, Interpreter&) {
  return Value(analyzecontent(ArgText(call, 0), ArgText(call, 1), ArgInt(call, 2)));
}

}  // namespace bv::library
