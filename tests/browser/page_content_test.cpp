/*
 * Checks PageContent, which maps a bv: address to the bytes of a file in the installation folder,
 * expands template comments in pages, and answers SQL: addresses from a query on a read-only
 * connection. The fixture describes the site through ContentSite: the home and system folders, a
 * theme with settings and a background path, and a log callback collected into log_. The tests
 * cover address forms, refusal of anything outside home_, nested templates and their search order,
 * the encoding of included parts, and the SQL forms.
 */
#include "browser/page_content.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "install_folder.h"
#include "text/base64.h"
#include "text/codepage.h"

namespace bv {
namespace {

class PageContentTest : public testing::InstallFolder {
 protected:
  void SetUp() override {
    InstallFolder::SetUp();
    site_.folders = {HomeText(), SystemText()};
    site_.theme.name = u"blue";
    site_.theme.settings = {{u"ICONS", u"icons/set2"}, {u"BACKGROUND", u"bg.jpg"}};
    // The background is inside home_ here; a later test moves it outside to check that it is
    // refused.
    site_.theme.backgroundPath = Utf8ToText((home_ / "Theme/blue/bg.jpg").string());
    site_.log = [this](UStringView line) { log_.emplace_back(line); };
  }
  std::string Get(const std::u16string& url) const { return PageContent(url, site_); }

  ContentSite site_;
  std::vector<UString> log_;
};

TEST_F(PageContentTest, ServesFilesOfTheInstallation) {
  Write("view/index.htm", "<p>index</p>");
  Write("view/my page.htm", "<p>spaced</p>");
  Write("view/书.htm", "<p>book</p>");
  Write("Theme/blue/bg.jpg", "JPEG");
  Write("Theme/blue/title.png", "PNG-blue");
  Write("icons/set2/a.png", "PNG-a");
  struct Case {
    const char16_t* url;
    const char* expected;
  };
  // The query, the fragment, extra or missing slashes and differences of case in the path all
  // reach the same file. Another scheme, an upper-case BV: or an empty path gives an empty answer.
  const Case cases[] = {
      {u"bv:/view/index.htm?x=1#top", "<p>index</p>"},
      {u"bv:view/index.htm", "<p>index</p>"},
      {u"bv:///VIEW/Index.HTM", "<p>index</p>"},  // a missing name is matched ignoring case
      {u"bv:/view/index.htm?back=http://x/", "<p>index</p>"},  // a colon in the query
      {u"bv:/view/my page.htm", "<p>spaced</p>"},
      {u"bv:/view/%E4%B9%A6.htm", "<p>book</p>"},
      {u"bv:/Theme/__SKINNAME__/title.png", "PNG-blue"},
      {u"bv:/__icons__/a.png", "PNG-a"},  // a skin.ini key, ignoring case
      {u"bv:/anything/__background__.x?1", "JPEG"},
      {u"bv:/view/missing.htm", ""},
      {u"bv:/view/", ""},
      {u"bv:", ""},
      {u"bv:///", ""},
      {u"bv:other:/view/index.htm", ""},
      {u"http://x/view/index.htm", ""},
      {u"BV:/view/index.htm", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.url), c.expected) << TextToUtf8(c.url);
  }
}

TEST_F(PageContentTest, RefusesEverythingOutsideTheInstallation) {
  WriteAt(root_ / "secret.htm", "secret");
  WriteAt(root_ / "home2/x.htm", "sibling");
  Write("view/ok.htm", "ok");
  // Links inside home_ that lead out must be refused too, so a check on the address text alone
  // would not pass.
  std::filesystem::create_symlink(root_ / "secret.htm", home_ / "view/link.htm");
  std::filesystem::create_symlink(root_, home_ / "up");
  // A theme setting pointing at root_ must not let __OUT__ reach outside either.
  site_.theme.settings.push_back({u"OUT", Utf8ToText(root_.string())});
  const std::u16string urls[] = {
      u"bv:/../secret.htm",
      u"bv:/view/../../secret.htm",
      u"bv:/view/%2E%2E/%2e%2e/secret.htm",
      u"bv:/..\\secret.htm",
      u"bv:/../home2/x.htm",  // shares the folder's name as a prefix
      u"bv:/view/link.htm",
      u"bv:/up/secret.htm",
      u"bv:/__OUT__/secret.htm",
      u"bv:" + Utf8ToText(root_.string()) + u"/secret.htm",
  };
  for (const auto& url : urls) {
    EXPECT_EQ(Get(url), "") << TextToUtf8(url);
  }
  // A .. that stays inside the installation is still served.
  EXPECT_EQ(Get(u"bv:/view/../view/ok.htm"), "ok");
  // A theme background outside the installation is not served either.
  site_.theme.backgroundPath = Utf8ToText((root_ / "secret.htm").string());
  EXPECT_EQ(Get(u"bv:/__BACKGROUND__"), "");
}

TEST_F(PageContentTest, ExpandsTemplatesThreeLevelsDeep) {
  Write("view/page.htm", "[<!--{template a}-->|<!--{template a}-->|<!--{template none}-->]");
  Write("view/a.htm", "A(<!--{template b}-->)");
  Write("view/b.htm", "B(<!--{template sub/c.txt}-->)");
  Write("view/sub/c.txt", "C(<!--{template d}-->)");
  Write("view/d.htm", "D");
  // Each nested template expands until the fourth level, where the tag is left marked notload. A
  // missing template expands to nothing, and a template used twice expands both times.
  EXPECT_EQ(Get(u"bv:/view/page.htm"),
            "[A(B(C(<!--{template(notload)d}-->)))|A(B(C(<!--{template(notload)d}-->)))|]");
}

TEST_F(PageContentTest, FindsTemplatesBesideThePageThenInSystemViewThenInTheInstallation) {
  Write("app/x/view/page.htm",
        "<!--{template near}-->,<!--{template shared}-->,<!--{template \\top/t}-->,"
        "<!--{template __SKINNAME__/t}-->,<!--{template ../../../../../secret.htm}-->");
  Write("app/x/view/near.htm", "near");
  Write("system/view/near.htm", "system-near");
  Write("system/view/shared.htm", "shared");
  Write("top/t.htm", "top");
  Write("blue/t.htm", "themed");
  WriteAt(root_ / "secret.htm", "secret");
  // near is taken from beside the page even though system/view has one. shared comes from
  // system/view, and a leading backslash starts from the installation. __SKINNAME__ becomes the
  // theme name, and the path climbing out gives nothing.
  EXPECT_EQ(Get(u"bv:/app/x/view/page.htm"), "near,shared,top,themed,");
}

TEST_F(PageContentTest, KeepsTheEncodingOfThePage) {
  const std::string mark = "\xEF\xBB\xBF";
  Write("view/utf8.htm", mark + "<p>\xE4\xB8\xAD</p><!--{template inc}-->");
  Write("view/inc.htm", mark + "\xF0\x9F\x98\x80<!--{template inc2}-->");
  Write("view/inc2.htm", "\xFF\xFE" + std::string("\x2D\x4E", 2));  // UTF-16: "中"
  // The UTF-8 page keeps one mark at the start. The included parts lose their marks and the UTF-16
  // part is converted, so the whole answer is UTF-8.
  EXPECT_EQ(Get(u"bv:/view/utf8.htm"), mark + "<p>\xE4\xB8\xAD</p>\xF0\x9F\x98\x80\xE4\xB8\xAD");
  Write("view/gbk.htm", EncodeCodePage(u"<p>第一章</p><!--{template inc3}-->", kCodePageGbk));
  Write("view/inc3.htm", "\xE7\xAB\xA0");  // UTF-8 "章"
  // The included UTF-8 template is converted to the GBK of its page.
  EXPECT_EQ(Get(u"bv:/view/gbk.htm"), EncodeCodePage(u"<p>第一章</p>章", kCodePageGbk));
  // Without a marker the bytes go out untouched, whatever they are.
  Write("view/raw.bin", std::string("\x00\xFF\xFE<!--x", 7));
  EXPECT_EQ(Get(u"bv:/view/raw.bin"), std::string("\x00\xFF\xFE<!--x", 7));
}

class SqlContentTest : public PageContentTest {
 protected:
  void SetUp() override {
    PageContentTest::SetUp();
    std::filesystem::create_directories(home_ / "data");
    // Id 3 holds binary bytes with a zero byte, stored as base64. Id 4 has two rows, so the tests
    // can check which row is answered.
    Exec("data/books.db",
         "CREATE TABLE book(id TEXT, cover TEXT);"
         "INSERT INTO book VALUES('3', '" +
             base64encode(std::string("\x89PNG\r\n\x1A\n\x00\x01", 10)) +
             "');"
             "INSERT INTO book VALUES('4', 'Zmlyc3Q=');"
             "INSERT INTO book VALUES('4', 'c2Vjb25k');");
  }
  void Exec(const std::string& relative, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ / relative).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  int Count(const std::string& relative) {
    sqlite3* db = nullptr;
    sqlite3_open((home_ / relative).c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM book", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
  }
};

TEST_F(SqlContentTest, AnswersTheDecodedValueOfTheLastRow) {
  EXPECT_EQ(Get(u"bv:SQL:data/books.db=select cover from book where id={3}"),
            std::string("\x89PNG\r\n\x1A\n\x00\x01", 10));
  // The SQL prefix ignores case, and the trailing // is not passed on as part of the query.
  EXPECT_EQ(Get(u"bv:sql:data/books.db=SELECT cover FROM book WHERE id={4} ORDER BY rowid//"),
            "second");
  // A backslash in the database path works like a slash.
  EXPECT_EQ(Get(u"bv:SQL:data\\books.db=select cover from book where id={4}"), "second");
  EXPECT_EQ(Get(u"bv:SQL:data/books.db=select cover from book where id={9}"), "");
  EXPECT_TRUE(log_.empty());
}

TEST_F(SqlContentTest, RefusesWhatIsNotAQueryOfADatabaseInside) {
  WriteAt(root_ / "outside.db", "");
  const std::u16string urls[] = {
      u"bv:SQL:data/books.db=delete from book",
      u"bv:SQL:data/books.db= select cover from book",
      u"bv:SQL:../outside.db=select 'eA=='",
      u"bv:SQL:data/new.db=select 'eA=='",
      u"bv:SQL:=select 'eA=='",
  };
  for (const auto& url : urls) {
    EXPECT_EQ(Get(url), "") << TextToUtf8(url);
  }
  // Only the first statement runs, on a connection that cannot write.
  EXPECT_EQ(Get(u"bv:SQL:data/books.db=select {eA==}; delete from book"), "x");
  EXPECT_EQ(Count("data/books.db"), 3);
  EXPECT_FALSE(std::filesystem::exists(home_ / "data/new.db"));
}

TEST_F(SqlContentTest, LogsAFailedQuery) {
  EXPECT_EQ(Get(u"bv:SQL:data/books.db=select nocolumn from book"), "");
  ASSERT_EQ(log_.size(), 1u);
  // The log line holds the query after request:, then a CRLF and SQLite's own error message.
  EXPECT_EQ(log_[0], u"request:select nocolumn from book\r\nno such column: nocolumn");
}

}  // namespace
}  // namespace bv
