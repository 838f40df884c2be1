/*
 * Reads the process role from the command-line parameters and picks an app's layout file. The
 * first parameter, in lower case, names the app, and an empty one becomes "default"; the second
 * parameter is kept as given.
 */
#include "shell/process_role.h"

#include <filesystem>

#include "base/ascii_text.h"
#include "library/script_path.h"
#include "text/url_resolve.h"

namespace bv::shell {

ProcessRole ReadProcessRole(const std::vector<UString>& params) {
  ProcessRole role;
  role.appName = params.empty() ? UString() : AsciiLower(params[0]);
  if (role.appName.empty()) role.appName = u"default";
  role.isHub = role.appName == u"mainapp";
  if (params.size() > 1) role.secondParam = params[1];
  return role;
}

UString LayoutFileFor(const ProcessRole& role) {
  if (role.isHub) return u"";
  // A local path is used only when, resolved as a script path, it names a regular file. An error
  // from the file test counts as no file.
  if (IsLocalPath(role.secondParam)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(library::ResolveScriptPath(role.secondParam), ec))
      return role.secondParam;
  }
  return ExpandPath(u"system/layout/" + role.appName + u".cfg");
}

}  // namespace bv::shell
