// Measures and text helpers the finders share: visible text of an element, how much of it is
// link text, whether a tag breaks lines, and the hint an element's class and id give.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/ustring.h"
#include "novel/html_dom.h"

namespace bv {

// Elements that never show text to a reader.
bool IsInvisibleTag(std::string_view tag);
// Elements that start a new line when rendered.
bool IsBlockTag(std::string_view tag);
// Hidden by the hidden attribute, aria-hidden or an inline display:none / visibility:hidden.
bool IsHidden(const DomNode& node);

// Characters (not bytes) of UTF-8 text, white space excluded.
size_t VisibleLength(std::string_view utf8);
// Runs of white space (ASCII, no-break and ideographic spaces) become one space; ends trimmed.
std::string CollapseSpace(std::string_view utf8);
// ASCII and full-width commas and full stops, the separators prose is full of.
size_t CountCommas(std::string_view utf8);

struct TextMeasure {
  size_t chars = 0;      // visible characters below the element
  size_t linkChars = 0;  // of which inside links
  size_t links = 0;
  size_t commas = 0;
  double LinkDensity() const { return chars ? static_cast<double>(linkChars) / chars : 0.0; }
};
TextMeasure Measure(const DomNode& node);
// Measure of every node of the page at once, by index.
std::vector<TextMeasure> MeasureAll(const HtmlDom& dom);

// +25 when class or id promise content (article, content, chapter...), -25 when they promise
// furniture (comment, footer, sidebar...), 0 otherwise.
int ClassWeight(const DomNode& node);
// Class or id name furniture that a reader never wants (share bars, menus, comments, ads).
bool LooksLikeFurniture(const DomNode& node);

// The page-relative address `href` made absolute; protocol-relative "//host/..." takes the
// page's scheme. Empty for links that lead nowhere (script, mail, fragment only).
UString ResolveLink(UStringView pageUrl, std::string_view href);

}  // namespace bv
