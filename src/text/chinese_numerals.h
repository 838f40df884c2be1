// Chinese numerals in chapter titles ("第一百二十三章") to numbers and back.
#pragma once

#include <stdexcept>

#include "base/ustring.h"

namespace bv {

// The number written in Chinese (common or financial digits, 两, units up to 亿) or Arabic
// digits. Each unit multiplies only the one digit before it, and a digit replaces the previous
// one, so "第12章" gives 2; other characters are ignored. 32-bit arithmetic.
int char2num(UStringView source);

// Raised by num2char for numbers it cannot write (negative, not finite or too large).
class EConvertError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// `num` times 100 as Chinese digits, each of the twelve high places followed by its unit and the
// ones digit and two decimal digits without unit: num2char(103) = "一百零十三零零".
UString num2char(double num);

}  // namespace bv
