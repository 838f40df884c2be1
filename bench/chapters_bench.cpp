// bench-libs: bv_script bv_http_testing
// 200 chapter pages fetched and cleaned (httpget + html2txt) by one script, and by one script
// whose 4 child scripts take 50 chapters each, against the local server; pages/s for each.
// The server answers at once (argument 0) or after 5 ms, as a distant site would (argument 5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "http/test_server.h"
#include "script/runner.h"

namespace {

constexpr int kChapters = 200;
constexpr int kWorkers = 4;

std::string ChapterPage(int n) {
  std::string html = "<html><head><title>Chapter " + std::to_string(n) +
                     "</title></head><body><div id=\"content\">";
  for (int line = 0; line < 120; ++line)
    html += "<p>\xE7\xAC\xAC" + std::to_string(n) +
            "\xE7\xAB\xA0 the ships sailed on &amp; on, past the gate of stars.</p>\n";
  return html + "</div></body></html>";
}

bv::testing::TestServer& Server() {
  static bv::testing::TestServer server;
  static const bool routed = [] {
    server.Server().Get(
        R"(/book/(\d+)/(\d+)\.html)", [](const httplib::Request& req, httplib::Response& res) {
          const int delay = std::stoi(req.matches[1]);
          if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
          res.set_content(ChapterPage(std::stoi(req.matches[2])), "text/html; charset=utf-8");
        });
    return true;
  }();
  (void)routed;
  return server;
}

// Statements that fetch chapters [from, to) of the book served with `delay` ms.
std::string FetchLoop(int delay, int from, int to) {
  return "var total = 0; for (var i = " + std::to_string(from) + "; i < " + std::to_string(to) +
         "; i++) { var page = httpget('" + Server().Url("/book/" + std::to_string(delay) + "/") +
         "' + i + '.html', 'UTF-8'); total = total + html2txt(page).length; }";
}

// Runs the script to its end; false unless every chapter was asked for.
bool RunScript(const std::string& source) {
  Server().ClearRequests();
  auto runner = bv::TDoScript::Create(bv::Utf8ToText(source));
  runner->StartRunner();
  runner->WaitEnded();
  return static_cast<int>(Server().Requests().size()) == kChapters;
}

void BM_OneScript(benchmark::State& state) {
  const int delay = static_cast<int>(state.range(0));
  const std::string source = "#language js\r\n" + FetchLoop(delay, 0, kChapters);
  for (auto _ : state)
    if (!RunScript(source)) state.SkipWithError("not every chapter was fetched");
  state.counters["pages/s"] = benchmark::Counter(
      static_cast<double>(kChapters) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FourChildScripts(benchmark::State& state) {
  const int delay = static_cast<int>(state.range(0));
  std::string source = "#language js\r\n";
  const int share = kChapters / kWorkers;
  for (int w = 0; w < kWorkers; ++w) {
    std::string child = "#language js\\r\\n" + FetchLoop(delay, w * share, (w + 1) * share);
    source += "runthread(\"" + child + "\", 'worker" + std::to_string(w) + "');\r\n";
  }
  source += "waitthread();";
  for (auto _ : state)
    if (!RunScript(source)) state.SkipWithError("not every chapter was fetched");
  state.counters["pages/s"] = benchmark::Counter(
      static_cast<double>(kChapters) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_OneScript)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourChildScripts)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
