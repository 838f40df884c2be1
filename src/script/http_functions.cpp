/*
 * Offers page requests to scripts. Each request handler turns null arguments into empty text or
 * zero and hands everything to Fetch. Fetch runs the runner's THttpThread::Request and turns an
 * EHttpError into a script error. The other handlers download files, sweep the page cache, replace
 * the client and set the proxy. kHttpFunctions is the table RegisterRunnerHost adds to every
 * interpreter.
 */
#include "script/http_functions.h"

#include "engine/convert.h"
#include "http/http_error.h"
#include "http/page_cache.h"
#include "script/call_args.h"
#include "script/runner.h"

namespace bv {

namespace {

using script::FunctionRow;
using script::HostCall;
using script::Value;

UString TextOrEmpty(const HostCall& call, size_t i) {
  // An omitted optional argument arrives as null and becomes "" instead of being converted.
  return call.Arg(i).IsNull() ? UString() : ArgText(call, i);
}

int IntOrZero(const HostCall& call, size_t i) {
  // A null argument becomes 0, which is the "no caching" default of the declarations.
  return call.Arg(i).IsNull() ? 0 : ArgInt(call, i);
}

// The one error a request lets through (a missing upload file, a failed HEAD) becomes the
// script's runtime error.
Value Fetch(TDoScript& runner, const UString& url, const UString& charSet, const UString& method,
            const UString& postPra, const UString& saveFile, int cacheTime) {
  UString result;
  try {
    // The qualified call picks THttpThread's Request even if TDoScript declares its own. The page
    // text comes back through result.
    runner.THttpThread::Request(url, charSet, result, cacheTime, saveFile, postPra, method);
  } catch (const EHttpError& e) {
    script::ThrowError(e.Message());
  }
  return Value(std::move(result));
}

Value Down(HostCall& call, TDoScript& runner) {
  return Fetch(runner, TextOrEmpty(call, 0), TextOrEmpty(call, 1), TextOrEmpty(call, 2),
               TextOrEmpty(call, 3), TextOrEmpty(call, 4), IntOrZero(call, 5));
}

Value HttpGet(HostCall& call, TDoScript& runner) {
  // A null address returns "" without any request.
  if (call.Arg(0).IsNull()) return Value(UString());
  return Fetch(runner, ArgText(call, 0), TextOrEmpty(call, 1), u"GET", UString(),
               TextOrEmpty(call, 2), IntOrZero(call, 3));
}

Value HttpPost(HostCall& call, TDoScript& runner) {
  if (call.Arg(0).IsNull()) return Value(UString());
  return Fetch(runner, ArgText(call, 0), TextOrEmpty(call, 1), u"POST", TextOrEmpty(call, 2),
               TextOrEmpty(call, 3), IntOrZero(call, 4));
}

Value HttpHead(HostCall& call, TDoScript& runner) {
  if (call.Arg(0).IsNull()) return Value(UString());
  return Fetch(runner, ArgText(call, 0), TextOrEmpty(call, 1), u"HEAD", UString(),
               TextOrEmpty(call, 2), IntOrZero(call, 3));
}

Value HttpDownload(HostCall& call, TDoScript& runner) {
  if (call.Arg(0).IsNull() || call.Arg(1).IsNull()) return Value(UString());
  // Resume defaults to true when the argument is null. The result is the byte count on disk, as a
  // 64-bit value.
  return Value::FromInt64(runner.DownloadFile(ArgText(call, 0), ArgText(call, 1),
                                              call.Arg(2).IsNull() || ArgBool(call, 2)));
}

Value ClearDownCache(HostCall&, TDoScript& runner) {
  runner.NewHttp();
  return Value();
}

Value DeleteCache(HostCall& call, TDoScript&) {
  const UString dir = TextOrEmpty(call, 0);
  // An empty folder does nothing. Time and pattern default to 0 and "".
  if (!dir.empty()) DeleteExpired(dir, IntOrZero(call, 1), TextOrEmpty(call, 2));
  return Value();
}

// The address may carry a user name and password ("user:pass@host:port"): a bad port is
// reported without repeating any of it.
Value SetProxy(HostCall& call, TDoScript& runner) {
  try {
    runner.Http().SetProxy(call.Arg(0).IsNull() || ArgBool(call, 0), TextOrEmpty(call, 1),
                           TextOrEmpty(call, 2), TextOrEmpty(call, 3));
  } catch (const EHttpError&) {
    // The caught error's text is dropped and replaced with a fixed message. So the address, user
    // name and password never reach script output.
    script::ThrowError(u"setproxy: the proxy port is not a valid integer value");
  }
  return Value();
}

constexpr FunctionRow<TDoScript> kRows[] = {
    {u"function  down(AUrl:string;CharSet:string='CHECK';const method:string='GET';"
     u"const PostPra:string='';const SaveFile:string='';const CacheTime:integer=0):string;",
     Down,
     "Requests a page with the given method and form data; its text decoded from `CharSet` "
     "(`CHECK`: detected), cached for `CacheTime` or saved to `SaveFile`."},
    {u"function  httpget(AUrl:variant;CharSet:string='CHECK';const SaveFile:string='';"
     u"const CacheTime:integer=0):string;",
     HttpGet,
     "GETs a page; its text decoded from `CharSet` (`CHECK`: detected), cached for `CacheTime` or "
     "saved to `SaveFile`; the response code as text for codes other than 200, 201 and 206."},
    {u"function  httppost(AUrl:variant;CharSet:string='CHECK';const PostPra:string='';"
     u"const SaveFile:string='';const CacheTime:integer=0):string;",
     HttpPost, "POSTs the form data `PostPra` to an address; the answer as for `httpget`."},
    {u"function  httphead(AUrl:variant;CharSet:string='CHECK';const SaveFile:string='';"
     u"const CacheTime:integer=0):string;",
     HttpHead,
     "Sends a HEAD request to the address; a failure other than a time-out is a script error."},
    {u"function  httpdownload(AUrl:variant;SaveFile:string='';Resume:Boolean=true):variant;",
     HttpDownload,
     "Downloads an address into `SaveFile` in ranged chunks, resuming an earlier download when "
     "`Resume`; the bytes on disk."},
    {u"procedure cleardowncache;", ClearDownCache,
     "Gives the script a fresh HTTP client, its cookies and connections dropped."},
    {u"procedure deletecache(dir:string;time:integer=0;ext:string='*.*');", DeleteCache,
     "Deletes the page-cache files of a folder that match `ext` and are older than `time` (all of "
     "them when `time` <= 0)."},
    {u"procedure setproxy(use:boolean=true;address:string='';user:string='';pass:string='');",
     SetProxy,
     "Turns the proxy (`host:port`, with user and password) on or off for the script's requests."},
};

}  // namespace

const std::span<const FunctionRow<TDoScript>> kHttpFunctions = kRows;

}  // namespace bv
