// bench-libs: bv_base
// The novel app's download script, run by brivet-run, fetching a 1,000-chapter book from the
// demo site (scripts/demo-site on 127.0.0.1) into a fresh SQLite library: chapters per second
// with one child script and with four, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "demo_site.h"

namespace {

namespace fs = std::filesystem;
using bv::testing::CommandOutput;

constexpr int kChapters = 1000;

// The demo site with the big book, and an installation folder whose library holds the book's
// chapter list; shared by every run of the benchmark.
class Setup {
 public:
  Setup()
      : home_(bv::testing::FreshNovelHome("bv_novel_bench_" + std::to_string(::getpid()))),
        site_({"--chapters", std::to_string(kChapters)}) {
    if (!bv::testing::PointDemoRuleAt(home_, site_.Port()))
      std::cerr << "the demo site's rule names no port\n";
    const std::string added = Run("add url=" + site_.Address() + "book/3/");
    if (added.find("\"chapters\":" + std::to_string(kChapters)) == std::string::npos)
      std::cerr << "adding the book failed: " << added << "\n";
  }
  ~Setup() {
    site_.Stop();
    fs::remove_all(home_);
  }

  std::string Run(const std::string& args) {
    return CommandOutput(std::string(BV_RUN_BINARY) + " --home " + home_.string() +
                         " --app novel " + args + " 2>&1");
  }
  // Every chapter back to not downloaded.
  void Forget() {
    CommandOutput("sqlite3 " + (home_ / "app/novel/data/novel.db").string() +
                  " 'update chapter set body = null, fetched = 0'");
  }

 private:
  fs::path home_;
  bv::testing::DemoSite site_;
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
