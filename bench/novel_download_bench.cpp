// bench-libs: bv_base
// The novel app's download script, run by brivet-run, fetching a 1,000-chapter book from the
// demo site (scripts/demo-site on 127.0.0.1) into a fresh SQLite library: chapters per second
// with one child script and with four, in the same run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kChapters = 1000;

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

// The demo site with the big book, and an installation folder whose library holds the book's
// chapter list; shared by every run of the benchmark.
class Setup {
 public:
  Setup() {
    home_ = fs::temp_directory_path() / ("bv_novel_bench_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_ / "app");
    fs::copy(fs::path(BV_SOURCE_DIR) / "dist/app/novel", home_ / "app/novel",
             fs::copy_options::recursive);
    StartSite();
    const fs::path rule = home_ / "app/novel/source/sites/demo.dst";
    std::ifstream in(rule);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    for (size_t at; (at = body.find("8330")) != std::string::npos;)
      body.replace(at, 4, port_);
    std::ofstream(rule) << body;
    const std::string added = Run("add url=http://127.0.0.1:" + port_ + "/book/3/");
    if (added.find("\"chapters\":" + std::to_string(kChapters)) == std::string::npos)
      std::cerr << "adding the book failed: " << added << "\n";
  }
  ~Setup() {
    if (site_ > 0) {
      ::kill(site_, SIGTERM);
      ::waitpid(site_, nullptr, 0);
    }
    fs::remove_all(home_);
  }

  std::string Run(const std::string& args) {
    return Shell(std::string(BV_RUN_BINARY) + " --home " + home_.string() + " --app novel " + args +
                 " 2>&1");
  }
  // Every chapter back to not downloaded.
  void Forget() {
    Shell("sqlite3 " + (home_ / "app/novel/data/novel.db").string() +
          " 'update chapter set body = null, fetched = 0'");
  }

 private:
  void StartSite() {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> args{"python3",    std::string(BV_SOURCE_DIR) + "/scripts/demo-site",
                                  "--port",     "0",
                                  "--chapters", std::to_string(kChapters)};
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawnp(&site_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
      line.push_back(c);
    ::close(out[0]);
    const size_t colon = line.rfind(':');
    if (colon != std::string::npos) port_ = line.substr(colon + 1, line.size() - colon - 2);
  }

  fs::path home_;
  pid_t site_ = -1;
  std::string port_;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_DownloadBook(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string args = "download book=1 parallel=" + std::to_string(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    setup.Forget();
    state.ResumeTiming();
    const std::string answer = setup.Run(args);
    if (answer.find("{\"done\":" + std::to_string(kChapters) + ",") == std::string::npos) {
      state.SkipWithError(("the download did not finish: " + answer.substr(0, 300)).c_str());
      break;
    }
  }
  state.counters["chapters/s"] =
      benchmark::Counter(static_cast<double>(kChapters) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DownloadBook)
    ->ArgName("children")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
