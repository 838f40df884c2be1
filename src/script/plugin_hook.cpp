#include "script/plugin_hook.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "text/app_path.h"
#include "text/text_case.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

// A plain identifier: nothing that could name another folder.
bool IsPluginName(UStringView name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') || c == u'_';
    if (!ok) return false;
  }
  return true;
}

// A regular file (not a link) that only its owner, this user or root, may write to.
bool IsTrustedFile(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return false;
  return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// The entry of the plugin folder named NAME.so, ignoring case.
fs::path FindPlugin(UStringView name) {
  const fs::path folder = fs::path(TextToUtf8(AppPath())) / "plugin";
  const UString wanted = UpperText(name) + u".SO";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (UpperText(Utf8ToText(it->path().filename().string())) == wanted) return it->path();
  }
  return fs::path();
}

}  // namespace

bool TouchPlugin(UStringView name) {
  if (!IsPluginName(name)) return false;
  const fs::path path = FindPlugin(name);
  if (path.empty() || !IsTrustedFile(path)) return false;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  ::dlclose(library);
  return true;
}

void RegisterPluginHook(TDoScript&, script::Interpreter& script) {
  script.SetDottedCallHandler([](script::HostCall& call) {
    const UStringView dotted = call.name;
    TouchPlugin(dotted.substr(0, dotted.find(u'.')));
    return script::Value();
  });
}

}  // namespace bv
