// The novel matchers as functions of the global unit.
#include "script/novel_module.h"

#include <gtest/gtest.h>

#include "engine/convert.h"
#include "engine/declaration.h"

namespace bv {
namespace {

TEST(NovelModule, RegistersTheMatchersWithTheirTextsInOrder) {
  const char16_t* const expected[] = {
      u"function SUrl2Reg(Pats:variant):string;",
      u"function MatchChapters(var ChapterUrls,ChapterTitles,Vips:ArrayString;html,url:string;"
      u"Pattern:String=''):Integer;",
      u"function SortChapters(var PrevPage,NextPage:String;Reg:String);",
      u"function MatchChapterPageLinks(var PrevPage,NextPage:String;html,url:string;"
      u"Pattern:String='');",
      u"function MatchLink(html,url,pattern:string):string;",
      u"function MatchImg(html,url,Pattern:String):string;",
      u"function MatchTitle(html:string;Pattern:String=''):string;",
      u"function MatchAuthor(html:string;Pattern:String=''):string;",
      u"function MatchChapterContent(html,url:string;Pattern:string='';ImgInfo:Pointer=0;"
      u"ImgPattern:string=''):string;",
  };
  ASSERT_EQ(kNovelFunctions.size(), std::size(expected));
  script::Interpreter unit;
  RegisterNovelModule(unit);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(TextToUtf8(expected[i]));
    EXPECT_EQ(kNovelFunctions[i].declaration, expected[i]);
    const script::Declaration decl = script::ParseDeclaration(expected[i]);
    const script::HostFunction* fn = unit.FindFunction(decl.name);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->decl.params.size(), decl.params.size());
  }
}

}  // namespace
}  // namespace bv
