// End to end: the example site rule, run by brivet-run, fetches a contents page and its chapter
// pages from the local server (a UTF-8 site, a GBK site, and a site behind a login redirect
// that sets a cookie), lets four child scripts fetch the chapters in parallel, writes them as
// text files with a log, and packs them into a ZIP that unzip reads.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "command_output.h"
#include "http/test_server.h"
#include "text/codepage.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::TestServer;

// Drives every count below: the links on the contents page, the text files checked, the ZIP
// entries and the log's line count.
constexpr int kChapters = 12;

// Expected strings go through UTF-8 because the rule's text files are compared as raw bytes,
// whatever the site's own encoding.
std::string Utf8(UStringView text) {
  return TextToUtf8(text);
}

// The same title is the link text on the contents page and the chapter page's title, and each text
// file must start with it.
std::u16string Title(int n) {
  return u"\u7B2C" + AsciiToText(std::to_string(n)) + u"\u7AE0 \u661F\u95E8";  // 第n章 星门
}

std::u16string Contents(const std::u16string& charsetName) {
  std::u16string html =
      u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charsetName +
      u"\"><title>\u661F\u6D77\u8FDC\u822A</title></head><body>"
      u"<div class=\"nav\"><a href=\"/\">home</a></div><div id=\"list\"><ul>";
  for (int n = 1; n <= kChapters; ++n)
    html += u"<li><a href=\"" + AsciiToText(std::to_string(1000 + n)) + u".html\">" + Title(n) +
            u"</a></li>";
  return html + u"</ul></div></body></html>";
}

// Contains n, so every chapter's body text differs and a file holding the wrong chapter fails the
// check.
std::u16string ChapterText(int n) {
  return u"\u7B2C" + AsciiToText(std::to_string(n)) + u"\u7AE0\u7684\u6B63\u6587\u3002";
}

// The second paragraph carries an HTML entity, so the check for "Ships & stars." shows the rule
// decoded it.
std::u16string Chapter(int n) {
  return u"<html><head><title>" + Title(n) + u"</title></head><body><div id=\"content\"><p>" +
         ChapterText(n) + u"</p><p>Ships &amp; stars.</p></div></body></html>";
}

struct RunResult {
  int status = -1;
  std::string output;
};

// Runs the built runner binary on the example rule. 2>&1 folds error messages into output so the
// checks and failure messages see them; the exit status comes back through CommandOutput.
RunResult RunRule(const std::string& args) {
  RunResult result;
  result.output = CommandOutput(
      std::string(BV_RUN_BINARY) + " " + BV_EXAMPLES_DIR + "/novel/rule.js " + args + " 2>&1",
      &result.status);
  return result;
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps the files' CRLF line ends intact for the title check.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class NovelRule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name holds the process id and test name so concurrent runs don't share files;
    // remove_all clears anything left by an earlier crash.
    dir_ = fs::temp_directory_path() /
           ("bv_novel_rule_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    auto& s = server_.Server();
    // The gbk flag picks TextToAnsi for the GBK site, otherwise UTF-8 bytes.
    const auto page = [](const std::u16string& html, bool gbk) {
      return gbk ? TextToAnsi(html) : TextToUtf8(html);
    };
    // Chapters take a moment, so parallel workers overlap.
    const auto chapter = [this, page](const httplib::Request& req, httplib::Response& res, bool gbk,
                                      bool secure) {
      // Refused chapters return before the in-flight count, so a request without the cookie never
      // adds to the peak.
      if (secure && req.get_header_value("Cookie").find("session=ok") == std::string::npos) {
        res.status = 403;
        return;
      }
      // Records the peak number of chapter requests running at once. The loop raises maxInFlight_
      // only while this request's count is higher; a failed exchange reloads seen. Example: the
      // second overlapping request has now = 2, seen = 1, so the peak becomes 2.
      const int now = ++inFlight_;
      int seen = maxInFlight_.load();
      while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --inFlight_;
      // The regex's first group holds the page number: 1007.html gives chapter 7.
      const int n = std::stoi(req.matches[1]) - 1000;
      // The GBK page gets no charset in its content type, so the rule has to take the encoding
      // from elsewhere.
      res.set_content(page(Chapter(n), gbk), gbk ? "text/html" : "text/html; charset=utf-8");
    };
    s.Get("/utf8/book/index.html", [page](const httplib::Request&, httplib::Response& res) {
      res.set_content(page(Contents(u"utf-8"), false), "text/html; charset=utf-8");
    });
    s.Get(R"(/utf8/book/(\d+)\.html)",
          [chapter](const httplib::Request& req, httplib::Response& res) {
            chapter(req, res, false, false);
          });
    s.Get("/gbk/book/index.html", [page](const httplib::Request&, httplib::Response& res) {
      res.set_content(page(Contents(u"gbk"), true), "text/html");
    });
    s.Get(R"(/gbk/book/(\d+)\.html)",
          [chapter](const httplib::Request& req, httplib::Response& res) {
            chapter(req, res, true, false);
          });
    // The login site: the start page sends visitors to the login, which sets the session
    // cookie and sends them on to the contents; without the cookie every page is refused.
    s.Get("/secure/start", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/secure/login");
    });
    s.Get("/secure/login", [](const httplib::Request&, httplib::Response& res) {
      // path=/ makes the browser side send the cookie to the /secure/book pages as well, not just
      // the login path.
      res.set_header("Set-Cookie", "session=ok; path=/");
      res.set_redirect("/secure/book/index.html");
    });
    s.Get("/secure/book/index.html", [page](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Cookie").find("session=ok") == std::string::npos) {
        res.status = 403;
        return;
      }
      res.set_content(page(Contents(u"utf-8"), false), "text/html; charset=utf-8");
    });
    s.Get(R"(/secure/book/(\d+)\.html)",
          [chapter](const httplib::Request& req, httplib::Response& res) {
            chapter(req, res, false, true);
          });
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the rule for one site and checks what every site must give.
  RunResult RunSite(const std::string& start, const std::string& charset) {
    const fs::path out = dir_ / "out";
    // By name: the chapter finder takes a numeric host's "/" link for a chapter.
    const std::string book = "http://localhost:" + std::to_string(server_.Port()) + start;
    // Parameters are passed as name=value pairs; workers=4 is what the four worker lines and the
    // peak check expect.
    RunResult r = RunRule("--home " + (dir_ / "home").string() + " book=" + book +
                          " out=" + out.string() + " workers=4 charset=" + charset);
    EXPECT_EQ(r.status, 0) << r.output;
    // The final report line has to name the ZIP inside the output folder.
    EXPECT_NE(r.output.find("done: " + out.string() + "/book.zip"), std::string::npos) << r.output;
    for (int w = 1; w <= 4; ++w)
      EXPECT_NE(r.output.find("worker" + std::to_string(w) + ": "), std::string::npos) << w;
    EXPECT_EQ(r.output.find("failed"), std::string::npos) << r.output;

    for (int n = 1; n <= kChapters; ++n) {
      char name[16];
      // Zero-padded names: chapter 7 becomes 007.txt.
      std::snprintf(name, sizeof name, "%03d.txt", n);
      const std::string text = ReadFile(out / "chapters" / name);
      // rfind at position 0 is a starts-with test: the title, then a blank line in CRLF.
      EXPECT_EQ(text.rfind(Utf8(Title(n)) + "\r\n\r\n", 0), 0u) << name << ": " << text;
      EXPECT_NE(text.find(Utf8(ChapterText(n))), std::string::npos) << name << ": " << text;
      EXPECT_NE(text.find("Ships & stars."), std::string::npos) << name << ": " << text;
      // No '<' anywhere shows all tags were stripped.
      EXPECT_EQ(text.find('<'), std::string::npos) << name << ": " << text;
    }
    const std::string zip = (out / "book.zip").string();
    // -Z1 lists one entry name per line, so twelve newlines mean twelve entries.
    std::string listed = CommandOutput("unzip -Z1 '" + zip + "'");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), kChapters) << listed;
    // -p writes the entry's bytes to stdout, which must equal the file on disk.
    EXPECT_EQ(CommandOutput("unzip -p '" + zip + "' 007.txt"),
              ReadFile(out / "chapters" / "007.txt"));
    const std::string log = ReadFile(out / "log.txt");
    EXPECT_NE(log.find("12 chapters, 4 workers"), std::string::npos) << log;
    // Fourteen newlines: one per chapter plus two more, one of them the summary line checked just
    // above.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), kChapters + 2) << log;
    return r;
  }

  TestServer server_;
  fs::path dir_;
  // Shared by all server threads; chapter handlers update both, and only the parallel test reads
  // the peak.
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
};

TEST_F(NovelRule, Utf8SiteWithParallelWorkers) {
  RunSite("/utf8/book/index.html", "CHECK");
  // A peak of 2 or more can only come from requests that overlapped in the 20 ms sleep.
  EXPECT_GE(maxInFlight_.load(), 2);  // the workers fetched side by side
}

TEST_F(NovelRule, GbkSite) {
  RunSite("/gbk/book/index.html", "GBK");
}

TEST_F(NovelRule, SiteBehindALoginRedirectWithCookies) {
  RunSite("/secure/start", "CHECK");
  int chapterRequests = 0;
  for (const auto& seen : server_.Requests()) {
    // The "/secure/book/1" prefix matches the chapter paths 1001.html to 1012.html but not
    // index.html.
    if (seen.path.rfind("/secure/book/1", 0) != 0) continue;
    ++chapterRequests;
    EXPECT_NE(seen.cookie.find("session=ok"), std::string::npos) << seen.path;
  }
  // Twelve chapter requests, and each one carried the session cookie from the login redirect.
  EXPECT_EQ(chapterRequests, kChapters);
}

}  // namespace
}  // namespace bv
