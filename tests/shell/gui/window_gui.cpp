// The real program under a virtual display: a bv: page calls every window.external name, a page
// from a local web server tries to reach the host, and the two process roles start and close.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "browser/jscript_array.h"
#include "desktop_tools.h"
#include "program_fixture.h"
#include "running_program.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::kStartTimeout;

using testing::Capture;
using testing::ReadText;
using testing::WriteText;

// The fixture gives each test an installation home from ProgramFixture and adds the probe page, a
// file whose name has a blank, a file outside the home, and a link inside the home that leads back
// out to the folder holding that outside file.
class WindowGui : public testing::ProgramFixture {
 protected:
  WindowGui() : ProgramFixture("bv-gui-") {}
  void SetUp() override {
    ProgramFixture::SetUp();
    // If the base set-up failed, the home may not exist, and the copies below would only add
    // failures that hide the first one.
    if (HasFatalFailure()) return;
    fs::copy_file(fs::path(BV_GUI_DATA_DIR) / "probe.htm", home_ / "system/view/probe.htm");
    WriteText(home_ / "system/view/with blank.txt", "blank");
    WriteText(root_ / "outside.txt", "secret");
    // The link gives the page a path that stays under the home as text but ends outside it, so the
    // probe can check that bv: refuses to follow it.
    fs::create_directory_symlink(root_, home_ / "escape");
  }
};

// Each name in `path` is read from the current object, and the value read is wrapped as the next
// object; the last value read comes back as text, so {u"results", u"hash"} reads results and then
// its hash. `inner` is replaced only after the read through it is done, so `at` never points at a
// freed wrapper.
UString Read(const TJScriptArray& object, std::initializer_list<const char16_t*> path) {
  PageValue value = PageValue::Object(std::string());
  const TJScriptArray* at = &object;
  std::unique_ptr<TJScriptArray> inner;
  for (const char16_t* name : path) {
    value = at->ReadProperty(name);
    inner = std::make_unique<TJScriptArray>(value);
    at = inner.get();
  }
  return value.AsText();
}

TEST_F(WindowGui, PageCallsEveryOwnNameAndTheWindowsOwn) {
  // The probe page is opened through a bv: address, and its window.probe() result comes back as
  // the evaluated answer.
  testing::RunningProgram program(
      Brivet({"--page", "bv:/system/view/probe.htm", "--eval-on-load", "return window.probe()"}));
  const PageValue answer = StartAndEval(program);
  Screenshot("window_external_probe");
  const TJScriptArray probe(answer);
  auto result = [&](const char16_t* name) { return Read(probe, {u"results", name}); };

  EXPECT_EQ(result(u"urlencode"), u"a%20b%26c");
  EXPECT_EQ(result(u"URLENCODE"), u"a%20b");
  EXPECT_EQ(result(u"urlencode utf8"), u"%E4%B8%AD");
  EXPECT_EQ(result(u"urlencode ansi"), u"%D6%D0");
  EXPECT_EQ(result(u"urldecode ansi"), u"中");
  EXPECT_EQ(result(u"urldecode utf8"), u"中");
  EXPECT_EQ(result(u"base64encode"), u"1tBh");
  EXPECT_EQ(result(u"base64decode"), u"中a");
  EXPECT_EQ(result(u"matchcall"), u"true");
  EXPECT_EQ(result(u"matchcall none"), u"false");
  EXPECT_EQ(result(u"match"), u"bold");
  // The expected path is built from the canonical home, so a home reached through a symlink still
  // compares equal to what the program reports.
  EXPECT_EQ(result(u"abspath"), Utf8ToText(fs::canonical(home_).string()) + u"/data/x.txt");
  EXPECT_EQ(result(u"sleep"), u"[true,true]");
  EXPECT_EQ(result(u"html2txt"), u"a\r\nb&c");
  EXPECT_EQ(result(u"html2txt 4 args"), u"");
  EXPECT_EQ(result(u"timestamp"), u"[true,true,\"number\"]");
  EXPECT_EQ(result(u"hash"), u"900150983cd24fb0");
  EXPECT_EQ(result(u"ver"), u"0.1.0");
  EXPECT_EQ(result(u"name"), u"main");
  EXPECT_EQ(result(u"unknown"), u"undefined");
  // bv: serves files of the installation, and nothing outside it.
  EXPECT_TRUE(result(u"file").starts_with(u"200:"));
  // SetUp wrote "blank" into the file with a blank in its name, so a served read reports status
  // 200 and 5 bytes.
  EXPECT_EQ(result(u"file %20"), u"200:5");
  // Each of the three routes out (a parent step, the link and an absolute path) must make the
  // page's request throw.
  EXPECT_EQ(result(u"dotdot"), u"threw NetworkError");
  EXPECT_EQ(result(u"link out"), u"threw NetworkError");
  EXPECT_EQ(result(u"absolute"), u"threw NetworkError");
  // The page functions matchcall called: one match, group texts and a final "_"; nine arguments
  // reach the page, ten do not.
  EXPECT_EQ(Read(probe, {u"calls", u"f"}), u"[[\"x\",\"1\",\"_\"]]");
  EXPECT_EQ(Read(probe, {u"calls", u"nine"}), u"[9]");
  EXPECT_EQ(Read(probe, {u"calls", u"ten"}), u"[]");

  // An app shows its window.
  EXPECT_NE(Capture("xdotool search --onlyvisible --name '^Brivet' 2>/dev/null"), "");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(WindowGui, WebPageReachesNeitherTheHostNorTheFiles) {
  httplib::Server server;
  const std::string page = ReadText(fs::path(BV_GUI_DATA_DIR) / "web.htm");
  server.Get("/web.htm", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(page, "text/html; charset=utf-8");
  });
  // The server takes any free port on loopback, and the page address below is built from that
  // port.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  testing::RunningProgram program(
      Brivet({"--page", "http://127.0.0.1:" + std::to_string(port) + "/web.htm", "--eval-on-load",
              "return results"}));
  const PageValue answer = StartAndEval(program);
  Screenshot("window_web_page");
  const TJScriptArray results(answer);
  // A page from an http address gets no window.external, and its calls to the host and to files
  // must all throw.
  EXPECT_EQ(results.ReadProperty(u"external").AsText(), u"none");
  EXPECT_TRUE(results.ReadProperty(u"ver").AsText().starts_with(u"threw")) << answer.Json();
  EXPECT_TRUE(results.ReadProperty(u"bridge").AsText().starts_with(u"threw")) << answer.Json();
  EXPECT_TRUE(results.ReadProperty(u"file").AsText().starts_with(u"threw")) << answer.Json();
  EXPECT_EQ(program.Stop(), 0);
  // stop() makes listen_after_bind return on the serving thread; without it, the join below would
  // wait forever.
  server.stop();
  serving.join();
}

TEST_F(WindowGui, HubShowsNoWindowAndClosesFromItsSystemPage) {
  // The hub's only view is the hidden system view; its page closes the process.
  testing::RunningProgram program(
      Brivet({"MainApp", "--eval-on-load",
              "setTimeout(function () { external.close(); }, 300); return external.name();"}));
  const PageValue answer = StartAndEval(program);
  // The hub's page runs in the system view, so the name it reports is that view's name and no
  // window is shown.
  EXPECT_EQ(answer.AsText(), u"systemweb");
  EXPECT_EQ(Capture("xdotool search --onlyvisible --name '^Brivet' 2>/dev/null"), "");
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

}  // namespace
}  // namespace bv
