/*
 * Turns the desktop program's arguments into a DesktopOptions and holds the usage text printed for
 * --help. An option that takes a value uses the argument after it, and every other argument not
 * starting with "--" becomes a parameter, in the order given. Parsing stops at the first error,
 * keeping the fields set before it.
 */
#include "app/desktop_options.h"

namespace bv {

const char kDesktopHelp[] =
    R"(usage: brivet [options] [app [layout-file]]
       brivet [options] mainapp [block-name]

Starts the app (default "default") in a window, or the hub with "mainapp".

  --home DIR          the installation folder (default: $BRIVET_HOME, else
                      $XDG_DATA_HOME/brivet, filled on first start and
                      updated on later ones, keeping the user's files)
  --page URL          the page the app's window shows (default bv:/system/view/start.htm)
  --eval-on-load JS   once the first page is shown, run JS as a function body in it and print
                      "eval: " with the answer as JSON (and "started again: " with the
                      command line of each later start of the same app)
  --help              this text

Without a display, scripts run headless with brivet-run.
)";

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args) {
  DesktopOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's ++i goes on to the argument after it; for the last
    // argument it sets the error instead, e.g. {"--page"} gives "--page needs a value".
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        o.error = a + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--home") {
      if (const std::string* v = value()) o.home = *v;
    } else if (a == "--page") {
      if (const std::string* v = value()) o.page = Utf8ToText(*v);
    } else if (a == "--eval-on-load") {
      if (const std::string* v = value()) o.evalOnLoad = Utf8ToText(*v);
    } else if (a.starts_with("--")) {
      o.error = "unknown option " + a;
    } else {
      o.params.push_back(Utf8ToText(a));
    }
    if (!o.error.empty()) break;
  }
  return o;
}

}  // namespace bv
