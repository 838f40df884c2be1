// THttpGet against the local server: defaults, headers, cookies, redirects, proxy, time-outs,
// aborts and the failures that must end quickly with a neutral result.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "http/http_get.h"
#include "http/test_server.h"
#include "text/base64.h"

namespace bv {
namespace {

using testing::TestServer;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot make a request look faster or
// slower than it was; the time-limit checks below compare this value with bounds such as 1.0 or
// 2.0 seconds.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool HasLine(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

// A loopback socket that listens but never accepts; once its queue is full, connects hang.
class FullListener {
 public:
  // Binding to port 0 lets the kernel pick a free loopback port, and getsockname reads that port
  // back. The four non-blocking connects then fill the accept queue, which nothing ever drains, so
  // a later blocking connect to this port gets no slot and stays pending until the client's own
  // connect time-out ends it.
  FullListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // A backlog of 0 asks for the smallest accept queue, so a few filler connections are enough to
    // fill it.
    listen(fd_, 0);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    for (int& filler : fillers_) {
      filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    // Gives the filler handshakes time to settle into the queue before a test connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Closes the fillers before the listener that their connections point at.
  ~FullListener() {
    for (int filler : fillers_)
      close(filler);
    close(fd_);
  }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  int fillers_[4] = {-1, -1, -1, -1};
};

// A port on which nothing listens.
int ClosedPort() {
  // Binds port 0 to get a free port number, then closes the socket so nothing listens there. A
  // connect to that port is then refused at once instead of hanging.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

TEST(HttpGet, SendsTheDefaultHeadersAndReadsTheResponseFields) {
  TestServer server;
  THttpGet http;
  std::string body;
  ASSERT_EQ(http.Get(server.UrlText("/echo?x=1"), body), THttpOutcome::kOk);
  // The first request keeps the default Accept-Encoding, so the server compresses and reports
  // gzip.
  EXPECT_EQ(http.Response.ContentEncoding, u"gzip");  // the server compresses on request
  EXPECT_EQ(server.Requests().at(0).headers.find("Accept-Encoding")->second, "gzip");
  // With no Accept-Encoding the echo comes back uncompressed, and its text can be compared line by
  // line.
  http.Request.AcceptEncoding.clear();
  ASSERT_EQ(http.Get(server.UrlText("/echo?x=1"), body), THttpOutcome::kOk);
  EXPECT_EQ(http.Response.ResponseCode, 200);
  EXPECT_EQ(http.Response.ResponseText, u"HTTP/1.1 200 OK");
  EXPECT_EQ(http.Response.ContentType, u"text/plain");
  EXPECT_EQ(http.Response.CharSet, u"utf-8");
  // ContentLength equals the size of the body that was handed back.
  EXPECT_EQ(http.Response.ContentLength, static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(http.URL, server.UrlText("/echo?x=1"));
  EXPECT_TRUE(body.starts_with("GET /echo?x=1\n")) << body;
  EXPECT_TRUE(HasLine(body, "Accept: */*")) << body;
  EXPECT_TRUE(HasLine(body, "Connection: Keep-Alive")) << body;
  EXPECT_TRUE(HasLine(body, "User-Agent: " + TextToUtf8(kDefaultUserAgent))) << body;
  // These are the defaults. The tests below set 300 in the same unit to end a request well within
  // a second.
  EXPECT_EQ(http.ConnectTimeout, 300000);
  EXPECT_EQ(http.ReadTimeout, 300000);
  EXPECT_EQ(http.ProtocolVersion, u"1.1");
  EXPECT_TRUE(http.HandleRedirects);
  EXPECT_TRUE(http.AllowCookies);
}

TEST(HttpGet, SendsRequestFieldsCustomHeadersAsAsciiAndPostBodies) {
  TestServer server;
  THttpGet http;
  http.Request.AcceptEncoding.clear();
  http.Request.Referer = u"http://127.0.0.1/from";
  http.Request.AcceptLanguage = u"zh-cn";
  http.Request.UserAgent = u"agent/1";
  http.Request.ContentType = u"application/x-www-form-urlencoded";
  http.Request.SetCustomHeader(u"X-Token", u"abc");
  http.Request.SetCustomHeader(u"x-token", u"def");  // replaces, ignoring case
  // The value holds non-ASCII characters and a CR LF that would start a new header line if it were
  // sent as it stands.
  http.Request.SetCustomHeader(u"X-Name", u"\u4E2D\u6587\r\nX-Evil: 1");
  std::string body;
  ASSERT_EQ(http.Post(server.UrlText("/echo"), "a=1&b=2", body), THttpOutcome::kOk);
  EXPECT_TRUE(body.starts_with("POST /echo\n")) << body;
  EXPECT_TRUE(HasLine(body, "Referer: http://127.0.0.1/from")) << body;
  EXPECT_TRUE(HasLine(body, "Accept-Language: zh-cn")) << body;
  EXPECT_TRUE(HasLine(body, "User-Agent: agent/1")) << body;
  EXPECT_TRUE(HasLine(body, "Content-Type: application/x-www-form-urlencoded")) << body;
  EXPECT_TRUE(HasLine(body, "x-token: def")) << body;
  EXPECT_TRUE(HasLine(body, "X-Name: ??  X-Evil: 1")) << body;
  EXPECT_EQ(body.find("Expect:"), std::string::npos);
  EXPECT_EQ(server.LastPostBody(), "a=1&b=2");
  // The stored text keeps the caller's characters unchanged, with CR LF after each header; only
  // the copy sent on the wire is reduced to ASCII. The X-Token entry has become "x-token" because
  // the later call replaced it.
  EXPECT_EQ(http.Request.CustomHeadersText(),
            u"x-token: def\r\nX-Name: \u4E2D\u6587\r\nX-Evil: 1\r\n");
}

TEST(HttpGet, FollowsRedirectsCollectingTheirCookies) {
  TestServer server;
  // /r1 sets cookie a and gives a relative 302 to /r2. /r2 sets cookie b and gives an absolute 301
  // to /cookies, which echoes the cookies it received.
  server.Server().Get("/r1", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "a=1; path=/");
    res.set_redirect("/r2", 302);
  });
  server.Server().Get("/r2", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "b=2; path=/");
    res.set_redirect(server.Url("/cookies"), 301);
  });
  THttpGet http;
  http.Request.AcceptEncoding.clear();
  UString seen;
  // The callback gets each redirect target once, already resolved to a full URL, and returning
  // true lets the client follow it.
  http.OnRedirect = [&](UString& target) {
    seen += target + u"|";
    return true;
  };
  std::string body;
  ASSERT_EQ(http.Get(server.UrlText("/r1"), body), THttpOutcome::kOk);
  EXPECT_EQ(http.Response.ResponseCode, 200);
  EXPECT_EQ(http.URL, server.UrlText("/cookies"));
  EXPECT_EQ(seen, server.UrlText("/r2") + u"|" + server.UrlText("/cookies") + u"|");
  // Cookies holds the pairs from every hop in order, in exactly this joined form.
  EXPECT_EQ(http.Cookies, u"a=1; ; b=2; ");
  // The automatic store sent both.
  EXPECT_TRUE(body == "a=1; b=2" || body == "b=2; a=1") << body;
  // The automatic store keeps one entry per cookie, here a and b.
  EXPECT_EQ(http.StoredCookies().size(), 2u);

  // Without following, the redirect itself is the response.
  THttpGet still;
  // Without following, the response is the 302 itself, and ResponseCookies reports only that hop's
  // cookie.
  still.HandleRedirects = false;
  ASSERT_EQ(still.Get(server.UrlText("/r1"), body), THttpOutcome::kOk);
  EXPECT_EQ(still.Response.ResponseCode, 302);
  EXPECT_EQ(still.ResponseCookies(), u"a=1; ");

  // With the store off, nothing is sent back.
  THttpGet plain;
  plain.Request.AcceptEncoding.clear();
  // With AllowCookies off, no Cookie line is sent, so /cookies echoes an empty body.
  plain.AllowCookies = false;
  ASSERT_EQ(plain.Get(server.UrlText("/r1"), body), THttpOutcome::kOk);
  EXPECT_EQ(body, "");
}

// The Cookie lines a request carried, each as its sorted pairs.
std::vector<std::vector<std::string>> CookieLinesOf(const std::string& echoed) {
  // A lowercased copy is used only to find "cookie:" in any case. Values are cut from the original
  // text, so their case is kept. The two strings have equal lengths, so positions match.
  std::string lower = echoed;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<std::vector<std::string>> lines;
  size_t at = 0;
  while ((at = lower.find("\ncookie: ", at)) != std::string::npos) {
    // Nine is the length of "\ncookie: ".
    at += 9;
    const std::string value = echoed.substr(at, echoed.find('\n', at) - at);
    std::vector<std::string> pairs;
    // Using <= lets the piece after the last ';' be read. For example, "a=mine; b=store; c=3"
    // gives "a=mine", "b=store" and "c=3". Leading spaces are trimmed and empty pieces dropped.
    for (size_t start = 0; start <= value.size();) {
      size_t end = value.find(';', start);
      if (end == std::string::npos) end = value.size();
      std::string pair = value.substr(start, end - start);
      pair.erase(0, pair.find_first_not_of(' '));
      if (!pair.empty()) pairs.push_back(pair);
      start = end + 1;
    }
    // Sorting makes the check independent of whether stored or own cookies come first.
    std::sort(pairs.begin(), pairs.end());
    lines.push_back(pairs);
  }
  return lines;
}

TEST(HttpGet, RequestCookiesJoinTheStoredOnesInOneLine) {
  TestServer server;
  server.Server().Get("/set", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "a=store; path=/");
    res.set_header("Set-Cookie", "b=store; path=/");
  });
  using Pairs = std::vector<std::string>;
  // sent is what the request carried; storedAfter is what a later request without custom headers
  // sends.
  struct Case {
    const char* name;
    std::vector<UString> customHeaders;
    std::string path;
    Pairs sent;
    Pairs storedAfter;  // what a later plain request sends
  };
  // A caller's own Cookie lines are merged with the stored cookies into one line, and an own value
  // replaces a stored one of the same name. Several own lines are merged too, whatever the case of
  // "Cookie". Own cookies never enter the store. A Set-Cookie in the response still updates the
  // store.
  const Case cases[] = {
      {"no own cookie", {}, "/echo", {"a=store", "b=store"}, {"a=store", "b=store"}},
      {"another name",
       {u"Cookie: c=mine"},
       "/echo",
       {"a=store", "b=store", "c=mine"},
       {"a=store", "b=store"}},
      {"own value wins",
       {u"cookie: a=mine; c=3"},
       "/echo",
       {"a=mine", "b=store", "c=3"},
       {"a=store", "b=store"}},
      {"two own lines",
       {u"Cookie: b=x", u"X-Other: 1", u"COOKIE: d=4"},
       "/echo",
       {"a=store", "b=x", "d=4"},
       {"a=store", "b=store"}},
      {"response replaces",
       {u"Cookie: a=mine"},
       "/redirect?cookie=a%3Dnew&to=%2Fecho",
       {"a=mine", "b=store"},
       {"a=new", "b=store"}},
  };
  for (const Case& c : cases) {
    THttpGet http;
    http.Request.AcceptEncoding.clear();
    std::string body;
    // Each case starts from a fresh client whose store is filled with a and b by /set.
    ASSERT_EQ(http.Get(server.UrlText("/set"), body), THttpOutcome::kOk);
    http.Request.CustomHeaders = c.customHeaders;
    ASSERT_EQ(http.Get(server.UrlText(c.path), body), THttpOutcome::kOk) << c.name;
    // Exactly one Cookie line is expected, however many own lines were given.
    EXPECT_EQ(CookieLinesOf(body), std::vector<Pairs>{c.sent}) << c.name << "\n" << body;
    http.Request.CustomHeaders.clear();
    ASSERT_EQ(http.Get(server.UrlText("/echo"), body), THttpOutcome::kOk);
    EXPECT_EQ(CookieLinesOf(body), std::vector<Pairs>{c.storedAfter}) << c.name << "\n" << body;
  }

  // A request that never reached a server keeps the stored cookies too.
  THttpGet http;
  http.Request.AcceptEncoding.clear();
  std::string body;
  ASSERT_EQ(http.Get(server.UrlText("/set"), body), THttpOutcome::kOk);
  http.Request.CustomHeaders = {u"Cookie: a=mine"};
  const UString refused = u"http://127.0.0.1:" + AsciiToText(std::to_string(ClosedPort())) + u"/";
  EXPECT_EQ(http.Get(refused, body), THttpOutcome::kFailed);
  http.Request.CustomHeaders.clear();
  ASSERT_EQ(http.Get(server.UrlText("/echo"), body), THttpOutcome::kOk);
  EXPECT_EQ(CookieLinesOf(body), (std::vector<Pairs>{{"a=store", "b=store"}})) << body;
}

TEST(HttpGet, ResponseCookiesKeepsTheLastPairOfEachName) {
  // The header name matches in any case. The later a=3 replaces a=1 but keeps a's first place.
  // Each pair ends with "; ", and attributes such as path and HttpOnly are dropped.
  EXPECT_EQ(ResponseCookiesOf(u"Server: x\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2; "
                              u"HttpOnly\r\nset-cookie: a=3; path=/\r\n"),
            u"a=3; b=2; ");
  EXPECT_EQ(ResponseCookiesOf(u"Content-Type: text/html\r\n"), u"");
  // A pair without ";" is not a pair.
  EXPECT_EQ(ResponseCookiesOf(u"Set-Cookie: lone=1\r\n"), u"");
}

TEST(HttpGet, SendsThroughTheProxyWithItsCredentials) {
  // The test server plays the proxy, so the request it receives shows what the client sent.
  TestServer proxy;
  THttpGet http;
  http.Proxy.Server = u"127.0.0.1";
  http.Proxy.Port = proxy.Port();
  http.Proxy.Username = u"user";
  http.Proxy.Password = u"s3cret";
  // The target port is closed, so any request that arrives can only have come through the proxy.
  const int unused = ClosedPort();
  const UString target = u"http://127.0.0.1:" + AsciiToText(std::to_string(unused)) + u"/echo";
  std::string body;
  http.Get(target, body);
  const auto seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // Through a proxy the request line carries the absolute URL rather than only the path.
  EXPECT_EQ(seen[0].path.find("http://127.0.0.1:"), 0u) << seen[0].path;
  const auto auth = seen[0].headers.find("Proxy-Authorization");
  ASSERT_NE(auth, seen[0].headers.end());
  // The credentials are sent as "user:password" in base64 after "Basic ".
  EXPECT_EQ(auth->second, "Basic " + base64encode("user:s3cret"));

  // Cleared, the request goes straight to the (closed) port.
  http.Proxy.Clear();
  // With the proxy cleared, the client connects straight to the closed port and fails, and the
  // proxy receives no second request.
  EXPECT_EQ(http.Get(target, body), THttpOutcome::kFailed);
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST(HttpGet, FailuresEndQuicklyWithoutLeakingSecrets) {
  TestServer server;
  struct Case {
    const char* name;
    UString url;
    THttpOutcome outcome;
  };
  const int closed = ClosedPort();
  const Case cases[] = {
      {"refused", u"http://127.0.0.1:" + AsciiToText(std::to_string(closed)) + u"/x",
       THttpOutcome::kFailed},
      {"malformed", u"http://[::1/x", THttpOutcome::kFailed},
      {"not an address", u"no address at all", THttpOutcome::kFailed},
      {"other scheme", u"file:///etc/hostname", THttpOutcome::kFailed},
      {"dropped mid-body", server.UrlText("/drop"), THttpOutcome::kFailed},
  };
  for (const Case& c : cases) {
    THttpGet http;
    // Both the cookie and the proxy password contain "secret", and the error text checked below
    // must contain neither.
    http.Request.SetCustomHeader(u"Cookie", u"session=cookie-secret");
    http.Proxy.Username = u"user";
    http.Proxy.Password = u"proxy-secret";
    std::string body;
    const auto start = Clock::now();
    EXPECT_EQ(http.Get(c.url, body), c.outcome) << c.name;
    // None of these failures may wait for the five-minute default time-outs.
    EXPECT_LT(SecondsSince(start), 2.0) << c.name;
    EXPECT_FALSE(http.LastErrorText().empty()) << c.name;
    EXPECT_EQ(http.LastErrorText().find(u"secret"), UString::npos) << c.name;
  }
}

TEST(HttpGet, ReadAndConnectTimeOutsEndTheRequest) {
  TestServer server;
  THttpGet http;
  http.ReadTimeout = 300;
  std::string body;
  auto start = Clock::now();
  // The slow route sends nothing before the delay, so no status arrives and ResponseCode stays -1.
  EXPECT_EQ(http.Get(server.UrlText("/slow?ms=3000"), body), THttpOutcome::kReadTimeout);
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_EQ(http.Response.ResponseCode, -1);

  // Silence in the middle of a body counts too.
  start = Clock::now();
  EXPECT_EQ(http.Get(server.UrlText("/stall?ms=3000"), body), THttpOutcome::kReadTimeout);
  EXPECT_LT(SecondsSince(start), 1.0);
  // On the stall route the headers have already arrived, so the status is known even though the
  // body times out.
  EXPECT_EQ(http.Response.ResponseCode, 200);

  FullListener full;
  THttpGet connecting;
  connecting.ConnectTimeout = 300;
  start = Clock::now();
  // The full listener's queue leaves the connect pending, so the 300 connect time-out decides the
  // outcome.
  EXPECT_EQ(
      connecting.Get(u"http://127.0.0.1:" + AsciiToText(std::to_string(full.Port())) + u"/", body),
      THttpOutcome::kConnectTimeout);
  EXPECT_LT(SecondsSince(start), 1.0);
}

TEST(HttpGet, DisconnectFromAnotherThreadAbortsMidBody) {
  TestServer server;
  THttpGet http;
  http.Request.AcceptEncoding.clear();
  std::int64_t seenBytes = 0;
  // OnWork receives the running count of body bytes received so far.
  http.OnWork = [&](std::int64_t soFar) { seenBytes = soFar; };
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Disconnect runs on another thread while Get is blocked reading the body.
    http.Disconnect();
  });
  std::string body;
  const auto start = Clock::now();
  EXPECT_EQ(http.Get(server.UrlText("/stall?ms=5000"), body), THttpOutcome::kAborted);
  const double took = SecondsSince(start);
  stopper.join();
  // The lower bound shows the abort came from Disconnect at 300 ms, not from an early failure.
  EXPECT_GT(took, 0.25);
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(seenBytes, 7);  // "partial" arrived before the abort

  // The client stays usable.
  EXPECT_EQ(http.Get(server.UrlText("/page?size=10"), body), THttpOutcome::kOk);
  EXPECT_EQ(body.size(), 10u);
}

TEST(HttpGet, CapsTheBodyKeptInMemory) {
  TestServer server;
  THttpGet http;
  http.Request.AcceptEncoding.clear();
  // 1 << 20 is 1048576 bytes. The endless route never ends its body, so only this cap stops the
  // read.
  http.MaxBodySize = 1 << 20;
  std::string body;
  const auto start = Clock::now();
  EXPECT_EQ(http.Get(server.UrlText("/endless"), body), THttpOutcome::kBodyTooLarge);
  EXPECT_LT(SecondsSince(start), 2.0);
  // A body over the cap is discarded rather than returned cut short.
  EXPECT_TRUE(body.empty());
}

TEST(HttpGet, HeadGivesTheLengthWithoutABody) {
  TestServer server;
  THttpGet http;
  http.Request.AcceptEncoding.clear();
  int workEvents = 0;
  http.OnWork = [&](std::int64_t) { ++workEvents; };
  // ContentLength comes from the header alone. No body is read, so OnWork is never called.
  ASSERT_EQ(http.Head(server.UrlText("/page?size=1234")), THttpOutcome::kOk);
  EXPECT_EQ(http.Response.ResponseCode, 200);
  EXPECT_EQ(http.Response.ContentLength, 1234);
  EXPECT_EQ(workEvents, 0);
  // An error status is still a completed exchange, so the outcome is kOk and the code is kept.
  ASSERT_EQ(http.Head(server.UrlText("/status/404")), THttpOutcome::kOk);
  EXPECT_EQ(http.Response.ResponseCode, 404);
}

TEST(HttpGet, ProtocolVersionOneZeroIsSent) {
  TestServer server;
  THttpGet http;
  http.ProtocolVersion = u"1.0";
  std::string body;
  ASSERT_EQ(http.Get(server.UrlText("/echo"), body), THttpOutcome::kOk);
  // The version set on the client appears in the request line that the server received.
  EXPECT_EQ(server.Requests().at(0).version, "HTTP/1.0");
}

}  // namespace
}  // namespace bv
