// The six archive functions as scripts call them.
#include "library/zip_functions.h"

#include <gtest/gtest.h>

#include "engine/declaration.h"
#include "library/library_harness.h"
#include "library/zip_file.h"
#include "library/zip_tools.h"

namespace bv::library {
namespace {

namespace fs = std::filesystem;
using testing::FileTree;
using testing::LibraryScript;
using testing::ReadBytes;
using testing::WriteBytes;
using Tree = std::map<std::string, std::string>;

// An archive holding the given names and contents, written by our own writer.
void MakeArchive(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
  // Entries go in the given order with attributes 0, and zipfilelist lists them in that order.
  TZipFile zip;
  for (const auto& [name, data] : entries)
    zip.SetData(zip.AddEntry(name, 0), data);
  zip.Save(path);
}

TEST(ZipFunctions, RegisteredWithTheirTextsAndDefaults) {
  const char16_t* const expected[] = {
      u"function zipunpack(FilePath,Dir: String;Mask:String='*.*'):string;",
      u"function zipaddfile(ZipPath:String;FilePath,TargetName:String;Append:boolean=true):"
      u"boolean;",
      u"function zipadddir(ZipPath:String;DirPath:string;Filter:string='*';SonDir:Boolean=true;"
      u"TargetDir:string='/';Append:boolean=true):boolean;",
      u"function zipcomment(FilePath:string;DefaultOrComment:string='';write:boolean=false):"
      u"variant;",
      u"function zipfilelist(FilePath:string;Splitstr:='||'):variant;",
      u"function iszipfile(FilePath:string):boolean;",
  };
  LibraryScript s;
  ASSERT_EQ(kZipFunctions.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(kZipFunctions[i].declaration, expected[i]);
    // Parsing the expected text gives the name to look up. A registration under that name must
    // exist with the same number of parameters.
    const script::Declaration decl = script::ParseDeclaration(expected[i]);
    const script::HostFunction* fn = s.unit.FindFunction(decl.name);
    ASSERT_NE(fn, nullptr) << i;
    EXPECT_EQ(fn->decl.params.size(), decl.params.size()) << i;
  }
  // Every function once from each grammar's point of view: defaults fill what is left out.
  WriteBytes(s.folder / "a.txt", "alpha");
  // Only the required arguments are passed. Append defaults to true, which creates t.zip, and with
  // the default separator '||' a single entry lists as its bare name.
  EXPECT_EQ(s.Eval("zipaddfile(dir + '/t.zip', dir + '/a.txt', 'a.txt')"), "True");
  EXPECT_EQ(s.Eval("zipfilelist(dir + '/t.zip')"), "a.txt");
  EXPECT_EQ(s.Eval("iszipfile(dir + '/t.zip')"), "True");
  EXPECT_EQ(s.Eval("zipcomment(dir + '/t.zip')"), "");
  // The defaults are filter '*', subfolders included and target '/'. The new d.zip is written
  // inside the folder it packs.
  EXPECT_EQ(s.Eval("zipadddir(dir + '/d.zip', dir)"), "True");
  EXPECT_EQ(s.Eval("zipunpack(dir + '/t.zip', dir + '/out/')"), "True");
  EXPECT_EQ(ReadBytes(s.folder / "out/a.txt"), "alpha");
  EXPECT_EQ(s.Run("echo(zipfilelist(dir + '/t.zip', ''));", "js"), "a.txt");
  EXPECT_EQ(s.Run("begin echo(iszipfile(dir + '/t.zip')); end.", "pascal"), "True");
}

TEST(ZipFunctions, AddFileKeepsExistingEntriesAndRefusesWhatItCannotStore) {
  LibraryScript s;
  WriteBytes(s.folder / "a.txt", "alpha");
  WriteBytes(s.folder / "b.txt", "beta");
  WriteBytes(s.folder / "notes.txt", "plain text, no archive");
  const std::string zip = s.folder / "t.zip";
  struct Case {
    const char* call;
    const char* result;
    const char* list;  // zipfilelist with "|" afterwards
  };
  // A second name equal ignoring case, a missing source, a name climbing with '..' and an empty
  // name all answer False. The backslash in sub\b.txt is stored as '/'. Append false replaces the
  // archive with one holding only the new entry.
  const Case cases[] = {
      {"zipaddfile(dir + '/t.zip', dir + '/a.txt', 'a.txt')", "True", "a.txt"},
      {"zipaddfile(dir + '/t.zip', dir + '/b.txt', 'A.TXT')", "False", "a.txt"},
      {"zipaddfile(dir + '/t.zip', dir + '/b.txt', 'sub\\\\b.txt')", "True", "a.txt|sub/b.txt"},
      {"zipaddfile(dir + '/t.zip', dir + '/missing.txt', 'm.txt')", "False", "a.txt|sub/b.txt"},
      {"zipaddfile(dir + '/t.zip', dir + '/b.txt', '../up.txt')", "False", "a.txt|sub/b.txt"},
      {"zipaddfile(dir + '/t.zip', dir + '/b.txt', '')", "False", "a.txt|sub/b.txt"},
      {"zipaddfile(dir + '/t.zip', dir + '/b.txt', 'only.txt', false)", "True", "only.txt"},
  };
  for (const Case& c : cases) {
    // Keeps the bytes from before each call, so a False can be shown to leave the archive
    // untouched.
    const std::string before = fs::exists(zip) ? ReadBytes(zip) : "";
    EXPECT_EQ(s.Eval(c.call), c.result) << c.call;
    EXPECT_EQ(s.Eval("zipfilelist(dir + '/t.zip', '|')"), c.list) << c.call;
    if (std::string(c.result) == "False") {
      EXPECT_EQ(ReadBytes(zip), before) << c.call;
    }
  }
  // A file that is no archive is not replaced by one.
  EXPECT_EQ(s.Eval("zipaddfile(dir + '/notes.txt', dir + '/a.txt', 'a.txt')"), "False");
  EXPECT_EQ(ReadBytes(s.folder / "notes.txt"), "plain text, no archive");
  // A failed first add must not leave an empty archive behind.
  EXPECT_EQ(s.Eval("zipaddfile(dir + '/new.zip', dir + '/missing.txt', 'm.txt')"), "False");
  EXPECT_FALSE(fs::exists(s.folder / "new.zip"));
}

TEST(ZipFunctions, AddDirNamesFilesBelowTheTarget) {
  LibraryScript s;
  const fs::path books = s.folder.path() / "books";
  fs::create_directories(books / "sub");
  fs::create_directories(books / ".hidden");
  for (const char* name : {"a.txt", "b.htm", "sub/c.txt", ".secret.txt", ".hidden/d.txt"})
    WriteBytes((books / name).string(), name);
  struct Case {
    const char* arguments;
    const char* list;
  };
  // The defaults pack every file below books with no prefix but skip names starting with '.', and
  // the folder .hidden with them. 'books\' becomes the prefix books/. SonDir false leaves sub out.
  // '*.txt;*.htm' takes either pattern. An empty target means no prefix.
  const Case cases[] = {
      {"", "a.txt|b.htm|sub/c.txt"},
      {", '*.txt', true, 'books\\\\'", "books/a.txt|books/sub/c.txt"},
      {", '*.txt;*.htm', false, '/store/'", "store/a.txt|store/b.htm"},
      {", 'b*', true, ''", "b.htm"},
  };
  for (const Case& c : cases) {
    // Every call but the first passes Append false after its arguments, so each case starts a
    // fresh archive. The first relies on the default true while no t.zip exists yet.
    const std::string call = "zipadddir(dir + '/t.zip', dir + '\\\\books'" +
                             std::string(c.arguments) +
                             (std::string(c.arguments).empty() ? "" : ", false") + ")";
    EXPECT_EQ(s.Eval(call), "True") << call;
    EXPECT_EQ(s.Eval("zipfilelist(dir + '/t.zip', '|')"), c.list) << call;
  }
  // Appending keeps what is there; names already taken make the whole call answer False.
  EXPECT_EQ(s.Eval("zipadddir(dir + '/t.zip', dir + '/books/sub')"), "True");
  // Appending sub to the archive left by the last case adds c.txt with no prefix.
  EXPECT_EQ(s.Eval("zipfilelist(dir + '/t.zip', '|')"), "b.htm|c.txt");
  EXPECT_EQ(s.Eval("zipadddir(dir + '/t.zip', dir + '/books')"), "False");
  // b.htm was already present, yet a.txt and sub/c.txt were still added, so False does not mean
  // nothing changed.
  EXPECT_EQ(s.Eval("zipfilelist(dir + '/t.zip', '|')"), "b.htm|c.txt|a.txt|sub/c.txt");
  EXPECT_EQ(s.Eval("zipadddir(dir + '/t.zip', dir + '/none')"), "False");
}

TEST(ZipFunctions, UnpackSelectsByMaskAndUsesTheTargetAsAPrefix) {
  LibraryScript s;
  // The archive holds a folder entry "folder/", a name with no dot, and a name two folders deep.
  MakeArchive(s.folder / "t.zip", {{"a.txt", "A"},
                                   {"folder/", ""},
                                   {"folder/b.htm", "B"},
                                   {"README", "R"},
                                   {"deep/er/c.txt", "C"}});
  struct Case {
    const char* call;
    Tree tree;
  };
  // FileTree keys end in '/' for folders. Folders that a name needs are made even when no folder
  // entry for them was unpacked, as deep/ and deep/er/ show.
  const Case cases[] = {
      // "*.*" wants a dot: README and the folder entry are left out.
      {"zipunpack(dir + '/t.zip', dir + '/o/')",
       {{"a.txt", "A"},
        {"folder/", ""},
        {"folder/b.htm", "B"},
        {"deep/", ""},
        {"deep/er/", ""},
        {"deep/er/c.txt", "C"}}},
      {"zipunpack(dir + '/t.zip', dir + '\\\\o\\\\', '*.txt')",
       {{"a.txt", "A"}, {"deep/", ""}, {"deep/er/", ""}, {"deep/er/c.txt", "C"}}},
      {"zipunpack(dir + '/t.zip', dir + '/o/', 'README;*.htm')",
       {{"folder/", ""}, {"folder/b.htm", "B"}}},  // a name without "*" captures nothing
      // The mask matches ignoring case; the target without a final "/" runs into the names.
      {"zipunpack(dir + '/t.zip', dir + '/o/x', 'a*')",
       {{"x/", ""}, {"xa.txt", "A"}, {"xREADME", "R"}}},
  };
  // The output folder is removed before each case so that files from earlier cases do not mix into
  // the tree.
  for (const Case& c : cases) {
    fs::remove_all(s.folder.path() / "o");
    EXPECT_EQ(s.Eval(c.call), "True") << c.call;
    EXPECT_EQ(FileTree(s.folder.path() / "o"), c.tree) << c.call;
  }
  EXPECT_EQ(s.Eval("zipunpack(dir + '/missing.zip', dir + '/p/')"), "False");
  EXPECT_FALSE(fs::exists(s.folder.path() / "p"));
}

TEST(ZipFunctions, UnpackNeverWritesOutsideTheTarget) {
  LibraryScript s;
  const fs::path target = s.folder.path() / "in" / "target";
  fs::create_directories(target);
  fs::create_directories(s.folder.path() / "elsewhere");
  fs::create_symlink(s.folder.path() / "elsewhere", target / "linked");
  // The names climb out with '..', are absolute, carry a drive letter, or pass through linked,
  // which points outside the target. Only good/./file.txt is allowed, and it lands at
  // good/file.txt.
  MakeArchive(s.folder / "evil.zip", {{"../up.txt", "x"},
                                      {"sub/../../up2.txt", "x"},
                                      {"/abs.txt", "x"},
                                      {"C:/drive.txt", "x"},
                                      {"linked/through.txt", "x"},
                                      {"good/./file.txt", "good"}});
  // Refusing some entries makes the call answer False, while the allowed entry is still written.
  EXPECT_EQ(s.Eval("zipunpack(dir + '/evil.zip', dir + '/in/target/', '*')"), "False");
  EXPECT_EQ(FileTree(s.folder.path() / "in"),
            (Tree{{"target/", ""},
                  {"target/linked@", (s.folder.path() / "elsewhere").string()},
                  {"target/good/", ""},
                  {"target/good/file.txt", "good"}}));
  EXPECT_TRUE(fs::is_empty(s.folder.path() / "elsewhere"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST(ZipFunctions, UnpackLeavesNoPartOfAFailedEntry) {
  LibraryScript s;
  const std::string zip = s.folder / "t.zip";
  MakeArchive(zip, {{"a.txt", testing::Prose(2000)}, {"b.txt", "fine"}});
  std::string bytes = ReadBytes(zip);
  // 30 header bytes and the 5-byte name come before a.txt's packed data, so this flips a bit 201
  // bytes into that data.
  bytes[30 + 5 + 200] ^= 0x40;  // inside a.txt's compressed data
  WriteBytes(zip, bytes);
  fs::create_directories(s.folder.path() / "o");
  // A.TXT matches a.txt ignoring case. Because a.txt fails, the older file must stay as it was,
  // while b.txt is still unpacked.
  WriteBytes(s.folder / "o/A.TXT", "older");  // matched ignoring case, and kept
  EXPECT_EQ(s.Eval("zipunpack(dir + '/t.zip', dir + '/o/')"), "False");
  EXPECT_EQ(FileTree(s.folder.path() / "o"), (Tree{{"A.TXT", "older"}, {"b.txt", "fine"}}));
  // A damaged whole gives False and writes nothing.
  WriteBytes(zip, bytes.substr(0, bytes.size() / 2));
  // A truncated archive is no archive to iszipfile, and zipfilelist returns an error text in place
  // of a list.
  EXPECT_EQ(s.Eval("zipunpack(dir + '/t.zip', dir + '/p/')"), "False");
  EXPECT_EQ(s.Eval("iszipfile(dir + '/t.zip')"), "False");
  EXPECT_NE(s.Eval("zipfilelist(dir + '/t.zip')").find("error"), std::string::npos);
}

TEST(ZipFunctions, CommentsListsAndArchiveTests) {
  LibraryScript s;
  MakeArchive(s.folder / "t.zip", {{"a.txt", "A"}, {"\xD6\xD0.txt", "B"}});
  WriteBytes(s.folder / "notes.txt", "plain text");
  struct Case {
    const char* expression;
    const char* expected;
  };
  // The default comes back when there is no comment or no archive, and writing a comment returns
  // "0". zipfilelist shows the code page 936 name as text. A missing file or a non-archive lists
  // as empty.
  const Case cases[] = {
      {"zipcomment(dir + '/t.zip', 'none')", "none"},
      {"zipcomment(dir + '/t.zip', '\u8BF4\u660E', true)", "0"},
      {"zipcomment(dir + '/t.zip', 'none')", "\u8BF4\u660E"},
      {"zipcomment(dir + '/notes.txt', 'none')", "none"},
      {"zipfilelist(dir + '/t.zip', '|')", "a.txt|\u4E2D.txt"},
      {"zipfilelist(dir + '/t.zip')", "a.txt||\u4E2D.txt"},
      {"'[' + zipfilelist(dir + '/missing.zip') + ']'", "[]"},
      {"'[' + zipfilelist(dir + '/notes.txt') + ']'", "[]"},
      {"iszipfile(dir + '/t.zip')", "True"},
      {"iszipfile(dir + '/notes.txt')", "False"},
      {"iszipfile(dir + '/missing.zip')", "False"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.Eval(c.expression), c.expected) << c.expression;
  // The end record's last 6 bytes are the comment length, 4, followed by the comment's 4 bytes in
  // code page 936.
  EXPECT_EQ(ReadBytes(s.folder / "t.zip").substr(ReadBytes(s.folder / "t.zip").size() - 6),
            std::string("\x04\x00\xCB\xB5\xC3\xF7", 6))
      << "the comment is stored in code page 936";
  // Reading a missing archive's comment, or writing a comment into a non-archive, returns text
  // containing "error". The non-archive keeps its bytes.
  EXPECT_NE(s.Eval("zipcomment(dir + '/missing.zip')").find("error"), std::string::npos);
  EXPECT_NE(s.Eval("zipcomment(dir + '/notes.txt', 'c', true)").find("error"), std::string::npos);
  EXPECT_EQ(ReadBytes(s.folder / "notes.txt"), "plain text");
}

}  // namespace
}  // namespace bv::library
