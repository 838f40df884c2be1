// The multipart/form-data body, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "http/multipart.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

// The boundary is 42 characters: 27 dashes followed by 15 decimal digits. The content type carries
// that same boundary after "boundary=".
TEST(Multipart, FieldsFilesAndTheClosingDelimiter) {
  TMsMultiPartFormDataStream stream;
  const std::string b = TextToUtf8(stream.Boundary());
  ASSERT_EQ(b.size(), 27u + 15u);
  EXPECT_EQ(b.substr(0, 28), std::string(27, '-') + b[27]);
  EXPECT_EQ(b.find_first_not_of("0123456789", 27), std::string::npos);
  EXPECT_EQ(stream.ContentType(), u"multipart/form-data; boundary=" + stream.Boundary());

  const fs::path file =
      fs::temp_directory_path() / ("bv_part_" + std::to_string(::getpid()) + ".png");
  // The file holds a zero byte and a CR LF, so the expected body shows that file contents are
  // copied unchanged rather than handled as text.
  std::ofstream(file, std::ios::binary) << std::string("\x89PNG\0\r\n", 7);
  stream.AddFormField(u"a", u"1");
  stream.AddFormField(u"b", u"\u4E2D\u00E9");  // written in the system code page
  stream.AddFile(u"pic", Utf8ToText(file.string()));
  stream.AddFormField(u"c", u"3");
  EXPECT_EQ(stream.Position(), stream.Bytes().size());
  // After Done the body ends with the closing delimiter and Position is back at 0, ready for
  // reading.
  stream.Done();
  EXPECT_EQ(stream.Position(), 0u);

  // Each part after the first opens with CR LF before its delimiter, so the line end after one
  // part's content belongs to the next delimiter. The file part adds its filename and a
  // Content-Type taken from the extension.
  const std::string expected =
      "--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1" + "\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n\xD6\xD0\xA8\xA6" + "\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"" + file.string() +
      "\"\r\nContent-Type: image/png\r\n\r\n" + std::string("\x89PNG\0\r\n", 7) + "\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\n3" + "\r\n--" + b + "--\r\n";
  EXPECT_EQ(stream.Bytes(), expected);
  fs::remove(file);
}

// Unlike a field, a file part opens with CR LF even when it is the first part of the body. An
// unlisted extension gets application/octet-stream, and a file that cannot be opened makes AddFile
// throw std::runtime_error.
TEST(Multipart, ABodyBeginningWithAFileBeginsWithALineEnd) {
  const fs::path file =
      fs::temp_directory_path() / ("bv_part_" + std::to_string(::getpid()) + ".zzz");
  std::ofstream(file, std::ios::binary) << "data";
  TMsMultiPartFormDataStream stream;
  stream.AddFile(u"f", Utf8ToText(file.string()));
  EXPECT_TRUE(stream.Bytes().starts_with("\r\n--"));
  EXPECT_NE(stream.Bytes().find("Content-Type: application/octet-stream\r\n"), std::string::npos);
  EXPECT_THROW(stream.AddFile(u"g", Utf8ToText(file.string() + ".missing")), std::runtime_error);
  fs::remove(file);
}

// The extension is matched without regard to case and after either kind of slash. A dot in a
// directory name, no extension at all, or an unlisted one all fall back to
// application/octet-stream.
TEST(Multipart, MimeTypesByExtensionWithAFallback) {
  EXPECT_EQ(MimeTypeOf(u"c:\\covers\\a.JPG"), u"image/jpeg");
  EXPECT_EQ(MimeTypeOf(u"/tmp/readme.txt"), u"text/plain");
  EXPECT_EQ(MimeTypeOf(u"/tmp/archive.zip"), u"application/zip");
  EXPECT_EQ(MimeTypeOf(u"/tmp/noextension"), u"application/octet-stream");
  EXPECT_EQ(MimeTypeOf(u"/tmp/dir.d/file"), u"application/octet-stream");
  EXPECT_EQ(MimeTypeOf(u"/tmp/x.unknownext"), u"application/octet-stream");
}

}  // namespace
}  // namespace bv
