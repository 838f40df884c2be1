// Web pages on their way through the HTML filter: decoded to text for the rewrite, and encoded
// again afterwards. The text stays Unicode throughout, so no character is lost on the way.
#pragma once

#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

struct FilteredDocument {
  UString text;
  int codePage = 0;  // the encoding the document was read in, to write it back in
};

// A byte-order mark decides the encoding; otherwise the page's own declaration, then the charset
// of `contentType` ("text/html; charset=gbk"), then UTF-8. A page taken for UTF-8 that is not
// valid UTF-8 and has no mark is read in the system code page instead.
FilteredDocument DecodeFilteredDocument(std::string_view bytes, UStringView contentType);

// The text in the code page, without byte-order mark.
std::string EncodeFilteredDocument(UStringView text, int codePage);

}  // namespace bv
