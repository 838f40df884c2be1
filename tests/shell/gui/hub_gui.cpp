// The hub and app processes of the real program under a virtual display. The test process either
// plays the hub itself (to see what an app accepts and from whom) or talks to the real hub the
// first app starts.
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

using testing::kStartTimeout;
using testing::VisibleWindows;
using testing::WaitForVisible;

// Without a window manager every window sits centred on the last: fan them out for a screenshot.
void SpreadWindows() {
  int offset = 0;
  for (const std::string& id : VisibleWindows()) {
    const std::string x = std::to_string(10 + offset * 110), y = std::to_string(10 + offset * 90);
    std::system(("xdotool windowmove " + id + " " + x + " " + y + " 2>/dev/null").c_str());
    ++offset;
  }
  std::this_thread::sleep_for(500ms);
}

// A heading naming the app, so that screenshots tell the windows apart.
std::string NameHeading(const std::string& name) {
  return "document.body.insertAdjacentHTML('afterbegin', '<h1>app " + name + "</h1>');\n";
}

bool Alive(int pid) {
  return kill(pid, 0) == 0;
}

bool WaitForEnd(int pid) {
  for (auto until = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms))
    if (!Alive(pid)) return true;
  return false;
}

// The "system script: " answers an app prints until `quiet` passes without one.
std::vector<std::string> ScriptAnswers(testing::RunningProgram& app, std::chrono::seconds quiet) {
  std::vector<std::string> answers;
  while (std::optional<std::string> answer = app.WaitForLine("system script: ", quiet))
    answers.push_back(*answer);
  return answers;
}

class HubGui : public testing::HubFixture {
 protected:
  HubGui() : HubFixture("bv-hub-") {}

  void TearDown() override {
    if (hubPid_ > 0 && Alive(hubPid_)) kill(hubPid_, SIGKILL);
    HubFixture::TearDown();
  }

  std::vector<std::string> App(const std::string& name) const {
    return Brivet({"--eval-on-load", NameHeading(name) + "return 'up'", name});
  }
  // An app whose page runs `steps` (JavaScript) once shown; `go(NAME)` waits until the test
  // calls Go(NAME), `pause(ms)` waits.
  std::vector<std::string> ScriptedApp(const std::string& name, const std::string& steps) const {
    const std::string helpers =
        "const go = (name) => new Promise((done) => { const t = setInterval(() => {"
        " if (external.fileexists('" +
        (root_ / "go-").string() +
        "' + name)) {"
        " clearInterval(t); done(); } }, 100); });\n"
        "const pause = (ms) => new Promise((done) => setTimeout(done, ms));\n";
    return Brivet({"--eval-on-load", NameHeading(name) + helpers + steps, name});
  }
  void Go(const std::string& name) const { std::ofstream(root_ / ("go-" + name)) << "go"; }

  int hubPid_ = 0;
};

TEST_F(HubGui, AppTakesOrdersOnlyFromItsHubAndRunsARepeatOnce) {
  // The test is the hub: its block exists, so the app starts none.
  std::vector<ipc::ShareMessage> received;
  ipc::TShareMemoryManage hub([&](ipc::TGlobalShareMemory&, const ipc::ShareMessage& message) {
    received.push_back(message);
  });
  ASSERT_TRUE(hub.OpenOrCreate(u"mainapp"));
  ASSERT_TRUE(hub.OpenOrCreate(u"mainapp-hub"));
  testing::RunningProgram app(App("novel"));
  ASSERT_TRUE(app.WaitForLine("eval: ", kStartTimeout));

  const auto registering = [&]() -> const ipc::ShareMessage* {
    for (const ipc::ShareMessage& m : received)
      if (m.command == u"REGISTERAPP") return &m;
    return nullptr;
  };
  const auto until = std::chrono::steady_clock::now() + 15s;
  loop_.RunUntil([&] { return registering() || std::chrono::steady_clock::now() > until; });
  ASSERT_TRUE(registering()) << "the app never offered to register";
  const UString text = registering()->text;
  EXPECT_EQ(text.substr(text.find(u"\r\n")), u"\r\nnovel");

  ASSERT_TRUE(hub.OpenOrCreate(u"novel"));
  hub.Send(u"novel", u"CALL", u"return 'before adoption'");
  Pump(500ms);
  hub.Send(u"novel", u"PARENTID", Utf8ToText(std::to_string(getpid())));
  EXPECT_EQ(app.WaitForLine("hub: ", 10s), "adopted by " + std::to_string(getpid()));

  // Another process of the same user that is not the recorded hub.
  const pid_t stranger = fork();
  if (stranger == 0) {
    ipc::TGlobalShareMemory block;
    if (block.OpenBlock(u"novel") && block.WriteMessage(u"CALL", u"return 'stranger'"))
      block.Announce();
    std::_Exit(0);
  }
  int status = 0;
  waitpid(stranger, &status, 0);
  Pump(500ms);

  for (const char16_t* call : {u"return 'once'", u"return 'once'", u"return 'other'"}) {
    hub.Send(u"novel", u"call", call);
    Pump(700ms);
  }
  EXPECT_EQ(ScriptAnswers(app, 3s), (std::vector<std::string>{"\"once\"", "\"other\""}));
  Screenshot("hub_fake_hub_app");

  hub.Send(u"novel", u"CLOSE", u"");
  EXPECT_EQ(app.WaitForExit(20s), 0);
}

TEST_F(HubGui, TwoAppsShareOneHubWhichFrontsStartsAndClosesThem) {
  testing::RunningProgram novel(App("novel"));
  const std::optional<std::string> adopted = novel.WaitForLine("hub: adopted by ", kStartTimeout);
  ASSERT_TRUE(adopted) << "the app started no hub, or the hub never adopted it";
  hubPid_ = std::stoi(*adopted);
  const std::string hubCommand = testing::CommandLineOf("/proc/" + *adopted);
  EXPECT_NE(hubCommand.find(std::string("MAINAPP", 8)), std::string::npos);

  testing::RunningProgram other(App("other"));
  EXPECT_EQ(other.WaitForLine("hub: adopted by ", kStartTimeout), *adopted) << "a second hub";
  ASSERT_TRUE(WaitForVisible(2));

  // Asking the hub to open a running app fronts it and runs the start data there, once.
  ipc::TShareMemoryManage talk;
  ASSERT_TRUE(talk.OpenOrCreate(u"novel"));
  talk.Send(u"novel", u"ADDWINDOW", u"Other\r\n\r\nreturn 'fronted'");
  EXPECT_EQ(other.WaitForLine("system script: ", 15s), "\"fronted\"");
  // A new app is started by the hub.
  Pump(700ms);
  talk.Send(u"novel", u"ADDWINDOW", u"third\r\n\r\n");
  EXPECT_TRUE(WaitForVisible(3)) << "the hub did not start the third app";
  Pump(3s);  // painted, and registered with the hub
  SpreadWindows();
  Screenshot("hub_three_apps");

  // "close" reaches the hub, which closes every app and then itself.
  ASSERT_TRUE(talk.OpenOrCreate(u"mainapp"));
  talk.Send(u"mainapp", u"CLOSE", u"");
  EXPECT_EQ(novel.WaitForExit(20s), 0);
  EXPECT_EQ(other.WaitForExit(20s), 0);
  EXPECT_TRUE(WaitForEnd(hubPid_)) << "the hub still runs";
  EXPECT_TRUE(WaitForVisible(0)) << "the third app still runs";
}

TEST_F(HubGui, PagesOpenAppsThroughTheHubAndCloseThemAll) {
  // Opening a running app twice within 3 s fronts it and runs its start data once; other data
  // runs again; "close" from an app ends every app and the hub.
  testing::RunningProgram novel(ScriptedApp("novel", R"(
    await go('open');
    external.app('other', '', "return 'fronted'");
    await pause(800);
    external.app('other', '', "return 'fronted'");
    await pause(800);
    external.app('OTHER', null, "return 'again'");
    await go('close');
    external.app('close');
    return 'closing';)"));
  const std::optional<std::string> adopted = novel.WaitForLine("hub: adopted by ", kStartTimeout);
  ASSERT_TRUE(adopted);
  hubPid_ = std::stoi(*adopted);
  // Its page would keep the window, but closing every app is not the page's to refuse.
  testing::RunningProgram other(ScriptedApp("other", R"(
    window.keep = function () { return false; };
    external.autocallBack('onClose', 'keep');
    return 'up';)"));
  ASSERT_EQ(other.WaitForLine("hub: adopted by ", kStartTimeout), *adopted);
  ASSERT_TRUE(WaitForVisible(2));

  Go("open");
  EXPECT_EQ(ScriptAnswers(other, 5s), (std::vector<std::string>{"\"fronted\"", "\"again\""}));
  EXPECT_EQ(VisibleWindows().size(), 2u) << "a second process of a running app";
  SpreadWindows();
  Screenshot("hub_app_command_fronted");

  Go("close");
  EXPECT_EQ(novel.WaitForExit(20s), 0);
  EXPECT_EQ(other.WaitForExit(20s), 0);
  EXPECT_TRUE(WaitForEnd(hubPid_)) << "the hub still runs";
}

TEST_F(HubGui, QuitEndsTheCallingAppWhateverItsPageSaysAndEveryOther) {
  testing::RunningProgram novel(ScriptedApp("novel", R"(
    window.keep = function () { return false; };
    external.autocallBack('onClose', 'keep');
    await go('quit');
    external.app('quit');
    return 'quitting';)"));
  const std::optional<std::string> adopted = novel.WaitForLine("hub: adopted by ", kStartTimeout);
  ASSERT_TRUE(adopted);
  hubPid_ = std::stoi(*adopted);
  testing::RunningProgram other(App("other"));
  ASSERT_EQ(other.WaitForLine("hub: adopted by ", kStartTimeout), *adopted);

  Go("quit");
  EXPECT_EQ(novel.WaitForExit(20s), 0);
  EXPECT_EQ(other.WaitForExit(20s), 0);
  EXPECT_TRUE(WaitForEnd(hubPid_)) << "the hub still runs";
}

TEST_F(HubGui, AnAppNoticesAKilledHubAndStartsANewOneToOpenAnother) {
  testing::RunningProgram novel(ScriptedApp("novel", R"(
    await go('open');
    external.app('third');
    return 'asked';)"));
  const std::optional<std::string> adopted = novel.WaitForLine("hub: adopted by ", kStartTimeout);
  ASSERT_TRUE(adopted);
  hubPid_ = std::stoi(*adopted);
  kill(hubPid_, SIGKILL);
  EXPECT_EQ(novel.WaitForLine("hub: ", 15s), "lost the hub");
  ASSERT_TRUE(WaitForEnd(hubPid_));

  Go("open");
  const std::optional<std::string> readopted = novel.WaitForLine("hub: adopted by ", 30s);
  ASSERT_TRUE(readopted) << "no new hub adopted the app";
  EXPECT_NE(*readopted, *adopted);
  hubPid_ = std::stoi(*readopted);
  EXPECT_TRUE(WaitForVisible(2)) << "the new hub did not start the third app";
  Pump(2s);  // painted
  SpreadWindows();
  Screenshot("hub_new_hub_third_app");
}

TEST_F(HubGui, ThePageMayKeepTheWindowButNotByStayingSilent) {
  // onClose answering false, then 0, keeps the window; a page that does not answer in time
  // (busy far longer than the bound, and then answering false) does not.
  testing::RunningProgram novel(ScriptedApp("novel", R"(
    let asked = 0;
    window.keepOpen = function () { asked++; return asked === 1 ? false : 0; };
    external.autocallBack('onClose', 'keepOpen');
    for (const n of [1, 2]) {
      external.close();
      while (asked < n) await pause(100);
    }
    await pause(1000);
    window.busy = function () { const end = Date.now() + 10000; while (Date.now() < end); return false; };
    setTimeout(() => { external.autocallBack('onClose', 'busy'); external.close(); }, 1500);
    return 'asked ' + asked;)"));
  ASSERT_EQ(novel.WaitForLine("eval: ", kStartTimeout), "\"asked 2\"")
      << "the window closed after a veto";
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(VisibleWindows().size(), 1u);
  Screenshot("hub_close_vetoed");

  EXPECT_EQ(novel.WaitForExit(20s), 0) << "a silent page kept the window";
  // Not at once: the page was asked and given its time.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 3s);
  EXPECT_TRUE(WaitForVisible(0));
}

}  // namespace
}  // namespace bv
