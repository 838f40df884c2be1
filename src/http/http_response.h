// What the last response said: status, raw header lines and the fields read from them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ustring.h"

namespace bv {

struct THttpResponse {
  // -1 while no response has arrived.
  int ResponseCode = -1;
  // The status line, e.g. "HTTP/1.1 200 OK".
  UString ResponseText;
  // Header lines as received ("Name: value"), without line ends.
  std::vector<UString> RawHeaders;

  // Filled from RawHeaders by ProcessHeaders; -1 when the length is not given.
  std::int64_t ContentLength = -1;
  UString ContentType;  // without parameters
  UString ContentEncoding;
  UString ContentLanguage;
  UString CharSet;  // the charset parameter of Content-Type
  UString Location;
  // First and total of a Content-Range answer; -1 when absent.
  std::int64_t RangeStart = -1;
  std::int64_t InstanceLength = -1;

  void Clear();
  void ProcessHeaders();
  // The first header of that name (ignoring case), or "".
  UString HeaderValue(UStringView name) const;
  // Each raw header followed by CR LF.
  UString RawHeadersText() const;
  // Splits a text of CR LF separated lines into RawHeaders.
  void SetRawHeadersText(UStringView text);
};

// The cookie pairs set by a raw header text, each followed by "; ", one per cookie name (a later
// pair of the same name replaces an earlier one).
UString ResponseCookiesOf(UStringView rawHeaderText);

}  // namespace bv
