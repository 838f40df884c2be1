// The window's own caption in the real program under a virtual display with a window manager:
// the theme's pictures, the hover picture under the pointer, the buttons' clicks and double
// clicks, and the theme that bv: pages see.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop_tools.h"
#include "program_fixture.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::Capture;
using testing::DragBy;
using testing::Geometry;
using testing::kStartTimeout;
using testing::Shell;
using testing::WindowGeometry;
using testing::WindowId;

// The default theme: 24-pixel buttons 3 pixels apart, their top 5 pixels into the caption.
constexpr int kButtonWidth = 24, kButtonSpace = 3, kButtonTop = 5;

class ChromeGui : public testing::ProgramFixture {
 protected:
  ChromeGui() : ProgramFixture("bv-chrome-") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    // The pointer stays where an earlier test left it: park it off the caption, or a button
    // shows its hover picture.
    Shell("xdotool mousemove 0 0");
  }

  std::vector<std::string> Brivet(const std::string& eval,
                                  const std::vector<std::string>& more = {}) const {
    // The start page in the window without layers, whose caption the program paints.
    std::vector<std::string> args{"--page", "bv:/system/view/start.htm", "--eval-on-load", eval};
    args.insert(args.end(), more.begin(), more.end());
    return ProgramFixture::Brivet(std::move(args));
  }

  // Screen position of caption button `index` (0 = close, the rightmost).
  static std::pair<int, int> ButtonAt(const Geometry& g, int index) {
    return {g.x + g.width - (index + 1) * (kButtonSpace + kButtonWidth), g.y + kButtonTop};
  }

  // Which of the pictures is drawn at (x, y) of the screenshot: their opaque inside compared
  // pixel for pixel; "" for none.
  std::string DrawnPicture(const fs::path& shot, std::pair<int, int> at,
                           const std::vector<std::string>& pictures) {
    const std::string inside = "20x16+2+2";
    const fs::path part = root_ / "part.png";
    Shell("convert " + shot.string() + " -crop 20x16+" + std::to_string(at.first + 2) + "+" +
          std::to_string(at.second + 2) + " +repage " + part.string());
    for (const std::string& name : pictures) {
      const fs::path own = root_ / "own.png";
      Shell("convert " + (home_ / "Theme/default" / (name + ".png")).string() +
            " -background black -flatten -crop " + inside + " +repage " + own.string());
      const std::string differing = Capture("compare -fuzz 2% -metric AE " + part.string() + " " +
                                            own.string() + " null: 2>&1");
      if (differing == "0") return name;
    }
    return "";
  }
};

TEST_F(ChromeGui, CaptionButtonsHoverAndWork) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  testing::RunningProgram program(Brivet("return document.title"));
  ASSERT_TRUE(program.WaitForLine("eval: ", kStartTimeout));
  const std::string id = WindowId();
  ASSERT_NE(id, "");
  Geometry normal = WindowGeometry(id);
  ASSERT_GT(normal.width, 300);
  const std::vector<std::string> maxPictures = {"imax", "imaxActive", "irestore", "irestoreActive"};

  Shell("xdotool mousemove " + std::to_string(normal.x + 200) + " " +
        std::to_string(normal.y + 200));
  std::this_thread::sleep_for(300ms);
  fs::path shot = Screenshot("chrome_caption");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(normal, 0), {"iclose", "icloseActive"}), "iclose");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(normal, 1), maxPictures), "imax");

  // The hover picture follows the pointer.
  const auto [maxX, maxY] = ButtonAt(normal, 1);
  Shell("xdotool mousemove " + std::to_string(maxX + 12) + " " + std::to_string(maxY + 10));
  std::this_thread::sleep_for(300ms);
  shot = Screenshot("chrome_caption_hover");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(normal, 1), maxPictures), "imaxActive");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(normal, 0), {"iclose", "icloseActive"}), "iclose");

  // Maximise: the window fills the screen and the slot shows the restore picture.
  Shell("xdotool click 1");
  std::this_thread::sleep_for(800ms);
  const Geometry maximized = WindowGeometry(id);
  EXPECT_GT(maximized.width, normal.width);
  Shell("xdotool mousemove 500 500");
  std::this_thread::sleep_for(300ms);
  shot = Screenshot("chrome_caption_maximized");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(maximized, 1), maxPictures), "irestore");

  // A double click on the caption's empty part restores it.
  Shell("xdotool mousemove " + std::to_string(maximized.x + 300) + " " +
        std::to_string(maximized.y + 12) + " click --repeat 2 --delay 80 1");
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(WindowGeometry(id).width, normal.width);

  // Minimise hides it.
  normal = WindowGeometry(id);
  const auto [minX, minY] = ButtonAt(normal, 2);
  Shell("xdotool mousemove " + std::to_string(minX + 12) + " " + std::to_string(minY + 10) +
        " click 1");
  std::this_thread::sleep_for(800ms);
  EXPECT_NE(Capture("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN"),
            std::string::npos);
  EXPECT_EQ(WindowId(), "");

  // Back on screen, the close button ends the program.
  Shell("xdotool windowactivate --sync " + id);
  std::this_thread::sleep_for(500ms);
  normal = WindowGeometry(id);
  const auto [closeX, closeY] = ButtonAt(normal, 0);
  Shell("xdotool mousemove " + std::to_string(closeX + 12) + " " + std::to_string(closeY + 10) +
        " click 1");
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

TEST_F(ChromeGui, FullScreenCoversTheScreenAndComesBack) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  testing::RunningProgram program(
      // The window manager takes its time on a loaded machine: wait for the size, with a bound.
      Brivet("const until = (ready) => new Promise(function (done) {"
             "  const start = Date.now();"
             "  (function poll() {"
             "    if (ready() || Date.now() - start > 10000) done(); else setTimeout(poll, 50);"
             "  })();"
             "});"
             "const a = [external.fullscreen(false), external.fullscreen()];"
             "await until(() => innerWidth == screen.width);"
             "a.push(innerWidth, innerHeight, external.fullscreen(false), external.fullscreen());"
             "await until(() => innerWidth < screen.width);"
             "a.push(innerWidth, external.fullscreen(false));"
             "return a;"));
  const std::optional<std::string> answer = program.WaitForLine("eval: ", kStartTimeout);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "[false,true,1024,768,true,false,765,false]");
}

// A theme "plain" with its own close button, background and a note; the rest from the default.
class ThemeGui : public ChromeGui {
 protected:
  void SetUp() override {
    ChromeGui::SetUp();
    const fs::path plain = home_ / "Theme/plain";
    fs::create_directories(plain);
    fs::create_directories(home_ / "system/data");
    std::ofstream(plain / "skin.ini")
        << "CAPTIONCOLOR=#ff0000\nBUTTONSPACE=3\nBUTTONTOP=5\nBACKGROUND=sky.jpg\n";
    std::ofstream(plain / "note.txt") << "plain note";
    Shell("convert -size 24x20 xc:'#20a040' " + (plain / "iclose.png").string());
    Shell("convert -size 64x30 xc:'#a0c0e0' " + (plain / "sky.jpg").string());
    fs::copy_file(plain / "iclose.png", home_ / "Theme/default/plainclose.png");
  }
  std::string IniText() const { return FileText("system/data/brivet.ini"); }
};

TEST_F(ThemeGui, ThemeFromTheIniFileReachesCaptionAndPages) {
  std::ofstream(home_ / "system/data/brivet.ini") << "THEME=plain\n";
  testing::RunningProgram program(
      Brivet("const note = await (await fetch('bv:/Theme/__SKINNAME__/note.txt')).text();"
             "const bg = await fetch('bv:/__BACKGROUND__');"
             "return [note, bg.ok, (await bg.arrayBuffer()).byteLength];"));
  const std::optional<std::string> answer = program.WaitForLine("eval: ", kStartTimeout);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "[\"plain note\",true," +
                         std::to_string(fs::file_size(home_ / "Theme/plain/sky.jpg")) + "]");

  const std::string id = WindowId();
  ASSERT_NE(id, "");
  const Geometry g = WindowGeometry(id);
  const fs::path shot = Screenshot("chrome_caption_plain");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(g, 0), {"iclose", "plainclose"}), "plainclose");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(g, 1), {"imax"}), "imax");
}

TEST_F(ThemeGui, ChangeSkinSwitchesCaptionPageAndIniFile) {
  testing::RunningProgram program(
      Brivet("const wait = () => new Promise(function (done) { setTimeout(done, 500); });"
             "const answers = [external.changeskin(''), external.changeskin('plain')];"
             "await wait();"
             "answers.push(getComputedStyle(document.body).backgroundImage);"
             "answers.push(await (await fetch('bv:/Theme/__SKINNAME__/note.txt')).text());"
             "return answers;"));
  const std::optional<std::string> answer = program.WaitForLine("eval: ", kStartTimeout);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, R"j([null,true,"url(\"bv:/__BACKGROUND__?plain\")","plain note"])j");
  EXPECT_NE(IniText().find("THEME=plain"), std::string::npos);

  const std::string id = WindowId();
  ASSERT_NE(id, "");
  const Geometry g = WindowGeometry(id);
  const fs::path shot = Screenshot("chrome_changeskin");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(g, 0), {"iclose", "plainclose"}), "plainclose");
}

// A page whose bar moves the window (with a field inside that never does) and whose corner
// resizes it.
constexpr char kDragPage[] = R"(<html><body style="margin:0">
<div move="1" style="position:absolute;left:0;top:0;width:400px;height:60px;background:#8ac">
  <input style="position:absolute;left:10px;top:10px;width:80px;height:30px"></div>
<div move="2" style="position:absolute;right:0;bottom:0;width:40px;height:40px;background:#c84;
  cursor:se-resize"></div>
<div move="1" style="position:absolute;left:0;top:100px;width:400px;height:60px;background:#ccc">
  <div move="0" style="width:200px;height:60px">move=0 inside move=1</div></div>
</body></html>)";

TEST_F(ChromeGui, MoveAttributesDragResizeAndMaximizeTheWindow) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  std::ofstream(home_ / "drag.htm") << kDragPage;
  testing::RunningProgram program(Brivet("return 1", {"--page", "bv:/drag.htm"}));
  ASSERT_TRUE(program.WaitForLine("eval: ", kStartTimeout));
  const std::string id = WindowId();
  ASSERT_NE(id, "");
  const Geometry start = WindowGeometry(id);
  const int pageTop = start.y + 30;

  // The bar moves the window (from where the pointer left the press).
  DragBy(start.x + 300, pageTop + 20, 120, 100);
  const Geometry moved = WindowGeometry(id);
  EXPECT_GT(moved.x - start.x, 60);
  EXPECT_LE(moved.x - start.x, 120);
  EXPECT_GT(moved.y - start.y, 50);
  EXPECT_EQ(moved.width, start.width);

  // A field inside the bar, and move="0" inside move="1", move nothing.
  DragBy(moved.x + 40, moved.y + 30 + 25, 100, 80);
  DragBy(moved.x + 100, moved.y + 30 + 130, 100, 80);
  const Geometry still = WindowGeometry(id);
  EXPECT_EQ(still.x, moved.x);
  EXPECT_EQ(still.y, moved.y);

  // The corner with the resize cursor resizes it.
  DragBy(still.x + still.width - 20, still.y + still.height - 20, 60, 40);
  const Geometry resized = WindowGeometry(id);
  EXPECT_GT(resized.width - still.width, 20);
  EXPECT_GT(resized.height - still.height, 10);
  EXPECT_EQ(resized.x, still.x);
  Screenshot("chrome_html_resized");

  // A double click on the bar maximises the window.
  Shell("xdotool mousemove " + std::to_string(resized.x + 300) + " " +
        std::to_string(resized.y + 30 + 20) + " click --repeat 2 --delay 80 1");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(WindowGeometry(id).width, 1024);
}

TEST_F(ChromeGui, MoveAttributeInAPopupDragsThePopup) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  testing::RunningProgram program(
      Brivet("external.call('web', 'tip', 'init');"
             "external.call('web', 'tip', 'pop', '<body style=\"margin:0\"><div move=\"1\" "
             "style=\"height:115px;background:#fc8\"><input style=\"margin:20px\"></div></body>',"
             " 'tipwin');"
             // "pop" gives it a border; shown again it has none, as a notification
             "setTimeout(function () { external.call('web', 'tip', 'show', 40, 40); }, 1000);"
             "return 1"));
  ASSERT_TRUE(program.WaitForLine("eval: ", kStartTimeout));
  std::this_thread::sleep_for(3s);  // the popup's page has a web process of its own to start
  const std::string main = WindowId();
  std::string tip = Capture("xdotool search --onlyvisible --name '^tipwin$' 2>/dev/null");
  tip = tip.substr(0, tip.find('\n'));
  ASSERT_NE(tip, "");
  const Geometry window = WindowGeometry(main);
  const Geometry popup = WindowGeometry(tip);
  EXPECT_GT(popup.x, window.x);  // over the window, 40 pixels into its page
  EXPECT_GT(popup.y, window.y);

  DragBy(popup.x + 300, popup.y + 60, -240, -200);
  const Geometry moved = WindowGeometry(tip);
  EXPECT_LT(moved.x, popup.x - 100);
  EXPECT_LT(moved.y, popup.y - 100);
  const Geometry windowAfter = WindowGeometry(main);
  EXPECT_EQ(windowAfter.x, window.x);
  EXPECT_EQ(windowAfter.y, window.y);
  Screenshot("chrome_popup_dragged");

  // Its field does not drag it.
  DragBy(moved.x + 40, moved.y + 30, 100, 100);
  EXPECT_EQ(WindowGeometry(tip).x, moved.x);
}

TEST_F(ChromeGui, CaptionPageButtonCallsItsHandlerWithThePointBelowIt) {
  testing::RunningProgram program(
      Brivet("window.btn = function (x, y) { external.save('btn.txt', x + ',' + y); };"
             "external.autocallBack('onSystemBtn3', 'btn'); return 1"));
  ASSERT_TRUE(program.WaitForLine("eval: ", kStartTimeout));
  const std::string id = WindowId();
  ASSERT_NE(id, "");
  const Geometry g = WindowGeometry(id);
  // ireport has no handler: nothing happens; iskin's handler gets the point below the button.
  for (int index : {4, 3}) {
    const auto [x, y] = ButtonAt(g, index);
    Shell("xdotool mousemove " + std::to_string(x + 12) + " " + std::to_string(y + 10) +
          " click 1");
    std::this_thread::sleep_for(300ms);
  }
  const auto [left, top] = ButtonAt(g, 3);
  const std::string expected = std::to_string(left) + "," + std::to_string(top + 20 - 5 + 3);
  EXPECT_EQ(WaitForFileText("btn.txt", expected), expected);
}
TEST_F(ThemeGui, ChangeSkinReachesEveryRunningAppThroughTheHub) {
  const std::string go = (root_ / "go").string();
  testing::RunningProgram other(
      Brivet("window.skin = function (name) { external.save('skins.txt', name + ';', true); };"
             "external.autocallBack('onDoSkinChange', 'skin'); return 1",
             {"other"}));
  ASSERT_TRUE(other.WaitForLine("hub: adopted by ", kStartTimeout));
  testing::RunningProgram novel(
      Brivet("const wait = (ms) => new Promise(function (done) { setTimeout(done, ms); });"
             "while (!external.fileexists('" +
                 go +
                 "')) await wait(100);"
                 "const missing = external.changeskin('nosuch');"
                 "await wait(1500);"
                 "return [missing, external.changeskin('plain')];",
             {"novel"}));
  ASSERT_TRUE(novel.WaitForLine("hub: adopted by ", kStartTimeout));
  std::ofstream(go) << "go";
  EXPECT_EQ(novel.WaitForLine("eval: ", kStartTimeout), "[true,true]");
  // Only a theme that exists travels, and it arrives once.
  EXPECT_EQ(WaitForFileText("skins.txt", "plain;"), "plain;");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(FileText("skins.txt"), "plain;");

  // Both captions wear the new theme: side by side.
  std::istringstream ids(Capture("xdotool search --onlyvisible --name '^Brivet' 2>/dev/null"));
  std::vector<std::string> windows;
  for (std::string id; ids >> id;)
    windows.push_back(id);
  ASSERT_EQ(windows.size(), 2u);
  Shell("xdotool windowmove " + windows[0] + " 0 0 windowmove " + windows[1] + " 200 230");
  std::this_thread::sleep_for(500ms);
  const fs::path shot = Screenshot("chrome_changeskin_two_apps");
  for (const std::string& id : windows) {
    const Geometry g = WindowGeometry(id);
    EXPECT_EQ(DrawnPicture(shot, ButtonAt(g, 0), {"iclose", "plainclose"}), "plainclose") << id;
  }
}

// A window built from a layout file wears the same caption: the layer gets what it leaves.
TEST_F(ChromeGui, LayoutWindowWearsTheCaption) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  const fs::path layout = home_ / "app/demo/layout/main.cfg";
  fs::create_directories(layout.parent_path());
  std::ofstream(layout) << "lview:ALIGN='CLIENT'; NAME='view'; "
                           "URL='bv:/system/view/start.htm'; WIDTH=600; HEIGHT=400\n";
  testing::RunningProgram program(
      {BV_BRIVET_PATH, "--home", home_.string(), "demo", layout.string(), "--eval-on-load",
       "window.btn = function (x, y) { external.save('btn.txt', x + ',' + y); };"
       "external.autocallBack('onSystemBtn3', 'btn'); return [innerWidth, innerHeight]"});
  const std::optional<std::string> answer = program.WaitForLine("eval: ", kStartTimeout);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "[600,370]");
  const std::string id = WindowId();
  ASSERT_NE(id, "");
  const Geometry g = WindowGeometry(id);
  EXPECT_EQ(g.width, 600);
  EXPECT_EQ(g.height, 400);
  // The theme's buttons at the window's top edge: no frame of the window manager above them.
  const fs::path shot = Screenshot("chrome_layout_caption");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(g, 0), {"iclose", "icloseActive"}), "iclose");
  EXPECT_EQ(DrawnPicture(shot, ButtonAt(g, 1), {"imax", "imaxActive"}), "imax");

  const auto [skinX, skinY] = ButtonAt(g, 3);
  Shell("xdotool mousemove " + std::to_string(skinX + 12) + " " + std::to_string(skinY + 10) +
        " click 1");
  const std::string below = std::to_string(skinX) + "," + std::to_string(skinY + 20 - 5 + 3);
  EXPECT_EQ(WaitForFileText("btn.txt", below), below);

  // The caption's empty part drags the window (in small steps, as a hand moves: the window
  // manager follows only the motion after the drag began); a double click there maximises it.
  Shell("xdotool mousemove " + std::to_string(g.x + 200) + " " + std::to_string(g.y + 12) +
        " mousedown 1");
  for (int step = 1; step <= 6; ++step) {
    std::this_thread::sleep_for(150ms);
    Shell("xdotool mousemove " + std::to_string(g.x + 200 + step * 20) + " " +
          std::to_string(g.y + 12 + step * 15));
  }
  std::this_thread::sleep_for(300ms);
  Shell("xdotool mouseup 1");
  std::this_thread::sleep_for(500ms);
  const Geometry moved = WindowGeometry(id);
  EXPECT_GT(moved.x - g.x, 60);
  EXPECT_GT(moved.y - g.y, 40);
  Shell("xdotool mousemove " + std::to_string(moved.x + 200) + " " + std::to_string(moved.y + 12) +
        " click --repeat 2 --delay 80 1");
  std::this_thread::sleep_for(1s);
  const Geometry maximized = WindowGeometry(id);
  EXPECT_EQ(maximized.width, 1024);

  const auto [closeX, closeY] = ButtonAt(maximized, 0);
  Shell("xdotool mousemove " + std::to_string(closeX + 12) + " " + std::to_string(closeY + 10) +
        " click 1");
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

}  // namespace
}  // namespace bv
