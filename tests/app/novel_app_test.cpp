// End to end: the novel app's scripts run headless by brivet-run --app against the demo site
// (scripts/demo-site on 127.0.0.1) with a real SQLite library in a temporary installation
// folder; the answers, the database, the site's hit counts and the exported files are checked
// with sqlite3, unzip and epubcheck.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_site.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::CommandOutput;
using testing::DemoSite;
using testing::ShellQuoted;

// Reads the whole file; binary mode keeps CRLF line ends as they are stored.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The runner's merged output from Run, split into the final JSON line and everything printed
// before it.
struct Answer {
  int status = -1;
  std::string out;     // every line but the answer
  std::string answer;  // the last line: the script's JSON answer
};

class NovelApp : public ::testing::Test {
 protected:
  // The folder name carries the process id and the test name, so concurrent test processes and
  // separate tests never share an installation folder or a database.
  void SetUp() override {
    home_ =
        testing::FreshNovelHome("bv_novel_app_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(home_); }

  // Points the demo site's rule at the site's port, as a user running it elsewhere would.
  void UseSite(const DemoSite& site) {
    // A fatal assertion in this helper returns only from the helper; the calling test keeps
    // running after it.
    ASSERT_FALSE(site.Address().empty()) << "the demo site did not start";
    ASSERT_TRUE(testing::PointDemoRuleAt(home_, site.Port()));
  }

  Answer Run(const std::string& script, const std::string& args = "") {
    Answer a;
    // "2>&1" folds standard error in, so progress and error lines land in out, and the script's
    // answer must be the final line.
    a.out = CommandOutput(std::string(BV_RUN_BINARY) + " --home " + ShellQuoted(home_.string()) +
                              " --app novel " + script + " " + args + " 2>&1",
                          &a.status);
    // Trailing line ends are dropped first, so rfind finds the line end before the answer. Output
    // of a single line is all answer, with out left empty.
    while (!a.out.empty() && a.out.back() == '\n')
      a.out.pop_back();
    const size_t cut = a.out.rfind('\n');
    a.answer = cut == std::string::npos ? a.out : a.out.substr(cut + 1);
    a.out = cut == std::string::npos ? "" : a.out.substr(0, cut);
    return a;
  }

  // sqlite3 prints the columns of a row joined by "|" and each row on its own line. The expected
  // strings below rely on that, such as "2\n10" and "30|30|30".
  std::string Sql(const std::string& query) {
    std::string text =
        CommandOutput("sqlite3 " + ShellQuoted(Db().string()) + " " + ShellQuoted(query));
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  }
  fs::path Db() const { return home_ / "app/novel/data/novel.db"; }

  fs::path home_;
};

TEST_F(NovelApp, ProbeAddAndDownloadBothBooks) {
  DemoSite site;
  UseSite(site);
  // The GBK book's contents run over two pages; probing stores nothing.
  const Answer probe = Run("probe", "url=" + site.Address() + "book/1/");
  EXPECT_TRUE(Has(probe.answer, "\"title\":\"西游记\",\"author\":\"吴承恩\"")) << probe.answer;
  EXPECT_TRUE(Has(probe.answer, "\"rule\":\"demo\"")) << probe.answer;
  EXPECT_TRUE(Has(probe.answer, "第一回 灵根育孕源流出 心性修持大道生")) << probe.answer;
  EXPECT_TRUE(Has(probe.answer, "第六回 观音赴会问原因 小圣施威降大圣\",\"url\":\"" +
                                    site.Address() + "book/1/6.html\"}]}"))
      << probe.answer;
  // Sql reads only standard output, so "" rather than "0" shows that the count query printed no
  // result row at all.
  EXPECT_EQ(Sql("select count(*) from book"), "");

  // Ids follow the order of adding: book/1/ becomes 1 and book/2/ becomes 2.
  EXPECT_EQ(Run("add", "url=" + site.Address() + "book/1/").answer,
            "{\"id\":1,\"title\":\"西游记\",\"chapters\":6}");
  EXPECT_EQ(Run("add", "url=" + site.Address() + "book/2/").answer,
            "{\"id\":2,\"title\":\"星海拾遗\",\"chapters\":4}");
  // An address already stored answers its book.
  EXPECT_EQ(Run("add", "url=" + site.Address() + "book/1/").answer,
            "{\"id\":1,\"title\":\"西游记\",\"chapters\":6}");
  // Six plus four chapters; adding book/1/ again created no new rows.
  EXPECT_EQ(Sql("select count(*) from book; select count(*) from chapter"), "2\n10");
  // 27 units: the 22 of "data:image/png;base64," plus "iVBOR", the Base64 start of a PNG
  // signature.
  EXPECT_EQ(Sql("select substr(cover, 1, 27) from book where id = 1"),
            "data:image/png;base64,iVBOR");

  // Book 1 is fetched by one worker and book 2 by four; both must end with every chapter done and
  // nothing failed.
  const Answer one = Run("download", "book=1 parallel=1");
  EXPECT_EQ(one.answer, "{\"done\":6,\"failed\":0,\"errors\":[]}") << one.out;
  EXPECT_TRUE(Has(one.out, "PROGRESS 6 6")) << one.out;
  EXPECT_TRUE(Has(one.out, "CHAPTER 2 第二回 悟彻菩提真妙理 断魔归本合元神")) << one.out;
  const Answer four = Run("download", "book=2 parallel=4");
  EXPECT_EQ(four.answer, "{\"done\":4,\"failed\":0,\"errors\":[]}") << four.out;

  // The split chapter holds both of its pages; the picture is stored with the text.
  EXPECT_EQ(Sql("select substr(body, 1, 3) from chapter where book = 1 and seq = 1"), "诗曰：");
  const std::string second = Sql("select body from chapter where book = 1 and seq = 2");
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 7) << second;
  EXPECT_TRUE(Has(Sql("select body from chapter where book = 2 and seq = 2"),
                  "\r\n<img src=\"data:image/png;base64,iVBOR"));
  // No chapter is left without a body or with fetched still 0.
  EXPECT_EQ(Sql("select count(*) from chapter where body is null or fetched = 0"), "0");
  // Every chapter page was asked for once.
  const auto hits = site.Hits();
  EXPECT_EQ(hits.at("/book/1/2_2.html"), 1);
  // With four workers, each of book 2's pages still has exactly one hit, so no chapter was taken
  // by two workers.
  for (int seq = 1; seq <= 4; ++seq)
    EXPECT_EQ(hits.at("/book/2/" + std::to_string(seq) + ".html"), 1) << seq;

  // A second download has nothing left to do.
  EXPECT_EQ(Run("download", "book=2").answer, "{\"done\":0,\"failed\":0,\"errors\":[]}");
}

// demo.dst is removed, so UseSite is not called and the site is read without a site rule;
// "rule":"" in the answer shows this.
TEST_F(NovelApp, GenericRuleFindsBooksWithoutPatterns) {
  DemoSite site;
  fs::remove(home_ / "app/novel/source/sites/demo.dst");
  const Answer probe = Run("probe", "url=" + site.Address() + "book/1/");
  EXPECT_TRUE(Has(probe.answer, "\"title\":\"西游记\",\"author\":\"吴承恩\"")) << probe.answer;
  EXPECT_TRUE(Has(probe.answer, "\"rule\":\"\"")) << probe.answer;
  EXPECT_TRUE(Has(probe.answer, "book/1/6.html")) << "the second contents page: " << probe.answer;
  // The database is new in this test, so book/2/ gets id 1.
  ASSERT_EQ(Run("add", "url=" + site.Address() + "book/2/").answer,
            "{\"id\":1,\"title\":\"星海拾遗\",\"chapters\":4}");
  EXPECT_EQ(Run("download", "book=1").answer, "{\"done\":4,\"failed\":0,\"errors\":[]}");
  EXPECT_TRUE(Has(Sql("select body from chapter where seq = 2"), "<img src=\"data:image/png"));
}

TEST_F(NovelApp, InterruptedDownloadResumesWithoutFetchingStoredChapters) {
  // Thirty chapters, each served with a delay, leave time to interrupt the download partway.
  DemoSite site({"--chapters", "30", "--delay", "100"});
  UseSite(site);
  ASSERT_TRUE(Has(Run("add", "url=" + site.Address() + "book/3/").answer, "\"chapters\":30"));

  // Spawned rather than Run so the test can signal the process mid-download; its output goes to
  // /dev/null.
  const pid_t pid = testing::Spawn({BV_RUN_BINARY, "--home", home_.string(), "--app", "novel",
                                    "download", "book=1", "parallel=1"});
  ASSERT_GT(pid, 0);
  const auto stored = [&] {
    return std::atoi(Sql("select count(*) from chapter where body is not null").c_str());
  };
  // Polls every 50 ms for at most 300 rounds (15 s) until five chapters are stored.
  for (int wait = 0; wait < 300 && stored() < 5; ++wait)
    std::this_thread::sleep_for(50ms);
  ::kill(pid, SIGINT);  // as Ctrl-C, or the program closed
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 130 is 128 plus SIGINT's number 2, the status expected of a download stopped by Ctrl-C.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const int before = stored();
  // Some but not all chapters must be stored, so the resumed run has work left to do.
  ASSERT_GE(before, 5);
  ASSERT_LT(before, 30);
  const std::string kept =
      Sql("select group_concat(body, '|') from chapter where body is not null");

  const Answer resumed = Run("download", "book=1 parallel=4");
  // done counts only the missing chapters: with 8 stored, the answer is {"done":22,...}.
  EXPECT_EQ(resumed.answer,
            "{\"done\":" + std::to_string(30 - before) + ",\"failed\":0,\"errors\":[]}")
      << resumed.out;
  // All three counts match: no chapter row was duplicated, and every row now has a body.
  EXPECT_EQ(Sql("select count(*), count(distinct url), count(body) from chapter"), "30|30|30");
  // What the first run stored is untouched, and only a chapter in flight was asked for twice.
  EXPECT_EQ(Sql("select group_concat(body, '|') from chapter where seq <= " +
                std::to_string(before) + " order by seq"),
            kept);
  int twice = 0;
  for (const auto& [path, count] : site.Hits()) {
    // Only chapter pages are counted; the contents page is left out, since add already requested
    // it.
    if (!path.starts_with("/book/3/") || path == "/book/3/") continue;
    EXPECT_LE(count, 2) << path;
    // Every hit beyond the first is a repeat. At most one repeat is allowed in all: the chapter
    // being fetched when the signal came.
    twice += count - 1;
  }
  EXPECT_LE(twice, 1);
}

TEST_F(NovelApp, RetriesThenReportsAChapterThatKeepsFailing) {
  DemoSite site;
  UseSite(site);
  ASSERT_TRUE(Has(Run("add", "url=" + site.Address() + "book/2/").answer, "\"chapters\":4"));
  site.Get("/_control/fail?book=2&seq=1&times=2");   // two failures, then it works
  site.Get("/_control/fail?book=2&seq=3&times=-1");  // never works
  const Answer first = Run("download", "book=1");
  EXPECT_TRUE(Has(first.answer,
                  "{\"done\":3,\"failed\":1,\"errors\":[\"Chapter 3 (第3章 星海之三): "
                  "The site answered 503 for " +
                      site.Address() + "book/2/3.html\"]}"))
      << first.answer;
  // Two 503 answers and then a success make three requests, so a failing chapter is tried at least
  // three times within one run.
  EXPECT_EQ(site.Hits().at("/book/2/1.html"), 3);
  // Only chapter 3, the one that never works, is left without a body.
  EXPECT_EQ(Sql("select group_concat(seq) from chapter where body is null"), "3");

  // Once the site answers again, a second run fetches only what is missing.
  site.Get("/_control/fail?book=2&seq=3&times=0");
  const std::string stored = Sql("select group_concat(body, '|') from chapter where seq <> 3");
  // Only chapter 3 is fetched. The unchanged bodies and chapter 2's single hit show that nothing
  // stored was fetched again.
  EXPECT_EQ(Run("download", "book=1").answer, "{\"done\":1,\"failed\":0,\"errors\":[]}");
  EXPECT_EQ(Sql("select group_concat(body, '|') from chapter where seq <> 3"), stored);
  EXPECT_EQ(site.Hits().at("/book/2/2.html"), 1);
}

TEST_F(NovelApp, UpdateFindsChaptersTheSiteAdded) {
  DemoSite site;
  UseSite(site);
  // book/2/ is added first, so it has id 1 and the GBK book has id 2; only id 1 is downloaded.
  ASSERT_TRUE(Has(Run("add", "url=" + site.Address() + "book/2/").answer, "\"chapters\":4"));
  ASSERT_TRUE(Has(Run("add", "url=" + site.Address() + "book/1/").answer, "\"chapters\":6"));
  ASSERT_TRUE(Has(Run("download", "book=1").answer, "\"done\":4"));
  // update without book= checks every book in the library, in id order.
  EXPECT_EQ(Run("update").answer, "[{\"id\":1,\"new\":0},{\"id\":2,\"new\":0}]");

  // Grows demo book 2, which is library book 1, by two chapters.
  site.Get("/_control/grow?book=2&count=2");
  EXPECT_EQ(Run("update", "book=1").answer, "[{\"id\":1,\"new\":2}]");
  // New chapters are stored with titles but no body ("body is null" gives 1) until they are
  // downloaded.
  EXPECT_EQ(Sql("select seq, title, body is null from chapter where book = 1 and seq > 4"),
            "5|第5章 新的一章|1\n6|第6章 新的一章|1");
  EXPECT_EQ(Sql("select new_chapters, checked > 0 from book where id = 1"), "2|1");
  // A second check finds nothing new: chapters already stored are not counted again.
  EXPECT_EQ(Run("update", "book=1").answer, "[{\"id\":1,\"new\":0}]");
  EXPECT_EQ(Run("download", "book=1").answer, "{\"done\":2,\"failed\":0,\"errors\":[]}");
}

TEST_F(NovelApp, SearchAsksEverySiteRuleWithATemplate) {
  DemoSite site;
  UseSite(site);
  struct Case {
    const char* keyword;
    std::string answer;
  } cases[] = {
      {"西游", "[{\"title\":\"西游记\",\"author\":\"吴承恩\",\"url\":\"" + site.Address() +
                   "book/1/\",\"site\":\"127.0.0.1\"}]"},
      {"演示作者", "[{\"title\":\"星海拾遗\",\"author\":\"演示作者\",\"url\":\"" + site.Address() +
                       "book/2/\",\"site\":\"127.0.0.1\"}]"},
      {"nothing-like-it", "[]"},
      {"", "{\"error\":\"Type a title or an author to search for.\"}"},
  };
  // Run builds a shell command line, so each keyword is quoted. The empty keyword becomes '' and
  // reaches the script as an empty value.
  for (const Case& c : cases)
    EXPECT_EQ(Run("search", std::string("keyword=") + ShellQuoted(c.keyword)).answer, c.answer)
        << c.keyword;

  // A second rule for another copy of the site: its results are merged, each book once.
  DemoSite other;
  // The copy rule is the demo rule with every occurrence of the first site's port replaced by the
  // second site's port.
  std::string copy = ReadFile(home_ / "app/novel/source/sites/demo.dst");
  for (size_t at; (at = copy.find(site.Port())) != std::string::npos;)
    copy.replace(at, site.Port().size(), other.Port());
  copy.replace(copy.find("127.0.0.1||localhost"), 20, "localhost");
  std::ofstream(home_ / "app/novel/source/sites/copy.dst", std::ios::binary) << copy;
  const std::string both = Run("search", "keyword=西游").answer;
  EXPECT_TRUE(Has(both, site.Address() + "book/1/")) << both;
  EXPECT_TRUE(Has(both, other.Address() + "book/1/")) << both;
}

// Debian's epubcheck is a jar that the shell runs only where binfmt hands jars to java.
std::string EpubCheck() {
  if (fs::exists("/usr/share/java/epubcheck.jar") && !CommandOutput("command -v java").empty())
    return "java -jar /usr/share/java/epubcheck.jar";
  return CommandOutput("command -v epubcheck").empty() ? "" : "epubcheck";
}

TEST_F(NovelApp, ExportsPassEpubcheckAndKeepChapterOrder) {
  const std::string epubcheck = EpubCheck();
  if (epubcheck.empty()) GTEST_SKIP() << "epubcheck is not installed (scripts/setup)";
  DemoSite site;
  UseSite(site);
  ASSERT_TRUE(Has(Run("add", "url=" + site.Address() + "book/2/").answer, "\"chapters\":4"));
  // Exporting before any chapter is downloaded is refused with a message rather than producing an
  // empty book.
  EXPECT_EQ(
      Run("export", "book=1 format=epub").answer,
      "{\"error\":\"No chapter of \\\"星海拾遗\\\" has been downloaded yet: download it first.\"}");
  ASSERT_TRUE(Has(Run("download", "book=1").answer, "\"done\":4"));

  const fs::path epub = home_ / "app/novel/data/export/book1.epub";
  EXPECT_EQ(Run("export", "book=1 format=epub").answer, "{\"path\":\"" + epub.string() + "\"}");
  int status = -1;
  const std::string check =
      CommandOutput(epubcheck + " " + ShellQuoted(epub.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  // The loop below keeps the fourth line, which is the first entry after unzip -v's heading lines.
  // EPUB requires mimetype to be that first entry, stored without compression.
  const std::string listing = CommandOutput("unzip -v " + ShellQuoted(epub.string()));
  std::istringstream lines(listing);
  std::string first;
  for (int skip = 0; skip < 4; ++skip)
    std::getline(lines, first);
  EXPECT_TRUE(Has(first, " Stored ") && first.ends_with(" mimetype"))
      << "mimetype first, uncompressed:\n"
      << listing;
  EXPECT_TRUE(Has(listing, "OEBPS/images/cover.png")) << listing;
  EXPECT_TRUE(Has(listing, "OEBPS/images/c2p1.png")) << listing;
  const std::string opf =
      CommandOutput("unzip -p " + ShellQuoted(epub.string()) + " OEBPS/content.opf");
  EXPECT_TRUE(Has(opf, "<dc:title>星海拾遗</dc:title>\n<dc:creator>演示作者</dc:creator>")) << opf;
  const std::string nav =
      CommandOutput("unzip -p " + ShellQuoted(epub.string()) + " OEBPS/nav.xhtml");
  // Each title must appear after the one before it in the navigation document, which proves the
  // chapter order was kept.
  size_t last = 0;
  for (const char* title :
       {"第1章 星海之一", "第2章 星海之二", "第3章 星海之三", "第4章 星海之四"}) {
    const size_t at = nav.find(title);
    ASSERT_NE(at, std::string::npos) << title;
    EXPECT_GT(at, last) << title;
    last = at;
  }

  const fs::path txt = home_ / "book.txt";
  // out= writes the text export to the given path, and the answer names that same path.
  EXPECT_EQ(Run("export", "book=1 format=txt out=" + txt.string()).answer,
            "{\"path\":\"" + txt.string() + "\"}");
  const std::string text = ReadFile(txt);
  // The text export uses CRLF lines: the title, an author line, a blank line, then the chapters.
  EXPECT_TRUE(text.starts_with("星海拾遗\r\n作者：演示作者\r\n\r\n第1章 星海之一\r\n")) << text;
  EXPECT_LT(text.find("第3章 星海之三"), text.find("第4章 星海之四"));
  // Pictures become a text placeholder in the txt export.
  EXPECT_TRUE(Has(text, "[图片]"));
}

TEST_F(NovelApp, ErrorsAreAnsweredInPlainWords) {
  // The first site lives only inside the block. Leaving the block stops it, so the runs after it
  // find nothing listening at that address.
  std::string address;
  {
    DemoSite site;
    UseSite(site);
    address = site.Address();
    ASSERT_TRUE(Has(Run("add", "url=" + address + "book/2/").answer, "\"chapters\":4"));
    // Only chapters 1 and 2 are downloaded, which leaves 3 and 4 to fail once the site is gone.
    ASSERT_TRUE(Has(Run("download", "book=1 chapters=1,2").answer, "\"done\":2"));
  }
  // The site is down: nothing stored is lost, the rest stays to be fetched.
  const std::string stored = Sql("select group_concat(body, '|') from chapter");
  const Answer down = Run("download", "book=1");
  // Both missing chapters fail, and the first error reported is chapter 3's.
  EXPECT_TRUE(Has(down.answer,
                  "{\"done\":0,\"failed\":2,\"errors\":[\"Chapter 3 (第3章 星海之三): "
                  "The site cannot be reached"))
      << down.answer;
  EXPECT_EQ(Sql("select group_concat(body, '|') from chapter"), stored);
  EXPECT_TRUE(Has(Run("add", "url=" + address + "book/1/").answer,
                  "{\"error\":\"The site cannot be reached (Couldn't connect to server): " +
                      address + "book/1/\"}"));

  // The site changed so that the rule no longer fits.
  DemoSite site;
  UseSite(site);
  const fs::path rule = home_ / "app/novel/source/sites/demo.dst";
  std::string text = ReadFile(rule);
  // 21 is the length of "book/\\d+/\\d+\\.html" as the rule file spells it. With
  // "chapter/\\d+\\.htm" in its place, the rule no longer fits the chapter links, so add finds
  // none.
  text.replace(text.find("book/\\\\d+/\\\\d+\\\\.html"), 21, "chapter/\\\\d+\\\\.htm");
  std::ofstream(rule, std::ios::binary) << text;
  EXPECT_EQ(Run("add", "url=" + site.Address() + "book/1/").answer,
            "{\"error\":\"No chapters were found on " + site.Address() +
                "book/1/. The page may have changed, or the site rule \\\"demo\\\" no longer fits "
                "it.\"}");
  // Each bad argument comes back as a single JSON error answer, worded for the user.
  struct Case {
    const char* script;
    const char* args;
    const char* answer;
  } cases[] = {
      {"add", "url=not-an-address",
       "{\"error\":\"That is not a web address: \\\"not-an-address\\\".\"}"},
      {"download", "book=7", "{\"error\":\"There is no book 7 in the library.\"}"},
      {"download", "", "{\"error\":\"No book was given (book=NUMBER).\"}"},
      {"download", "book=1 chapters=1,x",
       "{\"error\":\"The chapter list \\\"1,x\\\" is not a list of numbers.\"}"},
      {"export", "book=1 format=pdf",
       "{\"error\":\"Books can be exported as epub or txt, not \\\"pdf\\\".\"}"},
      {"remove", "book=9", "{\"error\":\"There is no book 9 in the library.\"}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.script, c.args).answer, c.answer) << c.script << " " << c.args;

  // Book 1 is the only book stored, and removing it also removes its chapters, so both counts are
  // 0.
  EXPECT_EQ(Run("remove", "book=1").answer, "{\"removed\":true}");
  EXPECT_EQ(Sql("select count(*) from book; select count(*) from chapter"), "0\n0");
}

}  // namespace
}  // namespace bv
