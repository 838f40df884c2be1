// The novel matchers as functions of the global unit.
#include "script/novel_module.h"

#include <gtest/gtest.h>

#include "engine/convert.h"
#include "engine/declaration.h"
#include "run_harness.h"

namespace bv {
namespace {

// Checks that the table kNovelFunctions has each declaration text in this order. Registering it in
// a fresh interpreter must give each parsed name a function with as many parameters as the text
// declares.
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
      u"function FindChapterList(html,url:string;var ChapterTitles:ArrayString='';"
      u"var NextPage:string=''):ArrayString;",
      u"function FindChapterText(html,url:string;var NextPage:string=''):string;",
  };
  ASSERT_EQ(kNovelFunctions.size(), std::size(expected));
  script::Interpreter unit;
  RegisterNovelModule(unit);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(TextToUtf8(expected[i]));
    EXPECT_EQ(kNovelFunctions[i].declaration, expected[i]);
    // The expected text is parsed rather than kNovelFunctions[i], so a wrong table entry cannot
    // hide a wrong registration.
    const script::Declaration decl = script::ParseDeclaration(expected[i]);
    const script::HostFunction* fn = unit.FindFunction(decl.name);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->decl.params.size(), decl.params.size());
  }
}

// The finders' results reach a script, the optional outputs only when asked for.
TEST(NovelModule, FindersGiveListsTextsAndNextPages) {
  // Unlike RegisterNovelModule on a local interpreter, this must make the finders visible to
  // scripts run through RunJs.
  InstallNovelModule();
  const testing::RunOutcome run = testing::RunJs(
      u"var page = '<ul><li><a href=\"1.html\">第一章 雨</a></li>"
      u"<li><a href=\"2.html\">第二章 风</a></li><li><a href=\"3.html\">第三章 雪</a></li>"
      u"</ul><a href=\"index_2.html\">下一页</a>';\n"
      u"var titles = []; var next = '';\n"
      u"var urls = FindChapterList(page, 'http://h/b/', titles, next);\n"
      u"echo(urls.length + ' ' + urls[2] + ' ' + titles[0] + ' ' + next);\n"
      u"echo(FindChapterList(page, 'http://h/b/')[0]);\n"
      u"var more = '';\n"
      u"var text = "
      u"FindChapterText('<div><p>他推开门，屋里没有人，桌上的茶还是热的，窗外的雨下得正紧。</p>"
      u"<p>远处有人在喊他的名字，一声比一声近。</p></div><a href=\"5_2.html\">下一页</a>', "
      u"'http://h/b/5.html', more);\n"
      u"echo(more); echo(text);\n");
  ASSERT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.front());
  ASSERT_EQ(run.output.size(), 4u);
  EXPECT_EQ(TextToUtf8(run.output[0]), "3 http://h/b/3.html 第一章 雨 http://h/b/index_2.html");
  EXPECT_EQ(TextToUtf8(run.output[1]), "http://h/b/1.html");
  EXPECT_EQ(TextToUtf8(run.output[2]), "http://h/b/5_2.html");
  EXPECT_EQ(TextToUtf8(run.output[3]),
            "他推开门，屋里没有人，桌上的茶还是热的，窗外的雨下得正紧。\r\n"
            "远处有人在喊他的名字，一声比一声近。");
}

}  // namespace
}  // namespace bv
