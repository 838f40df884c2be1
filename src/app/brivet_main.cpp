// brivet: the desktop program. One process is either an app with its window or the hub.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/desktop_options.h"
#include "browser/dynamic_protocol.h"
#include "library/installation.h"
#include "platform/glib_ui_loop.h"
#include "shell/gtk_dialogs.h"
#include "shell/main_frm.h"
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
  int gtkArgc = 1;
  char** gtkArgv = argv;
  if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
    std::cerr << "brivet: no display to open a window on (is DISPLAY set?).\n"
                 "Scripts run without a display through brivet-run, for example:\n"
                 "  brivet-run examples/hello.js who=world\n";
    return 1;
  }

  const std::filesystem::path home = bv::library::ChooseHome(options.home);
  if (!bv::library::FillHome(home, BV_DIST_DIR)) {
    std::cerr << "brivet: cannot fill the installation folder " << home << " from " BV_DIST_DIR
              << "\n";
    return 1;
  }
  bv::SetAppPath(bv::Utf8ToText(home.string()));

  static bv::GlibUiLoop ui;
  bv::InstallUi(&ui);

  bv::shell::MainFrmOptions frameOptions;
  frameOptions.role = bv::shell::ReadProcessRole(options.params);
  if (options.page) frameOptions.firstPage = *options.page;
  static bv::shell::TBVMainFrm frame(frameOptions);
  static bv::shell::GtkScriptDialogs dialogs(GTK_WINDOW(frame.Window()));
  bv::InstallDialogs(&dialogs);

  frame.OnClosed = [] { gtk_main_quit(); };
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

  frame.Show();
  gtk_main();
  EndProcess();
}
