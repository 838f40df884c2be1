/*
 * Exposes the novel page matchers to scripts as global functions. Each wrapper reads its arguments
 * as text or text arrays, calls the matcher, and writes results back into the var arguments before
 * returning its own value. Matchers that scan a page get a MatchControl that points at the calling
 * script's terminated flag, so stopping the script cuts their loops short. RegisterNovelModule
 * adds the rows to a unit, and InstallNovelModule puts that registration into the interpreter's
 * module list once per process.
 */
#include "script/novel_module.h"

#include <mutex>

#include "engine/convert.h"
#include "novel/chapter_content.h"
#include "novel/chapter_list.h"
#include "novel/chapter_list_finder.h"
#include "novel/chapter_sort.h"
#include "novel/chapter_text_finder.h"
#include "novel/page_links.h"
#include "novel/rule_patterns.h"
#include "novel/title_author.h"
#include "script/call_args.h"
#include "text/handle_table.h"

namespace bv {

using script::FunctionRow;
using script::HostCall;
using script::Interpreter;
using script::Value;

namespace {

// The loops leave at once when the calling script is stopped.
MatchControl ControlOf(HostCall& call) {
  // The control holds the flag's address, not its value, so a stop that is set while the matcher
  // runs is seen by it.
  MatchControl control;
  control.stop = &call.script.TerminatedFlag();
  return control;
}

Value SUrl2RegFunction(HostCall& call, Interpreter&) {
  return Value(SUrl2Reg(ArgText(call, 0)));
}

Value MatchChaptersFunction(HostCall& call, Interpreter&) {
  // MatchChapters appends to these copies; they become the script's arrays only through the
  // assignments below.
  TArrStr urls = ArgTexts(call, 0), titles = ArgTexts(call, 1), vips = ArgTexts(call, 2);
  const int added = MatchChapters(urls, titles, vips, ArgText(call, 3), ArgText(call, 4),
                                  ArgText(call, 5), ControlOf(call));
  call.Arg(0) = TextArray(urls);
  call.Arg(1) = TextArray(titles);
  call.Arg(2) = TextArray(vips);
  // Only the number of appended entries, not the arrays' new length.
  return Value(static_cast<int32_t>(added));
}

Value SortChaptersFunction(HostCall& call, Interpreter&) {
  TArrStr first = ArgTexts(call, 0), second = ArgTexts(call, 1);
  // Both lists are sorted in step by the number Reg cuts from each entry, and both are written
  // back even when their order did not change.
  SortChapters(first, second, ArgText(call, 2));
  call.Arg(0) = TextArray(first);
  call.Arg(1) = TextArray(second);
  return Value();
}

Value MatchChapterPageLinksFunction(HostCall& call, Interpreter&) {
  // prev and next go in with the script's current values, because the matcher fills only the empty
  // ones.
  UString prev = ArgText(call, 0), next = ArgText(call, 1);
  MatchChapterPageLinks(prev, next, ArgText(call, 2), ArgText(call, 3), ArgText(call, 4),
                        ControlOf(call));
  call.Arg(0) = Value(prev);
  call.Arg(1) = Value(next);
  return Value();
}

Value MatchLinkFunction(HostCall& call, Interpreter&) {
  return Value(MatchLink(ArgText(call, 0), ArgText(call, 1), ArgText(call, 2), ControlOf(call)));
}

Value MatchImgFunction(HostCall& call, Interpreter&) {
  return Value(MatchImg(ArgText(call, 0), ArgText(call, 1), ArgText(call, 2), ControlOf(call)));
}

Value MatchTitleFunction(HostCall& call, Interpreter&) {
  return Value(MatchTitle(ArgText(call, 0), ArgText(call, 1)));
}

Value MatchAuthorFunction(HostCall& call, Interpreter&) {
  return Value(MatchAuthor(ArgText(call, 0), ArgText(call, 1)));
}

// ImgInfo is the identity number of a dictionary (0: none).
Value MatchChapterContentFunction(HostCall& call, Interpreter&) {
  const Value& info = call.Arg(3);
  // An object value gives its identity number directly; anything else is converted, so both the
  // default 0 and a plain integer handle are accepted.
  const int32_t id = info.IsObject() ? info.ObjectId() : script::ToInt32(info);
  // With ImgInfo=0 or a negative id the table stays nullptr without a lookup, and the matcher gets
  // no dictionary to record pictures in.
  TStringHash* table = id > 0 ? HandleTable::Instance().Find<TStringHash>(id) : nullptr;
  return Value(MatchChapterContent(ArgText(call, 0), ArgText(call, 1), ArgText(call, 2), table,
                                   ArgText(call, 4), ControlOf(call)));
}

// The chapter addresses; titles and the next contents page go to the optional var arguments.
Value FindChapterListFunction(HostCall& call, Interpreter&) {
  const FoundChapterList found = FindChapterList(ArgText(call, 0), ArgText(call, 1));
  std::vector<UString> urls, titles;
  // Both lists are filled in the finder's order, so titles[i] belongs to urls[i].
  for (const FoundChapter& chapter : found.chapters) {
    urls.push_back(chapter.url);
    titles.push_back(chapter.title);
  }
  // Titles and the next page reach the script only through the var arguments; the return value
  // carries just the addresses.
  call.Arg(2) = TextArray(titles);
  call.Arg(3) = Value(found.nextPage);
  return TextArray(urls);
}

Value FindChapterTextFunction(HostCall& call, Interpreter&) {
  FoundChapterText found = FindChapterText(ArgText(call, 0), ArgText(call, 1));
  // NextPage is overwritten with whatever the finder reports, empty included, so a value left over
  // from an earlier page does not survive.
  call.Arg(2) = Value(found.nextPage);
  return Value(std::move(found.text));
}

// Each row pairs a script declaration, which gives names, types and defaults, with its handler and
// a help text. The parameter order of the declaration must match the argument indexes that the
// handler reads.
constexpr FunctionRow<Interpreter> kRows[] = {
    {u"function SUrl2Reg(Pats:variant):string;", SUrl2RegFunction,
     "A rule's `||`-list of expressions, wildcard texts and sample addresses as a list of regex "
     "literals."},
    {u"function MatchChapters(var ChapterUrls,ChapterTitles,Vips:ArrayString;html,url:string;"
     u"Pattern:String=''):Integer;",
     MatchChaptersFunction,
     "Appends the chapter links of a contents page (by `Pattern`, else found by the page's link "
     "shapes) to the three parallel arrays; how many were added."},
    {u"function SortChapters(var PrevPage,NextPage:String;Reg:String);", SortChaptersFunction,
     "Sorts `PrevPage` by the number `Reg` cuts from each entry and puts `NextPage` in the same "
     "order."},
    {u"function MatchChapterPageLinks(var PrevPage,NextPage:String;html,url:string;"
     u"Pattern:String='');",
     MatchChapterPageLinksFunction,
     "Fills the empty ones of `PrevPage` and `NextPage` with the page's previous and next page "
     "links (by `Pattern`, else by the links' words)."},
    {u"function MatchLink(html,url,pattern:string):string;", MatchLinkFunction,
     "The first absolute link address of the page that fits the pattern list, or empty."},
    {u"function MatchImg(html,url,Pattern:String):string;", MatchImgFunction,
     "The first absolute picture address of the page that fits the pattern list, or empty."},
    {u"function MatchTitle(html:string;Pattern:String=''):string;", MatchTitleFunction,
     "The plain text the pattern cuts from the page, else the page's likely title."},
    {u"function MatchAuthor(html:string;Pattern:String=''):string;", MatchAuthorFunction,
     "The plain text the pattern cuts from the page, else the name after the page's author label."},
    {u"function MatchChapterContent(html,url:string;Pattern:string='';ImgInfo:Pointer=0;"
     u"ImgPattern:string=''):string;",
     MatchChapterContentFunction,
     "A chapter's text: what the pattern cuts, else the page's main text block, pictures as "
     "markers (recorded in the `ImgInfo` dictionary when given)."},
    {u"function FindChapterList(html,url:string;var ChapterTitles:ArrayString='';"
     u"var NextPage:string=''):ArrayString;",
     FindChapterListFunction,
     "The chapter addresses of a contents page found by its structure; their titles and the next "
     "contents page go to the var arguments."},
    {u"function FindChapterText(html,url:string;var NextPage:string=''):string;",
     FindChapterTextFunction,
     "The chapter text of a page found by its structure; the next page of a split chapter goes to "
     "`NextPage`."},
};

}  // namespace

// A span over the rows, so other code can walk them without copying.
const std::span<const FunctionRow<Interpreter>> kNovelFunctions = kRows;

void RegisterNovelModule(Interpreter& unit) {
  // The unit itself is passed as the handlers' context, which is why each handler takes an
  // Interpreter& that it does not use.
  unit.AddFunctions(kNovelFunctions, unit);
}

void InstallNovelModule() {
  // call_once makes repeated or concurrent installs register the module a single time.
  static std::once_flag once;
  std::call_once(once, [] { Interpreter::AddFunctionModule(&RegisterNovelModule); });
}

}  // namespace bv
