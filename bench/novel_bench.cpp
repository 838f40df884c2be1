// bench-libs: bv_novel bv_text
// The novel matchers with the per-link pause off: MatchChapters on a 3,000-link contents page
// (links/s) beside a bare scan of the link expression over the same page, and MatchChapterContent
// on a 50 KB chapter page (pages/s) beside html2txt and analyzecontent of the same page.
#include <benchmark/benchmark.h>

#include <string>

#include "novel/chapter_content.h"
#include "novel/chapter_list.h"
#include "novel/link_expressions.h"
#include "novel/link_scan.h"
#include "text/html_text.h"

namespace {

using bv::UString;

const bv::MatchControl kNoPause{nullptr, false};
constexpr int kChapterCount = 3000;

UString Number(int n) {
  return bv::AsciiToText(std::to_string(n));
}

// A contents page as sites write them: navigation, a volume heading every 100 chapters, one
// chapter link per line, a footer. `folder` decides whether the chapters lie under the page.
UString ContentsPage(const UString& chapterFolder) {
  UString html =
      u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>星河旅人最新章节</title>"
      u"</head><body><div class=\"nav\"><a href=\"/\">首页</a> <a href=\"/sort/2/\">玄幻</a> "
      u"<a href=\"/top.html\">排行</a> <a href=\"javascript:addBookmark()\">加入书架</a></div>"
      u"<h1>星河旅人</h1><p>作者：林北辰</p><dl class=\"chapterlist\">\n";
  for (int i = 1; i <= kChapterCount; ++i) {
    if (i % 100 == 1) html += u"<dt>第" + Number(i / 100 + 1) + u"卷</dt>\n";
    html += u"<dd><a href=\"" + chapterFolder + Number(100000 + i) + u".html\" title=\"第" +
            Number(i) + u"章\">第" + Number(i) + u"章 星门之外的旅程</a></dd>\n";
  }
  return html + u"</dl><div class=\"foot\"><a href=\"/about.html\">关于</a></div></body></html>";
}

// About 50 KB of chapter HTML (UTF-16 code units count as characters here).
UString ChapterPage() {
  UString html =
      u"<html><head><title>第三章 远航_星河旅人</title></head><body><div class=\"top\">"
      u"<img src=\"http://cdn.example/banner.gif\"><a href=\"/\">首页</a></div><h1>第三章</h1>"
      u"<div class=\"pager\"><a href=\"1002.html\">上一页</a> <a href=\"1004.html\">下一页</a>"
      u"</div><div id=\"content\">\n";
  int paragraph = 0;
  while (html.size() < 50 * 1024) {
    html +=
        u"&nbsp;&nbsp;&nbsp;&nbsp;飞船离开了港口，舷窗外是一望无际的星海，她把地图摊在桌上，"
        u"手指沿着航线慢慢移动，远处的恒星发出柔和的光。<br><br>\n";
    if (++paragraph % 40 == 0)
      html += u"<img src=\"pic/" + Number(paragraph) + u".jpg\" alt=\"插图\"><br><br>\n";
  }
  return html + u"</div><div class=\"foot\">本站所有小说均来自网络</div></body></html>";
}

void BM_MatchChapters_InFolder(benchmark::State& state) {
  const UString html = ContentsPage(u"");
  for (auto _ : state) {
    bv::TArrStr urls, titles, vips;
    const int added = bv::MatchChapters(
        urls, titles, vips, html, u"https://www.qzsw.example/book/12/index.html", u"", kNoPause);
    if (added != kChapterCount) state.SkipWithError("wrong chapter count");
    benchmark::DoNotOptimize(urls.data());
  }
  state.SetItemsProcessed(state.iterations() * kChapterCount);
}
BENCHMARK(BM_MatchChapters_InFolder)->Unit(benchmark::kMillisecond);

void BM_MatchChapters_InferredShape(benchmark::State& state) {
  // Chapters outside the page's folder: the first pass finds none, the shape is inferred.
  const UString html = ContentsPage(u"/read/");
  for (auto _ : state) {
    bv::TArrStr urls, titles, vips;
    const int added = bv::MatchChapters(
        urls, titles, vips, html, u"https://www.qzsw.example/book/abc/index.html", u"", kNoPause);
    if (added != kChapterCount) state.SkipWithError("wrong chapter count");
  }
  state.SetItemsProcessed(state.iterations() * kChapterCount);
}
BENCHMARK(BM_MatchChapters_InferredShape)->Unit(benchmark::kMillisecond);

void BM_MatchChapters_RulePattern(benchmark::State& state) {
  const UString html = ContentsPage(u"");
  for (auto _ : state) {
    bv::TArrStr urls, titles, vips;
    const int added =
        bv::MatchChapters(urls, titles, vips, html, u"https://www.qzsw.example/book/12/index.html",
                          u"/book/\\d+/\\d+\\.html", kNoPause);
    if (added != kChapterCount) state.SkipWithError("wrong chapter count");
  }
  state.SetItemsProcessed(state.iterations() * kChapterCount);
}
BENCHMARK(BM_MatchChapters_RulePattern)->Unit(benchmark::kMillisecond);

// Peer: only the chapter link expression walking the page, no resolving or titles.
void BM_LinkExpressionScanOnly(benchmark::State& state) {
  const UString html = ContentsPage(u"");
  for (auto _ : state) {
    bv::LinkScanner scanner(bv::kChapterLinkExpression, html);
    int links = 0;
    while (scanner.Next()) {
      benchmark::DoNotOptimize(scanner.Group(u"url"));
      ++links;
    }
    benchmark::DoNotOptimize(links);
  }
  state.SetItemsProcessed(state.iterations() * kChapterCount);
}
BENCHMARK(BM_LinkExpressionScanOnly)->Unit(benchmark::kMillisecond);

void BM_MatchChapterContent_Rule(benchmark::State& state) {
  const UString html = ChapterPage();
  for (auto _ : state) {
    bv::TStringHash images;
    benchmark::DoNotOptimize(
        bv::MatchChapterContent(html, u"https://www.qzsw.example/book/12/1003.html",
                                u"<div id=\"content\">(*)</div>", &images, u"", kNoPause));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(BM_MatchChapterContent_Rule)->Unit(benchmark::kMillisecond);

void BM_MatchChapterContent_Heuristic(benchmark::State& state) {
  const UString html = ChapterPage();
  for (auto _ : state) {
    bv::TStringHash images;
    benchmark::DoNotOptimize(bv::MatchChapterContent(
        html, u"https://www.qzsw.example/book/12/1003.html", u"", &images, u"", kNoPause));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(BM_MatchChapterContent_Heuristic)->Unit(benchmark::kMillisecond);

// Peers: the text operations the content matcher is built on, alone.
void BM_Html2txtOnly(benchmark::State& state) {
  const UString html = ChapterPage();
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::html2txt(html));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Html2txtOnly)->Unit(benchmark::kMillisecond);

void BM_AnalyzecontentOnly(benchmark::State& state) {
  const UString html = ChapterPage();
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::analyzecontent(html));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalyzecontentOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
