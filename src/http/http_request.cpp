// The page request of a runner's HTTP thread: cache lookup, sending, decoding, saving.
#include <filesystem>
#include <optional>
#include <random>

#include "base/ascii_text.h"
#include "base/decimal.h"
#include "http/body_decode.h"
#include "http/body_file.h"
#include "http/http_error.h"
#include "http/http_thread.h"
#include "http/multipart.h"
#include "http/page_cache.h"
#include "http/url_charset.h"
#include "text/app_path.h"
#include "text/base64.h"
#include "text/codepage.h"
#include "text/text_case.h"
#include "text/url_resolve.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

int RandomDice() {
  thread_local std::minstd_rand generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 2)(generator);
}

bool SameHeaderText(UStringView a, UStringView b) {
  return AsciiLower(TrimText(a)) == AsciiLower(TrimText(b));
}

// Unpadded Base64 in the standard alphabet, without line breaks.
std::string Base64Unpadded(std::string_view bytes) {
  std::string text = base64encode(bytes);
  while (!text.empty() && text.back() == '=')
    text.pop_back();
  return text;
}

int CodeOfStatusLine(UStringView line) {
  const size_t space = line.find(u' ');
  if (space == UStringView::npos) return -1;
  int code = 0;
  return ReadDigits(line.substr(space + 1), code) > 0 ? code : -1;
}

}  // namespace

void THttpThread::Request(UString url, UString charSet, UString& result, int cacheTime,
                          UString saveFile, UString postPra, UString method) {
  THttpGet& http = Http();
  http.Format.clear();
  http.URL.clear();
  result.clear();
  http.HTML.clear();
  if (url.empty()) return;

  url = EncodeURL(url, charSet);
  if (const size_t at = url.find(u"(POST)"); at != UString::npos) {
    const UString form = url.substr(at + 6);
    postPra = postPra.empty() ? form : postPra + u"&" + form;
    url.resize(at);
    method = u"POST";
  }
  if (url.empty()) return;

  // The page cache: ":name" or ":name:ext" as the save file.
  fs::path plannedCacheFile;
  CacheName name;
  const bool cacheNamed = (cacheTime > 0 || cacheTime == -1) && saveFile.starts_with(u":");
  // A name outside its own subdirectory is refused: no cache, and no file either.
  const bool cached = cacheNamed && ParseCacheName(saveFile, name);
  if (cacheNamed) saveFile.clear();
  if (cached) {
    if (CacheDir.empty()) CacheDir = AppPath() + u"data/cache/";
    UString dirText = BackslashesToSlashes(CacheDir);
    if (!dirText.ends_with(u"/")) dirText += u"/";
    dirText += name.subdirectory + u"/";
    const fs::path dir = PathOfText(dirText);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      fs::create_directories(dir, ec);
    } else if ((SweepDice ? SweepDice() : RandomDice()) == 1) {
      DeleteExpired(dirText, cacheTime, u"*.*");
    }
    const UString key = CacheKey(url, charSet, postPra);
    plannedCacheFile =
        dir / PathOfText(CacheFileName(LocalUnixSeconds(), cacheTime, key, name.extension));
    LastCacheFile = Utf8ToText(plannedCacheFile.string());
    if (const fs::path found = FindCacheFile(dir, key, name.extension); !found.empty()) {
      LastCacheFile = Utf8ToText(found.string());
      CacheEntry entry;
      entry.body.swap(result);  // its buffer takes the body: no fresh one on every hit
      // A dropped entry is replaced by the planned file, which then is the last one.
      if (!ReadCacheFile(found, entry)) {
        fs::remove(found, ec);  // damaged: fetch again
        LastCacheFile = Utf8ToText(plannedCacheFile.string());
      } else {
        http.URL = entry.url;
        if (!SameHeaderText(entry.customHeaders, http.Request.CustomHeadersText())) {
          fs::remove(found, ec);
          LastCacheFile = Utf8ToText(plannedCacheFile.string());
        } else {
          http.Response.Clear();
          http.Response.ResponseText = entry.statusLine;
          http.Response.ResponseCode = CodeOfStatusLine(entry.statusLine);
          http.Response.SetRawHeadersText(entry.rawHeaders);
          http.Response.ProcessHeaders();
          result = std::move(entry.body);
        }
      }
    }
  }
  if (!result.empty()) {
    http.HTML = result;
    return;
  }

  charSet = UpperText(charSet);
  method = UpperText(method);
  const UString savedContentType = http.Request.ContentType;
  http.URL = url;

  // A save file (not a lone cache name) receives the body as it arrives, however large.
  const bool base64 = saveFile.starts_with(u"base64:");
  const UString savePath = base64 ? saveFile.substr(7) : saveFile;
  std::optional<TBodyFile> file;
  if (method != u"HEAD" && !savePath.empty() && !savePath.starts_with(u":"))
    file.emplace(PathOfText(ExpandPath(savePath)));
  const THttpGet::BodySink toFile = [&file](std::string_view bytes) { return file->Append(bytes); };

  std::string& body = received_;
  body.clear();
  // A huge page's buffers are not kept for the next request.
  struct Trim {
    std::string& a;
    std::string& b;
    ~Trim() {
      constexpr std::size_t kKept = 4u << 20;
      if (a.capacity() > kKept) std::string().swap(a);
      if (b.capacity() > kKept) std::string().swap(b);
    }
  } trim{received_, inflated_};
  THttpOutcome outcome;
  if (method == u"HEAD") {
    outcome = http.Head(url);
    if (outcome == THttpOutcome::kFailed) throw EHttpError(http.LastErrorText());
    if (outcome == THttpOutcome::kOk && http.Response.ResponseCode >= 400)
      throw EHttpError(http.Response.ResponseText);
    return;
  }
  if (method != u"POST") {
    outcome = file ? http.Get(url, toFile) : http.Get(url, body);
  } else if (postPra.find(u"file:") == UString::npos &&
             AsciiLower(http.Request.ContentType) != u"multipart/form-data") {
    http.Request.ContentType = u"application/x-www-form-urlencoded";
    if (charSet == u"UTF-8") postPra = FormToCharset(postPra, u"utf-8");
    const std::string form = TextToAnsi(postPra);
    outcome = file ? http.Post(url, form, toFile) : http.Post(url, form, body);
  } else {
    TMsMultiPartFormDataStream stream;
    for (const UString& piece : SplitOn(postPra, u'&')) {
      const size_t eq = piece.find(u'=');
      if (eq == UString::npos) continue;
      const UString name = piece.substr(0, eq);
      const UString value = piece.substr(eq + 1);
      if (AsciiLower(value).starts_with(u"file:")) {
        const UString path = value.substr(5);
        std::error_code ec;
        if (!fs::is_regular_file(PathOfText(ExpandPath(path)), ec))
          throw EHttpError(u"post error:" + path + u" not exists!");
        try {
          stream.AddFile(name, path);
        } catch (const std::exception&) {
          // unreadable after all: sent without it, as a failed field would be
        }
      } else {
        stream.AddFormField(name, value);
      }
    }
    http.Request.ContentType = stream.ContentType();
    stream.Done();
    outcome = file ? http.Post(url, stream.Bytes(), toFile) : http.Post(url, stream.Bytes(), body);
  }
  http.Request.ContentType = savedContentType;

  // A stopped thread, a failure or a body cut short give nothing, and nothing is cached.
  if (Terminated() || outcome != THttpOutcome::kOk) return;

  const int code = http.Response.ResponseCode;
  if (code != 200 && code != 201 && code != 206) {
    result = AsciiToText(std::to_string(code));
    http.HTML = result;
    return;
  }
  if (file) {
    file->Finish(http.Response.ContentEncoding, base64);  // a failed save is not a failed request
    http.Format = BodyFormat(file->Head());
    if (file->Size() > http.MaxBodySize) {
      http.RecordFailure(THttpOutcome::kBodyTooLarge, kBodyTooLargeText);
      return;
    }
    if (file->Read(body)) DecodeBody(body, charSet, http.Response.CharSet, result);
    http.HTML = result;
    return;
  }
  if (DecompressBody(http.Response.ContentEncoding, body, http.MaxBodySize, inflated_) ==
      BodyInflate::kTooLarge) {
    http.RecordFailure(THttpOutcome::kBodyTooLarge, kBodyTooLargeText);
    return;
  }
  http.Format = BodyFormat(body);
  bool cacheable = true;
  if (base64) {
    body = Base64Unpadded(body);
    cacheable = false;
  }
  DecodeBody(body, charSet, http.Response.CharSet, result);
  // A lone cache name without a lifetime is not a file to write, and not a cache either.
  if (saveFile.empty() && cacheTime > 0 && cacheable && !plannedCacheFile.empty()) {
    WriteCacheFile(plannedCacheFile,
                   {http.URL, TrimText(http.Request.CustomHeadersText()),
                    http.Response.ResponseText, http.Response.RawHeadersText(), result});
  }
  http.HTML = result;
}

}  // namespace bv
