/*
 * Checks IniFile, which parses INI text into sections and keys, answers lookups through Get, edits
 * through Set and writes text back through Serialize. It also checks the script functions readini
 * and saveini built on it. The lookup cases pin the reading rules, the writing case shows that Set
 * touches only the line it concerns, and the encoding cases show that Serialize keeps the byte
 * form the parse found.
 */
#include <gtest/gtest.h>

#include "library/ini_file.h"
#include "library/library_harness.h"

namespace bv::library {
namespace {

using testing::LibraryScript;
using testing::ReadBytes;
using testing::WriteBytes;

const char kSample[] =
    "; settings\r\n"
    "top=outside\r\n"
    "[Main]\r\n"
    "  Name  =  spaced value  \r\n"
    "quoted=\"  kept  \"\r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "\r\n"
    "[ other ]\r\n"
    "key=o\r\n"
    "[main]\r\n"
    "late=hidden\r\n";

TEST(IniFile, ReadsAsTheProfileFunctionsDo) {
  const IniFile ini = IniFile::Parse(kSample);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;  // nullptr: none
  };
  // Section and key names are trimmed and compared without case, so " Main " with " name " finds
  // the Name line, and "other" finds "[ other ]". Unquoted values are trimmed, while a matched
  // pair of double or single quotes is stripped and its inner blanks are kept. A lone opening
  // quote stays in the value. A line without '=' and the comment line are no keys, the first of
  // the two dup lines wins, and keys above the first section belong to no section.
  const Case cases[] = {
      {u"main", u"NAME", u"spaced value"}, {u" Main ", u" name ", u"spaced value"},
      {u"Main", u"quoted", u"  kept  "},   {u"Main", u"single", u"x"},
      {u"Main", u"half", u"\"open"},       {u"Main", u"empty", u""},
      {u"Main", u"dup", u"first"},         {u"Main", u"noequals", nullptr},
      {u"Main", u"late", nullptr},  // only the first section of a name counts
      {u"Main", u"top", nullptr},          {u"other", u"key", u"o"},
      {u"none", u"key", nullptr},          {u"Main", u"; settings", nullptr},
  };
  for (const Case& c : cases) {
    auto v = ini.Get(c.section, c.key);
    if (c.value) {
      ASSERT_TRUE(v.has_value()) << TextToUtf8(c.key);
      EXPECT_EQ(*v, c.value);
    } else {
      EXPECT_FALSE(v.has_value()) << TextToUtf8(c.key);
    }
  }
}

TEST(IniFile, WritingChangesOnlyTheLineConcerned) {
  IniFile ini = IniFile::Parse(kSample);
  // Set rewrites only the first dup line and leaves dup=second alone. A new key goes after the
  // last key line of its section but ahead of the blank line, and an unknown section is appended
  // at the end. The value is written as given, so " v " is stored with its blanks and reads back
  // trimmed as "v".
  ini.Set(u"MAIN", u"dup", u"new");
  ini.Set(u"Main", u"added", u"a");
  ini.Set(u"Other", u"key2", u"b");
  ini.Set(u"Fresh", u"k", u" v ");
  const std::string out = ini.Serialize();
  EXPECT_EQ(out,
            "; settings\r\ntop=outside\r\n[Main]\r\n  Name  =  spaced value  \r\n"
            "quoted=\"  kept  \"\r\nsingle='x'\r\nhalf=\"open\r\nempty=\r\nnoequals\r\n"
            "dup=new\r\ndup=second\r\nadded=a\r\n\r\n[ other ]\r\nkey=o\r\nkey2=b\r\n"
            "[main]\r\nlate=hidden\r\n[Fresh]\r\nk= v \r\n");
  EXPECT_EQ(*IniFile::Parse(out).Get(u"fresh", u"K"), u"v");
}

TEST(IniFile, KeepsTheFilesEncoding) {
  struct Case {
    std::string bytes;
    std::string after;
  };
  // After one Set, a new file and single-byte text are written in the system code page, while
  // UTF-8 text, a UTF-8 byte order mark or a UTF-16 mark keep their form. The mark case also shows
  // its LF ending coming back as CRLF.
  const Case cases[] = {
      {"", "[s]\r\nk=\xD6\xD0\r\n"},  // new files in the system code page
      {"[a]\r\n", "[a]\r\n[s]\r\nk=\xD6\xD0\r\n"},
      {"[a]\r\nx=\xE6\x96\x87\r\n", "[a]\r\nx=\xE6\x96\x87\r\n[s]\r\nk=\xE4\xB8\xAD\r\n"},
      {"\xEF\xBB\xBF[a]\n", "\xEF\xBB\xBF[a]\r\n[s]\r\nk=\xE4\xB8\xAD\r\n"},
      {std::string("\xFF\xFE[\0a\0]\0", 8),
       std::string("\xFF\xFE[\0a\0]\0\r\0\n\0[\0s\0]\0\r\0\n\0k\0=\0\x2D\x4E\r\0\n\0", 32)},
  };
  for (const Case& c : cases) {
    IniFile ini = IniFile::Parse(c.bytes);
    ini.Set(u"s", u"k", u"\u4E2D");
    EXPECT_EQ(ini.Serialize(), c.after);
    EXPECT_EQ(*IniFile::Parse(ini.Serialize()).Get(u"s", u"k"), u"\u4E2D");
  }
}

TEST(IniFunctions, ScriptsReadAndWriteIniFiles) {
  LibraryScript s;
  WriteBytes(s.folder / "a.ini", kSample);
  // The fourth argument is the default returned when the key is missing. After the save, reading
  // through A.INI with differently cased names still finds a.ini.
  EXPECT_EQ(s.Eval("readini(dir + '/a.ini', 'main', 'name') + '|' + readini(dir + '/a.ini', "
                   "'main', 'x', 'def')"),
            "spaced value|def");
  EXPECT_EQ(s.Run("saveini(dir + '/a.ini', 'main', 'name', 'changed');"), "");
  EXPECT_EQ(s.Eval("readini(dir + '/A.INI', 'Main', 'Name')"), "changed");
  // An absolute path's folders are not created, and the failed write raises at the call.
  EXPECT_EQ(s.Run("var a = 0;\nsaveini(dir + '/no/such/x.ini', 's', 'k', 'v');").substr(0, 25),
            "error 2:1: Cannot write i");
}

}  // namespace
}  // namespace bv::library
