// The hub's tray menu (read and clicked over D-Bus: it is exported there even when no tray host
// runs, as under this virtual display) and its F10 key, and in an app: the page menu, page hot
// keys and files dropped on the window.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop_tools.h"
#include "hub_fixture.h"
#include "ipc/share_memory_manage.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::Capture;
using testing::kStartTimeout;
using testing::Shell;
using testing::WaitFor;

constexpr char kMenuPath[] = "/org/ayatana/NotificationItem/brivet/Menu";

// How many windows of the program show.
size_t VisibleWindows() {
  return testing::VisibleWindows().size();
}

// One item of an exported menu: its id, label ("-" for a separator) and children.
struct BusItem {
  int id = 0;
  std::string label;
  bool visible = true;
  std::vector<BusItem> children;
};

BusItem ReadItem(GVariant* layout) {
  BusItem item;
  GVariant* properties = nullptr;
  GVariant* children = nullptr;
  g_variant_get(layout, "(i@a{sv}@av)", &item.id, &properties, &children);
  const char* text = nullptr;
  if (g_variant_lookup(properties, "label", "&s", &text)) item.label = text;
  if (g_variant_lookup(properties, "type", "&s", &text) && std::string(text) == "separator")
    item.label = "-";
  gboolean visible = TRUE;
  if (g_variant_lookup(properties, "visible", "b", &visible)) item.visible = visible;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    item.children.push_back(ReadItem(child));
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(properties);
  g_variant_unref(children);
  return item;
}

// The hub's tray menu as a tray host sees it over the session bus.
class BusMenu {
 public:
  BusMenu() { bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }
  ~BusMenu() {
    if (bus_) g_object_unref(bus_);
  }

  // The connections of the process; the menu is on one of them.
  bool Find(int pid) {
    GVariant* names = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListNames", nullptr);
    if (!names) return false;
    GVariantIter* iter = nullptr;
    g_variant_get(names, "(as)", &iter);
    const char* name = nullptr;
    while (g_variant_iter_loop(iter, "&s", &name)) {
      if (name[0] != ':') continue;
      GVariant* owner =
          Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "GetConnectionUnixProcessID", g_variant_new("(s)", name));
      guint32 ownerPid = 0;
      if (owner) {
        g_variant_get(owner, "(u)", &ownerPid);
        g_variant_unref(owner);
      }
      if (static_cast<int>(ownerPid) == pid && Layout(name)) {
        name_ = name;
        break;
      }
    }
    g_variant_iter_free(iter);
    g_variant_unref(names);
    return !name_.empty();
  }

  std::optional<BusItem> Layout(const std::string& name = "") {
    GVariant* reply =
        Call(name.empty() ? name_.c_str() : name.c_str(), kMenuPath, "com.canonical.dbusmenu",
             "GetLayout", g_variant_new("(iias)", 0, -1, nullptr), 2000);
    if (!reply) return std::nullopt;
    GVariant* root = g_variant_get_child_value(reply, 1);
    BusItem item = ReadItem(root);
    g_variant_unref(root);
    g_variant_unref(reply);
    return item;
  }

  // The visible labels of the top level, with each sub-menu's labels after " > ".
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    if (const std::optional<BusItem> root = Layout())
      for (const BusItem& item : root->children) {
        if (!item.visible) continue;
        std::string label = item.label;
        for (const BusItem& child : item.children)
          label += " > " + child.label;
        labels.push_back(label);
      }
    return labels;
  }

  void Click(const std::string& label) {
    const std::optional<BusItem> root = Layout();
    ASSERT_TRUE(root);
    const std::function<const BusItem*(const BusItem&)> find =
        [&](const BusItem& item) -> const BusItem* {
      if (item.label == label) return &item;
      for (const BusItem& child : item.children)
        if (const BusItem* found = find(child)) return found;
      return nullptr;
    };
    const BusItem* item = find(*root);
    ASSERT_NE(item, nullptr) << label;
    GVariant* reply =
        Call(name_.c_str(), kMenuPath, "com.canonical.dbusmenu", "Event",
             g_variant_new("(isvu)", item->id, "clicked", g_variant_new_int32(0), 0u));
    if (reply) g_variant_unref(reply);
  }

 private:
  GVariant* Call(const char* name, const char* path, const char* interface, const char* method,
                 GVariant* args, int timeoutMs = 5000) {
    if (!bus_) return nullptr;
    return g_dbus_connection_call_sync(bus_, name, path, interface, method, args, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr);
  }

  GDBusConnection* bus_ = nullptr;
  std::string name_;
};

class TrayGui : public testing::HubFixture {
 protected:
  TrayGui() : HubFixture("bv-tray-") {}

  std::vector<std::string> App(const std::string& name, const std::string& eval = "return 1") {
    return Brivet({"--eval-on-load", eval, name});
  }

  // Some of these screens show no window at all.
  void Screenshot(const std::string& name) { ProgramFixture::Screenshot(name, 100); }

  // A script for the hub's system layer, sent as an app would.
  void RunInHub(const std::string& script) {
    ipc::TShareMemoryManage talk;
    ASSERT_TRUE(talk.OpenOrCreate(u"mainapp"));
    talk.Send(u"mainapp", u"call", Utf8ToText(script));
    Pump(500ms);
  }
};

TEST_F(TrayGui, TrayMenuListsAppsAndEntriesAndRunsTheirClicks) {
  testing::RunningProgram novel(App("novel"));
  const std::optional<std::string> hub = novel.WaitForLine("hub: adopted by ", kStartTimeout);
  ASSERT_TRUE(hub);
  testing::RunningProgram other(App("other"));
  ASSERT_TRUE(other.WaitForLine("hub: adopted by ", kStartTimeout));

  BusMenu menu;
  ASSERT_TRUE(WaitFor([&] { return menu.Find(std::stoi(*hub)); })) << "no menu on the bus";
  const std::vector<std::string> apps{"(_1)novel", "(_2)other", "-"};
  EXPECT_TRUE(WaitFor([&] { return menu.Labels() == apps; }))
      << ::testing::PrintToString(menu.Labels());

  RunInHub(
      "window.trayMenu = function (n) { external.save('traymenu.txt', n); };"
      "external.autocallBack('onTrayMenu', 'trayMenu');"
      "external.addtraymenu('12a', 'Twelve', 'external.save(\"clicked.txt\", \"twelve\")');"
      "external.addtraymenu('3x', 'Three', '');"
      "external.addtraymenu('about', 'About', 'x()');"
      "external.addtraymenu('sub', 'A child caption over twenty', "
      "  'external.save(\"clicked.txt\", \"child\")', true, false, '3X');"
      "external.addtraymenu('gone', 'Gone', '', true, false, 'nosuch');");
  const std::vector<std::string> all{
      "(_1)novel", "(_2)other", "-", "-", "Three > A child caption over...", "Twelve"};
  EXPECT_TRUE(WaitFor([&] { return menu.Labels() == all; }))
      << ::testing::PrintToString(menu.Labels());
  EXPECT_EQ(WaitForFileText("traymenu.txt", "2"), "2");

  menu.Click("Twelve");
  EXPECT_EQ(WaitForFileText("clicked.txt", "twelve"), "twelve");
  menu.Click("A child caption over...");
  EXPECT_EQ(WaitForFileText("clicked.txt", "child"), "child");

  RunInHub("external.deltraymenu('3X');");
  EXPECT_TRUE(WaitFor([&] {
    return menu.Labels() == std::vector<std::string>{"(_1)novel", "(_2)other", "-", "-", "Twelve"};
  })) << ::testing::PrintToString(menu.Labels());

  // "MIN" hides every app; a click on an app's item brings it back.
  RunInHub("external.addtraymenu('5', 'Hide all', 'MIN');");
  ASSERT_TRUE(WaitFor([&] { return menu.Labels().size() == 6; }));
  menu.Click("Hide all");
  EXPECT_TRUE(WaitFor([] { return VisibleWindows() == 0; })) << "the apps still show";
  menu.Click("(_2)other");
  EXPECT_TRUE(WaitFor([] { return VisibleWindows() == 1; })) << "the app did not come back";
  Screenshot("tray_front_one_app");
}

TEST_F(TrayGui, F10HidesAndRestoresEveryApp) {
  testing::RunningProgram novel(App("novel"));
  ASSERT_TRUE(novel.WaitForLine("hub: adopted by ", kStartTimeout));
  testing::RunningProgram other(App("other"));
  ASSERT_TRUE(other.WaitForLine("hub: adopted by ", kStartTimeout));
  ASSERT_TRUE(WaitFor([] { return VisibleWindows() == 2; }));
  std::this_thread::sleep_for(1s);

  Shell("xdotool key F10");
  EXPECT_TRUE(WaitFor([] { return VisibleWindows() == 0; })) << "F10 hid nothing";
  Screenshot("tray_f10_hidden");
  Shell("xdotool key F10");
  EXPECT_TRUE(WaitFor([] { return VisibleWindows() == 2; })) << "F10 restored nothing";
  std::this_thread::sleep_for(500ms);
  Screenshot("tray_f10_restored");
}

// An app window with a window manager, its geometry and the page's top-left corner on screen.
class AppWindowGui : public TrayGui {
 protected:
  struct Place {
    std::string id;
    int pageX = 0, pageY = 0;
  };
  // The app's window: the widest of that name (menus are windows of the program too).
  Place FindWindow() {
    Place best;
    int bestWidth = 0;
    for (const std::string& id : testing::VisibleWindows()) {
      const testing::Geometry g = testing::WindowGeometry(id);
      if (g.width > bestWidth) best = {id, g.x, g.y + 30}, bestWidth = g.width;  // the caption
    }
    return best;
  }
  static void ClickAt(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
};

TEST_F(AppWindowGui, PageMenuItemsRunInTheirTargetViews) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  const std::string done = (home_ / "menu.txt").string();
  // A named view's prefix runs the rest there; an unknown one runs it all here (as a labelled
  // statement). The second menu shows once the first one's item has run.
  testing::RunningProgram app(App(
      "novel",
      "const mark = \"external.save('menu.txt', external.name() + ';', true)\";"
      "external.menu('init');"
      "const first = [external.menu('system/brivet|In the system view', 'systemweb:' + mark),"
      "  external.menu('-'), external.menu('Off', 'x()', -1, false),"
      "  external.menu('More'), external.menu('Sub', 'y()', 3), external.menu('Sub 2', 'y()', 3)];"
      "external.menu('show', 40, 40);"
      "const timer = setInterval(function () {"
      "  if (!external.fileexists('" +
          done +
          "')) return;"
          "  clearInterval(timer);"
          "  external.menu('init');"
          "  external.menu('In this view', 'nosuch:' + mark);"
          "  external.menu('show', 40, 40);"
          "}, 200);"
          "return first;"));
  EXPECT_EQ(app.WaitForLine("eval: ", kStartTimeout), "[0,1,2,3,0,1]");
  std::this_thread::sleep_for(1s);
  Screenshot("tray_page_menu");
  const Place place = FindWindow();
  ClickAt(place.pageX + 70, place.pageY + 52);
  EXPECT_EQ(WaitForFileText("menu.txt", "systemweb;"), "systemweb;");
  std::this_thread::sleep_for(1s);
  ClickAt(place.pageX + 70, place.pageY + 52);
  EXPECT_EQ(WaitForFileText("menu.txt", "systemweb;main;"), "systemweb;main;");
}

TEST_F(AppWindowGui, HotKeysCallTheirPageFunctions) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  testing::RunningProgram app(
      App("novel",
          "window.saved = function (key) { external.save('keys.txt', 'save:' + key + ';', true); };"
          "window.quit = function (key) { external.save('keys.txt', 'q:' + key + ';', true); };"
          "external.registerhotkey('saved', 'CTRL+S');"
          "external.registerhotkey('quit', 'Ctrl+Q');"
          "return 1"));
  ASSERT_TRUE(app.WaitForLine("eval: ", kStartTimeout));
  const Place place = FindWindow();
  ClickAt(place.pageX + 300, place.pageY + 300);  // the page has the keyboard
  std::this_thread::sleep_for(500ms);
  // Shift held as well still calls; a plain S does not; the mixed-case text needs no Ctrl.
  for (const char* key : {"ctrl+s", "ctrl+shift+s", "s", "q"}) {
    Shell(std::string("xdotool key ") + key);
    std::this_thread::sleep_for(400ms);
  }
  const std::string expected = "save:CTRL+S;save:CTRL+S;q:Ctrl+Q;";
  EXPECT_EQ(WaitForFileText("keys.txt", expected), expected);
}

TEST_F(AppWindowGui, DroppedFilesReachOnDropFileUntilAHandlerSaysStop) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    std::ofstream(root_ / name) << name;
  testing::RunningProgram app(
      App("novel",
          "window.dropped = function (path, index) {"
          "  external.save('drops.txt', path + ':' + index + ';', true); return index === '1'; };"
          "external.autocallBack('onDropFile', 'dropped'); return 1"));
  ASSERT_TRUE(app.WaitForLine("eval: ", kStartTimeout));
  const Place place = FindWindow();
  testing::RunningProgram source({BV_DRAG_SOURCE_PATH, (root_ / "a.txt").string(),
                                  (root_ / "b.txt").string(), (root_ / "c.txt").string()});
  ASSERT_TRUE(WaitFor([] {
    return !Capture("xdotool search --onlyvisible --name '^dragsource$' 2>/dev/null").empty();
  }));
  Shell("xdotool windowactivate --sync $(xdotool search --onlyvisible --name '^dragsource$')");
  std::this_thread::sleep_for(500ms);
  Shell("xdotool mousemove 60 60 mousedown 1");
  for (int step = 1; step <= 6; ++step) {
    std::this_thread::sleep_for(150ms);
    Shell("xdotool mousemove " + std::to_string(60 + step * (place.pageX + 300 - 60) / 6) + " " +
          std::to_string(60 + step * (place.pageY + 200 - 60) / 6));
  }
  std::this_thread::sleep_for(300ms);
  Shell("xdotool mouseup 1");
  const std::string expected =
      (root_ / "a.txt").string() + ":0;" + (root_ / "b.txt").string() + ":1;";
  EXPECT_EQ(WaitForFileText("drops.txt", expected), expected);
  Screenshot("tray_after_drop");
}

// A "fav" item opens the favourites kept with "addtofav"; a click on one reports its address.
TEST_F(AppWindowGui, FavouritesItemListsTheKeptPagesAndReportsTheClickedOne) {
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  testing::RunningProgram app(
      App("novel",
          "window.fav = function (url) { external.save('fav.txt', url); };"
          "external.autocallBack('onFavClick', 'fav');"
          "external.call('main', 'addtofav', 'First & best', 'http://127.0.0.1:9/first');"
          "external.call('main', 'addtofav', 'Second', 'http://127.0.0.1:9/second');"
          "external.menu('init');"
          "const added = [external.menu('Open', 'x()'), external.menu('Favourites', 'fav')];"
          "external.menu('show', 40, 40);"
          "return added;"));
  EXPECT_EQ(app.WaitForLine("eval: ", kStartTimeout), "[0,1]");
  std::this_thread::sleep_for(1s);
  // Down to "Favourites", into its sub-menu, down to the second favourite.
  for (const char* key : {"Down", "Down", "Right", "Down"}) {
    Shell(std::string("xdotool key ") + key);
    std::this_thread::sleep_for(300ms);
  }
  Screenshot("tray_page_menu_favourites");
  Shell("xdotool key Return");
  EXPECT_EQ(WaitForFileText("fav.txt", "http://127.0.0.1:9/second"), "http://127.0.0.1:9/second");
}

// The copies of the program started on `home` with `argument` among their arguments.
std::vector<int> ProgramsWith(const fs::path& home, const std::string& argument) {
  std::vector<int> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = testing::CommandLineOf(entry.path());
    if (cmdline.starts_with(BV_BRIVET_PATH) && cmdline.find(home.string()) != std::string::npos &&
        cmdline.find('\0' + argument + '\0') != std::string::npos)
      pids.push_back(std::stoi(name));
  }
  return pids;
}

// A hub started by hand, its error output with its standard output.
std::vector<std::string> Hub(const fs::path& home) {
  return {"/bin/sh", "-c",
          std::string("exec '") + BV_BRIVET_PATH + "' --home '" + home.string() + "' mainapp 2>&1"};
}

// F10 held by another installation's hub: the box says so, and the hub starts anyway.
TEST_F(TrayGui, F10TakenElsewhereShowsTheBoxAndTheHubStartsAnyway) {
  testing::RunningProgram holder(Hub(home_));
  BusMenu holderMenu;
  ASSERT_TRUE(WaitFor([&] { return holderMenu.Find(holder.Pid()); })) << "the first hub";

  const fs::path second = root_ / "second";
  fs::copy(BV_DIST_DIR, second, fs::copy_options::recursive);
  testing::RunningProgram hub(Hub(second));
  EXPECT_TRUE(hub.WaitForLine("brivet: 注册软件[最小化]按键F10失败!", kStartTimeout));
  EXPECT_TRUE(WaitFor([&] {
    return !Capture("xdotool search --onlyvisible --pid " + std::to_string(hub.Pid())).empty();
  })) << "no box on screen";
  Screenshot("tray_f10_failed");
  // Start-up went on: the hub has its tray and adopts its apps.
  BusMenu menu;
  EXPECT_TRUE(WaitFor([&] { return menu.Find(hub.Pid()); })) << "the second hub's tray";
  testing::RunningProgram app(
      {BV_BRIVET_PATH, "--home", second.string(), "--eval-on-load", "return 1", "novel"});
  EXPECT_EQ(app.WaitForLine("hub: adopted by ", kStartTimeout), std::to_string(hub.Pid()));
  testing::EndProgramsOf(second);
}

// With no app running F10 opens the default app: nothing to hide, nothing to crash on.
TEST_F(TrayGui, F10WithNoAppRunningOpensTheDefaultApp) {
  testing::RunningProgram hub(Hub(home_));
  BusMenu menu;
  ASSERT_TRUE(WaitFor([&] { return menu.Find(hub.Pid()); })) << "no hub";
  EXPECT_TRUE(ProgramsWith(home_, "default").empty());

  Shell("xdotool key F10");
  std::vector<int> apps;
  ASSERT_TRUE(WaitFor([&] { return (apps = ProgramsWith(home_, "default")).size() == 1; }))
      << "no app started";
  EXPECT_TRUE(WaitFor([&] {
    return !Capture("xdotool search --onlyvisible --pid " + std::to_string(apps[0])).empty();
  })) << "the app has no window";
  EXPECT_TRUE(WaitFor([&] { return menu.Labels().size() == 2; }))  // the app and a separator
      << ::testing::PrintToString(menu.Labels());
  Screenshot("tray_f10_default_app");
  // The hub lives on, and the key now hides the app it opened.
  EXPECT_EQ(hub.WaitForExit(0ms), -1);
  Shell("xdotool key F10");
  EXPECT_TRUE(WaitFor([&] {
    return Capture("xdotool search --onlyvisible --pid " + std::to_string(apps[0])).empty();
  })) << "F10 hid nothing";
}

}  // namespace
}  // namespace bv
