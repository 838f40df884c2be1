/*
 * Checks the host-function tables against what a script unit registers. Each declaration text in
 * kGeneralFunctions and kArrayFunctions must parse to a name the unit finds, and the 110 names
 * must differ even ignoring case. The table of cases below must also call every declared name once
 * from a script, with the echoed output compared to the expected text. Both tests build their own
 * LibraryScript, so the unit, its temporary folder and any script state start fresh for each.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/declaration.h"
#include "engine/names.h"
#include "library/array_functions.h"
#include "library/function_library.h"
#include "library/library_harness.h"

namespace bv::library {
namespace {

using testing::LibraryScript;

// The declaration texts of the general and the array functions, in registration order.
std::vector<std::u16string_view> FunctionDeclarations() {
  std::vector<std::u16string_view> texts;
  // The general table comes before the array table, so an index into the result is a registration
  // position, which the first test pins at 0, 101 and the end.
  for (auto rows : {kGeneralFunctions, kArrayFunctions}) {
    for (const auto& row : rows)
      texts.push_back(row.declaration);
  }
  return texts;
}

TEST(FunctionTable, RegistersConstantsTypesAndAllFunctionsWithTheirTexts) {
  LibraryScript s;
  const auto texts = FunctionDeclarations();
  // The 110 texts are counted separately from the 110 distinct uppercased names at the end, so a
  // name declared twice in any letter case would make the two counts differ.
  ASSERT_EQ(texts.size(), 110u);
  std::set<std::u16string> names;
  for (std::u16string_view text : texts) {
    const script::Declaration decl = script::ParseDeclaration(text);
    // The lookup uses the parsed name, and the unit must hold a function whose declaration carries
    // the same spelling.
    const script::HostFunction* fn = s.unit.FindFunction(decl.name);
    ASSERT_NE(fn, nullptr) << TextToUtf8(text);
    EXPECT_EQ(fn->decl.name, decl.name);
    names.insert(script::UpperName(decl.name));
  }
  EXPECT_EQ(names.size(), 110u);
  // The first text has no parameter list and the one at 101 ends with a semicolon, so both forms
  // parse.
  EXPECT_EQ(texts.front(), u"function getlasterror:string");
  EXPECT_EQ(texts[101], u"function checkonline():boolean;");
  EXPECT_EQ(texts.back(),
            u"procedure arraysortbyindex(var arr:ArrayString;Indexs:array of integer)");
  // The three constants concatenate as text: "||", then "(reg)", then 2147483647.
  EXPECT_EQ(s.Eval("SplitStr + UseRegStr + MAXINT"), "||(reg)2147483647");
}

// name is matched against the declarations ignoring case; script is run whole, and expected is the
// text it echoes.
struct Case {
  const char* name;
  const char* script;
  const char* expected;
};

// Every function once, from a script, on a main path.
const Case kCases[] = {
    {"getlasterror", "deletefile(dir + '/missing'); echo(getlasterror());", "2"},
    {"split", "var a = split('a||b'); echo(a[1] + a.length);", "b2"},
    {"explode", "var a = explode(',', 'x,y'); echo(a[0] + a[1]);", "xy"},
    {"implode", "echo(implode('-', ['a', 'b']));", "a-b"},
    {"join", "echo(join('||', ['a', 1]));", "a||1"},
    {"replace", "echo(replace('aAa', 'a', 'x', false, false) + replace('aAa', 'a', 'x'));",
     "xAaxxx"},
    {"posex", "echo(posex('B', 'abc'));", "2"},
    {"instr", "echo(instr('b', 'abc', 3));", "2"},
    {"urlencode", "echo(urlencode('a b/\u4E2D', true));", "a%20b%2F%E4%B8%AD"},
    {"urldecode", "echo(urldecode('a%20b%E4%B8%AD', true));", "a b\u4E2D"},
    {"base64encode", "echo(base64encode('abc'));", "YWJj"},
    {"base64decode", "echo(base64decode('YWJj'));", "abc"},
    {"base64decodeToFile",
     "echo(base64decodeToFile('YWJj', dir + '/b64.bin') + readfile(dir + '/b64.bin'));", "Trueabc"},
    {"Encrypt", "echo(Encrypt('A', '1') + (Encrypt('a', '') == Encrypt('a')));", "cA==True"},
    {"Decrypt", "echo(Decrypt('cA==', '1') + Decrypt(Encrypt('\u4E2D\u6587', 'k1'), 'k1'));",
     "A\u4E2D\u6587"},
    {"escape", "echo(escape('a b'));", "a%20b"},
    {"unescape", "echo(unescape('%u4E2D%41'));", "\u4E2DA"},
    {"gzdecode", "echo(gzdecode(gzencode('xyz')));", "xyz"},
    {"gzencode", "echo(posex('H4sI', base64encode(gzencode('xyz'))));", "1"},
    {"gzsavefile", "echo(gzsavefile(dir + '/g.gz', '\u6B63\u6587') + gzreadfile(dir + '/g.gz'));",
     "True\u6B63\u6587"},
    {"gzreadfile", "echo('[' + gzreadfile(dir + '/none.gz') + ']');", "[]"},
    {"gzbase64encode", "echo(gzbase64decode(gzbase64encode('abc')));", "abc"},
    {"gzbase64decode", "echo('[' + gzbase64decode(gzbase64encode('')) + ']');", "[]"},
    {"gzbase64decodeToFile",
     "echo(gzbase64decodeToFile(gzbase64encode('q'), dir + '/q.txt') + readfile(dir + '/q.txt') +"
     " gzbase64decodeToFile('bm90Z3o=', dir + '/r.txt') + isfile(dir + '/r.txt'));",
     "TrueqFalseFalse"},
    {"base64encodefile",
     "savefile(dir + '/e.txt', 'ab', false, 3); echo(base64encodefile(dir + '/e.txt'));", "YWI="},
    {"base64decodefile",
     "echo(base64decodefile(dir + '/d.bin', 'YWJj') + readfile(dir + '/d.bin'));", "3abc"},
    {"eval", "echo(eval('function ev1() { return 5; }') + funcall('ev1'));", "5"},
    {"sqlquot", "echo(sqlquot(\"it's\"));", "'it''s'"},
    {"bytelength", "echo(bytelength('abc'));", "6"},
    {"getdomain",
     "echo(getdomain('http://www.a.com.cn/x') + ' ' + getdomain('http://www.a.com/', true));",
     "a.com.cn www.a.com"},
    {"high", "echo(high([]) + ' ' + high([1, 2]));", "-1 1"},
    {"low", "echo(low(['a']));", "0"},
    {"rand",
     "var ok = true; for (var i = 0; i < 200; i++) { var r = rand(5, 10); ok = ok && r >= 5 && r "
     "<= 14; } echo(ok);",
     "True"},
    {"free", "echo(free(1));", "0"},
    {"GetPy", "echo(GetPy('\u4E2D\u6587'));", "ZHONGWEN"},
    {"md5", "echo(md5('abc'));", "900150983cd24fb0d6963f7d28e17f72"},
    {"md5file", "savefile(dir + '/m.txt', 'ab', false, 3); echo(md5file(dir + '/m.txt'));",
     "f4436122d1cc2f40dc2b92f0eba0"},  // digits 5 to 32
    {"funexists", "function f1() {} echo(funexists('F1') + ' ' + funexists('split'));",
     "True False"},
    {"funcall",
     "function add(a, b) { a = a + 1; return a + b; } var x = 1; var r = funcall('add', x, 2); "
     "echo(r + ' ' + x);",
     "4 2"},
    {"call", "echo('[' + call('nosuch') + ']');", "[]"},
    {"createobject", "try { createobject('Excel.Application'); } catch (e) { echo(e); }",
     "Automation objects (COM) are not available on this system, ProgID: \"Excel.Application\""},
    {"utf8decode", "echo(utf8decode(utf8encode('\u4E2D')));", "\u4E2D"},
    {"utf8encode", "echo(base64encode(utf8encode('\u4E2D')));", "5Lit"},
    {"isset", "echo(isset('split') + ' ' + isset('nosuchname'));", "True False"},
    {"isnull", "echo(isnull(null) + ' ' + isnull('nosuchname') + ' ' + isnull('split'));",
     "True True False"},
    {"isURL", "echo(isURL('http://a.com') + ' ' + isURL('a.com'));", "True False"},
    {"strtointdef", "echo(strtointdef('12x', 7) + strtointdef(' 42') + strtointdef(null, 1));",
     "50"},
    {"ansistring", "echo(base64encode(ansistring('\u4E2D')) + ansistring('\u4E2D'));",
     "1tA=\u4E2D"},
    {"getmidstr", "echo(getmidstr('<b>x</b>', '<B>', '</b>'));", "x"},
    {"cutstr", "echo(cutstr('abcdef', 3, '...') + cutstr('<b>x</b>', '<b>', '</b>'));", "abc...x"},
    {"match", "echo(match('a1b2c', 'a(*)b(*)c') + '/' + match(null, 'x'));", "1||2/"},
    {"matchcontent", "echo(matchcontent('id=42;', 'id=(*);'));", "42"},
    {"replacecontent", "echo(replacecontent('a1b', 'a(*)b', '[$1]'));", "[1]"},
    {"matchreplace", "echo(matchreplace('xa2by', 'a(*)b', '<$1>'));", "x<2>y"},
    {"gb2big", "echo(gb2big('\u6C49'));", "\u6F22"},
    {"big2gb", "echo(big2gb('\u6F22'));", "\u6C49"},
    {"full2half", "echo(full2half('\uFF21\uFF22\uFF11'));", "AB1"},
    {"abspath", "echo(abspath('http://a.com/x/y.htm', '../z.htm'));", "http://a.com/z.htm"},
    {"readini", "echo(readini(dir + '/none.ini', 'S', 'K', 'def'));", "def"},
    {"saveini",
     "echo(saveini(dir + '/s.ini', 'Sec', 'Key', 'v') + readini(dir + '/s.ini', 'sec', 'KEY'));",
     "0v"},
    {"gettickcount", "echo(gettickcount() != 0);", "True"},
    {"getguid", "echo(getguid().length);", "36"},
    {"getdirs",
     "isdir(dir + '/L/c', true); savefile(dir + '/L/a.txt', 'x'); savefile(dir + '/L/b.htm', 'x');"
     " echo(getdirs(dir + '/L'));",
     "c"},
    {"getfiles",
     "savefile(dir + '/F/a.txt', 'x'); savefile(dir + '/F/b.htm', 'x'); echo(getfiles(dir + '/F', "
     "'*.TXT'));",
     "a.txt"},
    {"selfile", "echo(selfile('', ''));", "0"},
    {"seldir", "echo(seldir(''));", "0"},
    {"getfilesize",
     "savefile(dir + '/sz.txt', 'abc'); echo(getfilesize(dir + '/sz.txt') + ' ' + getfilesize(dir "
     "+ '/no'));",
     "5 -1"},
    {"replacefilenamechars", "echo(replacefilenamechars('Vol 1: a?b...'));", "Vol 1 ab"},
    {"isdir",
     "echo(isdir(dir + '/x/y/z') + ' ' + isdir(dir + '\\\\x\\\\y\\\\z', true) + ' ' + isdir(dir + "
     "'/x/y'));",
     "False True True"},
    {"isfile", "savefile(dir + '/i.txt', ''); echo(isfile(dir + '/i.txt') + ' ' + isfile(dir));",
     "True False"},
    {"fileexists",
     "savefile(dir + '/i.txt', ''); echo(fileexists(dir + '/I.TXT') + ' ' + fileexists(dir + "
     "'/j'));",
     "True False"},
    {"copyfile",
     "savefile(dir + '/c1.txt', 'one'); savefile(dir + '/c2.txt', 'two');"
     " echo(copyfile(dir + '/c1.txt', dir + '/c2.txt') + readfile(dir + '/c2.txt') +"
     " copyfile(dir + '/c1.txt', dir + '/c2.txt', false) + readfile(dir + '/c2.txt'));",
     "Falsetwo\r\nTrueone\r\n"},
    {"deletefile",
     "savefile(dir + '/del.txt', 'x'); echo(deletefile(dir + '/del.txt') + ' ' + isfile(dir + "
     "'/del.txt'));",
     "True False"},
    {"renamefile",
     "savefile(dir + '/r1.txt', 'x'); echo(renamefile(dir + '/r1.txt', dir + '/r2.txt') + ' ' + "
     "isfile(dir + '/r2.txt'));",
     "True True"},
    {"deletedir",
     "savefile(dir + '/dd/sub/f.txt', 'x'); echo(deletedir(dir + '/dd') + ' ' + isdir(dir + "
     "'/dd'));",
     "True False"},
    {"renamedir",
     "isdir(dir + '/rd1', true); echo(renamedir(dir + '/rd1', dir + '/rd2') + ' ' + isdir(dir + "
     "'/rd2'));",
     "True True"},
    {"movedir",
     "isdir(dir + '/md1/in', true); isdir(dir + '/md2', true);"
     " echo(movedir(dir + '/md1', dir + '/md2/md1') + ' ' + isdir(dir + '/md2/md1/in'));",
     "True True"},
    {"getfiletime",
     "savefile(dir + '/t.txt', 'x'); echo(getfiletime(dir + '/none') + ' ' + (getfiletime(dir + "
     "'/t.txt') % 2));",
     "0 0"},
    {"getfiledir", "echo(getfiledir('a\\\\b\\\\c.txt') + '|' + getfiledir('c.txt'));", "a/b/|"},
    {"getfilePath", "echo(getfilePath('/a/b/c.txt'));", "/a/b/"},
    {"getfileext", "echo(getfileext('x/y.tar.gz') + '|' + getfileext('x.d/y'));", ".gz|"},
    {"getfilename", "echo(getfilename('/x/y.txt'));", "y.txt"},
    {"expandfilename", "echo(expandfilename('/a/b/../c'));", "/a/c"},
    {"getcookie", "echo('[' + getcookie('http://a.com/') + ']');", "[]"},
    {"TIMESTAMP", "echo(TIMESTAMP(0) > 1600000000);", "True"},
    {"savefile", "echo(savefile(dir + '/sv.txt', 'x'));", "True"},
    {"readfile", "savefile(dir + '/rf.txt', '\u4E2D'); echo(readfile(dir + '/rf.txt', 1));",
     "\u4E2D\r\n"},
    {"save", "echo(save(dir + '/sv2.txt', 'y', false, 3) + readfile(dir + '/sv2.txt'));", "Truey"},
    {"analyzetitle",
     "echo(analyzetitle('<html><head><title>Book</title></head></html>').length > 0);", "True"},
    {"analyzecontent", "echo(analyzecontent('').length);", "0"},
    {"run", "echo(run('sh -c \"exit 3\"', true) + ' ' + run('true', true));", "True False"},
    {"isnumeric", "echo(isnumeric('12') + ' ' + isnumeric('1.5'));", "True False"},
    {"num2char", "echo(num2char(103));", "\u4E00\u767E\u96F6\u5341\u4E09\u96F6\u96F6"},
    {"char2num", "echo(char2num('\u7B2C\u4E00\u767E\u4E8C\u5341\u4E09\u7AE0'));", "123"},
    {"url2creg", "echo(url2creg('http://a.com/book/123.html'));", "/book/\u6570\u5B57.html"},
    {"url2reg", "echo(url2reg('http://a.com/book/123.html'));", R"(/book/\d+\.html)"},
    {"creg2reg", "echo(creg2reg('/b/\u6570\u5B57.html'));", R"(/b/\d+.html)"},
    {"reg2creg", "echo(reg2creg(creg2reg('/b/\u6570\u5B57.html')));", "/b/\u6570\u5B57.html"},
    {"GetAppVar", "echo(GetAppVar('gv', 5));", "5"},
    {"SetAppVar", "echo(SetAppVar('av1', 7) + ' ' + GetAppVar('av1', 0));", "0 7"},
    {"getimagetype",
     "base64decodeToFile('iVBORw==', dir + '/p.png'); echo(getimagetype(dir + '/p.png'));", "PNG"},
    {"checkonline", "var c = checkonline(); echo(c == true || c == false);", "True"},
    {"intsort", "var a = [3, -1, 2]; intsort(a); echo(join(',', a));", "-1,2,3"},
    {"inarray", "echo(inarray('ABC', ['abc', 'x']) + ' ' + inarray('q', ['abc']));", "0 -1"},
    {"arrayadd",
     "var a = ['']; arrayadd(a, 'x'); var b = []; arrayadd(b, 'y'); echo(join(',', a) + a.length + "
     "b[0]);",
     "x1y"},
    {"arraydel", "var a = ['a', 'b', 'c']; arraydel(a, 1); echo(join(',', a));", "a,c"},
    {"arraydelbyindex",
     "var a = ['a', 'b', 'c', 'd']; arraydelbyindex(a, [3, 1]); echo(join(',', a));", "a,c"},
    {"arraygetdulpicate",
     "var a = ['a', 'A', 'b']; echo(join(',', arraygetdulpicate(a)) + '/' + arraygetdulpicate(a, "
     "false).length);",
     "1/0"},
    {"arraysortbyreg",
     "var a = ['a3', 'a10', 'a2']; var r = arraysortbyreg(a, 'a(*)'); echo(join(',', r) + '/' + "
     "join(',', a));",
     "2,0,1/a2,a3,a10"},
    {"arraysortbyindex", "var a = ['x', 'y']; arraysortbyindex(a, [1, 0]); echo(join(',', a));",
     "y,x"},
};

// Several expected texts show defaults. savefile without extra arguments adds CR LF, so 'abc'
// gives size 5 and readfile returns the text followed by "\r\n". copyfile refuses to overwrite
// unless its third argument is false. bytelength counts two bytes per character, so 'abc' gives 6.
// getfiletime of a fresh file is even, so the remainder is 0.
TEST(FunctionTable, EveryFunctionAnswersFromAScript) {
  // One unit runs every case, so files and functions from earlier scripts remain. Scripts that
  // reuse a file name, such as i.txt, save it again themselves.
  LibraryScript s;
  std::set<std::u16string> called;
  // Results follow the script's arithmetic. In funcall, add raises a from 1 to 2 and returns 2 + 2
  // = 4, and x becomes 2, so the argument is passed as the variable. In strtointdef, '12x' falls
  // back to 7, ' 42' reads as 42 and null with default 1 gives 1, so 7 + 42 + 1 = 50.
  for (const Case& c : kCases) {
    // The function's name appears on any failure inside this iteration.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.Run(c.script), c.expected);
    // Names are stored uppercased, so "Encrypt" or "base64decodeToFile" match their declarations
    // whatever the case.
    called.insert(script::UpperName(Utf8ToText(c.name)));
  }
  // Every declared name must have a case; a table entry added without one fails here with its
  // declaration text.
  for (std::u16string_view text : FunctionDeclarations()) {
    EXPECT_TRUE(called.count(script::UpperName(script::ParseDeclaration(text).name)))
        << TextToUtf8(text);
  }
}

}  // namespace
}  // namespace bv::library
