// bench-libs: bv_text
// 100,000 chapter-like URLs of one site: they share a long prefix, so the bucket hash puts them all
// into very few buckets. Compared with std::unordered_map in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "text/hash_tables.h"

namespace {

const std::vector<bv::UString>& SiteUrls() {
  // Built once, on first call. The URLs differ only in the file name 1000000 + 7i; for example, i
  // = 3 gives 1000021, and i = 99999 gives 1699993, so every name has seven digits.
  static const std::vector<bv::UString> urls = [] {
    std::vector<bv::UString> all;
    for (int i = 0; i < 100000; ++i)
      all.push_back(bv::AsciiToText("https://www.example-novels.com/book/4711/" +
                                    std::to_string(1000000 + i * 7) + ".html"));
    return all;
  }();
  return urls;
}

void BM_TStringHash_InsertAndLookup(benchmark::State& state) {
  const auto& urls = SiteUrls();
  // Each iteration builds a fresh table, so insertion and any growth are timed together with the
  // lookups; each key is its own value.
  for (auto _ : state) {
    bv::TStringHash hash;
    for (const auto& url : urls)
      hash.SetItem(url, url);
    size_t found = 0;
    for (const auto& url : urls)
      found += hash.Items(url).size();
    // found only keeps the lookups from being optimized away. Its value is computed differently in
    // the two benchmarks and is not compared.
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(BM_TStringHash_InsertAndLookup)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_InsertAndLookup(benchmark::State& state) {
  const auto& urls = SiteUrls();
  for (auto _ : state) {
    std::unordered_map<bv::UString, bv::UString> map;
    for (const auto& url : urls)
      map[url] = url;
    size_t found = 0;
    for (const auto& url : urls) {
      const auto it = map.find(url);
      found += it == map.end() ? 0 : it->second.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(BM_UnorderedMap_InsertAndLookup)->Unit(benchmark::kMillisecond);

void BM_TStringHash_Lookup(benchmark::State& state) {
  const auto& urls = SiteUrls();
  // The table is filled once before the loop, so this benchmark times lookups alone.
  bv::TStringHash hash;
  for (const auto& url : urls)
    hash.SetItem(url, url);
  for (auto _ : state) {
    size_t found = 0;
    for (const auto& url : urls)
      found += hash.Exists(url);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(BM_TStringHash_Lookup)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_Lookup(benchmark::State& state) {
  const auto& urls = SiteUrls();
  // The map is filled outside the timed loop, like the TStringHash peer, so only lookups are
  // compared.
  std::unordered_map<bv::UString, bv::UString> map;
  for (const auto& url : urls)
    map[url] = url;
  for (auto _ : state) {
    size_t found = 0;
    for (const auto& url : urls)
      found += map.count(url);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(BM_UnorderedMap_Lookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
