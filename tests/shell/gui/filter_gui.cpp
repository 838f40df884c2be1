// The real program under a virtual display showing bv: pages with template includes and a
// picture from a database, and web pages from a local server through the advertisement rules.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "browser/jscript_array.h"
#include "program_fixture.h"
#include "running_program.h"
#include "text/codepage.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::kStartTimeout;
// A 4 x 3 red PNG picture.
constexpr char kPicture[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAEElEQVR4nGP4z8AARww4OQD1MQv1NXv7ggAAAABJRU5Er"
    "kJggg==";

using testing::WriteText;

// A local web server that counts the requests for each path.
class WebServer {
 public:
  // Sets up logging and the listener. The logger runs on the server's threads and Hits reads from
  // the test thread, so every request path is appended under mutex_. Binding happens before the
  // listen thread starts, so port_ and Url are valid as soon as the constructor returns.
  WebServer() {
    server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
      std::lock_guard lock(mutex_);
      hits_.push_back(request.path);
    });
    // bind_to_any_port picks a free loopback port, so parallel tests don't collide; Url builds
    // addresses from it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop, so it gets its own thread.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~WebServer() {
    // stop must come before join, since otherwise listen_after_bind never returns and the join
    // hangs.
    server_.stop();
    thread_.join();
  }
  // Serves a fixed body with the given content type for GET requests on path; the body is moved
  // into the handler so it lives as long as the server.
  void Page(const std::string& path, std::string body, const std::string& type) {
    server_.Get(
        path, [body = std::move(body), type](const httplib::Request&, httplib::Response& response) {
          response.set_content(body, type);
        });
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Counts logged request paths that begin with prefix. For example, "/ads/" counts both
  // "/ads/ad.js" and "/ads/frame.htm", while "/img/ok.png" is not counted.
  int Hits(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(
        hits_.begin(), hits_.end(), [&](const std::string& p) { return p.starts_with(prefix); }));
  }
  // Gives tests the raw server for handlers that need their own state, such as the /go and /report
  // pair below.
  httplib::Server& Server() { return server_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> hits_;
};

class FilterGui : public testing::ProgramFixture {
 protected:
  FilterGui() : ProgramFixture("bv-filter-gui-") {}
};

// Reads one property of a page answer as text, for the string fields the page scripts build with
// String().
UString Property(const PageValue& object, const char16_t* name) {
  return TJScriptArray(object).ReadProperty(name).AsText();
}

TEST_F(FilterGui, TemplatesAndAPictureFromADatabase) {
  // tpl.htm includes a, which includes b, then c, then d: a chain four levels deep, so the
  // expectation below shows where expansion stops.
  WriteText(home_ / "system/view/tpl.htm",
            "<html><body><div id=\"t\"><!--{template a}--></div>"
            "<img id=\"pic\" style=\"width:200px;height:150px\" "
            "src=\"bv:SQL:data/pics.db=select data from pic where id={1}\"></body></html>");
  WriteText(home_ / "system/view/a.htm", "A<!--{template b}-->");
  WriteText(home_ / "system/view/b.htm", "B<!--{template c}-->");
  WriteText(home_ / "system/view/c.htm", "C<!--{template d}-->");
  WriteText(home_ / "system/view/d.htm", "D");
  fs::create_directories(home_ / "data");
  // The table keeps the picture as the base64 text of kPicture under id '1'.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((home_ / "data/pics.db").c_str(), &db), SQLITE_OK);
  const std::string sql =
      std::string("CREATE TABLE pic(id TEXT, data TEXT); INSERT INTO pic VALUES('1', '") +
      kPicture + "');";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  // The script answers on load or on error alike, so a broken picture still yields an answer; a
  // failed load reports naturalWidth 0 and fails the 4 x 3 check instead of timing out.
  testing::RunningProgram program(
      Brivet({"--page", "bv:/system/view/tpl.htm", "--eval-on-load",
              "const img = document.getElementById('pic');"
              "return new Promise(function (done) {"
              "  function answer() { done({html: document.getElementById('t').innerHTML,"
              "                            width: String(img.naturalWidth),"
              "                            height: String(img.naturalHeight)}); }"
              "  if (img.complete) answer(); else { img.onload = answer; img.onerror = answer; }"
              "});"}));
  const PageValue answer = StartAndEval(program);
  Screenshot("filter_templates_picture");
  // A, B and C expanded; D's marker left as a comment the page does not show.
  EXPECT_EQ(Property(answer, u"html"), u"ABC<!--{template(notload)d}-->");
  EXPECT_EQ(Property(answer, u"width"), u"4");
  EXPECT_EQ(Property(answer, u"height"), u"3");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(FilterGui, RulesRewriteAGbkPageAndBlockItsAdvertisements) {
  WebServer web;
  // The page is sent as GBK bytes with a gbk charset, so the expected Chinese text below only
  // matches if the program decodes it correctly.
  web.Page("/book/1.htm",
           EncodeCodePage(u"<html><head><title>第一章</title></head><body>"
                          u"<div id=\"ad1\" class=\"ad\">买！</div>"
                          u"<p id=\"text\">正文第一章</p>"
                          u"<script src=\"/ads/ad.js\"></script>"
                          u"<iframe id=\"frame\" src=\"/ads/frame.htm\"></iframe>"
                          u"<img id=\"keep\" src=\"/img/ok.png\"></body></html>",
                          kCodePageGbk),
           "text/html; charset=gbk");
  web.Page("/ads/ad.js", "window.adRan = true;", "text/javascript");
  web.Page("/ads/frame.htm", "<p>advert</p>", "text/html");
  WriteText(home_ / "system/adfilter/test.xml",
            "<filter>\n<domain>127.0.0.1</domain>\n<includeurls>/ads/</includeurls>\n"
            "<replaceurls>/book/</replaceurls>\n"
            "<replaces>\n<div id=\"ad1\"(*)</div>\n\n</replaces>\n</filter>\n");

  // The 500 ms delay gives the script, frame and image requests time to be made before the page
  // answers.
  testing::RunningProgram program(Brivet(
      {"--page", web.Url("/book/1.htm"), "--eval-on-load",
       "return new Promise(function (done) { setTimeout(function () {"
       "  done({ad: String(!!document.getElementById('ad1')),"
       "        text: document.getElementById('text').textContent,"
       "        adRan: String(window.adRan === true), address: location.href}); }, 500); });"}));
  const PageValue answer = StartAndEval(program);
  Screenshot("filter_gbk_page");
  EXPECT_EQ(Property(answer, u"ad"), u"false") << answer.Json();
  EXPECT_EQ(Property(answer, u"text"), u"正文第一章");
  EXPECT_EQ(Property(answer, u"adRan"), u"false");
  EXPECT_EQ(Property(answer, u"address"), Utf8ToText(web.Url("/book/1.htm")));
  // The advertisement script and frame never left the web process; the picture did.
  EXPECT_EQ(web.Hits("/ads/"), 0);
  // The picture sits outside /ads/, so exactly one request shows that ordinary loads still pass.
  EXPECT_EQ(web.Hits("/img/"), 1);
  EXPECT_EQ(program.Stop(), 0);
}

// one.htm polls /go every 200 ms and moves to two.htm once it answers "yes". two.htm reports
// through /report whether the div and the /ads2/ script survived.
TEST_F(FilterGui, ARuleFileEditedWhileRunningTakesEffectAtTheNextPage) {
  WebServer web;
  // Atomic because the /go handler reads it on a server thread while the test sets it.
  std::atomic<bool> go = false;
  std::mutex reportMutex;
  // Written by the /report handler and read by the polling loop, always under reportMutex.
  std::string report;
  web.Server().Get("/go", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(go ? "yes" : "no", "text/plain");
  });
  web.Server().Get("/report", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(reportMutex);
    report = request.get_param_value("state");
    response.set_content("", "text/plain");
  });
  web.Page("/one.htm",
           "<html><body><div id=\"ad1\">x</div><script>setInterval(function () {"
           "fetch('/go').then(function (r) { return r.text(); }).then(function (t) {"
           "if (t === 'yes') location.href = '/two.htm'; }); }, 200);</script></body></html>",
           "text/html; charset=utf-8");
  web.Page("/two.htm",
           "<html><body><div id=\"ad1\">x</div><script src=\"/ads2/x.js\"></script>"
           "<script>fetch('/report?state=' + (document.getElementById('ad1') ? 'ad' : 'clean') +"
           "'-' + (window.adRan ? 'ran' : 'blocked'));</script></body></html>",
           "text/html; charset=utf-8");
  web.Page("/ads2/x.js", "window.adRan = true;", "text/javascript");
  const fs::path rules = home_ / "system/adfilter/test.xml";
  WriteText(rules, "<filter><domain>nothing.example</domain></filter>");

  testing::RunningProgram program(Brivet({"--page", web.Url("/one.htm"), "--eval-on-load",
                                          "return String(!!document.getElementById('ad1'));"}));
  // The div still being present confirms the first rules did not apply.
  EXPECT_EQ(StartAndEval(program).AsText(), u"true");
  WriteText(rules,
            "<filter>\n<domain>127.0.0.1</domain>\n<includeurls>/ads2/</includeurls>\n"
            "<replaces>\n<div id=\"ad1\">x</div>\n\n</replaces>\n</filter>\n");
  // Set only after the new rules are written, so two.htm is certain to load under them.
  go = true;
  std::string seen;
  // Waits up to 300 × 100 ms = 30 s for two.htm to report.
  for (int i = 0; i < 300 && seen.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    std::lock_guard lock(reportMutex);
    seen = report;
  }
  // "clean-blocked" means the replace rule removed the div and the /ads2/ script never ran.
  EXPECT_EQ(seen, "clean-blocked");
  EXPECT_EQ(web.Hits("/ads2/"), 0);
  EXPECT_EQ(program.Stop(), 0);
}

}  // namespace
}  // namespace bv
