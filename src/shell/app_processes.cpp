/*
 * Coordinates one hub process with app processes through named shared-memory blocks on the GLib
 * main loop. The hub opens a hub block and a presence block. An app opens its own block, sends
 * REGISTERAPP to the hub block, and is adopted when the hub answers PARENTID on the app's block;
 * from then on the app acts only on messages written by the hub's pid. A housekeeping timer checks
 * one registered app per tick on the hub; on an app, it watches the hub's pid and registers again
 * once the hub is lost. Polling jobs hold only a weak reference to alive_.
 */
#include "shell/app_processes.h"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <utility>

#include "base/ascii_text.h"
#include "base/utf8.h"
#include "browser/page_value.h"
#include "shell/soft_errors.h"
#include "text/app_path.h"
#include "text/global_lock.h"
#include "text/program_version.h"

namespace bv::shell {

namespace {

// The hub wait is 50 checks 100 ms apart, about 5 s; the wait for PARENTID is 11 checks 500 ms
// apart, about 5.5 s.
constexpr unsigned kHousekeepingMs = 2000;
constexpr unsigned kHubPollMs = 100;
constexpr int kHubPolls = 50;  // 5 s for a starting hub to open its block
constexpr unsigned kParentPollMs = 500;
constexpr int kParentPolls = 11;

UString OwnPid() {
  return Utf8ToText(std::to_string(::getpid()));
}

// A whole decimal number, or nothing: a malformed number drops the message.
std::optional<int> Number(UStringView text) {
  // At most nine digits, so the value always fits in int without an overflow check; a sign or a
  // blank rejects the text.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char16_t c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// A JavaScript string literal of the text.
UString JsString(UStringView text) {
  // The JSON form of a text value is a quoted, escaped string that can be pasted into the scripts
  // built here.
  return Utf8ToText(PageValue::Text(UString(text)).ToJson());
}

// Runs `step` every `ms` on the main loop while it answers true and the owner lives.
void Every(unsigned ms, const std::shared_ptr<bool>& alive, std::function<bool()> step) {
  struct Job {
    std::weak_ptr<bool> alive;
    std::function<bool()> step;
  };
  // The Job belongs to the GLib source. Its destroy notify deletes the Job when the step answers
  // false or the owner is gone.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      +[](void* data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        // The job ends only once the shared bool itself is destroyed; setting it to false does not
        // expire the weak pointer.
        if (job->alive.expired()) return G_SOURCE_REMOVE;
        return job->step() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      new Job{alive, std::move(step)}, +[](void* data) { delete static_cast<Job*>(data); });
}

}  // namespace

bool HubRuns() {
  // Whether the hub runs is judged by whether its presence block exists, not by a pid.
  return ipc::TShareMemoryManage::BlockExists(kHubPresenceBlock);
}

bool ProcessAlive(int pid) {
  if (pid <= 0) return false;
  // EPERM: some other user's process took the id, so ours has ended.
  return ::kill(pid, 0) == 0;
}

AppProcesses::AppProcesses(ProcessRole role, AppWindow window)
    : role_(std::move(role)), window_(std::move(window)) {
  blocks_.OnRecive = [this](ipc::TGlobalShareMemory& block, const ipc::ShareMessage& message) {
    RunGuarded([&] { OnShareMessage(block, message); });
  };
}

AppProcesses::~AppProcesses() {
  *alive_ = false;
  // The timer callback holds a raw this, so the source is removed here before the object goes.
  if (timer_) g_source_remove(timer_);
}

bool AppProcesses::Start() {
  if (role_.isHub) {
    // A hub started with a second parameter was launched by an app. That app's block may hold an
    // INIT message whose three lines (name, layout, base64 start data) become the first script the
    // hub runs.
    if (!role_.secondParam.empty()) {
      ownBlock_ = AsciiLower(role_.secondParam);
      if (ipc::TGlobalShareMemory* own = blocks_.OpenOrCreate(ownBlock_)) {
        ipc::ShareMessage message;
        if (own->ReadMessage(message) && message.command == u"INIT") {
          const std::vector<UString> lines = MessageLines(message.text);
          if (lines.size() > 2) {
            UString layout = lines[1];
            for (char16_t& c : layout)
              if (c == u'\\') c = u'/';
            startScript_ = u"external.app(" + JsString(lines[0]) + u"," + JsString(layout) + u"," +
                           JsString(u"base64:" + lines[2]) + u");";
          }
        }
      }
    }
    blocks_.OpenOrCreate(kHubBlock);
    blocks_.OpenOrCreate(kHubPresenceBlock);
    return true;
  }

  // An app's block takes its app name. If a hub already runs, an encoded start message found there
  // becomes the start script.
  ownBlock_ = role_.appName;
  ipc::TGlobalShareMemory* own = blocks_.OpenOrCreate(ownBlock_);
  if (HubRuns()) {
    ipc::ShareMessage message;
    if (own && own->ReadMessage(message) && !message.text.empty())
      startScript_ = DecodeStartData(MessageLines(message.text)[0]);
    AdoptHubBlock();
    return true;
  }
  // With no hub running, this process starts one and keeps running on its own while it polls for
  // up to 5 s.
  if (!StartHub(u"")) return false;
  WaitForHub(kHubPolls);
  return true;
}

void AppProcesses::WaitForHub(int tries) {
  Every(kHubPollMs, alive_, [this, tries]() mutable {
    if (HubRuns()) {
      AdoptHubBlock();
      return false;
    }
    // With tries 50, the check runs 50 times before the message is printed, and each time HubRuns
    // is still false.
    if (--tries > 0) return true;
    std::cerr << "brivet: the hub process did not start within 5 seconds; this app runs on its "
                 "own and joins a hub when one appears.\n";
    return false;
  });
}

void AppProcesses::AdoptHubBlock() {
  blocks_.OpenOrCreate(kHubBlock);
  if (window_.bringToFront) window_.bringToFront();
  // Register at once rather than at the next tick: an unregistered app misses the hub's orders.
  HousekeepingTick();
}

bool AppProcesses::SpawnSelf(const std::vector<std::string>& params) {
  std::error_code ec;
  // The child is this same executable, given --home with the app path before the caller's
  // parameters. If the link cannot be read, false is returned without spawning.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (exe.empty()) return false;
  std::vector<std::string> args{exe, "--home", TextToUtf8(AppPath())};
  args.insert(args.end(), params.begin(), params.end());
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  const bool started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr,
                                     nullptr, nullptr, &error);
  // Only the success flag leaves here; the GLib error detail is freed.
  if (error) g_error_free(error);
  return started;
}

bool AppProcesses::StartHub(UStringView startingApp) {
  std::vector<std::string> params{"MAINAPP"};
  if (!startingApp.empty()) params.push_back(TextToUtf8(startingApp));
  if (SpawnSelf(params)) return true;
  std::cerr << "brivet: cannot start the hub process (" << TextToUtf8(AppPath()) << ").\n";
  return false;
}

void AppProcesses::StartHousekeeping() {
  // A second call leaves the running timer alone.
  if (timer_) return;
  timer_ = g_timeout_add(
      kHousekeepingMs,
      +[](void* self) -> gboolean {
        RunGuarded([self] { static_cast<AppProcesses*>(self)->HousekeepingTick(); });
        return G_SOURCE_CONTINUE;
      },
      this);
}

bool AppProcesses::AcceptsScripts(const UString& block) const {
  // Scripts are accepted from the hub block and from this process's own block; the hub also
  // accepts them from the blocks of registered apps.
  if (block == kHubBlock || block == ownBlock_) return true;
  const GlobalLockGuard lock(GlobalLock());
  return role_.isHub && runningApps_.count(block) > 0;
}

void AppProcesses::RunInSystemLayer(const UString& javaScript) {
  if (!javaScript.empty() && window_.runInSystemLayer) window_.runInSystemLayer(javaScript);
}

void AppProcesses::SendNow(UStringView block, UStringView command, UStringView text) {
  // The block must already be open here, and the message is announced only if it was written.
  if (ipc::TGlobalShareMemory* b = blocks_.FindBlock(block))
    if (b->WriteMessage(command, text)) b->Announce();
}

void AppProcesses::OnShareMessage(ipc::TGlobalShareMemory& block,
                                  const ipc::ShareMessage& message) {
  const UString& command = message.command;
  const UString& text = message.text;
  const UString name = block.name();
  if (command == u"PARENTID") {
    // Only the hub adopts an app, and only on the app's own block.
    if (!role_.isHub && name == ownBlock_)
      if (const auto pid = Number(text)) {
        parentPid_ = *pid;
        if (OnTrace) OnTrace("adopted by " + std::to_string(*pid));
        if (!pendingRequest_.empty())
          blocks_.Send(ownBlock_, u"ADDWINDOW", std::exchange(pendingRequest_, UString()));
      }
    return;
  }
  // Before adoption an app ignores every command but PARENTID; after it, the app acts only on
  // messages from the hub's pid. The hub accepts any sender.
  if (!role_.isHub && (parentPid_ == 0 || static_cast<int>(message.pid) != parentPid_)) return;

  if (command == u"CLOSE") {
    if (role_.isHub) CloseAll();
    if (window_.close) window_.close();
  } else if (command == u"FRONT") {
    if (window_.bringToFront) window_.bringToFront();
    if (!guard_.Drop(text) && AcceptsScripts(name)) RunInSystemLayer(text);
  } else if (command == u"REGISTERAPP") {
    const std::vector<UString> lines = MessageLines(text);
    if (role_.isHub) {
      const auto pid = Number(LineAt(lines, 0));
      const UString app = AsciiLower(LineAt(lines, 1));
      // A registration with a bad pid, no name, or the hub block's own name is ignored.
      if (!pid || app.empty() || app == kHubBlock) return;
      if (window_.setCaption) window_.setCaption(text);
      {
        const GlobalLockGuard lock(GlobalLock());
        runningApps_[app] = *pid;
      }
      blocks_.OpenOrCreate(app);
      // Answering on the app's block is what adopts the app; from then on the app heeds only this
      // pid.
      blocks_.Send(app, u"PARENTID", OwnPid());
    } else {
      // An app that receives REGISTERAPP drops its hub link, so the next housekeeping tick
      // registers it again.
      blocks_.CloseBlock(kHubBlock);
      parentPid_ = 0;
    }
  } else if (AsciiLower(command) == u"call") {
    if (!text.empty() && AcceptsScripts(name) && !guard_.Drop(text)) RunInSystemLayer(text);
  } else if (command == u"INIT") {
    if (!text.empty() && AcceptsScripts(name) && !guard_.Drop(text))
      RunInSystemLayer(DecodeStartData(MessageLines(text)[0]));
  } else if (command == u"WINDOWNAME") {
    const std::vector<UString> lines = MessageLines(text);
    if (role_.isHub && lines.size() >= 2) appTitles_[AsciiLower(lines[0])] = lines[1];
  } else if (command == u"ADDWINDOW") {
    const std::vector<UString> lines = MessageLines(text);
    if (role_.isHub) OpenApp(LineAt(lines, 0), LineAt(lines, 1), LineAt(lines, 2));
  } else if (command == u"TRAY_MIN") {
    if (window_.hide) window_.hide();
  } else if (command == u"TRAY_RESTORE") {
    if (window_.bringToFront) window_.bringToFront();
  } else if (command == u"CHANGESKIN") {
    if (role_.isHub) {
      blocks_.SendAll(u"CHANGESKIN", text);
    } else if (text != lastSkin_) {
      lastSkin_ = text;
      RunInSystemLayer(u"external.changeSkin(" + JsString(text) + u",true);");
    }
  }
}

void AppProcesses::RelaySkinChange(UStringView name) {
  if (role_.isHub) return;
  lastSkin_ = UString(name);
  blocks_.Send(kHubBlock, u"CHANGESKIN", name);
}

void AppProcesses::OpenApp(UStringView rawName, UStringView layout, UStringView rawData) {
  const UString name = AppBlockName(rawName);
  UString data(rawData);
  // Data marked "base64:" is decoded before use.
  if (data.starts_with(u"base64:")) data = DecodeStartData(UStringView(data).substr(7));
  // Opening the current app just runs the data in this process.
  if (name == role_.appName) {
    RunInSystemLayer(data);
    return;
  }
  const UString request = name + u"\r\n" + UString(layout) + u"\r\n";
  if (!role_.isHub) {
    if (HubRuns()) {
      // The hub reads our block only once it has adopted us.
      if (parentPid_ != 0)
        blocks_.Send(ownBlock_, u"ADDWINDOW", request + data);
      else
        pendingRequest_ = request + data;
      return;
    }
    // The new hub reads this from our block when it starts.
    if (ipc::TGlobalShareMemory* own = blocks_.FindBlock(ownBlock_))
      own->WriteMessage(u"INIT", request + EncodeStartData(data));
    // If the spawn fails, StartHub has already printed the reason and no wait begins.
    if (StartHub(role_.appName)) WaitForHub(kHubPolls);
    return;
  }
  // On the hub, an app that is registered and still alive is brought to the front with the data
  // instead of being started again.
  if (IsAppRunning(name, data)) return;
  blocks_.OpenOrCreate(name);
  // The start data goes into the app's block before the process is spawned, so it is already there
  // when the app first reads its block.
  blocks_.Send(name, u"INIT", EncodeStartData(data) + u"\r\n" + OwnPid());
  std::vector<std::string> params{TextToUtf8(name)};
  if (!layout.empty()) params.push_back(TextToUtf8(layout));
  if (!SpawnSelf(params))
    std::cerr << "brivet: Open App(" << TextToUtf8(name) << ") Failed Please Check Again.\n";
}

bool AppProcesses::IsAppRunning(UStringView rawName, UStringView data) {
  const UString name = AsciiLower(rawName);
  int pid = 0;
  {
    const GlobalLockGuard lock(GlobalLock());
    const auto found = runningApps_.find(name);
    if (found == runningApps_.end()) return false;
    pid = found->second;
  }
  // A registered app whose pid is gone is forgotten and counts as not running, so OpenApp starts a
  // new one.
  if (!ProcessAlive(pid)) {
    ForgetApp(name);
    return false;
  }
  blocks_.Send(name, u"FRONT", data);
  return true;
}

void AppProcesses::ForgetApp(const UString& name) {
  blocks_.CloseBlock(name);
  const GlobalLockGuard lock(GlobalLock());
  runningApps_.erase(name);
  appTitles_.erase(name);
}

std::map<UString, int> AppProcesses::RunningApps() const {
  const GlobalLockGuard lock(GlobalLock());
  return runningApps_;
}

void AppProcesses::HousekeepingTick() {
  if (role_.isHub) {
    // One app per tick, round the table.
    UString next;
    int pid = 0;
    {
      const GlobalLockGuard lock(GlobalLock());
      if (runningApps_.empty()) return;
      // upper_bound on the last name visited walks the map in name order and wraps around. For
      // example, with apps a, b and c and the cursor at b, this tick checks c and the next tick
      // checks a.
      auto it = runningApps_.upper_bound(cursor_);
      if (it == runningApps_.end()) it = runningApps_.begin();
      next = it->first;
      pid = it->second;
    }
    cursor_ = next;
    // The pid check runs after the lock is released; ForgetApp takes the lock itself.
    if (!ProcessAlive(pid)) ForgetApp(next);
    return;
  }
  // An adopted app only watches the hub's pid. When that pid is gone, the hub block is closed and
  // a later tick registers again.
  if (parentPid_ != 0) {
    if (!ProcessAlive(parentPid_)) {
      parentPid_ = 0;
      blocks_.CloseBlock(kHubBlock);
      if (OnTrace) OnTrace("lost the hub");
    }
    return;
  }
  // registering_ stops a second REGISTERAPP from going out while AwaitParent is still waiting.
  if (registering_ || !HubRuns()) return;
  blocks_.OpenOrCreate(kHubBlock);
  blocks_.Send(kHubBlock, u"REGISTERAPP", OwnPid() + u"\r\n" + role_.appName);
  AwaitParent(kParentPolls);
}

void AppProcesses::AwaitParent(int tries) {
  registering_ = true;
  Every(kParentPollMs, alive_, [this, tries]() mutable {
    if (parentPid_ != 0) {
      registering_ = false;
      return false;
    }
    if (--tries > 0) return true;
    // After the last check without PARENTID the hub block is closed, so the next tick reopens it
    // and registers again.
    blocks_.CloseBlock(kHubBlock);
    registering_ = false;
    return false;
  });
}

void AppProcesses::SetWindowTitle(UStringView title) {
  // An app reports its title to the hub, which keeps it in appTitles_; every process also sets its
  // own caption.
  if (!role_.isHub)
    blocks_.Send(kHubBlock, u"WINDOWNAME", role_.appName + u"\r\n" + UString(title));
  if (window_.setCaption) window_.setCaption(WindowCaption(title, FileVersionText()));
}

std::vector<UString> AppProcesses::OpenBlockNames() const {
  std::vector<UString> names;
  {
    const GlobalLockGuard lock(GlobalLock());
    for (const auto& [name, pid] : runningApps_)
      names.push_back(name);
  }
  // The fixed blocks are added only when they are open here and not already listed, so no name
  // appears twice.
  for (const UString& name : {UString(kHubBlock), UString(kHubPresenceBlock), ownBlock_})
    if (!name.empty() && blocks_.FindBlock(name) && std::ranges::find(names, name) == names.end())
      names.push_back(name);
  return names;
}

void AppProcesses::SendAllNow(UStringView command, UStringView text) {
  for (const UString& name : OpenBlockNames())
    SendNow(name, command, text);
}

void AppProcesses::CloseAll() {
  // Written and announced at once: the process may end right after.
  SendAllNow(u"CLOSE", u"");
}

void AppProcesses::Stop() {
  *alive_ = false;
  // std::exchange zeroes timer_, so the destructor does not remove the same source a second time.
  if (timer_) g_source_remove(std::exchange(timer_, 0u));
  for (const UString& name : OpenBlockNames())
    blocks_.CloseBlock(name);
}

}  // namespace bv::shell
