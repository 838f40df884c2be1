// The window's own caption in the real program under a virtual display with a window manager:
// the theme's pictures, the hover picture under the pointer, the buttons' clicks and double
// clicks, and the theme that bv: pages see.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "browser/page_value.h"
#include "running_program.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 60s;
// The default theme: 24-pixel buttons 3 pixels apart, their top 5 pixels into the caption.
constexpr int kButtonWidth = 24, kButtonSpace = 3, kButtonTop = 5;

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
      out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

void Shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class ChromeGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    root_ = fs::temp_directory_path() / ("bv-chrome-" + std::to_string(getpid()));
    fs::remove_all(root_);
    home_ = root_ / "home";
    fs::create_directories(root_);
    fs::copy(BV_DIST_DIR, home_, fs::copy_options::recursive);
    // The pointer stays where an earlier test left it: park it off the caption, or a button
    // shows its hover picture.
    Shell("xdotool mousemove 0 0");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Brivet(const std::string& eval) const {
    return {BV_BRIVET_PATH, "--home", home_.string(), "--eval-on-load", eval};
  }

  std::string WindowId() {
    std::string id = Capture("xdotool search --onlyvisible --name '^Brivet' 2>/dev/null");
    return id.substr(0, id.find('\n'));
  }

  Geometry WindowGeometry(const std::string& id) {
    std::istringstream out(Capture("xdotool getwindowgeometry --shell " + id));
    Geometry g;
    for (std::string line; std::getline(out, line);) {
      const auto value = [&](const char* key) { return std::stoi(line.substr(std::strlen(key))); };
      if (line.starts_with("X=")) g.x = value("X=");
      if (line.starts_with("Y=")) g.y = value("Y=");
      if (line.starts_with("WIDTH=")) g.width = value("WIDTH=");
      if (line.starts_with("HEIGHT=")) g.height = value("HEIGHT=");
    }
    return g;
  }

  // Screen position of caption button `index` (0 = close, the rightmost).
  static std::pair<int, int> ButtonAt(const Geometry& g, int index) {
    return {g.x + g.width - (index + 1) * (kButtonSpace + kButtonWidth), g.y + kButtonTop};
  }

  fs::path Screenshot(const std::string& name) {
    const fs::path file = fs::path(BV_GUI_SHOTS_DIR) / (name + ".png");
    fs::remove(file);
    std::system(("import -window root " + file.string() + " 2>/dev/null").c_str());
    return file;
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

  fs::path root_;
  fs::path home_;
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
      Brivet("const wait = () => new Promise(function (done) { setTimeout(done, 1000); });"
             "const a = [external.fullscreen(false), external.fullscreen()];"
             "await wait();"
             "a.push(innerWidth, innerHeight, external.fullscreen(false), external.fullscreen());"
             "await wait();"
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
  std::string IniText() const {
    std::ifstream in(home_ / "system/data/brivet.ini");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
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

}  // namespace
}  // namespace bv
