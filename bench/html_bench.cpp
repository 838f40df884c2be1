// bench-libs: bv_text
// html2txt and analyzecontent over real HTML pages nobody here wrote (the HTML documentation
// under /usr/share/doc), and Mozilla Readability (Node, linkedom) over the same files in the same
// run. Readability needs `npm install` in bench/readability once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/html_text.h"

namespace {

struct Corpus {
  std::vector<std::string> paths;
  std::vector<bv::UString> pages;
  size_t bytes = 0;
};

const Corpus& Pages() {
  static const Corpus corpus = [] {
    Corpus c;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!it->is_regular_file() || it->path().extension() != ".html" || it->file_size() < 4096)
        continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      c.paths.push_back(it->path().string());
      c.bytes += bytes.str().size();
      c.pages.push_back(bv::Utf8ToText(bytes.str()));
    }
    return c;
  }();
  return corpus;
}

void Report(benchmark::State& state) {
  const Corpus& c = Pages();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["pages/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * c.pages.size()), benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(c.pages.size());
}

void BM_Html2Txt(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& page : Pages().pages)
      benchmark::DoNotOptimize(bv::html2txt(page));
  Report(state);
}

void BM_AnalyzeContent(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& page : Pages().pages)
      benchmark::DoNotOptimize(bv::analyzecontent(page, u"http://localhost/doc/page.html"));
  Report(state);
}

// Runs the Node peer once per benchmark iteration and reports its own measured time.
void BM_ReadabilityNode(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::path(BV_SOURCE_DIR) / "bench/readability";
  if (!std::filesystem::exists(dir / "node_modules")) {
    state.SkipWithError("run `npm install` in bench/readability first");
    return;
  }
  const std::string list = (std::filesystem::temp_directory_path() / "bv_html_pages.txt").string();
  {
    std::ofstream out(list);
    for (const auto& p : Pages().paths)
      out << p << "\n";
  }
  const std::string command = "node " + (dir / "run.mjs").string() + " " + list + " 1";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = 0;
    int pages = 0;
    if (pipe) {
      if (std::fscanf(pipe, "pages %d seconds %lf", &pages, &seconds) != 2) seconds = 0;
      pclose(pipe);
    }
    if (seconds <= 0) {
      state.SkipWithError("the Node peer failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  Report(state);
}

BENCHMARK(BM_Html2Txt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadabilityNode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
