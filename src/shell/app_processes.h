// The hub and its apps as one process sees them: the message blocks of its role, the messages it
// answers, opening other apps and the 2-second housekeeping. Waits never block the window: they
// are timers on the main loop, and messages are handled in the order they arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/ustring.h"
#include "ipc/share_memory_manage.h"
#include "shell/hub_messages.h"
#include "shell/process_role.h"

namespace bv::shell {

// What the processes part needs of the window.
struct AppWindow {
  std::function<void(const UString& javaScript)> runInSystemLayer;  // once the layer has loaded
  std::function<void()> bringToFront;
  std::function<void()> hide;
  std::function<void()> close;
  std::function<void(const UString& caption)> setCaption;
};

class AppProcesses {
 public:
  AppProcesses(ProcessRole role, AppWindow window);
  ~AppProcesses();
  AppProcesses(const AppProcesses&) = delete;
  AppProcesses& operator=(const AppProcesses&) = delete;

  // Opens the blocks of the role; an app starts the hub when none runs and waits for it (at most
  // a few seconds, then says so and runs alone). False when the hub could not be started at all.
  bool Start();
  // The script a starting process runs once its system layer has loaded (may be empty).
  const UString& StartScript() const { return startScript_; }
  void StartHousekeeping();

  void OnShareMessage(ipc::TGlobalShareMemory& block, const ipc::ShareMessage& message);
  void OpenApp(UStringView name, UStringView layout, UStringView data);
  bool IsAppRunning(UStringView name, UStringView data);
  void HousekeepingTick();
  void SetWindowTitle(UStringView title);
  // Closes every app and the hub.
  void CloseAll();
  // One message on every block this process has open (the page commands' "close", "min", ...).
  void SendAll(UStringView command, UStringView text) { blocks_.SendAll(command, text); }
  // The same, announced before it returns: for a process about to end.
  void SendAllNow(UStringView command, UStringView text);
  // Runs JavaScript in the system layer once it has loaded.
  void RunInSystemLayer(const UString& javaScript);
  // The process is ending: no more housekeeping, and every block is closed.
  void Stop();
  void Send(UStringView block, UStringView command, UStringView text) {
    blocks_.Send(block, command, text);
  }
  // A theme this app switched to, for the hub to pass to every app (this one skips it).
  void RelaySkinChange(UStringView name);

  // Changes of the link to the hub ("adopted by <pid>", "lost the hub"), for tracing.
  std::function<void(const std::string& event)> OnTrace;

  int ParentPid() const { return parentPid_; }
  std::map<UString, int> RunningApps() const;
  std::map<UString, UString> AppTitles() const { return appTitles_; }

 private:
  bool StartHub(UStringView startingApp);
  bool SpawnSelf(const std::vector<std::string>& params);
  void WaitForHub(int tries);
  void AdoptHubBlock();
  void AwaitParent(int tries);
  void ForgetApp(const UString& name);
  bool AcceptsScripts(const UString& block) const;
  void SendNow(UStringView block, UStringView command, UStringView text);
  std::vector<UString> OpenBlockNames() const;

  ProcessRole role_;
  AppWindow window_;
  ipc::TShareMemoryManage blocks_;
  UString ownBlock_;
  UString startScript_;
  int parentPid_ = 0;
  bool registering_ = false;
  UString pendingRequest_;  // app: an ADDWINDOW text waiting for the hub to adopt us
  UString lastSkin_;
  DuplicateGuard guard_;
  std::map<UString, int> runningApps_;  // hub: app name -> process id, under the global lock
  std::map<UString, UString> appTitles_;
  UString cursor_;  // hub: the last app the housekeeping checked
  unsigned timer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Whether a hub runs for this installation.
bool HubRuns();
// Whether a process of this user with that id runs.
bool ProcessAlive(int pid);

}  // namespace bv::shell
