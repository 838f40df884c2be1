// The on-disk page cache through the request operation, its file format and naming, and the
// expiry sweep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "http/http_thread.h"
#include "http/page_cache.h"
#include "http/test_server.h"
#include "text/gzip.h"
#include "text/md5.h"

namespace bv {
namespace {

using testing::TestServer;
namespace fs = std::filesystem;

class PageCache : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("bv_page_cache_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    thread_.CacheDir = Utf8ToText(root_.string()) + u"/";
    thread_.SweepDice = [this] { return dice_; };
    int hits = 0;
    server_.Server().Get("/book", [hits](const httplib::Request&, httplib::Response& res) mutable {
      res.set_header("X-Count", std::to_string(++hits));
      res.set_content("<html>book " + std::to_string(hits) + "</html>", "text/html; charset=utf-8");
    });
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<fs::path> Files(const std::string& sub) const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_ / sub, ec))
      files.push_back(entry.path());
    return files;
  }
  UString Request(int cacheTime, const UString& saveFile, const std::string& path = "/book") {
    UString result;
    thread_.Request(server_.UrlText(path), u"", result, cacheTime, saveFile);
    return result;
  }

  TestServer server_;
  THttpThread thread_;
  fs::path root_;
  int dice_ = 0;  // no sweep unless a test throws a 1
};

TEST_F(PageCache, StoresThenAnswersWithoutTheNetwork) {
  thread_.Http().Request.SetCustomHeader(u"X-Site", u"one");
  const std::int64_t before = LocalUnixSeconds();
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  const auto files = Files("novel");
  ASSERT_EQ(files.size(), 1u);

  // <seconds>_3600_<16 digits of md5(url + charset + form)>.dat
  const std::string name = files[0].filename().string();
  const std::string key = TextToUtf8(md5(server_.UrlText("/book"), 16));
  EXPECT_TRUE(name.ends_with("_3600_" + key + ".dat")) << name;
  const std::int64_t seconds = std::stoll(name.substr(0, name.find('_')));
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, LocalUnixSeconds());
  EXPECT_EQ(TextToUtf8(thread_.LastCacheFile), files[0].string());

  // The file: gzip of the address, the custom headers, the status line, the response headers
  // and the decoded body.
  std::ifstream in(files[0], std::ios::binary);
  const std::string raw(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(LooksLikeGzip(raw));
  const std::string text = gzdecode(raw);
  const std::string head = server_.Url("/book") + "\r\nX-Site: one\r\n\r\nHTTP/1.1 200 OK\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\r\nX-Count: 1\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n\r\n<html>book 1</html>")) << text;

  // A second identical request reads the file: no network, fields restored.
  thread_.Http().URL.clear();
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  EXPECT_EQ(server_.CountRequests("/book"), 1);
  EXPECT_EQ(thread_.Http().URL, server_.UrlText("/book"));
  EXPECT_EQ(thread_.Http().Response.HeaderValue(u"X-Count"), u"1");
  EXPECT_EQ(thread_.Http().Response.ResponseCode, 200);
  EXPECT_EQ(thread_.Http().Response.ContentType, u"text/html");

  // Other request headers: the entry is dropped and the page fetched and stored again.
  thread_.Http().Request.SetCustomHeader(u"X-Site", u"two");
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 2</html>");
  EXPECT_EQ(server_.CountRequests("/book"), 2);
  EXPECT_EQ(Files("novel").size(), 1u);
  thread_.ClearLastCache();
  EXPECT_EQ(Files("novel").size(), 0u);
}

TEST_F(PageCache, NameWithExtensionAndReadOnlyLifetime) {
  EXPECT_EQ(Request(-1, u":chapters:htm"), u"<html>book 1</html>");
  EXPECT_TRUE(Files("chapters").empty());  // -1 never writes
  EXPECT_EQ(Request(60, u":chapters:htm"), u"<html>book 2</html>");
  const auto files = Files("chapters");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".htm");
  EXPECT_NE(files[0].filename().string().find("_60_"), std::string::npos);
  EXPECT_EQ(Request(-1, u":chapters:htm"), u"<html>book 2</html>");  // -1 reads
  EXPECT_EQ(server_.CountRequests("/book"), 2);
  // No lifetime: the cache is not consulted.
  EXPECT_EQ(Request(0, u":chapters:htm"), u"<html>book 3</html>");
  EXPECT_EQ(Files("chapters").size(), 1u);
  // When the sweep runs with -1 it empties the subdirectory first.
  dice_ = 1;
  EXPECT_EQ(Request(-1, u":chapters:htm"), u"<html>book 4</html>");
  EXPECT_TRUE(Files("chapters").empty());
}

TEST_F(PageCache, TheSweepOnARequestRemovesOnlyExpiredFiles) {
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  const fs::path stale = root_ / "novel" / (std::to_string(LocalUnixSeconds() - 10) + "_5_x.dat");
  std::ofstream(stale) << "x";
  dice_ = 1;
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(Files("novel").size(), 1u);
}

TEST_F(PageCache, FailuresAreNotStored) {
  EXPECT_EQ(Request(3600, u":bad", "/status/404"), u"404");
  EXPECT_EQ(Request(3600, u":bad", "/drop"), u"");
  EXPECT_TRUE(Files("bad").empty());
}

TEST_F(PageCache, DamagedFilesAreFetchedAgain) {
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  const auto files = Files("novel");
  ASSERT_EQ(files.size(), 1u);
  std::ofstream(files[0], std::ios::binary | std::ios::trunc) << "garbage without line ends";
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 2</html>");
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 2</html>");
}

TEST(DeleteExpired, DecidesByTheNamesTimeAndLifetime) {
  const fs::path dir = fs::temp_directory_path() / ("bv_sweep_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "subdir_0_x");
  const std::int64_t now = LocalUnixSeconds();
  const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
  const std::string fresh = std::to_string(now - 10) + "_3600_aaaa.dat";
  const std::string stale = std::to_string(now - 7200) + "_3600_bbbb.dat";
  const std::string ownLifetime = std::to_string(now - 100) + "_50_cccc.dat";
  const std::string zeroLifetime = std::to_string(now) + "_0_dddd.dat";
  const std::string noTime = "name_3600_eeee.dat";
  const std::string otherMask = std::to_string(now - 7200) + "_3600_ffff.txt";
  for (const auto& name : {fresh, stale, ownLifetime, zeroLifetime, noTime, otherMask})
    touch(name);

  DeleteExpired(Utf8ToText(dir.string()), 3600, u"*.dat");
  EXPECT_TRUE(fs::exists(dir / fresh));
  EXPECT_FALSE(fs::exists(dir / stale));
  EXPECT_FALSE(fs::exists(dir / ownLifetime));
  EXPECT_FALSE(fs::exists(dir / zeroLifetime));
  EXPECT_FALSE(fs::exists(dir / noTime));
  EXPECT_TRUE(fs::exists(dir / otherMask));
  EXPECT_TRUE(fs::exists(dir / "subdir_0_x"));

  // A lifetime of -1 (or 0) empties the directory of files.
  DeleteExpired(Utf8ToText(dir.string()), -1, u"*.*");
  EXPECT_FALSE(fs::exists(dir / fresh));
  EXPECT_FALSE(fs::exists(dir / otherMask));
  EXPECT_TRUE(fs::exists(dir / "subdir_0_x"));
  DeleteExpired(Utf8ToText((dir / "missing").string()), 10, u"*.*");  // no effect, no error
  fs::remove_all(dir);
}

TEST(CacheName, SplitsSubdirectoryAndExtension) {
  EXPECT_EQ(ParseCacheName(u":novel").subdirectory, u"novel");
  EXPECT_EQ(ParseCacheName(u":novel").extension, u"dat");
  EXPECT_EQ(ParseCacheName(u":novel:htm").subdirectory, u"novel");
  EXPECT_EQ(ParseCacheName(u":novel:htm").extension, u"htm");
}

}  // namespace
}  // namespace bv
