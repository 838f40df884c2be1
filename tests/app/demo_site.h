// scripts/demo-site on a free loopback port, and a fresh installation folder holding the novel
// app pointed at it: what the novel app's tests and its download benchmark start from.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"

namespace bv::testing {

// scripts/demo-site (with its command line `options`) on a free port; stopped with the object.
class DemoSite {
 public:
  explicit DemoSite(std::vector<std::string> options = {}) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> args{"python3", std::string(BV_SOURCE_DIR) + "/scripts/demo-site",
                                  "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = Spawn(std::move(args), out[1], out[0]);
    ::close(out[1]);
    // The first line names the address: "demo site at http://127.0.0.1:PORT/".
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
      line.push_back(c);
    ::close(out[0]);
    if (auto at = line.find("http://"); at != std::string::npos) address_ = line.substr(at);
  }
  ~DemoSite() { Stop(); }
  DemoSite(const DemoSite&) = delete;
  DemoSite& operator=(const DemoSite&) = delete;

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // "" when the site did not start.
  const std::string& Address() const { return address_; }
  std::string Port() const { return address_.substr(17, address_.size() - 18); }
  std::string Get(const std::string& path) const {
    return CommandOutput("curl -s " + ShellQuoted(address_ + path.substr(1)));
  }
  // Hits per path since the site started.
  std::map<std::string, int> Hits() const {
    std::map<std::string, int> hits;
    std::istringstream lines(Get("/_control/stats"));
    std::string path;
    int count;
    while (lines >> path >> count)
      hits[path] = count;
    return hits;
  }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A new folder `name` in the temporary folder holding the novel app as shipped, and nothing
// else; the caller removes it.
inline std::filesystem::path FreshNovelHome(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / name;
  fs::remove_all(home);
  fs::create_directories(home / "app");
  fs::copy(fs::path(BV_SOURCE_DIR) / "dist/app/novel", home / "app/novel",
           fs::copy_options::recursive);
  return home;
}

// Points the demo site's rule in `home` at `port`, as a user running the site elsewhere would;
// false when the shipped rule names no port to change.
inline bool PointDemoRuleAt(const std::filesystem::path& home, const std::string& port) {
  const std::string shipped = "8330";
  std::ifstream in(std::filesystem::path(BV_SOURCE_DIR) / "dist/app/novel/source/sites/demo.dst",
                   std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (text.find(shipped) == std::string::npos) return false;
  for (size_t at; (at = text.find(shipped)) != std::string::npos;)
    text.replace(at, shipped.size(), port);
  std::ofstream(home / "app/novel/source/sites/demo.dst", std::ios::binary) << text;
  return true;
}

}  // namespace bv::testing
