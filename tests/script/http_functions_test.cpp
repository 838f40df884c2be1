// The HTTP functions and the ThttpGet class as scripts use them, against the local server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "http/http_get.h"
#include "http/test_server.h"
#include "run_harness.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using testing::RunOutcome;
using testing::TestServer;

std::vector<UString> Lines(std::initializer_list<const char16_t*> lines) {
  return std::vector<UString>(lines.begin(), lines.end());
}

// Runs scripts against a local TestServer, in a per-test folder that is emptied before and after
// each test.
class HostHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bv_host_http_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Emptying the folder first keeps a previous crashed run's files out of the cache and download
    // checks.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The /gbk route states its charset only in the Content-Type header, so the request with no
    // charset argument must read it from there.
    server_.Server().Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<p>\xD6\xD0\xCE\xC4</p>", "text/html; charset=gbk");
    });
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a js script in which "@" stands for the server's address and "$DIR" for the test
  // folder.
  RunOutcome Run(const std::string& body) {
    std::string text = "#language js\r\n" + body;
    for (size_t at; (at = text.find('@')) != std::string::npos;)
      text.replace(at, 1, server_.Url(""));
    for (size_t at; (at = text.find("$DIR")) != std::string::npos;)
      text.replace(at, 4, dir_.string());
    return testing::RunScript(Utf8ToText(text));
  }

  TestServer server_;
  fs::path dir_;
};

bool Has(const UString& text, std::u16string_view part) {
  return text.find(part) != UString::npos;
}

TEST_F(HostHttp, RequestFunctionsAndTheirNullArguments) {
  server_.SetFile("h.bin", {std::make_shared<std::string>(testing::PatternBytes(1234))});
  // The fifth line reads _Get members after httphead, which returns an empty body, giving
  // "|200|1234". httpget of null and of a 404 both give empty text. A 500 on httphead throws into
  // the script's catch instead of returning.
  RunOutcome o = Run(
      "echo(httpget('@/gbk', 'GBK'));\r\n"
      "echo(httpget('@/gbk'));\r\n"  // CHECK: the header's charset
      "echo(httppost('@/echo', 'UTF-8', 'a=1&b=2'));\r\n"
      "echo(down('@/echo(POST)x=y', null, null, null, null, null));\r\n"
      "echo(httphead('@/files/h.bin') + '|' + _Get.ResponseCode + '|' + _Get.ContentLength);\r\n"
      "echo(httpget(null) + '|' + httpget('@/status/404'));\r\n"
      "try { httphead('@/status/500'); echo('no error'); } catch (e) { echo('head failed'); }\r\n");
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  ASSERT_EQ(o.output.size(), 7u);
  EXPECT_EQ(o.output[0], u"<p>\u4E2D\u6587</p>");
  EXPECT_EQ(o.output[1], u"<p>\u4E2D\u6587</p>");
  EXPECT_EQ(o.output[2].rfind(u"POST /echo\n", 0), 0u);
  EXPECT_TRUE(o.output[2].ends_with(u"\na=1&b=2&"));  // UTF-8 forms end with "&"
  EXPECT_EQ(o.output[3].rfind(u"POST /echo\n", 0), 0u);
  EXPECT_TRUE(o.output[3].ends_with(u"\nx=y"));
  EXPECT_EQ(o.output[4], u"|200|1234");
  EXPECT_EQ(o.output[5], u"|404");
  EXPECT_EQ(o.output[6], u"head failed");
}

TEST_F(HostHttp, DownloadsCacheSweepAndAFreshClient) {
  server_.SetFile("big.bin", {std::make_shared<std::string>(testing::PatternBytes(300000))});
  // The second line shows that a null URL or a null target gives empty text. The two cached
  // httpget calls use the same key, ':pages' and 3600, so the second is served from the cache.
  // deletecache with 0 empties the folder. cleardowncache resets the user agent and extra headers
  // before the final echo.
  RunOutcome o =
      Run("echo(httpdownload('@/files/big.bin', '$DIR/got/big.bin'));\r\n"
          "echo(httpdownload(null, '$DIR/x') + '|' + httpdownload('@/files/big.bin', null));\r\n"
          "_Get.CacheDir = '$DIR/cache/';\r\n"
          "var a = httpget('@/page?size=100', 'CHECK', ':pages', 3600);\r\n"
          "var b = httpget('@/page?size=100', 'CHECK', ':pages', 3600);\r\n"
          "echo((a == b) + '|' + (a.length));\r\n"
          "_Get.ClearLastCache();\r\n"  // the entry just read is gone: the next one fetches
          "httpget('@/page?size=100', 'CHECK', ':pages', 3600);\r\n"
          "echo(_Get.ContentEncoding + '|' + _Get.ContentLanguage);\r\n"
          "deletecache('$DIR/cache/pages', 0);\r\n"
          "_Get.UserAgent = 'Mine'; _Get.RequestHead['X-Extra'] = '1';\r\n"
          "cleardowncache();\r\n"
          "echo(httpget('@/echo'));\r\n");
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  ASSERT_EQ(o.output.size(), 5u);
  EXPECT_EQ(o.output[0], u"300000");
  EXPECT_EQ(o.output[1], u"|");
  EXPECT_EQ(o.output[2], u"True|100");  // no byte range left over from the download
  EXPECT_EQ(o.output[3], u"gzip|");
  EXPECT_FALSE(Has(o.output[4], u"X-Extra"));
  EXPECT_FALSE(Has(o.output[4], u"Mine"));
  EXPECT_EQ(fs::file_size(dir_ / "got" / "big.bin"), 300000u);
  // Traced: the first httpget fetches, the second hits the cache, and ClearLastCache forces the
  // third to fetch, making 2.
  EXPECT_EQ(server_.CountRequests("/page"), 2);  // one from the cache, one after ClearLastCache
  EXPECT_TRUE(fs::is_empty(dir_ / "cache" / "pages"));
}

TEST_F(HostHttp, MembersReadAndWriteTheRunnersClient) {
  // The user agent's CRLF is stripped, not sent as a header break. ProtocolVer accepts '1.0' but
  // keeps it when given '2'. RequestHead[''] and RequestHead alone both give the whole block, and
  // the key lookup 'x-one' ignores case. Writing RequestHead[''] = 0 empties the block, and
  // UserAgent no longer reads 'UA1'.
  RunOutcome o = Run(
      "echo(_Get.UserAgent);\r\n"
      "echo(_Get.Accept + '|' + _Get.AcceptEncoding + '|' + _Get.RequestTimeOut + '|' + "
      "_Get.ProtocolVer);\r\n"
      "_Get.UserAgent = 'UA1\\r\\nX-Evil: 1'; _Get.Referer = 'http://ref/'; _Get.From = 'me.x';\r\n"
      "_Get.AcceptLanguage = 'zh'; _Get.ProtocolVer = '1.0'; _Get.ProtocolVer = '2';\r\n"
      "_Get.RequestHead['X-One'] = '1'; _Get['X-Two'] = '2';\r\n"
      "echo(_Get.RequestHead[''] + '/' + _Get.RequestHead + '/' + _Get.RequestHead['x-one']);\r\n"
      "echo(httpget('@/echo'));\r\n"
      "echo(_Get.Referer + '|' + _Get.From + '|' + _Get.ProtocolVer + '|' + _Get.ContentType + "
      "'|' + _Get.Format + '|' + _Get.ResponseHead['content-type']);\r\n"
      "echo(_Get.ResponseHead['']);\r\n"
      "_Get.RequestHead[''] = 0; echo(_Get.RequestHead + '|' + (_Get.UserAgent == 'UA1'));\r\n"
      "_Get.ResponseCode = 299; echo(_Get.ResponseCode);\r\n"
      "_Get.RequestTimeOut = 'soon'; echo('went on ' + _Get.RequestTimeOut);\r\n"
      "_Get.RequestTimeOut = 5000; echo(_Get.RequestTimeOut);\r\n"
      "_Get.Clear(); echo(_Get.RequestTimeOut);\r\n");
  // The text time-out is posted as an error, but the script goes on and keeps 300000.
  ASSERT_EQ(o.errors.size(), 1u) << testing::ErrorsOf(o);  // the bad time-out, posted
  ASSERT_EQ(o.output.size(), 11u);
  EXPECT_EQ(o.output[0], kDefaultUserAgent);
  EXPECT_EQ(o.output[1], u"*/*|gzip|300000|1.1");
  EXPECT_EQ(o.output[2], u"X-One: 1\r\nX-Two: 2\r\n/X-One: 1\r\nX-Two: 2\r\n/1");
  const UString& echoed = o.output[3];
  for (const char16_t* line : {u"\nUser-Agent: UA1X-Evil: 1\n", u"\nReferer: http://ref/\n",
                               u"\nFrom: me.x\n", u"\nX-Two: 2\n", u"\nAccept-Language: zh\n"})
    EXPECT_TRUE(Has(echoed, line)) << TextToUtf8(line);
  EXPECT_FALSE(Has(echoed, u"\nX-Evil"));
  // Referer and From read empty after the request even though they were sent, as the echoed
  // headers above show.
  EXPECT_EQ(o.output[4], u"||1.0|text/plain|HTML|text/plain; charset=utf-8");
  EXPECT_TRUE(Has(o.output[5], u"Content-Length: "));
  EXPECT_EQ(o.output[6], u"|False");
  EXPECT_EQ(o.output[7], u"299");
  EXPECT_EQ(o.output[8], u"went on 300000");
  EXPECT_EQ(o.output[9], u"5000");
  EXPECT_EQ(o.output[10], u"300000");
  // The loop keeps the version of the last /echo request seen, which is the one sent after
  // ProtocolVer was set.
  bool sawOldProtocol = false;
  for (const auto& seen : server_.Requests())
    if (seen.path == "/echo") sawOldProtocol = seen.version == "HTTP/1.0";
  EXPECT_TRUE(sawOldProtocol);
}

TEST_F(HostHttp, CookiesFromRedirectsAndWrittenOnes) {
  // The redirect's Set-Cookie fills _Get.Cookie, and _Get.URL becomes the redirect's target. After
  // Clear, writing Cookie leaves only the Cookie line in RequestHead, which drops X-Gone. The
  // server then receives k=v without the earlier a=1.
  RunOutcome o =
      Run("httpget('@/redirect?cookie=a%3D1&to=/cookies');\r\n"
          "echo(_Get.Cookie + '|' + _Get.URL);\r\n"
          "_Get.Clear(); _Get.RequestHead['X-Gone'] = '1'; _Get.Cookie = 'k=v';\r\n"
          "echo(_Get.RequestHead + '|' + httpget('@/cookies'));\r\n");
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  EXPECT_EQ(o.output,
            Lines({(u"a=1; |" + server_.UrlText("/cookies")).c_str(), u"Cookie: k=v\r\n|k=v"}));
}

// Only the runner's own client is read; a write reaches the client it names, here a child's
// before it starts.
TEST_F(HostHttp, AnotherRunnersClient) {
  // Reading the child's client through kid._GET() gives empty text. Writing its UserAgent is seen
  // only in the child's own request, and the parent's _Get is unchanged.
  RunOutcome o =
      Run("var kid = runthread(\"#language js\\r\\necho(httpget('@/echo'));\", 'kid', '', '', "
          "false);\r\n"
          "var g = kid._GET(); g.UserAgent = 'KidUA';\r\n"
          "echo('[' + g.UserAgent + '][' + g.URL + ']' + (_Get.UserAgent == 'KidUA'));\r\n"
          "kid.Start(); waitthread();\r\n");
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  ASSERT_EQ(o.output.size(), 2u);
  EXPECT_EQ(o.output[0], u"[][]False");
  EXPECT_TRUE(Has(o.output[1], u"\nUser-Agent: KidUA\n"));
}

TEST_F(HostHttp, BodyTooLargeIsReadableAsLastError) {
  // The limit is a process-wide default, so it is restored right after the script and before any
  // assertion can end the test.
  const std::size_t saved = THttpGet::DefaultMaxBodySize();
  THttpGet::SetDefaultMaxBodySize(1000);
  // A 5000-byte body over the 1000-byte limit gives empty text and a LastError. The next request,
  // 500 bytes, clears LastError.
  RunOutcome o =
      Run("echo('[' + httpget('@/page?size=5000') + ']' + _Get.LastError);\r\n"
          "echo(httpget('@/page?size=500').length + '[' + _Get.LastError + ']');\r\n");
  THttpGet::SetDefaultMaxBodySize(saved);
  EXPECT_EQ(o.output, Lines({u"[]Response body too large", u"500[]"}));
}

// Secrets given to setproxy or the Cookie property reach no message, whatever fails.
TEST_F(HostHttp, SecretsNeverInMessages) {
  // Port 1 on the local host refuses, so httpget fails without reaching the test server. The last
  // setproxy has the port "80x", which raises the one error that ends the script.
  RunOutcome o =
      Run("_Get.Cookie = 'sid=SECRET-COOKIE';\r\n"
          "setproxy(true, '127.0.0.1:1', 'SECRET-USER', 'SECRET-PASS');\r\n"
          "echo('[' + httpget('@/page') + '] ' + _Get.LastError);\r\n"
          "try { httphead('@/page'); } catch (e) { echo('head: ' + e.message); }\r\n"
          "setproxy(true, 'SECRET-USER:SECRET-PASS@proxy:80x');\r\n");
  ASSERT_FALSE(o.all.empty());
  EXPECT_EQ(o.output[0].rfind(u"[] ", 0), 0u);  // the proxy was used, and refused
  EXPECT_GT(o.output[0].size(), 3u);
  ASSERT_EQ(o.errors.size(), 1u);  // the bad port ended the script
  for (const UString& text : o.all)
    EXPECT_EQ(text.find(u"SECRET"), UString::npos) << TextToUtf8(text);
  // No request reaching the server shows that every /page call went through the proxy.
  EXPECT_EQ(server_.CountRequests("/page"), 0);
}

}  // namespace
}  // namespace bv
