// bench-libs: bv_script
// A 5,000-line script run by a runner twice: the first run parses it and fills the parse cache,
// later runs load its intermediate form from the cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui_thread.h"
#include "script/runner.h"
#include "script/script_cache.h"

namespace {

namespace fs = std::filesystem;

const bv::UString& ScriptPath() {
  static const bv::UString path = [] {
    fs::path file =
        fs::temp_directory_path() / ("bv_runner_bench_" + std::to_string(getpid()) + ".js");
    std::ofstream out(file, std::ios::binary);
    out << "#language js\r\nvar total = 0;\r\n";
    for (int i = 0; i < 1250; ++i) {
      out << "function f" << i << "(a, b) {\r\n";
      out << "  var s = a + b * " << i << ";\r\n";
      out << "  if (s > 100) { s = s - 1; } else { s = s + 'x'.length; }\r\n";
      out << "  return s; }\r\n";
    }
    out << "total = f1(1, 2) + f1249(3, 4);\r\n";
    return bv::Utf8ToText(file.string());
  }();
  return path;
}

void RunOnce() {
  auto runner = bv::TDoScript::Create(ScriptPath());
  runner->StartRunner();
  runner->WaitEnded();
}

void BM_RunnerParsesSource(benchmark::State& state) {
  for (auto _ : state) {
    bv::ScriptCache::Clear();
    RunOnce();
  }
}

void BM_RunnerLoadsCachedForm(benchmark::State& state) {
  bv::ScriptCache::Clear();
  RunOnce();  // fills the cache
  for (auto _ : state)
    RunOnce();
}

BENCHMARK(BM_RunnerParsesSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerLoadsCachedForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
