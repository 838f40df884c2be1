// A multipart/form-data request body (RFC 7578 in the syntax of RFC 2046), built in memory:
// fields and files are added in order, then Done closes it.
#pragma once

#include <stdexcept>
#include <string>

#include "base/ustring.h"

namespace bv {

class TMsMultiPartFormDataStream {
 public:
  // The boundary is 27 hyphens and the local time as "mmddyyhhnnsszzz".
  TMsMultiPartFormDataStream();

  void AddFormField(UStringView name, UStringView value);
  // Appends the file's bytes; throws std::runtime_error when it cannot be read.
  void AddFile(UStringView fieldName, UStringView path);
  // Appends the closing delimiter and rewinds.
  void Done();

  const UString& Boundary() const { return boundary_; }
  UString ContentType() const { return u"multipart/form-data; boundary=" + boundary_; }
  const std::string& Bytes() const { return bytes_; }
  std::size_t Position() const { return position_; }

 private:
  void WriteText(UStringView text);
  UString Disposition(UStringView name) const;

  UString boundary_;
  std::string bytes_;
  std::size_t position_ = 0;
  bool firstPart_ = true;
};

// The MIME type for a file name's extension (from the system's mime.types), or
// "application/octet-stream".
UString MimeTypeOf(UStringView path);

}  // namespace bv
