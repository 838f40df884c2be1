// The page request of the HTTP thread against the local server: charsets, compression, codes,
// forms and uploads, failures, and the stop from another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "http/http_error.h"
#include "http/http_thread.h"
#include "http/test_server.h"
#include "http/url_charset.h"
#include "text/app_path.h"
#include "text/base64.h"
#include "text/gzip.h"

namespace bv {
namespace {

using testing::TestServer;
namespace fs = std::filesystem;

constexpr char kGbkChinese[] = "\xD6\xD0\xCE\xC4";   // 中文
constexpr char kBig5Chinese[] = "\xA4\xA4\xA4\xE5";  // 中文
// kChinese is the text that every correct decoding of these byte forms must produce.
constexpr char kUtf8Chinese[] = "\xE4\xB8\xAD\xE6\x96\x87";
constexpr char16_t kChinese[] = u"\u4E2D\u6587";

// Each test gets its own temporary folder, named by process id and test name so that concurrent
// runs do not collide. The folder is emptied before and after the test.
class HttpRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bv_http_request_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Serves `body` at `path` with the given Content-Type.
  void Serve(const std::string& path, const std::string& body, const std::string& type) {
    server_.Server().Get(path, [body, type](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, type);
    });
  }
  // The charset argument is the caller's hint; an empty hint leaves the choice to the header, the
  // page and the bytes.
  UString Get(const std::string& path, UStringView charSet = u"") {
    UString result;
    thread_.Request(server_.UrlText(path), UString(charSet), result);
    return result;
  }

  TestServer server_;
  THttpThread thread_;
  fs::path dir_;
};

TEST_F(HttpRequest, DecodesByCharsetHintHeaderAndMetaTag) {
  const std::string gbkPage = std::string("<html>") + kGbkChinese + "</html>";
  Serve("/gbk-header", gbkPage, "text/html; charset=gbk");
  Serve("/gbk-meta", "<html><head><meta charset=\"gb2312\"></head>" + std::string(kGbkChinese),
        "text/html; charset=utf-8");
  Serve("/gbk-latin1", gbkPage, "text/html; charset=ISO-8859-1");
  Serve("/big5", std::string(kBig5Chinese), "text/html");
  Serve("/utf8", std::string(kUtf8Chinese), "text/html");
  Serve("/undeclared-utf8", std::string(kUtf8Chinese), "application/octet-stream");
  // GBK that says nothing, or claims UTF-8 in the header or in the page.
  Serve("/gbk-undeclared", gbkPage, "text/html");
  Serve("/gbk-as-utf8", gbkPage, "text/html; charset=utf-8");
  const std::string metaUtf8 = "<html><head><meta charset=\"utf-8\"></head>";
  Serve("/gbk-meta-utf8", metaUtf8 + kGbkChinese, "text/html");
  struct Case {
    const char* path;
    const char16_t* charSet;
    UString expected;
  };
  const UString chinese(kChinese);
  // The header's charset, or a meta tag under the CHECK hint, decides the decoding. GBK bytes that
  // are not valid UTF-8 still decode as GBK even when the header or meta tag claims UTF-8 or
  // Latin-1. An explicit hint that the bytes cannot satisfy gives an empty result.
  const Case cases[] = {
      {"/gbk-header", u"", u"<html>" + chinese + u"</html>"},
      {"/gbk-header", u"gbk", u"<html>" + chinese + u"</html>"},
      {"/gbk-meta", u"CHECK", u"<html><head><meta charset=\"gb2312\"></head>" + chinese},
      {"/gbk-latin1", u"", u"<html>" + chinese + u"</html>"},
      {"/big5", u"big5", chinese},
      {"/utf8", u"utf-8", chinese},
      {"/undeclared-utf8", u"", chinese},
      {"/gbk-undeclared", u"", u"<html>" + chinese + u"</html>"},
      {"/gbk-undeclared", u"CHECK", u"<html>" + chinese + u"</html>"},
      {"/gbk-undeclared", u"GBK", u"<html>" + chinese + u"</html>"},
      {"/gbk-as-utf8", u"", u"<html>" + chinese + u"</html>"},
      {"/gbk-as-utf8", u"gbk", u"<html>" + chinese + u"</html>"},
      {"/gbk-meta-utf8", u"", Utf8ToText(metaUtf8) + chinese},
      {"/gbk-header", u"UTF-8", u""},  // not UTF-8 at all
      {"/utf8", u"BIG5", u""},         // not Big5 at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.path, c.charSet), c.expected) << c.path << " " << TextToUtf8(c.charSet);
    // HTML on the client holds the same decoded text that Request returned.
    EXPECT_EQ(thread_.Http().HTML, c.expected) << c.path;
  }
}

TEST_F(HttpRequest, DecompressesAndJoinsChunks) {
  EXPECT_EQ(Get("/gzip"), u"<html>gzip body " + UString(kChinese) + u"</html>");
  EXPECT_EQ(thread_.Http().Format, u"HTML");
  EXPECT_EQ(Get("/deflate"), u"<html>deflate body</html>");
  EXPECT_EQ(Get("/chunked"), u"<html>one,two,three</html>");
  // Broken gzip is taken as it came.
  EXPECT_EQ(Get("/badgzip"), u"plainly not gzip");
  // The server compresses a large page itself because the request accepts gzip.
  const UString page = Get("/page?size=50000");
  // The length is counted after decompression.
  EXPECT_EQ(page.size(), 50000u);
  EXPECT_EQ(thread_.Http().Response.ContentEncoding, u"gzip");
}

TEST_F(HttpRequest, OtherCodesGiveTheCodeAndFailuresGiveNothing) {
  // Error codes return the code as text, while a 201 returns its body.
  EXPECT_EQ(Get("/status/404"), u"404");
  EXPECT_EQ(thread_.Http().HTML, u"404");
  EXPECT_EQ(Get("/status/500"), u"500");
  EXPECT_EQ(Get("/status/201"), u"status 201");
  EXPECT_EQ(Get("/drop"), u"");  // cut short: not a page
  thread_.Http().ReadTimeout = 300;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("/slow?ms=3000"), u"");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The result starts as "x" to show that a failure overwrites it with an empty text.
  UString result = u"x";
  thread_.Request(u"", u"", result);
  EXPECT_EQ(result, u"");
  thread_.Request(u"http://127.0.0.1:1/", u"", result);
  EXPECT_EQ(result, u"");
}

TEST_F(HttpRequest, PostsFormsFromTheAddressAndTheForm) {
  UString result;
  // The fields after "(POST)" in the address are appended after the form argument, giving
  // "b=2&a=1&c=3", and the request is sent as a POST.
  thread_.Request(server_.UrlText("/echo(POST)a=1&c=3"), u"", result, 0, u"", u"b=2");
  EXPECT_EQ(server_.LastPostBody(), "b=2&a=1&c=3");
  EXPECT_NE(result.find(u"Content-Type: application/x-www-form-urlencoded"), UString::npos);
  EXPECT_EQ(thread_.Http().Request.ContentType, u"");  // restored

  // With UTF-8 the values pass through the system code page (which holds these characters).
  thread_.Request(server_.UrlText("/echo"), u"utf-8", result, 0, u"",
                  u"q=" + UString(kChinese) + u"&bad&z=1", u"post");
  // The pair without '=' ("bad") is dropped. Each remaining pair is followed by '&', and the UTF-8
  // text arrives in the system code page.
  EXPECT_EQ(server_.LastPostBody(), "q=" + std::string(kGbkChinese) + "&z=1&");
}

TEST_F(HttpRequest, UploadsFilesAsMultipart) {
  const fs::path file = dir_ / "cover.jpg";
  // An explicit length of 18 is given. The content ends in CR LF and "--", like a multipart
  // boundary, and must still arrive byte for byte.
  std::ofstream(file, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0 jpeg bytes\r\n--", 18);
  UString result;
  const UString path = Utf8ToText(file.string());
  // A value beginning "file:" names a file to upload, so this form becomes a two-part multipart
  // POST.
  thread_.Request(server_.UrlText("/upload"), u"", result, 0, u"", u"title=abc&cover=file:" + path,
                  u"POST");
  EXPECT_EQ(result, u"uploaded 2");
  const auto parts = server_.LastUpload();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts.at("title").content, "abc");
  EXPECT_EQ(parts.at("cover").filename, file.string());
  // The part's type is expected to be image/jpeg for this .jpg file.
  EXPECT_EQ(parts.at("cover").contentType, "image/jpeg");
  EXPECT_EQ(parts.at("cover").content, std::string("\xFF\xD8\xFF\xE0 jpeg bytes\r\n--", 18));

  const UString missing = Utf8ToText((dir_ / "missing.txt").string());
  try {
    thread_.Request(server_.UrlText("/upload"), u"", result, 0, u"", u"f=file:" + missing, u"POST");
    ADD_FAILURE() << "no error";
  } catch (const EHttpError& e) {
    // A missing upload file throws rather than sending an empty part.
    EXPECT_EQ(e.Message(), u"post error:" + missing + u" not exists!");
  }
}

TEST_F(HttpRequest, HeadReportsErrorStatusesAndAbsorbsTimeOuts) {
  UString result = u"x";
  // A HEAD request leaves the result empty even when it succeeds.
  thread_.Request(server_.UrlText("/page"), u"", result, 0, u"", u"", u"HEAD");
  EXPECT_EQ(result, u"");
  EXPECT_EQ(thread_.Http().Response.ResponseCode, 200);
  try {
    thread_.Request(server_.UrlText("/status/404"), u"", result, 0, u"", u"", u"HEAD");
    ADD_FAILURE() << "no error";
  } catch (const EHttpError& e) {
    // An error status under HEAD is thrown, with the status line as the message.
    EXPECT_EQ(e.Message(), u"HTTP/1.1 404 Not Found");
  }
  thread_.Http().ReadTimeout = 300;
  // Under HEAD a read time-out is absorbed instead of thrown.
  EXPECT_NO_THROW(
      thread_.Request(server_.UrlText("/slow?ms=3000"), u"", result, 0, u"", u"", u"HEAD"));
}

TEST_F(HttpRequest, Base64FormIsSavedAndReturned) {
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
  Serve("/cover.jpg", jpeg, "image/jpeg");
  const fs::path target = dir_ / "sub" / "cover.b64";
  UString result;
  // The "base64:" prefix saves the body as base64 text, and the missing "sub" folder is created
  // for it.
  thread_.Request(server_.UrlText("/cover.jpg"), u"", result, 3600,
                  u"base64:" + Utf8ToText(target.string()));
  std::string expected = base64encode(jpeg);
  // The expected text drops the trailing '=' padding, as the client does.
  while (expected.back() == '=')
    expected.pop_back();
  EXPECT_EQ(result, AsciiToText(expected));
  // Format is taken from the body, whose first bytes are those of a JPEG.
  EXPECT_EQ(thread_.Http().Format, u"JPG");
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);

  // A plain save file holds the raw bytes.
  const fs::path raw = dir_ / "cover.jpg";
  thread_.Request(server_.UrlText("/cover.jpg"), u"", result, 0, Utf8ToText(raw.string()));
  std::ifstream rawIn(raw, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(rawIn), {}), jpeg);
}

// A save file receives the whole body however large; text is returned only while the body
// fits the in-memory cap, and past it the result is "" with the reason in the client's error.
TEST_F(HttpRequest, BodiesOverTheCapAreSavedWholeAndReportedWithoutASaveFile) {
  constexpr std::size_t kCap = 64 * 1024;
  // A cap of 64 KiB, so kCap is 65536 bytes.
  thread_.Http().MaxBodySize = kCap;
  std::string page = "<html>";  // compresses to a few KB, inflates past the cap
  while (page.size() < 5 * kCap)
    page += "<p>line " + std::to_string(page.size()) + "</p>";
  const std::string small = "<html>small \xE4\xB8\xAD</html>";
  const std::string binary = testing::PatternBytes(6 * kCap);  // more than one read of the file
  server_.Server().Get("/zipped", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    const std::string& plain = req.has_param("small")    ? small
                               : req.has_param("binary") ? binary
                                                         : page;
    res.set_content(gzencode(plain), "application/octet-stream");
  });
  Serve("/binary", binary, "application/octet-stream");
  const std::string binary64 = [&] {
    std::string text = base64encode(binary);
    while (text.back() == '=')
      text.pop_back();
    return text;
  }();
  struct Case {
    const char* path;
    const char* saveAs;  // "" no save file; "base64:" prefixes the path with that
    std::string saved;   // the file's bytes afterwards ("-" for no file)
    UString result;
  } cases[] = {
      {"/zipped", "", "-", u""},
      {"/binary", "", "-", u""},
      {"/zipped", "page.html", page, u""},
      {"/binary", "data.bin", binary, u""},
      {"/binary", "base64:data.b64", binary64, u""},
      {"/zipped?binary=1", "inflated.bin", binary, u""},
      {"/zipped?small=1", "small.html", small, Utf8ToText(small)},
      {"/deflate", "deflate.html", "<html>deflate body</html>", u"<html>deflate body</html>"},
      {"/badgzip", "bad.html", "plainly not gzip", u"plainly not gzip"},
      {"/status/404", "missing.html", "-", u"404"},
  };
  for (const Case& c : cases) {
    std::string saveAs = c.saveAs;
    UString saveFile;
    // Builds the full path under "saved" and puts any "base64:" prefix in front of the whole path,
    // not of the file name.
    if (!saveAs.empty()) {
      const bool base64 = saveAs.starts_with("base64:");
      if (base64) saveAs.erase(0, 7);
      saveFile = (base64 ? u"base64:" : u"") + Utf8ToText((dir_ / "saved" / saveAs).string());
    }
    UString result = u"x";
    thread_.Request(server_.UrlText(c.path), u"", result, 0, saveFile);
    // Compared without printing: the wrong answer of a failure is a long text of binary junk.
    EXPECT_TRUE(result == c.result) << c.path << " " << c.saveAs << ": " << result.size();
    EXPECT_TRUE(thread_.Http().HTML == c.result) << c.path;
    if (c.result.empty()) {
      // An empty result means the decoded body passed the cap, and the client's error says so.
      EXPECT_EQ(thread_.Http().LastErrorText(), u"Response body too large") << c.path;
    }
    if (saveAs.empty()) continue;
    std::ifstream in(dir_ / "saved" / saveAs, std::ios::binary);
    // "-" stands for a file that was never created.
    const std::string saved = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "-";
    EXPECT_EQ(saved.size(), c.saved.size()) << c.path << " " << c.saveAs;
    EXPECT_TRUE(saved == c.saved) << c.path << " " << c.saveAs;
  }
  // Nothing but the saved files is left beside them.
  std::vector<std::string> names;
  // A directory listing shows that no partial or temporary file was left beside the saved ones.
  for (const auto& entry : fs::directory_iterator(dir_ / "saved"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bad.html", "data.b64", "data.bin", "deflate.html",
                                             "inflated.bin", "page.html", "small.html"}));
}

TEST_F(HttpRequest, ChineseAddressesAreEncodedInThePageCharset) {
  const UString url = u"http://h/\u641C?q=" + UString(kChinese) + u"&amp;p=\u4E2D";
  // Non-ASCII characters in the path and query are percent-encoded in the given charset, and
  // "&amp;" becomes '&'.
  EXPECT_EQ(EncodeURL(url, u"gbk"), u"http://h/%CB%D1?q=%D6%D0%CE%C4&p=%D6%D0");
  EXPECT_EQ(EncodeURL(url, u"UTF-8"), u"http://h/%E6%90%9C?q=%E4%B8%AD%E6%96%87&p=%E4%B8%AD");
  // ASCII characters, including a space, are left as they are; only "&amp;" changes.
  EXPECT_EQ(EncodeURL(u"http://h/a b?x=1&amp;y=2", u"gbk"), u"http://h/a b?x=1&y=2");

  std::string seen;
  server_.Server().Get("/search", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.get_param_value("q");
    res.set_content("found", "text/plain");
  });
  UString result;
  thread_.Request(server_.UrlText("/search?q=") + kChinese, u"GBK", result);
  EXPECT_EQ(result, u"found");
  // The server undoes the percent-encoding, so it sees the raw GBK bytes.
  EXPECT_EQ(seen, kGbkChinese);
}

TEST_F(HttpRequest, StopHttpEndsATransferFromAnotherThread) {
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // StopHttp is called from another thread while the request waits on a stalled body.
    thread_.StopHttp();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("/stall?ms=5000"), u"");
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(thread_.Terminated());
  // After StopHttp the thread stays terminated, so even a quick page returns nothing.
  EXPECT_EQ(Get("/page?size=10"), u"");  // stopping is final
}

TEST_F(HttpRequest, SetProxyReadsAddressesAndTheSystemSetting) {
  THttpGet& http = thread_.Http();
  // The address is split at the colon into server and port.
  http.SetProxy(true, u"127.0.0.1:8080", u"u", u"p");
  EXPECT_EQ(http.Proxy.Server, u"127.0.0.1");
  EXPECT_EQ(http.Proxy.Port, 8080);
  EXPECT_EQ(http.Proxy.Password, u"p");
  // A non-numeric port throws instead of leaving a half-set proxy.
  EXPECT_THROW(http.SetProxy(true, u"127.0.0.1:port", u"", u""), EHttpError);
  http.SetProxy(false, u"", u"", u"");
  EXPECT_EQ(http.Proxy.Server, u"");

  // From a per-scheme list, the http entry is the one taken.
  const auto setting = ParseProxyText(u"http=127.0.0.1:3128;https=127.0.0.1:3129");
  EXPECT_EQ(setting.host, u"127.0.0.1");
  EXPECT_EQ(setting.port, u"3128");
  EXPECT_EQ(ParseProxyText(u"http://user:pw@127.0.0.1:8000/").port, u"8000");
  // An empty text gives port "0".
  EXPECT_EQ(ParseProxyText(u"").port, u"0");

  ::setenv("http_proxy", "http://127.0.0.1:3128/", 1);
  // With an empty address, the proxy comes from the http_proxy environment variable, and the given
  // credentials are ignored: Username stays empty.
  http.SetProxy(true, u"", u"ignored", u"ignored");
  ::unsetenv("http_proxy");
  EXPECT_EQ(http.Proxy.Server, u"127.0.0.1");
  EXPECT_EQ(http.Proxy.Port, 3128);
  EXPECT_EQ(http.Proxy.Username, u"");
}

}  // namespace
}  // namespace bv
