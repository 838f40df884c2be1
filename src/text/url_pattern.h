// Conversions between addresses, patterns written with the Chinese words "数字" (digits),
// "任意字符" (any characters) and "字符" (word characters), and regular expressions. Used to
// derive a pattern for "pages like this one" from one address.
#pragma once

#include "base/ustring.h"

namespace bv {

// The path part of an address (without scheme and host) with numbers and escape runs turned
// into words; text that is no address comes back as it is.
UString url2creg(UStringView url);
// url2creg as a regular expression.
UString url2reg(UStringView url);
// The words turned into expression pieces, and back.
UString creg2reg(UStringView url);
UString reg2creg(UStringView url);

// A backslash before each of $ ( ) * + . ? [ \ ] ^ { | }, and NUL as "\0" ("\000" before an octal
// digit): text matched literally.
UString QuoteRegexMeta(UStringView text);

}  // namespace bv
