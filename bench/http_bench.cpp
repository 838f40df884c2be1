// bench-libs: bv_http bv_http_testing
// Page requests against the local server: 1,000 GETs of a 50 KB page through Request beside a
// plain libcurl loop sending the same headers (the ratio is printed at the end), and a page
// cache hit through Request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "http/http_thread.h"
#include "http/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;

bv::testing::TestServer& Server() {
  static bv::testing::TestServer server;
  return server;
}

const std::string kPagePath = "/page?size=51200";
double gRequestSeconds = 0;
double gCurlSeconds = 0;

void BM_Request50KB(benchmark::State& state) {
  bv::THttpThread thread;
  const bv::UString url = Server().UrlText(kPagePath);
  bv::UString result;
  const auto start = Clock::now();
  for (auto _ : state) {
    thread.Request(url, u"", result);
    if (result.size() != 51200) state.SkipWithError("wrong page");
  }
  gRequestSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Request50KB)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The same request with libcurl alone: one easy handle, connection reuse, gzip decoded by curl.
void BM_PlainCurl50KB(benchmark::State& state) {
  CURL* easy = curl_easy_init();
  const std::string url = Server().Url(kPagePath);
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: */*");
  headers = curl_slist_append(headers, "Connection: Keep-Alive");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  std::string body;
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const auto start = Clock::now();
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy) != CURLE_OK || body.size() != 51200)
      state.SkipWithError("wrong page");
  }
  gCurlSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetItemsProcessed(state.iterations());
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
}
BENCHMARK(BM_PlainCurl50KB)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A 50 KB page answered from the page cache.
void BM_RequestCacheHit50KB(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bv_http_bench_" + std::to_string(::getpid()));
  bv::THttpThread thread;
  thread.CacheDir = bv::Utf8ToText(dir.string()) + u"/";
  const bv::UString url = Server().UrlText(kPagePath);
  bv::UString result;
  thread.Request(url, u"", result, 3600, u":bench");
  for (auto _ : state) {
    thread.Request(url, u"", result, 3600, u":bench");
    if (result.size() != 51200) state.SkipWithError("wrong page");
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RequestCacheHit50KB)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gRequestSeconds > 0 && gCurlSeconds > 0) {
    std::printf(
        "\n50 KB GET: Request %.0f requests/s, plain libcurl %.0f requests/s, ratio %.2f "
        "(goal >= 0.8)\n",
        1000 / gRequestSeconds, 1000 / gCurlSeconds, gCurlSeconds / gRequestSeconds);
  }
  return 0;
}
