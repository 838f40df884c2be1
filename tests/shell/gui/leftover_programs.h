// Programs of one installation that outlive a test: the hub an app starts lives on until someone
// ends it, and it keeps writing into the installation folder the next test fills again.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace bv::testing {

// Empty once the process has ended; a process ending while it is read makes the read fail
// (ESRCH), which the stream reports by throwing.
inline std::string CommandLineOf(const std::filesystem::path& process) {
  try {
    std::ifstream in(process / "cmdline");
    return std::string(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// Ends every copy of the program started on `home` and waits (at most 5 s) until they are gone.
inline void EndProgramsOf(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> ended;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = CommandLineOf(it->path());
    if (cmdline.starts_with(BV_BRIVET_PATH) && cmdline.find(home.string()) != std::string::npos &&
        kill(static_cast<pid_t>(std::stoi(name)), SIGKILL) == 0)
      ended.push_back(it->path());
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (const std::filesystem::path& process : ended)
    while (!CommandLineOf(process).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace bv::testing
