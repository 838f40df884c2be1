/*
 * Converts between Chinese numerals and numbers in both directions, with no state shared between
 * the two. char2num maps each character to an ASCII digit or a unit character and accumulates
 * digit times unit into a running sum. num2char formats the value in hundredths into a
 * right-aligned field of 15 places. It then writes each digit followed by the unit that
 * kNumeralTable gives for its place.
 */
#include "text/chinese_numerals.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace bv {

namespace {

constexpr UStringView kCommonDigits = u"零一二三四五六七八九";
constexpr UStringView kFinancialDigits = u"零壹贰叁肆伍陆柒捌玖";
// Digits, two unused places, then the units of the twelve high places of a 15-place field.
constexpr UStringView kNumeralTable = u"零一二三四五六七八九--万千百十亿千百十万千百十";
constexpr int kFieldWidth = 15;
constexpr int kUnitPlaces = 12;

char16_t NormalizedChar(char16_t c) {
  if (size_t v = kCommonDigits.find(c); v != UStringView::npos) return u'0' + v;
  if (size_t v = kFinancialDigits.find(c); v != UStringView::npos) return u'0' + v;
  switch (c) {
    case u'两':
      return u'2';
    case u'仟':
      return u'千';
    case u'佰':
      return u'百';
    case u'拾':
      return u'十';
    default:
      return c;
  }
}

std::uint32_t UnitValue(char16_t c) {
  switch (c) {
    case u'十':
      return 10;
    case u'百':
      return 100;
    case u'千':
      return 1000;
    case u'万':
      return 10000;
    case u'亿':
      return 100000000;
    default:
      return 0;
  }
}

}  // namespace

int char2num(UStringView source) {
  // Sums wrap modulo 2^32 (scripts see a 32-bit result); unsigned arithmetic keeps that defined.
  std::uint32_t digit = 0;
  std::uint32_t sum = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    const char16_t c = NormalizedChar(source[i]);
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (const std::uint32_t unit = UnitValue(c); unit != 0) {
      // A leading 十 stands for one ten, so "十二" sets digit 1, adds 10, then keeps digit 2 for a
      // total of 12.
      if (c == u'十' && i == 0) digit = 1;
      sum += digit * unit;
      digit = 0;
    }
  }
  // A digit left without a unit is the ones digit. "一百二十三" gives 100 + 20, plus the trailing 3,
  // which makes 123.
  return static_cast<int>(digit > 0 ? sum + digit : sum);
}

UString num2char(double num) {
  // The bounds keep the cast to long long in range. A negative value passes them but fails at the
  // '-' sign inside the loop.
  const double hundredths = std::nearbyint(num * 100);  // halves to even
  if (!std::isfinite(hundredths) || hundredths >= 9.2e18 || hundredths <= -9.2e18)
    throw EConvertError("'" + std::to_string(num) + "' is not a valid integer value");
  char field[32];
  // Leading spaces are skipped, so each digit keeps the place of its column. num2char(103) gives "
  // 10300": 一 and 百 come from p = 10, 零 and 十 from p = 11, then 三零零.
  std::snprintf(field, sizeof field, "%*lld", kFieldWidth, static_cast<long long>(hundredths));
  UString out;
  for (int p = 0; p < kFieldWidth && field[p] != '\0'; ++p) {
    const char c = field[p];
    if (c == ' ') continue;
    if (c < '0' || c > '9')
      throw EConvertError(std::string("'") + c + "' is not a valid integer value");
    out.push_back(kNumeralTable[c - '0']);
    // Places 12 to 14 hold the ones digit and the two decimals, and they get no unit.
    if (p < kUnitPlaces) out.push_back(kNumeralTable[p + kUnitPlaces]);
  }
  return out;
}

}  // namespace bv
