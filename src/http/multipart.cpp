/*
 * Builds a multipart/form-data body in memory: each field or file adds a delimiter line, its part
 * headers and its content to bytes_, and Done adds the closing delimiter. Part headers and field
 * values are converted by TextToAnsi, while file contents are appended as raw bytes. firstPart_
 * decides whether a CR LF comes before a delimiter, and Done resets it and moves position_ back to
 * 0 for the reader. MimeTypeOf picks each file's Content-Type from a table that is built once from
 * built-in entries and the system's mime.types.
 */
#include "http/multipart.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "http/page_cache.h"
#include "text/codepage.h"
#include "text/text_case.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

UString BoundaryNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const int millis =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  // Month, day, two-digit year, hour, minute, second and milliseconds, each zero-padded, give 15
  // digits after the hyphens.
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d%03d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return u"---------------------------" + AsciiToText(text);
}

using MimeTable = std::map<std::string, std::string>;

MimeTable LoadMimeTypes() {
  MimeTable table = {
      {"txt", "text/plain"},      {"htm", "text/html"},         {"html", "text/html"},
      {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"png", "image/png"},       {"bmp", "image/bmp"},         {"zip", "application/zip"},
      {"xml", "application/xml"}, {"json", "application/json"}, {"pdf", "application/pdf"},
  };
  std::ifstream in("/etc/mime.types");
  std::string line;
  // Each line reads "type ext ext ...". Blank and "#" lines are skipped, a line with only a type
  // adds nothing, and any extension listed here replaces the built-in entry. If the file is
  // missing, only the built-in entries are used.
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string type;
    std::string ext;
    words >> type;
    while (words >> ext)
      table[ext] = type;
  }
  return table;
}

}  // namespace

UString MimeTypeOf(UStringView path) {
  static const MimeTable table = LoadMimeTypes();
  // Searching for the last dot or separator keeps a dot in a directory name from counting:
  // "dir.v2/readme" ends at "/" and gets the default. Extensions are lowercased first, so "A.JPG"
  // maps to image/jpeg.
  const size_t dot = path.find_last_of(u"./\\");
  if (dot != UStringView::npos && path[dot] == u'.') {
    const auto found = table.find(TextToUtf8(AsciiLower(path.substr(dot + 1))));
    if (found != table.end()) return AsciiToText(found->second);
  }
  return u"application/octet-stream";
}

TMsMultiPartFormDataStream::TMsMultiPartFormDataStream() : boundary_(BoundaryNow()) {}

void TMsMultiPartFormDataStream::WriteText(UStringView text) {
  bytes_ += TextToAnsi(text);
  position_ = bytes_.size();
}

UString TMsMultiPartFormDataStream::Disposition(UStringView name) const {
  return u"Content-Disposition: form-data; name=\"" + UString(name) + u"\"";
}

void TMsMultiPartFormDataStream::AddFormField(UStringView name, UStringView value) {
  // The body begins with the first delimiter itself; every later delimiter needs the CR LF that
  // ends the previous part's content.
  const UString lead = firstPart_ ? UString() : UString(u"\r\n");
  WriteText(lead + u"--" + boundary_ + u"\r\n" + Disposition(name) + u"\r\n\r\n" + UString(value));
  firstPart_ = false;
}

void TMsMultiPartFormDataStream::AddFile(UStringView fieldName, UStringView path) {
  std::ifstream in(PathOfText(ExpandPath(path)), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + TextToUtf8(path));
  // The whole file is read before anything is written, so a failed read throws with bytes_
  // unchanged.
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + TextToUtf8(path));
  WriteText(u"\r\n--" + boundary_ + u"\r\n" + Disposition(fieldName) + u"; filename=\"" +
            UString(path) + u"\"\r\nContent-Type: " + MimeTypeOf(path) + u"\r\n\r\n");
  // Appended as raw bytes, since a text conversion would alter binary content.
  bytes_ += content;
  position_ = bytes_.size();
  firstPart_ = false;
}

void TMsMultiPartFormDataStream::Done() {
  WriteText(u"\r\n--" + boundary_ + u"--\r\n");
  // Rewound so a reader of Bytes starts at the first delimiter, and firstPart_ is reset for the
  // next body.
  position_ = 0;
  firstPart_ = true;
}

}  // namespace bv
