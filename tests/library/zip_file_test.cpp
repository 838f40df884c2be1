/*
 * Tests TZipFile by building archives in memory, turning them into bytes through WriteTo, and
 * checking or corrupting fields at the fixed offsets of the ZIP local header, central directory
 * entry and end record. The little-endian Get and Put helpers do that byte work. MakeSample
 * records where each record of a two-entry archive starts, so a damage case can change both copies
 * of a field. Name decoding and encoding, and the process-wide archive size limit that the tests
 * set and then restore, are checked through free functions.
 */
#include "library/zip_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "library/library_harness.h"
#include "library/zip_names.h"
#include "text/raw_deflate.h"

namespace bv::library {
namespace {

using testing::TempFolder;

std::string Serialize(TZipFile& zip) {
  std::string bytes;
  zip.WriteTo([&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

// Reads four bytes low byte first, so 50 4B 03 04 gives 0x04034B50. The top byte is widened to
// uint32_t before the shift by 24, so a byte of 0x80 or more does not land in the sign bit of int.
// at + 3 must lie inside b.
uint32_t Get32(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    b[at + k] = static_cast<char>(v >> (8 * k));
}

void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Holds 2000 lines of 22 fixed characters plus 6890 digits, 50890 bytes in all. The repetition
// lets deflate pack it below a quarter of its size.
const std::string kText = [] {
  std::string s;
  for (int i = 0; i < 2000; ++i)
    s += "line " + std::to_string(i) + " of the chapter\r\n";
  return s;
}();

TEST(ZipFile, WritesTheFormatsFieldsAndReadsThemBack) {
  TZipFile zip;
  // Returns the new index. The stored name has each backslash turned into '/' and doubled slashes
  // merged. 0x20 comes back as the external attributes of the central entry.
  ASSERT_EQ(zip.AddEntry("sub\\\\dir//a.txt", 0x20), 0);
  zip.SetData(0, kText);
  ASSERT_EQ(zip.AddEntry("empty.txt", 0), 1);
  zip.SetData(1, "");
  EXPECT_EQ(zip.AddEntry("SUB/DIR/A.TXT", 0), -1) << "names compare ignoring ASCII case";
  zip.SetComment("note");
  const std::string b = Serialize(zip);

  // Local header of the first entry.
  EXPECT_EQ(Get32(b, 0), 0x04034B50u);
  // Offsets 4, 6 and 8 hold the version needed, the flags and the method, 8 being deflate. Offsets
  // 14, 18 and 22 hold the CRC, the packed size and the unpacked size. Offsets 26 and 28 hold the
  // name and extra lengths, and the name starts at 30.
  EXPECT_EQ(Get16(b, 4), 20);
  EXPECT_EQ(Get16(b, 6), 0);
  EXPECT_EQ(Get16(b, 8), 8);
  EXPECT_EQ(Get32(b, 14), crc32(0, reinterpret_cast<const Bytef*>(kText.data()), kText.size()));
  const uint32_t packed = Get32(b, 18);
  EXPECT_LT(packed, kText.size() / 4);
  EXPECT_EQ(Get32(b, 22), kText.size());
  EXPECT_EQ(b.substr(30, Get16(b, 26)), "sub/dir/a.txt");
  EXPECT_EQ(Get16(b, 28), 0);
  // Its central entry, after both local records.
  const size_t end = b.size() - 22 - 4;
  const size_t central = Get32(b, end + 16);
  EXPECT_EQ(Get32(b, central), 0x02014B50u);
  EXPECT_EQ(Get16(b, central + 4), 20);
  // Offsets 6 to 31 of a central entry, version needed through extra length, mirror local offsets
  // 4 to 29. Offset 38 holds the external attributes, and offset 42 holds the local header offset,
  // which is 0 for the first entry.
  EXPECT_EQ(b.substr(central + 6, 26), b.substr(4, 26)) << "copied from the local header";
  EXPECT_EQ(Get32(b, central + 38), 0x20u);
  EXPECT_EQ(Get32(b, central + 42), 0u);
  // End record.
  EXPECT_EQ(Get32(b, end), 0x06054B50u);
  EXPECT_EQ(Get16(b, end + 8), 2);
  EXPECT_EQ(Get16(b, end + 10), 2);
  EXPECT_EQ(Get32(b, end + 12), end - central);
  EXPECT_EQ(b.substr(end + 20), std::string("\x04\x00note", 6));

  TZipFile back;
  back.Parse(b);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.EntryName(0), "sub/dir/a.txt");
  EXPECT_EQ(back.GetData(0), kText);
  EXPECT_EQ(back.GetData(1), "");
  EXPECT_EQ(back.Files()[1].fields.crc32, 0u);
  // The second local record follows the first with nothing between: 30 header bytes, the 13-byte
  // name sub/dir/a.txt, then the packed data.
  EXPECT_EQ(back.CentralDirectory()[1].localHeaderOffset, 30 + 13 + packed);
  EXPECT_EQ(back.Comment(), "note");
  EXPECT_EQ(Serialize(back), b) << "a loaded archive saves as it was";
  TZipFile prefixed;  // a self-extractor's program in front shifts every offset
  prefixed.Parse("MZ program bytes" + b);
  EXPECT_EQ(prefixed.GetData(0), kText);
}

TEST(ZipFile, BadIndexesAndCrcErrorsRaiseTheirMessages) {
  TZipFile zip;
  zip.AddEntry("x.txt", 0);
  EXPECT_THROW(
      {
        try {
          zip.SetData(1, "a");
        } catch (const std::out_of_range& e) {
          EXPECT_STREQ(e.what(), "Index out of range.");
          throw;
        }
      },
      std::out_of_range);
  EXPECT_THROW(zip.GetData(-1), std::out_of_range);
  zip.SetData(0, kText);
  std::string b = Serialize(zip);
  // Flipping the lowest CRC bit and copying the result into the central entry keeps both headers
  // in agreement. Only the check of the inflated data against the CRC can then catch the change.
  Put32(b, 14, Get32(b, 14) ^ 1);  // the CRC in both headers
  // With no comment, the last 6 bytes of the end record start at its offset 16, the central
  // directory offset. The central CRC sits 16 bytes into the entry.
  Put32(b, Get32(b, b.size() - 6) + 16, Get32(b, 14));
  TZipFile bad;
  bad.Parse(b);
  try {
    bad.GetData(0);
    FAIL() << "no CRC error";
  } catch (const EZipFileCRCError& e) {
    EXPECT_STREQ(e.what(), "CRC Error in \"x.txt\".");
  }
}

// A two-entry archive, each entry's local and central offsets, for damaging on purpose.
struct Sample {
  std::string bytes;
  size_t local[2];
  size_t central[2];
};

Sample MakeSample() {
  TZipFile zip;
  // Text, then 50 MB of one letter: small when packed.
  zip.SetData(zip.AddEntry("a.txt", 0), kText + std::string(50u << 20, 'z'));
  zip.SetData(zip.AddEntry("b.txt", 0), kText);
  Sample s;
  s.bytes = Serialize(zip);
  for (int i = 0; i < 2; ++i) {
    s.local[i] = zip.CentralDirectory()[i].localHeaderOffset;
    // Each central entry is 46 fixed bytes plus the 5-byte name, with no extra field or comment,
    // so the second starts 51 bytes after the first.
    s.central[i] = zip.EndRecord().centralDirectoryOffset + i * (46 + 5);
  }
  return s;
}

TEST(ZipFile, DamagedArchivesFailClearlyWithinTheirStatedSizes) {
  const Sample sample = MakeSample();
  struct Case {
    const char* name;
    std::function<void(Sample&)> damage;
    bool parses;          // the archive loads; the first entry fails on extraction
    const char* message;  // part of the error text
  };
  // At the end of the file, size - 6, size - 12 and size - 18 are end-record offsets 16 (central
  // directory offset), 10 (total entries, where 0xFFFF marks ZIP64) and 4 (disk number). Central
  // offset 42 is the local header offset; setting it to 0 points entry b.txt at a.txt's record.
  const Case cases[] = {
      {"truncated", [](Sample& s) { s.bytes.resize(s.bytes.size() / 2); }, false,
       "no end of central directory"},
      {"stated size smaller (an inflate bomb against its header)",
       [](Sample& s) {
         // The unpacked size lives at local offset 22 and central offset 24. The value 1000 is far
         // below what the data inflates to.
         Put32(s.bytes, s.local[0] + 22, 1000);
         Put32(s.bytes, s.central[0] + 24, 1000);
       },
       true, "inflates beyond its stated size"},
      {"stated size larger",
       [](Sample& s) {
         Put32(s.bytes, s.local[0] + 22, kText.size() + (50u << 20) + 1);
         Put32(s.bytes, s.central[0] + 24, kText.size() + (50u << 20) + 1);
       },
       true, "shorter than its stated size"},
      {"compressed data altered", [](Sample& s) { s.bytes[s.local[0] + 30 + 5 + 100] ^= 0x55; },
       true, "\"a.txt\""},
      {"compressed size past the data",
       [](Sample& s) {
         // The packed size lives at local offset 18 and central offset 20. Adding 40 reaches into
         // the record that follows.
         Put32(s.bytes, s.local[0] + 18, Get32(s.bytes, s.local[0] + 18) + 40);
         Put32(s.bytes, s.central[0] + 20, Get32(s.bytes, s.central[0] + 20) + 40);
       },
       false, "overlap"},
      {"local and central sizes disagree", [](Sample& s) { Put32(s.bytes, s.local[0] + 22, 7); },
       false, "sizes differ"},
      {"two entries share one local record",
       [](Sample& s) { Put32(s.bytes, s.central[1] + 42, 0); }, false, "names differ"},
      {"central directory offset wrong",
       [](Sample& s) { Put32(s.bytes, s.bytes.size() - 6, 0x7FFFFFFF); }, false,
       "central directory offset"},
      {"ZIP64 marker", [](Sample& s) { Put16(s.bytes, s.bytes.size() - 12, 0xFFFF); }, false,
       "ZIP64"},
      {"several disks", [](Sample& s) { Put16(s.bytes, s.bytes.size() - 18, 1); }, false,
       "several disks"},
      {"encrypted",
       [](Sample& s) {
         Put16(s.bytes, s.local[0] + 6, 1);
         Put16(s.bytes, s.central[0] + 8, 1);
       },
       true, "encrypted"},
      {"unknown method",
       [](Sample& s) {
         Put16(s.bytes, s.local[0] + 8, 12);
         Put16(s.bytes, s.central[0] + 10, 12);
       },
       true, "method 12"},
  };
  // For cases that parse, entry 1 must still extract whole before entry 0 throws. For the rest,
  // Parse itself must throw.
  for (const Case& c : cases) {
    Sample s = sample;
    c.damage(s);
    TZipFile zip;
    std::string message;
    try {
      zip.Parse(s.bytes);
      EXPECT_TRUE(c.parses) << c.name;
      EXPECT_EQ(zip.GetData(1), kText) << c.name;
      size_t produced = 0;
      // The callback keeps only a byte count, so the 50 MiB of entry 0 are never gathered into one
      // string here.
      zip.ReadData(0, [&produced](std::string_view piece) { produced += piece.size(); });
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ENotAZipFile&) {
      ADD_FAILURE() << c.name << ": taken for no archive at all";
    } catch (const EZipFileError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
}

TEST(ZipFile, NoArchiveEmptyFilesAndTheSizeLimit) {
  TZipFile zip;
  EXPECT_THROW(zip.Parse("plain text, no archive in it"), ENotAZipFile);
  zip.Parse("");
  EXPECT_EQ(zip.Count(), 0);

  TempFolder folder;
  const std::string big = folder / "big.bin";
  testing::WriteBytes(big, std::string(3000, 'q'));
  const std::size_t saved = ZipArchiveLimit();
  SetZipArchiveLimit(2000);
  TZipFile building;
  EXPECT_THROW(building.AddFile(big, "big.bin", 0), EZipFileError);
  EXPECT_EQ(building.Count(), 0) << "a file that does not fit leaves no entry behind";
  SetZipArchiveLimit(saved);
  building.AddFile(big, "big.bin", 0);
  building.Save(folder / "big.zip");
  // The headers alone, 30 + 7 and 46 + 7 bytes plus the 22-byte end record, make the saved archive
  // longer than 100 bytes, so loading fails.
  SetZipArchiveLimit(100);
  TZipFile loading;
  EXPECT_THROW(loading.Load(folder / "big.zip"), EZipFileError);
  SetZipArchiveLimit(saved);
  loading.Load(folder / "big.zip");
  SetZipArchiveLimit(2000);
  EXPECT_THROW(loading.GetData(0), EZipFileError) << "3000 bytes at once are above the limit";
  SetZipArchiveLimit(saved);
  EXPECT_EQ(loading.GetData(0), std::string(3000, 'q'));
}

TEST(ZipFile, NamesReadAsTheirWriterMeantThem) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";  // 中文.txt
  const std::string gbk = "\xD6\xD0\xCE\xC4.txt";
  const UString text = u"\u4E2D\u6587.txt";
  auto entry = [](uint16_t madeBy, uint16_t flags, std::string name, std::string extra = "") {
    TFileHeader h;
    h.versionMadeBy = madeBy;
    h.fields.flags = flags;
    h.name = std::move(name);
    h.extra = std::move(extra);
    return h;
  };
  // Builds a Unicode path extra field. It has ID 0x7075 written low byte first, then a two-byte
  // data size of 5 + 10 = 15 (version byte, CRC and UTF-8 name), then version 1, then the CRC-32
  // of the header's GBK name, then the UTF-8 name.
  std::string unicodePath = std::string("\x75\x70", 2);
  unicodePath.push_back(static_cast<char>(5 + utf8.size()));
  unicodePath += std::string("\x00\x01", 2);
  uint32_t crc = Crc32(gbk);
  for (int k = 0; k < 4; ++k)
    unicodePath.push_back(static_cast<char>(crc >> (8 * k)));
  unicodePath += utf8;
  std::string stalePath = unicodePath;
  // Byte 5 is the CRC's low byte. The CRC then no longer matches the name, so the result must come
  // from decoding the GBK name itself.
  stalePath[5] ^= 1;  // the field belongs to another name
  EXPECT_EQ(DecodeZipName(entry(20, 0, gbk)), text) << "our own: code page 936";
  EXPECT_EQ(DecodeZipName(entry(20, 0x800, utf8)), text) << "UTF-8 flag";
  EXPECT_EQ(DecodeZipName(entry(0x314, 0, utf8)), text) << "a Unix tool without the flag";
  EXPECT_EQ(DecodeZipName(entry(0x314, 0, gbk)), text) << "not UTF-8: code page 936";
  EXPECT_EQ(DecodeZipName(entry(0x0B14, 0, gbk, unicodePath)), text) << "Unicode path field";
  EXPECT_EQ(DecodeZipName(entry(20, 0, gbk, stalePath)), text);
  EXPECT_EQ(EncodeZipName(text), gbk);

  // 誠 is D5 5C in code page 936: its second byte is no backslash.
  TZipFile zip;
  // EncodeZipName yields dir, a backslash, then D5 5C. AddEntry turns the lone backslash into '/'
  // but keeps the 5C trail byte inside the double-byte character.
  zip.AddEntry(EncodeZipName(u"dir\\\u8AA0.txt"), 0);
  EXPECT_EQ(zip.EntryName(0), "dir/\xD5\x5C.txt");
  TZipFile back;
  back.Parse(Serialize(zip));
  EXPECT_EQ(back.EntryText(0), u"dir/\u8AA0.txt");
  EXPECT_EQ(NormaliseZipName("a\\\xE4\xB8\xAD\\b", false), "a/\xE4\xB8\xAD/b");
}

}  // namespace
}  // namespace bv::library
