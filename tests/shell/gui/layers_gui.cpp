// The real program builds an app window from a layout file: docked layers of the sizes asked,
// tab pages opened, switched and closed by the page commands, the active page's title on the
// window, new windows as pages, a retry page for a failed load, and layout errors.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "browser/jscript_array.h"
#include "desktop_tools.h"
#include "program_fixture.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::Capture;

// A loopback port with nothing listening on it.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  close(s);
  return ntohs(address.sin_port);
}

class LayersGui : public testing::ProgramFixture {
 protected:
  LayersGui() : ProgramFixture("bv-layers-") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    const fs::path data = fs::path(BV_GUI_DATA_DIR) / "layers";
    fs::create_directories(home_ / "app/demo/layout");
    fs::create_directories(home_ / "app/demo/view");
    for (const char* file : {"main.cfg", "broken.cfg"})
      fs::copy_file(data / file, home_ / "app/demo/layout" / file);
    for (const char* file : {"probe.htm", "bar.htm", "second.htm", "dialog.htm", "modal.htm"})
      fs::copy_file(data / file, home_ / "app/demo/view" / file);
  }

  std::string Layout(const std::string& name) const {
    return (home_ / "app/demo/layout" / name).string();
  }
};

UString Item(const TJScriptArray& object, const char16_t* name) {
  return object.ReadProperty(name).AsText();
}

TEST_F(LayersGui, LayersPagesAndTheWindow) {
  testing::RunningProgram program(
      Brivet({"demo", Layout("main.cfg"), "--eval-on-load", "return await probe()"}));
  ASSERT_TRUE(program.Started());
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 90s);
  ASSERT_TRUE(answer) << "no answer from the page";
  const TJScriptArray probe(PageValue::FromJson(*answer));

  // A 700x500 window: the 30-pixel caption, a 30-pixel top bar and a 150-pixel right column
  // beside the pages.
  EXPECT_EQ(Item(probe, u"self"), u"main 550x440");
  EXPECT_EQ(Item(probe, u"layers"), u"[\"30\",\"150\",\"20\",null]");
  EXPECT_EQ(Item(probe, u"window"), u"[700,500]");
  EXPECT_EQ(Item(probe, u"active0"), u"main");
  // "go" with a new name opens that page and activates it.
  EXPECT_EQ(Item(probe, u"afterGo"), u"[\"two\",true,false]");
  const std::string pages = TextToUtf8(Item(probe, u"pages"));
  EXPECT_NE(pages.find("main||bv:/app/demo/view/probe.htm||Layers Probe||0\r\n"), std::string::npos)
      << pages;
  EXPECT_NE(pages.find("two||bv:/app/demo/view/second.htm||Second Page||0\r\n"), std::string::npos)
      << pages;
  EXPECT_NE(pages.find("three||bv:/app/demo/view/second.htm#3||Second Page||-1\r\n"),
            std::string::npos)
      << pages;
  EXPECT_EQ(Item(probe, u"activate"), u"[true,false,\"main\"]");
  // Closing answers the closed pages, newest first; a closed page cannot close again.
  EXPECT_EQ(Item(probe, u"closed"), u"three||two");
  EXPECT_EQ(Item(probe, u"closedAgain"), u"");
  EXPECT_EQ(Item(probe, u"pagesAfterClose"),
            u"main||bv:/app/demo/view/probe.htm||Layers Probe||-1\r\n");
  EXPECT_EQ(Item(probe, u"opened"), u"2");
  EXPECT_EQ(Item(probe, u"afterSelfClose"), u"2");
  // A missing height keeps the current one.
  EXPECT_EQ(Item(probe, u"resized"), u"[640,500]");

  Screenshot("layers_window");
  // The active page's title is the window's.
  EXPECT_NE(Capture("xdotool search --name '^Second Page$' 2>/dev/null"), "");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(LayersGui, PopupWindows) {
  testing::RunningProgram program(
      Brivet({"demo", Layout("main.cfg"), "--eval-on-load", "return await popups()"}));
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 90s);
  ASSERT_TRUE(answer) << "no answer from the page";
  const TJScriptArray probe(PageValue::FromJson(*answer));
  EXPECT_EQ(Item(probe, u"before"), u"0");
  EXPECT_GT(probe.ReadProperty(u"init").AsInteger(), 0);
  EXPECT_EQ(Item(probe, u"same"), u"true");
  EXPECT_EQ(Item(probe, u"layerInit"), u"0");  // a layer's browser is no popup
  EXPECT_GT(probe.ReadProperty(u"shown").AsInteger(), 0);
  EXPECT_EQ(Item(probe, u"freed"), u"0");
  // The notice sits in the bottom-right corner of the 1024x768 screen.
  usleep(500'000);
  const std::string geometry =
      Capture("xdotool search --name '^Tip Caption$' getwindowgeometry --shell 2>/dev/null");
  int x = -1, y = -1, width = 0, height = 0;
  for (std::string line; const char c : geometry + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    std::sscanf(line.c_str(), "X=%d", &x);
    std::sscanf(line.c_str(), "Y=%d", &y);
    std::sscanf(line.c_str(), "WIDTH=%d", &width);
    std::sscanf(line.c_str(), "HEIGHT=%d", &height);
    line.clear();
  }
  EXPECT_EQ(x + width, 1024) << geometry;
  EXPECT_EQ(y + height, 768) << geometry;
  EXPECT_EQ(width, 403);
  Screenshot("layers_popup");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(LayersGui, ModalPopupsAndCallsIntoPopups) {
  testing::RunningProgram program(
      Brivet({"demo", Layout("main.cfg"), "--eval-on-load", "return modal()"}));
  ASSERT_TRUE(program.Started());
  // The page waits in its call while the modal popup shows.
  std::string shown;
  for (int i = 0; i < 600 && shown.empty(); ++i) {
    shown = Capture("xdotool search --onlyvisible --name '^Modal Caption$' 2>/dev/null");
    usleep(100'000);
  }
  EXPECT_NE(shown, "");
  usleep(2'500'000);  // its page hides it 4 s after loading
  Screenshot("layers_modal");
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 90s);
  ASSERT_TRUE(answer) << "no answer from the page";
  const TJScriptArray probe(PageValue::FromJson(*answer));
  EXPECT_EQ(Item(probe, u"hidden"), u"7");
  EXPECT_EQ(Item(probe, u"waited"), u"true");
  EXPECT_EQ(Item(probe, u"closed"), u"1");
  // A popup runs in a process of its own: its answer comes back. A page of the asking page's
  // own process cannot answer while it waits.
  EXPECT_EQ(Item(probe, u"direct"), u"2+x");
  EXPECT_EQ(Item(probe, u"script"), u"undefined");
  EXPECT_EQ(Item(probe, u"afterLoad"), u"3+4");
  EXPECT_EQ(Item(probe, u"sameProcess"), u"undefined");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(LayersGui, NavigationCallbacks) {
  testing::RunningProgram program(
      Brivet({"demo", Layout("main.cfg"), "--eval-on-load", "return await events()"}));
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 90s);
  ASSERT_TRUE(answer) << "no answer from the page";
  const TJScriptArray probe(PageValue::FromJson(*answer));
  // The veto of "bar" keeps the page where it was.
  EXPECT_EQ(Item(probe, u"url"), u"second.htm");
  // A refresh let go loads again; a vetoed load ends at once (its progress says so).
  EXPECT_EQ(Item(probe, u"seen"),
            u"nav two second.htm|progress two 100|doc two second.htm Second Page|refresh two 0|"
            u"progress two 100|doc two second.htm Second Page|nav two bar.htm|progress two 100");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(LayersGui, BrowserSubCommands) {
  testing::RunningProgram program(
      Brivet({"demo", Layout("main.cfg"), "--eval-on-load", "return await tools()"}));
  // Over the right column of the centred 700x500 window, while the page waits for its popup.
  for (int i = 0; i < 200; ++i) {
    if (!Capture("xdotool search --onlyvisible --name '^Layers Probe$' 2>/dev/null").empty()) break;
    usleep(100'000);
  }
  std::system("xdotool mousemove 800 400");
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 90s);
  ASSERT_TRUE(answer) << "no answer from the page";
  const TJScriptArray probe(PageValue::FromJson(*answer));
  // Without a character set in the response: the view's encoding.
  EXPECT_EQ(Item(probe, u"charset"), u"iso-8859-1");
  EXPECT_EQ(Item(probe, u"popupCharset"), u"utf-8");
  EXPECT_EQ(Item(probe, u"source"), u"true");
  EXPECT_EQ(Item(probe, u"sameSource"), u"");  // its process waits for the answer
  EXPECT_EQ(Item(probe, u"scrolled"), u"300");
  EXPECT_EQ(Item(probe, u"scrolledToId"), u"true");
  EXPECT_EQ(Item(probe, u"mouse"), u"[true,true,false]");
  EXPECT_EQ(Item(probe, u"goCall"), u"second 56");
  std::ifstream favourites(home_ / "system/data/favorites.txt");
  const std::string kept((std::istreambuf_iterator<char>(favourites)), {});
  EXPECT_EQ(kept, "Second Page\tbv:/app/demo/view/second.htm\nMine\tbv:/x.htm\n");
  std::string source;
  for (int i = 0; i < 50 && source.empty(); ++i) {
    source = Capture("xdotool search --onlyvisible --name '^Source - ' 2>/dev/null");
    usleep(100'000);
  }
  EXPECT_NE(source, "");
  Screenshot("layers_source");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(LayersGui, PageMessageBoxes) {
  testing::RunningProgram program(
      Brivet({"demo", Layout("main.cfg"), "--eval-on-load", "return await boxes()"}));
  // The window's own windows first; a box is the program's visible window that comes after them
  // (other processes, such as the hub the app starts, may show windows of their own meanwhile).
  const std::string ownWindows = "xdotool search --all --onlyvisible --pid " +
                                 std::to_string(program.Pid()) + " --name '' 2>/dev/null";
  std::string before;
  for (int i = 0; i < 300 && before.empty(); ++i) {
    if (!Capture("xdotool search --onlyvisible --name '^Layers Probe$' 2>/dev/null").empty())
      before = Capture(ownWindows);
    usleep(100'000);
  }
  // Each box is answered with its left-most button: OK, then Yes (No is on its right).
  for (const char* shot : {"layers_alert", "layers_confirm"}) {
    std::string box;
    for (int i = 0; i < 300 && box.empty(); ++i) {
      for (std::string id; const char c : Capture(ownWindows)) {
        if (c != '\n') {
          id += c;
          continue;
        }
        // Only a dialog: GTK's helper windows and the caption's tooltips are windows too.
        if (before.find(id + "\n") == std::string::npos &&
            Capture("xprop -id " + id + " _NET_WM_WINDOW_TYPE")
                    .find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos)
          box = id;
        id.clear();
      }
      usleep(100'000);
    }
    ASSERT_NE(box, "") << shot;
    usleep(300'000);
    Screenshot(shot);
    // A click on a loaded machine can land before the box has its final place: click again
    // while the box is still shown.
    for (int i = 0;
         i < 20 && ("\n" + Capture(ownWindows)).find("\n" + box + "\n") != std::string::npos; ++i) {
      std::system(("eval $(xdotool getwindowgeometry --shell " + box +
                   "); xdotool mousemove $((X + 30)) $((Y + HEIGHT - 20)) click 1")
                      .c_str());
      usleep(1'000'000);
    }
    before += box + "\n";
  }
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 30s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "true");
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(LayersGui, AFailedLoadShowsARetryLink) {
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x.htm";
  std::ofstream(Layout("bad.cfg"))
      << "lmain:ALIGN='CLIENT'; NAME='mainpage'; URL='" << url << "'\n";
  testing::RunningProgram program(
      Brivet({"demo", Layout("bad.cfg"), "--eval-on-load",
              "return document.body.innerText + ' ' + document.links[0].href"}));
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 90s);
  ASSERT_TRUE(answer);
  const std::string text = TextToUtf8(PageValue::FromJson(*answer).AsText());
  EXPECT_TRUE(text.starts_with("网络错误(")) << text;
  EXPECT_TRUE(text.ends_with("),重试 " + url)) << text;
  Screenshot("layers_retry");
}

TEST_F(LayersGui, LayoutErrorsEndTheApp) {
  // The error dialog waits for the user: it is read from the window's title and answered.
  struct Case {
    std::string layout;
    std::string message;
  } cases[] = {
      {Layout("broken.cfg"), "LayoutFile is parseError,Please ReCheck it:" + Layout("broken.cfg")},
  };
  for (const Case& c : cases) {
    testing::RunningProgram program(Brivet({"demo", c.layout}));
    std::string dialog;
    for (int i = 0; i < 100 && dialog.empty(); ++i) {
      dialog = Capture("xdotool search --name '^Error$' 2>/dev/null");
      usleep(100'000);
    }
    ASSERT_NE(dialog, "") << c.layout;
    Screenshot("layers_error");
    // No window manager gives it the focus: its OK button (bottom right) is clicked.
    std::system(("eval $(xdotool getwindowgeometry --shell " + dialog.substr(0, dialog.find('\n')) +
                 "); xdotool mousemove $((X + WIDTH - 30)) $((Y + HEIGHT - 20)) click 1")
                    .c_str());
    EXPECT_EQ(program.WaitForExit(20s), 1);
  }
}

}  // namespace
}  // namespace bv
