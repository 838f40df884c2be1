// Text <-> bytes at the edge of the connection: addresses, request and response header lines.
#pragma once

#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

// The address as UTF-8 with every byte outside printable ASCII (and the space) percent-encoded,
// so that libcurl accepts what a browser would send.
std::string AddressOnWire(UStringView url);

// Header text is sent as 7-bit ASCII: other characters become "?", and line breaks become
// spaces so that a value cannot start a header of its own.
std::string HeaderTextOnWire(UStringView text);

// Received header bytes: UTF-8 when they are valid UTF-8, otherwise one character per byte.
UString HeaderTextFromWire(std::string_view bytes);

}  // namespace bv
