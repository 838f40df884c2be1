// Reads are served for the runner's own client only, writes act on the client written to, and
// methods and indexed properties act on the runner's own client, whatever object they are
// called on. A write to another runner's client runs where it cannot race with that runner's
// transfers: at once while its script is not running, else on its thread between statements.
#include "script/http_class.h"

#include "base/ascii_text.h"
#include "engine/convert.h"
#include "script/runner.h"
#include "script/runner_directory.h"
#include "text/text_case.h"

namespace bv {

namespace {

using script::HostCall;
using script::Value;

// Header names and values come from scripts: a line break would smuggle in header lines.
UString OneLine(UStringView text) {
  UString line(text);
  // Every CR and LF is removed, not just trailing ones. For example, "a\r\nB: 1" becomes "aB: 1",
  // a single value.
  std::erase_if(line, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return line;
}

// The value of the custom request header of that name (ignoring case), or "".
UString CustomHeader(const THttpRequestHeaders& request, UStringView name) {
  // Both sides are trimmed and lowercased. Lines without a colon are skipped and the first match
  // wins. A line "X-Id : 7 " matched with " x-id" gives "7".
  const UString wanted = AsciiLower(TrimText(name));
  for (const UString& line : request.CustomHeaders) {
    const size_t colon = line.find(u':');
    if (colon == UString::npos) continue;
    if (AsciiLower(TrimText(UStringView(line).substr(0, colon))) == wanted)
      return TrimText(UStringView(line).substr(colon + 1));
  }
  return UString();
}

Value ReadProperty(TDoScript& runner, const std::u16string& name) {
  // Always the runner's own client. The read handler has already returned "" for any other object.
  THttpGet& http = runner.Http();
  if (name == u"REQUESTTIMEOUT") return Value(static_cast<int32_t>(http.ConnectTimeout));
  if (name == u"CONTENTTYPE") return Value(http.Response.ContentType);
  if (name == u"USERAGENT") return Value(http.Request.UserAgent);
  if (name == u"ACCEPTCHARSET") return Value(http.Request.AcceptCharset);
  if (name == u"ACCEPTENCODING") return Value(http.Request.AcceptEncoding);
  if (name == u"ACCEPTLANGUAGE") return Value(http.Request.AcceptLanguage);
  if (name == u"ACCEPT") return Value(http.Request.Accept);
  // The request's cookie text and the response's cookies are joined directly, with no separator
  // added.
  if (name == u"COOKIE") return Value(http.Cookies + http.ResponseCookies());
  if (name == u"RESPONSECODE") return Value(static_cast<int32_t>(http.Response.ResponseCode));
  if (name == u"CONTENTLENGTH") return Value::FromInt64(http.Response.ContentLength);
  if (name == u"CONTENTLANGUAGE") return Value(http.Response.ContentLanguage);
  if (name == u"CONTENTENCODING") return Value(http.Response.ContentEncoding);
  if (name == u"URL") return Value(http.URL);
  if (name == u"CACHEDIR") return Value(runner.CacheDir);
  if (name == u"PROTOCOLVER") return Value(http.ProtocolVersion);
  if (name == u"HTML") return Value(http.HTML);
  if (name == u"FORMAT") return Value(http.Format);
  if (name == u"LASTERROR") return Value(http.LastErrorText());
  // Any name not listed also reads as "".
  return Value(UString());  // From and Referer are written only
}

void WriteProperty(TDoScript& owner, const std::u16string& name, const Value& v) {
  THttpGet& http = owner.Http();
  if (name == u"REQUESTTIMEOUT") {
    // One value sets both the connect and read time-outs. Reading gives back only ConnectTimeout.
    http.ConnectTimeout = http.ReadTimeout = script::ToInt32(v);
  } else if (name == u"CONTENTTYPE") {
    http.Request.ContentType = OneLine(script::ToText(v));
  } else if (name == u"USERAGENT") {
    http.Request.UserAgent = OneLine(script::ToText(v));
  } else if (name == u"ACCEPTCHARSET") {
    http.Request.AcceptCharset = OneLine(script::ToText(v));
  } else if (name == u"ACCEPTENCODING") {
    http.Request.AcceptEncoding = OneLine(script::ToText(v));
  } else if (name == u"ACCEPTLANGUAGE") {
    http.Request.AcceptLanguage = OneLine(script::ToText(v));
  } else if (name == u"ACCEPT") {
    http.Request.Accept = OneLine(script::ToText(v));
  } else if (name == u"COOKIE") {
    // Writing Cookie replaces the whole custom-header list with a single Cookie line. Headers set
    // earlier through RequestHead are dropped.
    http.Request.CustomHeaders = {u"Cookie: " + OneLine(script::ToText(v))};
  } else if (name == u"FROM") {
    http.Request.From = OneLine(script::ToText(v));
  } else if (name == u"REFERER") {
    http.Request.Referer = OneLine(script::ToText(v));
  } else if (name == u"RESPONSECODE") {
    // Unlike the text request fields, ResponseCode is a number and needs no line filtering.
    http.Response.ResponseCode = script::ToInt32(v);
  } else if (name == u"URL") {
    // URL, CacheDir, HTML and Format are stored as given, without OneLine.
    http.URL = script::ToText(v);
  } else if (name == u"CACHEDIR") {
    owner.CacheDir = script::ToText(v);
  } else if (name == u"PROTOCOLVER") {
    const UString version = script::ToText(v);
    // Any text other than exactly "1.0" or "1.1" is ignored, and the previous version stays.
    if (version == u"1.0" || version == u"1.1") http.ProtocolVersion = version;
  } else if (name == u"HTML") {
    http.HTML = script::ToText(v);
  } else if (name == u"FORMAT") {
    http.Format = script::ToText(v);
  }
}

Value CallMember(HostCall& call, TDoScript& runner) {
  THttpGet& http = runner.Http();
  if (call.name == u"CLEAR") {
    runner.NewHttp();
  } else if (call.name == u"CLEARLASTCACHE") {
    runner.ClearLastCache();
  } else if (call.name == u"RESPONSEHEAD.GET") {
    const UString name = script::ToText(call.Arg(0));
    // An empty header name returns the whole raw response header block.
    if (name.empty()) return Value(http.Response.RawHeadersText());
    return Value(http.Response.HeaderValue(name));
  } else if (call.name == u"REQUESTHEAD.GET") {
    const UString name = script::ToText(call.Arg(0));
    if (name.empty()) return Value(http.Request.CustomHeadersText());
    return Value(CustomHeader(http.Request, name));
  } else if (call.name == u"REQUESTHEAD.SET") {
    // The name is trimmed and stripped of line breaks before the empty check. So a name made only
    // of spaces also takes the reset branch.
    const UString name = OneLine(TrimText(script::ToText(call.Arg(0))));
    if (name.empty()) {
      // The reset replaces every request header field, not just the custom headers, with a default
      // THttpRequestHeaders.
      http.Request = THttpRequestHeaders();
    } else {
      http.Request.SetCustomHeader(name, OneLine(script::ToText(call.Arg(1))));
    }
  }
  return Value();
}

}  // namespace

void RegisterHttpClass(TDoScript& runner, script::Interpreter& script) {
  script::HostClass& cls = script.AddClass(u"ThttpGet", u"TObject");
  cls.AddMethod(u"procedure Clear;");
  cls.AddMethod(u"procedure ClearLastCache;");
  cls.AddProperty(u"RequestTimeOut", u"integer", true);
  cls.AddIndexedProperty(u"ResponseHead", u"variant", u"string", false);
  cls.AddProperty(u"ContentType", u"string", true);
  for (const char16_t* name :
       {u"UserAgent", u"AcceptCharSet", u"AcceptEncoding", u"AcceptLanguage", u"Accept"})
    cls.AddProperty(name, u"string", true);
  cls.AddProperty(u"Cookie", u"string", true);
  cls.AddProperty(u"From", u"string", true);
  cls.AddProperty(u"Referer", u"string", true);
  cls.AddProperty(u"ResponseCode", u"integer", true);
  cls.AddProperty(u"ContentLength", u"integer", false);
  cls.AddProperty(u"ContentLanguage", u"integer", false);
  cls.AddProperty(u"ContentEncoding", u"integer", false);
  cls.AddProperty(u"URL", u"string", true);
  cls.AddProperty(u"CacheDir", u"string", true);
  cls.AddProperty(u"ProtocolVer", u"string", true);
  cls.AddProperty(u"HTML", u"string", true);
  cls.AddProperty(u"Format", u"string", true);
  // Why the last request gave nothing (a body over the size limit, a refused connection);
  // never holds credentials or cookies.
  cls.AddProperty(u"LastError", u"string", false);
  cls.AddIndexedProperty(u"RequestHead", u"variant", u"string", true);
  // Methods always act on this runner's client. Reads of another runner's client give "". Writes
  // look up the client's owning runner, and a client with no owner is silently ignored.
  cls.SetHandlers([&runner](HostCall& call) { return CallMember(call, runner); },
                  [&runner](const Value& self, const std::u16string& name, script::Interpreter&) {
                    if (self.ObjectId() != runner.HttpId()) return Value(UString());
                    return ReadProperty(runner, name);
                  },
                  [&runner](const Value& self, const std::u16string& name, const Value& value,
                            script::Interpreter&) {
                    std::shared_ptr<TDoScript> owner = FindRunnerOfClient(self.ObjectId());
                    if (!owner) return;
                    UString failure;
                    owner->RunBesideScript(
                        [&] {
                          // Errors are caught inside the closure and kept as text. Then they are
                          // reported on the calling runner as an error message instead of being
                          // raised as a script exception.
                          try {
                            WriteProperty(*owner, name, value);
                          } catch (const script::ScriptError& e) {
                            failure = e.message();
                          } catch (const std::exception& e) {
                            failure = script::StdErrorMessage(e);
                          }
                        },
                        &runner);
                    if (!failure.empty())
                      runner.ReportText(failure, TDoScript::MessageKind::kError);
                  });
}

}  // namespace bv
