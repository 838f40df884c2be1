// The on-disk page cache through the request operation, its file format and naming, and the
// expiry sweep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// Each test gets its own cache root, named by process id and test name and wiped before and after.
// SweepDice returns dice_, so each test decides whether a request runs the expiry sweep.
class PageCache : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("bv_page_cache_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    thread_.CacheDir = Utf8ToText(root_.string()) + u"/";
    thread_.SweepDice = [this] { return dice_; };
    // The hit counter lives in the handler's own copy, so every /book fetch gets a new number in
    // its body. A body number that stays the same proves the answer came from the cache.
    int hits = 0;
    server_.Server().Get("/book", [hits](const httplib::Request&, httplib::Response& res) mutable {
      res.set_header("X-Count", std::to_string(++hits));
      res.set_content("<html>book " + std::to_string(hits) + "</html>", "text/html; charset=utf-8");
    });
  }
  void TearDown() override { fs::remove_all(root_); }

  // The error_code overload makes a missing subdirectory give an empty list instead of throwing.
  std::vector<fs::path> Files(const std::string& sub) const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_ / sub, ec))
      files.push_back(entry.path());
    return files;
  }
  // A saveFile starting with a colon names a cache subdirectory and an optional extension, as the
  // CacheName cases check. cacheTime is the lifetime that ends up in the file name.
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
  // Nothing but the URL goes into these requests, so the key is the 16-digit md5 of the URL alone.
  const std::string key = TextToUtf8(md5(server_.UrlText("/book"), 16));
  EXPECT_TRUE(name.ends_with("_3600_" + key + ".dat")) << name;
  // The leading number is the store time in local Unix seconds, so it must fall between the clock
  // readings taken before and after the request.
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
  // The stored text opens with the URL line, each custom request header and a blank line, then the
  // status line. A later hit can therefore compare request headers and restore the response
  // fields.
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
  // The restored content type is the bare media type, without the charset parameter.
  EXPECT_EQ(thread_.Http().Response.ContentType, u"text/html");

  // Other request headers: the entry is dropped and the page fetched and stored again, under
  // a new name when a second has passed (made sure of here by ageing the entry).
  fs::rename(files[0],
             files[0].parent_path() / (std::to_string(seconds - 5) + name.substr(name.find('_'))));
  // A different X-Site value no longer matches the stored headers, so the request goes to the
  // network and the entry is replaced.
  thread_.Http().Request.SetCustomHeader(u"X-Site", u"two");
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 2</html>");
  EXPECT_EQ(server_.CountRequests("/book"), 2);
  EXPECT_EQ(Files("novel").size(), 1u);
  // ClearLastCache removes the file recorded in LastCacheFile.
  thread_.ClearLastCache();
  EXPECT_EQ(Files("novel").size(), 0u);
}

// The part after the second colon replaces the default dat extension. A lifetime of -1 only reads,
// 60 reads and writes with 60 in the name, and 0 bypasses the cache, so body numbers 1 to 4 show
// which requests reached the server.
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
  // Because the sweep removes the entry first, the -1 request finds nothing to read, fetches body
  // 4, and stores nothing.
  EXPECT_EQ(Request(-1, u":chapters:htm"), u"<html>book 4</html>");
  EXPECT_TRUE(Files("chapters").empty());
}

TEST_F(PageCache, TheSweepOnARequestRemovesOnlyExpiredFiles) {
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  const fs::path stale =
      root_ / "novel" / (std::to_string(LocalUnixSeconds() - 10) + "_5_00112233aabbccdd.dat");
  const fs::path other = root_ / "novel" / "books.db";
  std::ofstream(stale) << "x";
  std::ofstream(other) << "x";
  dice_ = 1;
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(Files("novel").size(), 2u);
}

TEST_F(PageCache, FailuresAreNotStored) {
  // A 404 gives "404" as the result, and the connection that /drop cuts short gives an empty one;
  // neither leaves a file behind.
  EXPECT_EQ(Request(3600, u":bad", "/status/404"), u"404");
  EXPECT_EQ(Request(3600, u":bad", "/drop"), u"");
  EXPECT_TRUE(Files("bad").empty());
}

TEST_F(PageCache, DamagedFilesAreFetchedAgain) {
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 1</html>");
  const auto files = Files("novel");
  ASSERT_EQ(files.size(), 1u);
  // File content without line ends is not accepted as an entry. The next request fetches body 2
  // and stores it again, and the third request reads that new entry.
  std::ofstream(files[0], std::ios::binary | std::ios::trunc) << "garbage without line ends";
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 2</html>");
  EXPECT_EQ(Request(3600, u":novel"), u"<html>book 2</html>");
}

// Names that would reach outside their subdirectory, or use the cache folder itself, are
// neither a cache nor a file to save: the page is fetched and nothing on disk changes.
TEST_F(PageCache, NamesOutsideTheirSubdirectoryAreRefused) {
  const fs::path cache = root_ / "cache";
  fs::create_directories(cache / "sub");
  thread_.CacheDir = Utf8ToText(cache.string()) + u"/";
  for (const fs::path& keep : {root_ / "books.db", cache / "books.db", cache / "sub" / "notes.txt"})
    std::ofstream(keep) << "data";
  dice_ = 1;  // the sweep would run on every request
  // Each name is tried with a writing and a read-only lifetime. Every request must return a new
  // body number, so none is served from disk, and the final tree listing shows nothing was created
  // or deleted even with the sweep on.
  const char16_t* names[] = {u":",      u":.",        u":..",       u":sub/..",
                             u":..\\x", u":a/b",      u"::dat",     u":..:dat",
                             u":sub:",  u":sub:../x", u":sub:a\\b", u":sub:a/b"};
  int fetched = 0;
  for (const char16_t* name : names) {
    for (int cacheTime : {3600, -1}) {
      EXPECT_EQ(Request(cacheTime, name),
                u"<html>book " + AsciiToText(std::to_string(++fetched)) + u"</html>")
          << TextToUtf8(name);
    }
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    left.push_back(fs::relative(entry.path(), root_).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"books.db", "cache", "cache/books.db", "cache/sub",
                                            "cache/sub/notes.txt"}));
}

// Cache names follow seconds_lifetime_16 hex digits.ext. With a call lifetime of 3600, fresh (10 s
// old) stays and stale (7200 s old) goes. ownLifetime also goes, because 100 s exceeds the 50 s in
// its own name, zeroLifetime goes, and the .txt file outside the *.dat mask stays.
TEST(DeleteExpired, DecidesByTheNamesTimeAndLifetime) {
  const fs::path dir = fs::temp_directory_path() / ("bv_sweep_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "subdir_0_x");
  const std::int64_t now = LocalUnixSeconds();
  const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
  const auto cacheName = [](std::int64_t seconds, int lifetime, const char* ext) {
    return std::to_string(seconds) + "_" + std::to_string(lifetime) + "_0123456789abcdef." + ext;
  };
  const std::string fresh = cacheName(now - 10, 3600, "dat");
  const std::string stale = cacheName(now - 7200, 3600, "dat");
  const std::string ownLifetime = cacheName(now - 100, 50, "dat");
  const std::string zeroLifetime = cacheName(now, 0, "dat");
  const std::string otherMask = cacheName(now - 7200, 3600, "txt");
  for (const auto& name : {fresh, stale, ownLifetime, zeroLifetime, otherMask})
    touch(name);
  // Files the cache did not write keep their place, whatever the lifetime.
  const std::string foreign[] = {"books.db",
                                 "name_3600_eeee.dat",
                                 "x1_3600_0123456789abcdef.dat",
                                 std::to_string(now - 7200) + "_3600_0123456789abcdeg.dat",
                                 std::to_string(now - 7200) + "_3600_0123456789abcde.dat",
                                 std::to_string(now - 7200) + "_x_0123456789abcdef.dat",
                                 std::to_string(now - 7200) + "_3600_0123456789abcdef",
                                 std::to_string(now - 7200) + "_3600_0123456789abcdef."};
  // Each foreign name breaks the pattern in one place: a non-numeric time, a non-hex digit, only
  // 15 digits, a non-numeric lifetime, no extension, or an empty one. So not even the -1 sweep
  // deletes them.
  for (const auto& name : foreign)
    touch(name);

  DeleteExpired(Utf8ToText(dir.string()), 3600, u"*.dat");
  EXPECT_TRUE(fs::exists(dir / fresh));
  EXPECT_FALSE(fs::exists(dir / stale));
  EXPECT_FALSE(fs::exists(dir / ownLifetime));
  EXPECT_FALSE(fs::exists(dir / zeroLifetime));
  EXPECT_TRUE(fs::exists(dir / otherMask));
  // The directory stays even though its name contains _0_.
  EXPECT_TRUE(fs::exists(dir / "subdir_0_x"));

  // A lifetime of -1 (or 0) empties the directory of cache files.
  DeleteExpired(Utf8ToText(dir.string()), -1, u"*.*");
  EXPECT_FALSE(fs::exists(dir / fresh));
  EXPECT_FALSE(fs::exists(dir / otherMask));
  EXPECT_TRUE(fs::exists(dir / "subdir_0_x"));
  for (const auto& name : foreign)
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  DeleteExpired(Utf8ToText((dir / "missing").string()), 10, u"*.*");  // no effect, no error
  fs::remove_all(dir);
}

// A valid name is a colon, then a non-empty subdirectory without slashes that is neither . nor ..,
// then optionally a colon and a non-empty extension without slashes. The extension defaults to dat
// and may itself contain dots.
TEST(CacheName, SplitsSubdirectoryAndExtension) {
  struct Case {
    const char16_t* saveFile;
    bool valid;
    const char16_t* subdirectory = u"";
    const char16_t* extension = u"";
  } cases[] = {
      {u":novel", true, u"novel", u"dat"},
      {u":novel:htm", true, u"novel", u"htm"},
      {u":a.b:tar.gz", true, u"a.b", u"tar.gz"},
      {u":..x", true, u"..x", u"dat"},
      {u":", false},
      {u":.", false},
      {u":..", false},
      {u":a/b", false},
      {u":a\\b", false},
      {u":novel:", false},
      {u":novel:x/y", false},
      {u"::dat", false},
  };
  for (const Case& c : cases) {
    CacheName name;
    ASSERT_EQ(ParseCacheName(c.saveFile, name), c.valid) << TextToUtf8(c.saveFile);
    if (!c.valid) continue;
    EXPECT_EQ(name.subdirectory, c.subdirectory);
    EXPECT_EQ(name.extension, c.extension);
  }
}

}  // namespace
}  // namespace bv
