// Archives checked against tools nobody here wrote: unzip, zipinfo, zip and Python's zipfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "library/library_harness.h"
#include "library/zip_file.h"
#include "library/zip_tools.h"

namespace bv::library {
namespace {

namespace fs = std::filesystem;
using testing::FileTree;
using testing::LibraryScript;
using testing::Quote;
using testing::RunCommand;
using testing::WriteBytes;

// Each test works inside the folder of its LibraryScript `s`: it builds source trees there, runs
// outside tools on shell-quoted paths, and calls the library's zip functions through s.Eval, which
// answers in text such as "True" or a comment string.
class ZipTools : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"zip", "unzip", "zipinfo", "python3"}) {
      // GTEST_SKIP in SetUp skips the whole test body, so a machine lacking any of the four tools,
      // as told by the shell's `command -v`, reports skips instead of failures.
      if (!testing::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup)";
    }
  }

  // A tree of the kinds of files archives meet, below `root`.
  static void MakeTree(const fs::path& root, bool withNonAsciiName = true) {
    fs::create_directories(root / "sub" / "deeper");
    // Prose(3000) repeats nearly the same line and packs well, Noise gives 200000 xorshift bytes
    // that do not, and empty.txt is zero bytes.
    WriteBytes((root / "a.txt").string(), testing::Prose(3000));
    WriteBytes((root / "noise.bin").string(), testing::Noise(200000, 7));
    WriteBytes((root / "empty.txt").string(), "");
    WriteBytes((root / "noext").string(), "no extension");
    WriteBytes((root / "sub" / "deeper" / "c.htm").string(), "<p>" + testing::Prose(10) + "</p>");
    // The one name that is not ASCII; the first test deletes it again before comparing what unzip
    // extracts.
    if (withNonAsciiName) WriteBytes((root / "\xE4\xB8\xAD\xE6\x96\x87.txt").string(), "text");
  }

  std::string Path(const std::string& name) const { return s.folder / name; }

  LibraryScript s;
};

TEST_F(ZipTools, OurArchivesPassUnzipAndListAlikeInZipinfo) {
  MakeTree(Path("src"));
  // The archive holds the six files MakeTree writes; the count asserted below shows sub and
  // sub/deeper get no entries of their own.
  ASSERT_EQ(s.Eval("zipadddir(dir + '/ours.zip', dir + '/src')"), "True");
  // unzip -t checks each entry's data against its CRC, and -q keeps the output to problems, shown
  // only on failure.
  const auto test = RunCommand("unzip -tq " + Quote(Path("ours.zip")));
  EXPECT_EQ(test.status, 0) << test.output;

  TZipFile ours;
  ours.Load(Path("ours.zip"));
  ASSERT_EQ(ours.Count(), 6);
  std::istringstream listing(RunCommand("zipinfo -l " + Quote(Path("ours.zip"))).output);
  std::string line;
  std::getline(listing, line);  // archive name
  std::getline(listing, line);  // size and count
  for (int i = 0; i < ours.Count(); ++i) {
    ASSERT_TRUE(std::getline(listing, line));
    std::istringstream fields(line);
    std::string mode, version, host, size, kind, packed, method, date, time, name;
    fields >> mode >> version >> host >> size >> kind >> packed >> method >> date >> time;
    std::getline(fields >> std::ws, name);
    const TLocalFile& f = ours.Files()[i];
    // Files that deflate would not shrink (an EPUB's mimetype, say) are stored as they are.
    const bool tiny = f.fields.uncompressedSize < 20;
    // The choice goes by size alone: "no extension" (12 bytes), "text" (4) and the empty file are
    // stored, while noise.bin (200000 random bytes) is still deflated.
    EXPECT_EQ(version + " " + host + " " + method, tiny ? "2.0 fat stor" : "2.0 fat defN") << line;
    EXPECT_EQ(size, std::to_string(f.fields.uncompressedSize)) << line;
    EXPECT_EQ(packed, std::to_string(f.fields.compressedSize)) << line;
    // zipinfo shows names of MS-DOS archives in its own code page; ASCII ones must agree.
    const std::string& raw = ours.EntryName(i);
    // c & 0x80 catches any byte of 0x80 or above whether char is signed or not, so only pure ASCII
    // names are compared.
    if (std::none_of(raw.begin(), raw.end(), [](char c) { return c & 0x80; })) {
      EXPECT_EQ(name, ours.EntryName(i)) << line;
    }
  }
  // The raw name bytes are GBK, as Python reads them back.
  const auto names = RunCommand(
      "python3 -c " +
      Quote("import sys, zipfile\n"
            "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
            "    print(i.filename.encode('cp437').decode('gbk'), i.flag_bits, i.compress_type)\n") +
      " " + Quote(Path("ours.zip")));
  // zipfile decodes names as cp437 when flag bit 11 is clear, so re-encoding gives back the raw
  // bytes; "0 0" expects that flag clear and the 4-byte file stored.
  EXPECT_NE(names.output.find("\xE4\xB8\xAD\xE6\x96\x87.txt 0 0\n"), std::string::npos)
      << names.output;

  // What unzip extracts equals the source (the GBK name aside, which unzip spells its own way).
  fs::remove(Path("src/\xE4\xB8\xAD\xE6\x96\x87.txt"));
  ASSERT_EQ(s.Eval("zipadddir(dir + '/ascii.zip', dir + '/src')"), "True");
  const auto unzip = RunCommand("unzip -q " + Quote(Path("ascii.zip")) + " -d " + Quote(Path("x")));
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  // FileTree maps each file to its bytes and each folder to an entry, so unzip must recreate
  // sub/deeper and the empty file exactly.
  EXPECT_EQ(FileTree(Path("x")), FileTree(Path("src")));
}

TEST_F(ZipTools, ArchivesOfZipUnpackByteIdentical) {
  MakeTree(Path("src"));
  fs::create_directories(Path("src/hollow"));
  const std::string src = Quote(Path("src"));
  for (const char* options : {"", "-0", "-9"}) {
    const std::string archive = Path(std::string("zip") + options + ".zip");
    // Running in src and packing "." keeps entry names relative; the second zip call, with -z,
    // reads the archive comment from standard input.
    const auto zip = RunCommand("cd " + src + " && zip -q -r " + options + " " + Quote(archive) +
                                " . && echo 'made by zip' | zip -q -z " + Quote(archive));
    ASSERT_EQ(zip.status, 0) << zip.output;
    const std::string out = Path(std::string("out") + options);
    EXPECT_EQ(s.Eval("zipunpack('" + archive + "', '" + out + "/', '*')"), "True") << options;
    EXPECT_EQ(FileTree(out), FileTree(Path("src"))) << options;
    EXPECT_EQ(s.Eval("zipcomment('" + archive + "')"), "made by zip") << options;
  }
}

TEST_F(ZipTools, ArchivesOfPythonUnpackByteIdentical) {
  MakeTree(Path("src"));
  fs::create_directories(Path("src/hollow"));
  // Stored and deflated entries taking turns, folder entries, UTF-8 names with their flag, a
  // comment; the second archive goes through a pipe, so every entry ends in a data descriptor.
  const std::string script =
      "import os, sys, zipfile\n"
      "def pack(z):\n"
      "    n = 0\n"
      "    for folder, dirs, files in sorted(os.walk('.')):\n"
      "        for d in sorted(dirs):\n"
      "            z.writestr(os.path.join(folder, d)[2:] + '/', b'')\n"
      "        for f in sorted(files):\n"
      "            n += 1\n"
      "            kind = zipfile.ZIP_DEFLATED if n % 2 else zipfile.ZIP_STORED\n"
      "            z.write(os.path.join(folder, f), os.path.join(folder, f)[2:], kind)\n"
      "    z.comment = b'made by python'\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    pack(z)\n"
      "with zipfile.ZipFile(sys.stdout.buffer, 'w') as z:\n"
      "    pack(z)\n";
  // py.zip is written to the path given; the second archive goes to standard output and through
  // cat into piped.zip, so zipfile writes to a stream it cannot seek on.
  const auto python =
      RunCommand("cd " + Quote(Path("src")) + " && python3 -c " + Quote(script) + " " +
                 Quote(Path("py.zip")) + " | cat > " + Quote(Path("piped.zip")));
  ASSERT_EQ(python.status, 0) << python.output;
  for (const char* name : {"py", "piped"}) {
    const std::string out = Path(std::string("out-") + name);
    EXPECT_EQ(s.Eval("zipunpack(dir + '/" + std::string(name) + ".zip', '" + out + "/', '*')"),
              "True")
        << name;
    EXPECT_EQ(FileTree(out), FileTree(Path("src"))) << name;
    EXPECT_EQ(s.Eval("zipcomment(dir + '/" + std::string(name) + ".zip')"), "made by python");
  }
  const std::string piped = testing::ReadBytes(Path("piped.zip"));
  // Offset 6 of the first local header is the low byte of the general-purpose flag, where bit 3
  // (0x08) marks a data descriptor; the size check keeps the index in range.
  EXPECT_TRUE(piped.size() > 8 && (piped[6] & 0x08)) << "written with data descriptors";
  // Both archives must list the same entries, so data descriptors change nothing zipfilelist
  // reports.
  EXPECT_EQ(s.Eval("zipfilelist(dir + '/piped.zip')"), s.Eval("zipfilelist(dir + '/py.zip')"));
}

TEST_F(ZipTools, LinksStoredByZipAreLeftOut) {
  fs::create_directories(Path("src"));
  WriteBytes(Path("src/kept.txt"), "kept");
  // From deep/out this target climbs two levels to outside.txt in the test folder, which the last
  // check requires to stay absent.
  fs::create_symlink("../../outside.txt", Path("src/escape.txt"));
  fs::create_symlink("kept.txt", Path("src/inner.txt"));
  const auto zip = RunCommand("cd " + Quote(Path("src")) + " && zip -q -y -r " +
                              Quote(Path("links.zip")) + " .");
  ASSERT_EQ(zip.status, 0) << zip.output;
  // False although kept.txt still unpacks; the expected tree shows that inner.txt, whose target
  // stays inside, is left out too.
  EXPECT_EQ(s.Eval("zipunpack(dir + '/links.zip', dir + '/deep/out/', '*')"), "False");
  EXPECT_EQ(FileTree(Path("deep")),
            (std::map<std::string, std::string>{{"out/", ""}, {"out/kept.txt", "kept"}}));
  EXPECT_FALSE(fs::exists(Path("outside.txt")));
}

}  // namespace
}  // namespace bv::library
