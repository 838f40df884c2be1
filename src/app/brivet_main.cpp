// brivet: the desktop program. One process is either an app with its window or the hub.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/desktop_options.h"
#include "browser/dynamic_protocol.h"
#include "ipc/shared_region.h"
#include "library/function_library.h"
#include "library/installation.h"
#include "platform/glib_ui_loop.h"
#include "platform/script_dialogs.h"
#include "script/novel_module.h"
#include "shell/app_processes.h"
#include "shell/bring_to_front.h"
#include "shell/gtk_dialogs.h"
#include "shell/hub_tray.h"
#include "shell/main_frm.h"
#include "shell/run_once.h"
#include "shell/soft_errors.h"
#include "shell/system_layer_queue.h"
#include "text/app_path.h"

namespace {

// Ends at once with status 0 once the window is gone: script threads still running end with
// the process, and no destructor runs under their feet.
[[noreturn]] void EndProcess() {
  bv::TDynamicProtocol::Instance().SetActive(false, nullptr);
  std::fflush(stdout);
  std::cout.flush();
  std::_Exit(0);
}

void PrintEvalAnswer(bv::TBvWB& browser, const bv::UString& body) {
  // A page on screen has been painted once (two animation frames) before the body runs.
  const bv::UString painted =
      u"if (document.visibilityState === 'visible') await new Promise(function (painted) {"
      u" requestAnimationFrame(function () { requestAnimationFrame(painted); }); });\n";
  browser.RunJavaScript(painted + body, [](const bv::PageValue& answer) {
    const std::string json = answer.ToJson();
    std::cout << "eval: " << (json.empty() ? "undefined" : json) << std::endl;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const bv::DesktopOptions options =
      bv::ParseDesktopOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::cout << bv::kDesktopHelp;
    return 0;
  }
  if (!options.error.empty()) {
    std::cerr << "brivet: " << options.error << "\n" << bv::kDesktopHelp;
    return 2;
  }
  // Before anything of the user interface: a second start needs no display to hand over.
  const std::filesystem::path home = bv::library::ChooseHome(options.home);
  bv::ipc::SharedRegion::SetNamespace(bv::shell::InstallationWord(home));
  static bv::shell::RunOnce runOnce;
  if (runOnce.CheckRunOnce(bv::shell::RunOnceFolder(home), options.params)) return 0;

  int gtkArgc = 1;
  char** gtkArgv = argv;
  if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
    std::cerr << "brivet: no display to open a window on (is DISPLAY set?).\n"
                 "Scripts run without a display through brivet-run, for example:\n"
                 "  brivet-run examples/hello.js who=world\n";
    return 1;
  }

  if (!bv::library::FillHome(home, BV_DIST_DIR)) {
    std::cerr << "brivet: cannot fill the installation folder " << home << " from " BV_DIST_DIR
              << "\n";
    return 1;
  }
  bv::SetAppPath(bv::Utf8ToText(home.string()));
  // Scripts that pages start see the general function library and the novel functions, as
  // brivet-run's do.
  bv::library::InstallFunctionLibrary();
  bv::InstallNovelModule();

  static bv::GlibUiLoop ui;
  bv::InstallUi(&ui);

  bv::shell::MainFrmOptions frameOptions;
  frameOptions.role = bv::shell::ReadProcessRole(options.params);
  if (options.page) {
    frameOptions.firstPage = *options.page;
    frameOptions.useLayout = false;
  }
  // The window, the bv: handler and the state of the role.
  static bv::shell::TBVMainFrm frame(frameOptions);
  static bv::shell::GtkScriptDialogs dialogs(GTK_WINDOW(frame.Window()));
  bv::InstallDialogs(&dialogs);
  bv::shell::InstallSoftErrorHook({[] { return frame.DebugLevel; },
                                   [](const bv::UString& text) {
                                     bv::ShowMessageDialog(text, bv::DialogKind::kError,
                                                           bv::DialogButtons::kOk);
                                   }});

  // Once the window is gone the process ends at once.
  frame.OnClosed = [] { EndProcess(); };
  runOnce.WatchStarts([hook = options.evalOnLoad.has_value()](const bv::UString& text) {
    if (!frame.IsHub()) bv::shell::BringToFront(frame.Window());
    if (hook) std::cout << "started again: " << bv::TextToUtf8(text) << std::endl;
  });
  frame.OnEndNow = [] { EndProcess(); };
  if (options.evalOnLoad) {
    frame.OnFirstPageShown = [body = *options.evalOnLoad](bv::TBvWB& browser, const bv::UString&) {
      PrintEvalAnswer(browser, body);
    };
  }
  g_unix_signal_add(
      SIGTERM, +[](void*) -> gboolean { EndProcess(); }, nullptr);
  g_unix_signal_add(
      SIGINT, +[](void*) -> gboolean { EndProcess(); }, nullptr);

  // The message blocks of the role, before the layers: an app that finds no hub starts it here,
  // and the hub comes up while this window builds.
  static bv::shell::SystemLayerQueue* systemLayer = nullptr;
  static bool shown = false;
  const bool hook = options.evalOnLoad.has_value();
  bv::shell::AppWindow appWindow;
  appWindow.runInSystemLayer = [hook](const bv::UString& javaScript) {
    if (!systemLayer) return;
    systemLayer->Run(javaScript, [hook](const bv::PageValue& answer) {
      const std::string json = answer.ToJson();
      if (hook) std::cout << "system script: " << (json.empty() ? "undefined" : json) << std::endl;
    });
  };
  appWindow.bringToFront = [] {
    if (shown && !frame.IsHub()) bv::shell::BringToFront(frame.Window());
  };
  appWindow.hide = [] {
    if (!frame.IsHub() && frame.Window()) gtk_widget_hide(frame.Window());
  };
  // Told by the hub: the page hears of it but cannot refuse.
  appWindow.close = [] { frame.Close(false); };
  appWindow.setCaption = [](const bv::UString& caption) {
    if (frame.Window())
      gtk_window_set_title(GTK_WINDOW(frame.Window()), bv::TextToUtf8(caption).c_str());
  };
  static bv::shell::AppProcesses processes(frameOptions.role, appWindow);
  if (hook)
    processes.OnTrace = [](const std::string& event) {
      std::cout << "hub: " << event << std::endl;
    };
  // The caption first: a block holds one message, and the registration must not be overwritten.
  processes.SetWindowTitle(u"");
  if (!processes.Start()) std::_Exit(1);
  frame.SetProcesses(&processes);

  frame.BuildLayers();
  static bv::shell::SystemLayerQueue systemLayerQueue(frame.SystemWeb());
  systemLayer = &systemLayerQueue;

  // Shown: housekeeping starts, and the start data runs once the system layer has loaded.
  frame.Show();
  shown = true;
  processes.StartHousekeeping();
  if (frame.IsHub()) static bv::shell::HubTray tray(frame, processes, appWindow.runInSystemLayer);
  if (!processes.StartScript().empty()) appWindow.runInSystemLayer(processes.StartScript());

  gtk_main();
  EndProcess();
}
