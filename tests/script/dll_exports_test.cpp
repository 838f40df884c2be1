// getDllMethod's reader: export names of a real ELF shared object and of a PE file built here,
// and damaged files that give no names (and read nothing outside the file).
#include "script/dll_exports.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "run_harness.h"

namespace bv {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The shared object that holds curl_easy_init in this process.
std::string CurlLibraryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&curl_easy_init), &info) || !info.dli_fname) return "";
  return info.dli_fname;
}

void Put(std::string& image, size_t at, uint64_t value, unsigned width) {
  if (image.size() < at + width) image.resize(at + width, '\0');
  for (unsigned i = 0; i < width; ++i)
    image[at + i] = static_cast<char>(value >> (8 * i));
}

// A minimal PE32 image whose export directory names `names`.
std::string PeImage(const std::vector<std::string>& names) {
  std::string image(0x200, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put(image, 0x3C, 0x40, 4);
  Put(image, 0x40, 0x00004550, 4);   // "PE\0\0"
  Put(image, 0x44, 0x14C, 2);        // machine
  Put(image, 0x46, 1, 2);            // one section
  Put(image, 0x54, 224, 2);          // optional header size
  Put(image, 0x58, 0x10B, 2);        // PE32
  Put(image, 0x58 + 96, 0x1000, 4);  // export directory address
  Put(image, 0x58 + 100, 40, 4);     // and size
  const size_t section = 0x58 + 224;
  std::memcpy(&image[section], ".edata", 6);
  Put(image, section + 8, 0x1000, 4);   // virtual size
  Put(image, section + 12, 0x1000, 4);  // virtual address
  Put(image, section + 16, 0x1000, 4);  // raw size
  Put(image, section + 20, 0x200, 4);   // raw offset
  const size_t directory = 0x200;
  Put(image, directory + 24, names.size(), 4);
  Put(image, directory + 32, 0x1000 + 40, 4);  // the name table follows the directory
  size_t text = 40 + 4 * names.size();
  for (size_t i = 0; i < names.size(); ++i) {
    Put(image, directory + 40 + 4 * i, 0x1000 + text, 4);
    image.resize(std::max(image.size(), directory + text + names[i].size() + 1), '\0');
    std::memcpy(&image[directory + text], names[i].data(), names[i].size());
    text += names[i].size() + 1;
  }
  return image;
}

// A minimal ELF image: a null section, .dynsym and .dynstr, with these symbols after the null one:
// a defined global function, an undefined one (an import) and a defined object.
std::string ElfImage(bool is64, bool bigEndian) {
  auto put = [bigEndian](std::string& image, size_t at, uint64_t value, unsigned width) {
    if (image.size() < at + width) image.resize(at + width, '\0');
    for (unsigned i = 0; i < width; ++i)
      image[at + (bigEndian ? width - 1 - i : i)] = static_cast<char>(value >> (8 * i));
  };
  const std::string strings = std::string("\0f_one\0g_import\0d_object\0", 26);
  const unsigned word = is64 ? 8 : 4, symbolSize = is64 ? 24 : 16, sectionSize = is64 ? 64 : 40;
  const size_t header = is64 ? 64 : 52;
  const size_t symbols = header, stringsAt = symbols + 4 * symbolSize;
  const size_t sections = stringsAt + strings.size();
  std::string image(sections + 3 * sectionSize, '\0');
  std::memcpy(image.data(),
              "\x7F"
              "ELF",
              4);
  image[4] = is64 ? 2 : 1;
  image[5] = bigEndian ? 2 : 1;
  image[6] = 1;
  put(image, is64 ? 0x28 : 0x20, sections, word);
  put(image, is64 ? 0x3A : 0x2E, sectionSize, 2);
  put(image, is64 ? 0x3C : 0x30, 3, 2);
  const struct {
    uint32_t name;
    uint8_t info;
    uint16_t section;
  } entries[] = {{1, 0x12, 1}, {7, 0x12, 0}, {16, 0x11, 1}};  // global func, import, object
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = symbols + (i + 1) * symbolSize;
    put(image, at, entries[i].name, 4);
    put(image, at + (is64 ? 4 : 12), entries[i].info, 1);
    put(image, at + (is64 ? 6 : 14), entries[i].section, 2);
  }
  std::memcpy(&image[stringsAt], strings.data(), strings.size());
  auto section = [&](size_t i, uint64_t type, uint64_t offset, uint64_t size, uint64_t link,
                     uint64_t entry) {
    const size_t at = sections + i * sectionSize;
    put(image, at + 4, type, 4);
    put(image, at + (is64 ? 0x18 : 0x10), offset, word);
    put(image, at + (is64 ? 0x20 : 0x14), size, word);
    put(image, at + (is64 ? 0x28 : 0x18), link, 4);
    put(image, at + (is64 ? 0x38 : 0x24), entry, word);
  };
  section(1, 11, symbols, 4 * symbolSize, 2, symbolSize);  // .dynsym, strings in section 2
  section(2, 3, stringsAt, strings.size(), 0, 0);          // .dynstr
  return image;
}

TEST(DllExports, ElfWordSizesAndByteOrders) {
  for (bool is64 : {false, true})
    for (bool bigEndian : {false, true})
      EXPECT_EQ(ExportNames(ElfImage(is64, bigEndian)), std::vector<std::string>{"f_one"})
          << is64 << bigEndian;
}

TEST(DllExports, ElfSharedObject) {
  const std::string path = CurlLibraryPath();
  ASSERT_FALSE(path.empty());
  const std::vector<std::string> names = ExportNames(ReadFile(path));
  EXPECT_NE(std::find(names.begin(), names.end(), "curl_easy_init"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "curl_easy_perform"), names.end());
  // Imports (undefined symbols such as malloc) are not exports.
  EXPECT_EQ(std::find(names.begin(), names.end(), "malloc"), names.end());
}

TEST(DllExports, PeExportDirectory) {
  EXPECT_EQ(ExportNames(PeImage({"Alpha", "beta_2", "Gamma"})),
            (std::vector<std::string>{"Alpha", "beta_2", "Gamma"}));
  EXPECT_TRUE(ExportNames(PeImage({})).empty());
  EXPECT_TRUE(ExportNames("plain text, no library").empty());
}

// Every cut of a file, and random damage, gives a result without reading past the image
// (the sanitizer build checks the reads).
TEST(DllExports, DamagedImagesAreReadWithinBounds) {
  const std::string pe = PeImage({"One", "Two"});
  for (size_t n = 0; n < pe.size(); ++n) {
    const auto names = ExportNames(std::string_view(pe).substr(0, n));
    EXPECT_LE(names.size(), 2u);
  }
  const std::string elf = ReadFile(CurlLibraryPath());
  ASSERT_GT(elf.size(), 4096u);
  for (size_t n = 0; n < elf.size(); n += elf.size() / 97 + 1)
    ExportNames(std::string_view(elf).substr(0, n));
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string damaged = round % 2 ? pe : elf.substr(0, 64) + elf.substr(elf.size() - 4096);
    for (int k = 0; k < 8; ++k)
      damaged[random() % damaged.size()] = static_cast<char>(random());
    ExportNames(damaged);
  }
}

TEST(DllExports, ScriptFunction) {
  const std::string path = CurlLibraryPath();
  testing::RunOutcome o = testing::RunScript(Utf8ToText(
      "#language js\r\nvar a = getDllMethod('" + path +
      "'); var found = false;\r\n"
      "for (var i = 0; i < a.length; i++) if (a[i] == 'curl_easy_init') found = true;\r\n"
      "echo(found + '|' + getDllMethod('/no/such/file.so').length + '|' + "
      "getDllMethod().length);"));
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  EXPECT_EQ(o.output, std::vector<UString>{u"True|0|0"});
}

}  // namespace
}  // namespace bv
