/*
 * Handles the window.external calls that the host answers itself. InvokeOwnExternal picks an
 * operation by numeric id and reads its arguments through Args. A missing position reads as empty
 * text, false or the given fallback integer. The result is wrapped in a PageValue, and an unknown
 * id gives undefined. MatchCall and the sleep operation call back through PageHost, into the page
 * or the user interface.
 */
#include "browser/own_externals.h"

#include <ctime>

#include "text/base64.h"
#include "text/codepage.h"
#include "text/html_text.h"
#include "text/match_content.h"
#include "text/md5.h"
#include "text/regex_ops.h"
#include "text/split.h"
#include "text/url_encoding.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

// The position of each enumerator is the dispatch id a caller passes, 0 to 10, so inserting or
// reordering entries changes which operation an id runs.
enum OwnId {
  kUrlEncode,
  kUrlDecode,
  kBase64Encode,
  kBase64Decode,
  kMatchCall,
  kMatch,
  kAbsPath,
  kSleep,
  kHtml2Txt,
  kTimestamp,
  kHash,
};

// Args holds a reference to the caller's vector and must not outlive it.
struct Args {
  const std::vector<PageValue>& values;
  size_t Count() const { return values.size(); }
  UString Text(size_t i) const { return i < values.size() ? values[i].AsText() : UString(); }
  bool Boolean(size_t i) const { return i < values.size() && values[i].AsBoolean(); }
  std::int64_t Integer(size_t i, std::int64_t fallback = 0) const {
    return i < values.size() ? values[i].AsInteger(fallback) : fallback;
  }
};

}  // namespace

std::int64_t LocalTimestamp(int zoneHours) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is the local offset from UTC, so the result is local wall-clock seconds shifted by
  // the zone. With a local offset of UTC+2 and zoneHours -8, it is now + 7200 - 28800.
  return static_cast<std::int64_t>(now) + local.tm_gmtoff + std::int64_t{zoneHours} * 3600;
}

bool MatchCall(PageHost& host, const UString& function, UStringView groupNames, UStringView source,
               UStringView expression) {
  try {
    std::unique_ptr<TRegExp> reg = CreateReg(expression, source);
    if (!reg->FindFirst()) return false;
    const TArrStr names = split(groupNames, u",");
    do {
      std::vector<UString> args;
      args.reserve(names.size() + 1);
      for (const UString& name : names) {
        const int group = reg->GroupNumber(name);
        // A name that is not a group of the expression gives an empty text, so each argument stays
        // at the position of its name.
        args.push_back(group > 0 ? reg->Group(group) : UString());
      }
      // One more empty argument always follows the group texts.
      args.emplace_back();
      host.CallPageFunction(function, std::move(args));
    } while (reg->FindNext());
    return true;
  } catch (const RegexError&) {
    return false;
  }
}

PageValue InvokeOwnExternal(int id, const std::vector<PageValue>& values, PageHost& host) {
  const Args a{values};
  switch (id) {
    case kUrlEncode:
      // The second argument is consulted only when it was passed.
      return PageValue::Text(urlencode(a.Text(0), a.Count() >= 2 && a.Boolean(1)));
    case kUrlDecode:
      return PageValue::Text(urldecode(a.Text(0), a.Boolean(1)));
    case kBase64Encode:
      return PageValue::Text(AsciiToText(base64encode(TextToAnsi(a.Text(0)))));
    case kBase64Decode:
      return PageValue::Text(AnsiToText(base64decode(TextToAnsi(a.Text(0)))));
    case kMatchCall:
      return PageValue::Boolean(MatchCall(host, a.Text(0), a.Text(1), a.Text(2), a.Text(3)));
    case kMatch:
      return PageValue::Text(matchcontent(a.Text(0), a.Text(1)));
    case kAbsPath:
      return PageValue::Text(ExpandPath(a.Text(0)));
    case kSleep:
      host.Sleep(static_cast<int>(a.Integer(0)));
      return PageValue();
    case kHtml2Txt:
      // More than three arguments give undefined without converting anything.
      if (a.Count() > 3) return PageValue();
      return PageValue::Text(html2txt(a.Text(0), static_cast<int>(a.Integer(1)), a.Boolean(2)));
    case kTimestamp:
      return PageValue::Integer(
          LocalTimestamp(a.Count() == 2 ? static_cast<int>(a.Integer(0)) : -8));
    case kHash:
      return PageValue::Text(md5(a.Text(0), 16));
    default:
      return PageValue();
  }
}

}  // namespace bv
