/*
 * Runs one HTTP request at a time on a libcurl easy handle driven through its own multi handle, so
 * the caller's thread polls the transfer and can stop it or time it out. Get, Post and Head all go
 * through Perform, which follows redirects by hand; each hop is a PerformOnce that applies the
 * options, resets the per-transfer state and calls RunTransfer. The static callbacks fill
 * Response, pass the final response's body to the current sink, and refresh lastActivity_ for the
 * read timeout. Disconnect may come from another thread, so it and the destructor share
 * wakeMutex_.
 */
#include "http/http_get.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "http/request_cookies.h"
#include "http/wire_text.h"
#include "text/charset.h"
#include "text/text_case.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

// Process-wide default body cap of 64 MiB (64 << 20 bytes); it is atomic, so any thread may change
// it.
std::atomic<std::size_t> gDefaultMaxBodySize{64u << 20};

// Short enough that a stop request seen only by polling still ends a transfer well within a
// second; Disconnect wakes the loop at once anyway.
constexpr int kPollIntervalMs = 200;

bool IsRedirectCode(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Returns the lower-cased text before the first colon, or the whole line when there is none:
// "X-Id: 5" gives "x-id".
UString NameOfHeader(UStringView line) {
  return AsciiLower(line.substr(0, std::min(line.find(u':'), line.size())));
}

}  // namespace

// Replaces the first custom header whose name matches without regard to ASCII case, keeping its
// position; appends a new line when none matches.
void THttpRequestHeaders::SetCustomHeader(UStringView name, UStringView value) {
  const UString key = AsciiLower(name);
  UString line = UString(name) + u": " + UString(value);
  for (UString& existing : CustomHeaders) {
    if (NameOfHeader(existing) == key) {
      existing = std::move(line);
      return;
    }
  }
  CustomHeaders.push_back(std::move(line));
}

UString THttpRequestHeaders::CustomHeadersText() const {
  UString text;
  for (const UString& line : CustomHeaders) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

// Splits on CR and LF alike and drops empty pieces, so "A: 1\r\nB: 2" gives two lines and the
// empty piece between CR and LF is skipped.
void THttpRequestHeaders::SetCustomHeadersText(UStringView text) {
  CustomHeaders.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == UStringView::npos) end = text.size();
    if (end > start) CustomHeaders.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::size_t THttpGet::DefaultMaxBodySize() {
  return gDefaultMaxBodySize.load();
}
void THttpGet::SetDefaultMaxBodySize(std::size_t bytes) {
  gDefaultMaxBodySize.store(bytes);
}

THttpGet::THttpGet() {
  EnsureCurlGlobalInit();
  multi_.reset(curl_multi_init());
  easy_.reset(curl_easy_init());
  CURL* e = easy_.get();
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");      // the automatic cookie store, in memory
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed by hand to collect cookies
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &THttpGet::HeaderCallback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &THttpGet::WriteCallback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &THttpGet::PrereqCallback);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &THttpGet::ProgressCallback);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
}

// Holding wakeMutex_ keeps a concurrent Disconnect from waking a multi handle while it is being
// freed.
THttpGet::~THttpGet() {
  std::lock_guard lock(wakeMutex_);
  easy_.reset();
  multi_.reset();
}

THttpOutcome THttpGet::Get(UStringView url, std::string& body) {
  body.clear();
  const std::size_t cap = MaxBodySize;
  bool tooLarge = false;
  BodySink sink = [&](std::string_view bytes) {
    // Refusing a chunk makes the write callback return 0, and libcurl ends the transfer with a
    // write error; the flag turns that into kBodyTooLarge below.
    if (body.size() + bytes.size() > cap) {
      tooLarge = true;
      return false;
    }
    const std::int64_t length = Response.ContentLength;
    // Reserves the announced length once, on the first chunk, and only when it fits under the cap.
    if (body.empty() && length > 0 && static_cast<std::uint64_t>(length) <= cap)
      body.reserve(static_cast<std::size_t>(length));
    body.append(bytes);
    return true;
  };
  THttpOutcome outcome = Perform(Method::kGet, url, {}, sink);
  // Replaces the receiver-stopped outcome that RunTransfer reported for the refused write with the
  // size failure, and drops the partial body.
  if (tooLarge) {
    body.clear();
    Fail(THttpOutcome::kBodyTooLarge, kBodyTooLargeText);
    outcome = lastOutcome_;
  }
  return outcome;
}

THttpOutcome THttpGet::Get(UStringView url, const BodySink& sink) {
  return Perform(Method::kGet, url, {}, sink);
}

THttpOutcome THttpGet::Post(UStringView url, std::string_view requestBody, std::string& body) {
  body.clear();
  const std::size_t cap = MaxBodySize;
  bool tooLarge = false;
  BodySink sink = [&](std::string_view bytes) {
    if (body.size() + bytes.size() > cap) {
      tooLarge = true;
      return false;
    }
    body.append(bytes);
    return true;
  };
  THttpOutcome outcome = Perform(Method::kPost, url, requestBody, sink);
  if (tooLarge) {
    body.clear();
    Fail(THttpOutcome::kBodyTooLarge, kBodyTooLargeText);
    outcome = lastOutcome_;
  }
  return outcome;
}

THttpOutcome THttpGet::Post(UStringView url, std::string_view requestBody, const BodySink& sink) {
  return Perform(Method::kPost, url, requestBody, sink);
}

THttpOutcome THttpGet::Head(UStringView url) {
  // Perform takes a sink by reference, so HEAD passes one that accepts and discards anything.
  static const BodySink kDiscard = [](std::string_view) { return true; };
  return Perform(Method::kHead, url, {}, kDiscard);
}

void THttpGet::Disconnect() {
  // The transfer loop and ProgressCallback both read abort_; the wakeup cuts short a poll that
  // would otherwise wait out its interval.
  abort_.store(true);
  std::lock_guard lock(wakeMutex_);
  if (multi_) curl_multi_wakeup(multi_.get());
}

std::vector<std::string> THttpGet::StoredCookies() const {
  std::vector<std::string> lines;
  curl_slist* list = nullptr;
  // libcurl hands back its own list of the cookie store's lines, and this function must free it.
  if (curl_easy_getinfo(easy_.get(), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
    for (curl_slist* at = list; at; at = at->next)
      lines.emplace_back(at->data);
    curl_slist_free_all(list);
  }
  return lines;
}

void THttpGet::Fail(THttpOutcome outcome, UStringView text) {
  lastOutcome_ = outcome;
  lastError_ = text;
}

THttpOutcome THttpGet::Perform(Method method, UStringView url, std::string_view requestBody,
                               const BodySink& sink) {
  // A disconnect between transfers only closes the connection; it must not cancel this one.
  abort_.store(false);
  lastOutcome_ = THttpOutcome::kOk;
  lastError_.clear();
  Response.Clear();
  URL = url;
  // hop counts the redirects followed so far. With RedirectMaximum 5, five redirects are followed
  // and a sixth redirect response fails.
  for (int hop = 0;; ++hop) {
    const THttpOutcome outcome = PerformOnce(method, AddressOnWire(URL), requestBody, sink);
    if (outcome != THttpOutcome::kOk) return outcome;
    if (!HandleRedirects || !IsRedirectCode(Response.ResponseCode) || Response.Location.empty())
      return outcome;
    if (hop >= RedirectMaximum) {
      Fail(THttpOutcome::kFailed, u"Maximum number of redirects exceeded");
      return lastOutcome_;
    }
    // Cookies from the redirect response are appended to Cookies, joined with "; ", before the
    // next hop.
    const UString cookies = ResponseCookies();
    Cookies = Cookies.empty() ? cookies : Cookies + u"; " + cookies;
    UString target = abspath(URL, Response.Location);
    // When OnRedirect refuses the target, the request ends with the redirect response as its
    // result.
    if (OnRedirect && !OnRedirect(target)) return outcome;
    URL = target;
    // Browsers turn a redirected POST into a GET except for 307 and 308.
    if (method == Method::kPost && Response.ResponseCode != 307 && Response.ResponseCode != 308) {
      method = Method::kGet;
      requestBody = {};
    }
  }
}

THttpOutcome THttpGet::PerformOnce(Method method, const std::string& url,
                                   std::string_view requestBody, const BodySink& sink) {
  CurlHeaderList headers;
  const std::string ownCookies = ApplyOptions(method, url, requestBody, headers);
  const ShadowedStoreCookies shadowed(easy_.get(), CookieNamesOf(ownCookies));
  Response.Clear();
  // The callbacks read and write this state during RunTransfer, so every hop starts from fresh
  // values; a workBegun_ left over from an earlier hop would suppress OnWorkBegin.
  sink_ = &sink;
  finalResponse_ = false;
  sinkRefused_ = false;
  workBegun_ = false;
  received_ = 0;
  lastProgress_ = -1;
  connected_ = false;
  readTimedOut_ = false;
  lastActivity_ = std::chrono::steady_clock::now();

  THttpOutcome outcome = RunTransfer();
  sink_ = nullptr;
  // Work events are reported only for the response that is kept. When no body arrived, OnWorkBegin
  // is still raised with the announced length before OnWorkEnd; a redirect or failure raises
  // OnWorkEnd only if the body had begun.
  if (outcome == THttpOutcome::kOk && method != Method::kHead &&
      !(HandleRedirects && IsRedirectCode(Response.ResponseCode) && !Response.Location.empty())) {
    if (!workBegun_ && OnWorkBegin) OnWorkBegin(Response.ContentLength);
    if (OnWorkEnd) OnWorkEnd();
  } else if (workBegun_ && OnWorkEnd) {
    OnWorkEnd();
  }
  return outcome;
}

std::string THttpGet::ApplyOptions(Method method, const std::string& url,
                                   std::string_view requestBody, CurlHeaderList& headers) {
  CURL* e = easy_.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   ProtocolVersion == u"1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  // The easy handle is reused for every hop, so each method sets the request kind afresh.
  switch (method) {
    case Method::kGet:
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      break;
    case Method::kHead:
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      break;
    case Method::kPost:
      curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size()));
      // libcurl does not copy POSTFIELDS, so requestBody must stay alive until the transfer ends;
      // Perform runs the transfer before returning.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, requestBody.data());
      break;
  }

  const auto add = [&](std::string_view name, const UString& value) {
    // An empty value removes a header libcurl would otherwise add on its own.
    headers.Append(std::string(name) + ":" + (value.empty() ? "" : " " + HeaderTextOnWire(value)));
  };
  add("Accept", Request.Accept);
  if (!Request.AcceptCharset.empty()) add("Accept-Charset", Request.AcceptCharset);
  if (!Request.AcceptEncoding.empty()) add("Accept-Encoding", Request.AcceptEncoding);
  if (!Request.AcceptLanguage.empty()) add("Accept-Language", Request.AcceptLanguage);
  add("User-Agent", Request.UserAgent);
  if (!Request.From.empty()) add("From", Request.From);
  if (!Request.Referer.empty()) add("Referer", Request.Referer);
  if (!Request.Connection.empty()) add("Connection", Request.Connection);
  if (method == Method::kPost) add("Content-Type", Request.ContentType);
  add("Expect", u"");  // no "100-continue" round trip before a POST body
  std::string ownCookies;
  // Custom lines without a colon are dropped. Cookie lines are pulled out and joined into one
  // cookie string, so "Cookie: a=1" and "Cookie: b=2" give "a=1; b=2".
  for (const UString& line : Request.CustomHeaders) {
    const size_t colon = line.find(u':');
    if (colon == UString::npos) continue;
    if (NameOfHeader(line) != u"cookie") {
      headers.Append(HeaderTextOnWire(line));
      continue;
    }
    const std::string pairs = HeaderTextOnWire(TrimText(UStringView(line).substr(colon + 1)));
    if (pairs.empty()) continue;
    if (!ownCookies.empty()) ownCookies += "; ";
    ownCookies += pairs;
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_COOKIE, ownCookies.empty() ? nullptr : ownCookies.c_str());

  std::string range;
  if (Request.RangeFirst >= 0) {
    range = std::to_string(Request.RangeFirst) + "-";
    if (Request.RangeLast >= 0) range += std::to_string(Request.RangeLast);
  }
  // RangeFirst 0 with RangeLast 255999 sends "0-255999". A negative RangeLast gives an open
  // "start-" range, and a negative RangeFirst clears any range.
  curl_easy_setopt(e, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());

  if (!AllowCookies) curl_easy_setopt(e, CURLOPT_COOKIELIST, "ALL");

  // An empty proxy also keeps libcurl from taking one from the environment.
  curl_easy_setopt(e, CURLOPT_PROXY, Proxy.Server.empty() ? "" : TextToUtf8(Proxy.Server).c_str());
  curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(Proxy.Port));
  const std::string user = TextToUtf8(Proxy.Username);
  const std::string pass = TextToUtf8(Proxy.Password);
  curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, user.empty() ? nullptr : user.c_str());
  curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, pass.empty() ? nullptr : pass.c_str());

  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(ConnectTimeout > 0 ? ConnectTimeout : 0));
  return ownCookies;
}

// Alternates curl_multi_perform and curl_multi_poll on the caller's thread, checks for a stop and
// for the read timeout between rounds, and then maps the result to an outcome and a text.
THttpOutcome THttpGet::RunTransfer() {
  CURLM* multi = multi_.get();
  CURL* easy = easy_.get();
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    Fail(THttpOutcome::kFailed, u"Cannot start the transfer");
    return lastOutcome_;
  }
  bool aborted = false;
  for (;;) {
    int running = 0;
    curl_multi_perform(multi, &running);
    if (running == 0) break;
    // StopRequested lets the owner end the transfer by polling, at the latest one poll interval
    // later, without calling Disconnect.
    if (abort_.load() || (StopRequested && StopRequested())) {
      aborted = true;
      break;
    }
    int waitMs = kPollIntervalMs;
    // Once connected, the read timeout counts from the last callback activity. For example,
    // ReadTimeout 1000 after 900 ms of silence shortens the wait to 100 ms, so the timeout fires
    // on time.
    if (connected_ && ReadTimeout > 0) {
      const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - lastActivity_)
                              .count();
      if (silent >= ReadTimeout) {
        readTimedOut_ = true;
        break;
      }
      waitMs = static_cast<int>(std::min<long long>(waitMs, ReadTimeout - silent));
    }
    curl_multi_poll(multi, nullptr, 0, std::max(waitMs, 1), nullptr);
  }

  CURLcode result = CURLE_OK;
  bool finished = false;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
      result = msg->data.result;
      finished = true;
    }
  }
  curl_multi_remove_handle(multi, easy);

  // A read timeout or an abort seen by the loop takes precedence over libcurl's code. A write
  // error counts as the receiver's refusal only when the sink said no.
  if (readTimedOut_) {
    Fail(THttpOutcome::kReadTimeout, u"Read timed out.");
  } else if (aborted || (!finished && abort_.load())) {
    Fail(THttpOutcome::kAborted, u"Connection closed gracefully.");
  } else if (result == CURLE_OK) {
    lastOutcome_ = THttpOutcome::kOk;
  } else if (result == CURLE_WRITE_ERROR && sinkRefused_) {
    Fail(THttpOutcome::kAborted, u"Transfer stopped by the receiver");
  } else if (result == CURLE_OPERATION_TIMEDOUT && !connected_) {
    Fail(THttpOutcome::kConnectTimeout, u"Connect timed out.");
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    Fail(THttpOutcome::kReadTimeout, u"Read timed out.");
  } else if (result == CURLE_ABORTED_BY_CALLBACK) {
    Fail(THttpOutcome::kAborted, u"Connection closed gracefully.");
  } else {
    // libcurl's fixed texts carry no address, user name, password or cookie.
    Fail(THttpOutcome::kFailed, AsciiToText(curl_easy_strerror(result)));
  }
  return lastOutcome_;
}

// Header lines arrive one per call, including the status line and the blank line that ends each
// block; returning n tells libcurl that all of them were taken.
size_t THttpGet::HeaderCallback(char* data, size_t size, size_t count, void* self) {
  auto* client = static_cast<THttpGet*>(self);
  const size_t n = size * count;
  client->lastActivity_ = std::chrono::steady_clock::now();
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  THttpResponse& r = client->Response;
  if (line.starts_with("HTTP/")) {
    // A new response (after "100 Continue" or a proxy's CONNECT answer) replaces the last.
    r.Clear();
    r.ResponseText = HeaderTextFromWire(line);
    const size_t space = line.find(' ');
    r.ResponseCode = space == std::string_view::npos ? -1 : std::atoi(line.data() + space + 1);
  } else if (line.empty()) {
    // The blank line ends a header block, so the collected lines are processed once per response.
    r.ProcessHeaders();
  } else if ((line.front() == ' ' || line.front() == '\t') && !r.RawHeaders.empty()) {
    r.RawHeaders.back() += HeaderTextFromWire(line);  // folded continuation line
  } else {
    r.RawHeaders.push_back(HeaderTextFromWire(line));
  }
  return n;
}

// The first body bytes decide whether this response is the final one. A redirect that will be
// followed has its body swallowed without reaching the sink or the work events.
size_t THttpGet::WriteCallback(char* data, size_t size, size_t count, void* self) {
  auto* client = static_cast<THttpGet*>(self);
  const size_t n = size * count;
  client->lastActivity_ = std::chrono::steady_clock::now();
  if (!client->workBegun_) {
    const THttpResponse& r = client->Response;
    client->finalResponse_ =
        !(client->HandleRedirects && IsRedirectCode(r.ResponseCode) && !r.Location.empty());
    if (!client->finalResponse_) return n;  // a redirect's body is not wanted
    client->workBegun_ = true;
    if (client->OnWorkBegin) client->OnWorkBegin(r.ContentLength);
  }
  if (!client->finalResponse_) return n;
  if (client->sink_ && !(*client->sink_)(std::string_view(data, n))) {
    client->sinkRefused_ = true;
    // Returning 0 makes libcurl stop with CURLE_WRITE_ERROR, which RunTransfer reports as a
    // transfer stopped by the receiver.
    return 0;
  }
  client->received_ += static_cast<std::int64_t>(n);
  if (client->OnWork) client->OnWork(client->received_);
  return n;
}

// Runs once the connection is ready and before the request is sent. From here on the read timeout
// applies, and a libcurl timeout counts as a read timeout instead of a connect timeout.
int THttpGet::PrereqCallback(void* self, char*, char*, int, int) {
  auto* client = static_cast<THttpGet*>(self);
  client->connected_ = true;
  client->lastActivity_ = std::chrono::steady_clock::now();
  if (client->OnConnected) client->OnConnected();
  return CURL_PREREQFUNC_OK;
}

int THttpGet::ProgressCallback(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                               curl_off_t ulnow) {
  auto* client = static_cast<THttpGet*>(self);
  // Only a change in the bytes moved counts as activity, because libcurl calls this regularly even
  // when nothing arrives.
  const std::int64_t moved = static_cast<std::int64_t>(dlnow + ulnow);
  if (moved != client->lastProgress_) {
    client->lastProgress_ = moved;
    client->lastActivity_ = std::chrono::steady_clock::now();
  }
  // A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, so a Disconnect reaches
  // libcurl even in the middle of a perform.
  return client->abort_.load() ? 1 : 0;
}

}  // namespace bv
