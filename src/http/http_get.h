// The HTTP client of a runner: one libcurl easy handle with the request settings scripts see,
// the response of the last transfer, manual redirects (to collect their cookies) and an abort
// that works from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/ustring.h"
#include "http/curl_handles.h"
#include "http/http_response.h"

namespace bv {

inline constexpr std::u16string_view kDefaultUserAgent =
    u"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/534.30 (KHTML, like Gecko) "
    u"Chrome/12.0.742.16 Safari/534.30";

// The request side of the client; the defaults are the client's defaults.
struct THttpRequestHeaders {
  UString Accept = u"*/*";
  UString AcceptCharset;
  UString AcceptEncoding = u"gzip";
  UString AcceptLanguage;
  UString UserAgent = UString(kDefaultUserAgent);
  UString ContentType;
  UString From;
  UString Referer;
  UString Connection = u"Keep-Alive";
  // Extra header lines "Name: value", sent after the fields above.
  std::vector<UString> CustomHeaders;
  // A byte range "first-last"; last -1 means to the end; first -1 means no range.
  std::int64_t RangeFirst = -1;
  std::int64_t RangeLast = -1;

  // Replaces the custom header of that name (ignoring case), or adds it.
  void SetCustomHeader(UStringView name, UStringView value);
  // Each custom header line followed by CR LF.
  UString CustomHeadersText() const;
  void SetCustomHeadersText(UStringView text);
};

// The system's HTTP proxy ("" and 0 when none is configured).
struct SystemProxySetting {
  UString host;
  UString port = u"0";
};
SystemProxySetting SystemProxy();
// Reads a proxy text: "host:port", "http=host:port;https=..." or "http://host:port/".
SystemProxySetting ParseProxyText(UStringView text);

struct THttpProxy {
  UString Server;
  int Port = 0;
  UString Username;
  UString Password;
  void Clear() { *this = THttpProxy(); }
};

// How a transfer ended, apart from the response code.
enum class THttpOutcome {
  kOk,              // a complete response arrived (any status)
  kConnectTimeout,  // no connection within ConnectTimeout
  kReadTimeout,     // no data for ReadTimeout
  kAborted,         // Disconnect or the stop signal ended it
  kBodyTooLarge,    // the body passed MaxBodySize
  kFailed,          // any other failure (refused, reset, malformed URL, ...)
};

// The error text of a body past MaxBodySize.
inline constexpr std::u16string_view kBodyTooLargeText = u"Response body too large";

class THttpGet {
 public:
  THttpGet();
  ~THttpGet();
  THttpGet(const THttpGet&) = delete;
  THttpGet& operator=(const THttpGet&) = delete;

  // Address of the current request; after redirects, the final address.
  UString URL;
  // Decoded text of the last response (set by the request operation).
  UString HTML;
  // Content kind of the last body ("HTML" when unrecognised).
  UString Format;
  // Cookie pairs collected from responses that redirected.
  UString Cookies;

  THttpRequestHeaders Request;
  THttpResponse Response;
  THttpProxy Proxy;

  bool HandleRedirects = true;
  int RedirectMaximum = 15;
  bool AllowCookies = true;
  UString ProtocolVersion = u"1.1";  // "1.0" or "1.1"
  bool KeepOrigProtocol = true;
  // When on, characters that may not stand in an address are percent-encoded before sending.
  bool ForceEncodeParams = false;
  int ConnectTimeout = 300000;  // ms; 0 or less waits without limit
  int ReadTimeout = 300000;     // ms of silence; 0 or less waits without limit
  // Ceiling of a body kept in memory; a longer body ends the transfer (kBodyTooLarge).
  std::size_t MaxBodySize = DefaultMaxBodySize();

  static std::size_t DefaultMaxBodySize();
  static void SetDefaultMaxBodySize(std::size_t bytes);

  // Transfer events, called on the transferring thread.
  std::function<void(std::int64_t expected)> OnWorkBegin;
  std::function<void(std::int64_t soFar)> OnWork;
  std::function<void()> OnWorkEnd;
  std::function<void()> OnConnected;
  // The redirect target (already resolved) may be changed; returning false stops following.
  std::function<bool(UString& target)> OnRedirect;
  // Polled during transfers; true aborts (the owning thread's stop flag).
  std::function<bool()> StopRequested;

  // Receives body bytes of a final (non-redirect) response; false aborts the transfer.
  using BodySink = std::function<bool(std::string_view bytes)>;

  THttpOutcome Get(UStringView url, std::string& body);
  THttpOutcome Get(UStringView url, const BodySink& sink);
  THttpOutcome Post(UStringView url, std::string_view requestBody, std::string& body);
  THttpOutcome Post(UStringView url, std::string_view requestBody, const BodySink& sink);
  THttpOutcome Head(UStringView url);

  // Use false clears the proxy. An address "host:port" sets it with the user and password; an
  // empty address takes the system's HTTP proxy. Throws EHttpError for a port that is not a number.
  void SetProxy(bool use, UStringView address, UStringView user, UStringView pass);

  // Aborts a transfer in progress; safe from any thread. The next request connects afresh.
  void Disconnect();

  // The cookie pairs of the last response.
  UString ResponseCookies() const { return ResponseCookiesOf(Response.RawHeadersText()); }
  // Every cookie of the automatic store, in Netscape cookie-file lines.
  std::vector<std::string> StoredCookies() const;

  THttpOutcome LastOutcome() const { return lastOutcome_; }
  // A short description of the last failure; never holds credentials or cookies.
  const UString& LastErrorText() const { return lastError_; }
  // Records a failure found after the transfer, such as a body that inflates past the cap.
  void RecordFailure(THttpOutcome outcome, UStringView text) { Fail(outcome, text); }

 private:
  enum class Method { kGet, kPost, kHead };
  THttpOutcome Perform(Method method, UStringView url, std::string_view requestBody,
                       const BodySink& sink);
  THttpOutcome PerformOnce(Method method, const std::string& url, std::string_view requestBody,
                           const BodySink& sink);
  // Returns the request's own cookie pairs, which go out with the store's in one line.
  std::string ApplyOptions(Method method, const std::string& url, std::string_view requestBody,
                           CurlHeaderList& headers);
  THttpOutcome RunTransfer();
  void Fail(THttpOutcome outcome, UStringView text);

  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
  static int PrereqCallback(void* self, char*, char*, int, int);
  static int ProgressCallback(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                              curl_off_t ulnow);

  CurlMultiPtr multi_;
  CurlEasyPtr easy_;
  std::atomic<bool> abort_{false};
  std::mutex wakeMutex_;  // keeps the multi handle alive while another thread wakes it

  // Per-transfer state.
  const BodySink* sink_ = nullptr;
  bool finalResponse_ = false;
  bool sinkRefused_ = false;
  bool workBegun_ = false;
  std::int64_t received_ = 0;
  std::int64_t lastProgress_ = -1;
  std::chrono::steady_clock::time_point lastActivity_;
  bool connected_ = false;
  bool readTimedOut_ = false;

  THttpOutcome lastOutcome_ = THttpOutcome::kOk;
  UString lastError_;
};

}  // namespace bv
