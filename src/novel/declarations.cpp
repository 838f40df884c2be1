/*
 * A fixed table pairing each novel matcher's upper-cased name with the exact declaration text it
 * is registered under. The table is handed out as a span for the script module that registers
 * these functions.
 */
#include "novel/declarations.h"

namespace bv {

namespace {

// Each name is the upper-cased function name from its own declaration text, e.g. MatchChapters is
// listed as MATCHCHAPTERS.
constexpr NovelFunctionDeclaration kDeclarations[] = {
    {"SURL2REG", "function SUrl2Reg(Pats:variant):string;"},
    {"MATCHCHAPTERS",
     "function MatchChapters(var ChapterUrls,ChapterTitles,Vips:ArrayString;html,url:string;"
     "Pattern:String=''):Integer;"},
    {"SORTCHAPTERS", "function SortChapters(var PrevPage,NextPage:String;Reg:String);"},
    {"MATCHCHAPTERPAGELINKS",
     "function MatchChapterPageLinks(var PrevPage,NextPage:String;html,url:string;"
     "Pattern:String='');"},
    {"MATCHLINK", "function MatchLink(html,url,pattern:string):string;"},
    {"MATCHIMG", "function MatchImg(html,url,Pattern:String):string;"},
    {"MATCHTITLE", "function MatchTitle(html:string;Pattern:String=''):string;"},
    {"MATCHAUTHOR", "function MatchAuthor(html:string;Pattern:String=''):string;"},
    {"MATCHCHAPTERCONTENT",
     "function MatchChapterContent(html,url:string;Pattern:string='';ImgInfo:Pointer=0;"
     "ImgPattern:string=''):string;"},
};

}  // namespace

// The span views the static array, so it stays valid for the whole program and always holds the
// nine entries above.
std::span<const NovelFunctionDeclaration> NovelFunctionDeclarations() {
  return kDeclarations;
}

}  // namespace bv
