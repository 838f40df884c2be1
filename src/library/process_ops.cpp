// run: opening a document, address or program the way the desktop does, or running a command
// line and waiting for its exit code.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/script_error.h"
#include "library/command_line.h"
#include "library/general_handlers.h"
#include "library/script_path.h"
#include "script/call_args.h"

extern char** environ;

namespace bv::library {

namespace {

// Starts argv[0] (searched in PATH when it has no "/"); -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// A child nobody waits for is still reaped, so it leaves no zombie.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool LooksLikeAddress(UStringView target) {
  return target.find(u"://") != UStringView::npos || target.starts_with(u"mailto:");
}

bool IsExecutableFile(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The desktop's default handler opens documents and addresses; a program file is started.
bool Open(UStringView target) {
  std::vector<std::string> args;
  if (LooksLikeAddress(target)) {
    args = {"xdg-open", TextToUtf8(target)};
  } else {
    const fs::path path = ResolveScriptPath(target);
    std::error_code ec;
    if (path.empty()) return false;
    if (IsExecutableFile(path)) {
      args = {path.is_absolute() ? path.string() : "./" + path.string()};
    } else if (fs::exists(path, ec)) {
      args = {"xdg-open", path.string()};
    } else if (target.find_first_of(u"/\\") == UStringView::npos) {
      args = {TextToUtf8(target)};  // a program name, found in PATH
    } else {
      return false;
    }
  }
  const pid_t pid = Spawn(args);
  if (pid < 0) return false;
  ReapLater(pid);
  return true;
}

// Waits for the child, giving up (and leaving it to run) when the script is stopped.
int WaitForExit(pid_t pid, const Interpreter& script) {
  int status = 0;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return -1;
    if (script.IsTerminated()) {
      ReapLater(pid);
      throw script::ScriptTerminated();
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// With waitover, true when the command ran and ended with an exit code other than 0.
Value Run(HostCall& call, Interpreter&) {
  const UString target = ArgText(call, 0);
  const bool wait = ArgBool(call, 1);
  ArgBool(call, 2);  // no windows to hide here
  if (!wait) return Value(Open(target));
  std::vector<std::string> args;
  for (const UString& a : SplitCommandLine(target))
    args.push_back(TextToUtf8(a));
  if (!args.empty() && args[0].find_first_of("/\\") != std::string::npos) {
    const fs::path program = ResolveScriptPath(Utf8ToText(args[0]));
    args[0] = program.is_absolute() ? program.string() : "./" + program.string();
  }
  const pid_t pid = Spawn(args);
  if (pid < 0) return Value(false);
  const int code = WaitForExit(pid, call.script);
  return Value(code != 0);
}

}  // namespace bv::library
