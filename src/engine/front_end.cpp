#include "engine/front_end.h"

namespace bv::script {

std::u16string StripLanguageLine(std::u16string_view text, std::u16string& language) {
  std::u16string out(text);
  size_t i = 0;
  while (i < out.size() && (out[i] == ' ' || out[i] == '\t' || out[i] == '\r' || out[i] == '\n' ||
                            out[i] == 0xFEFF)) {
    ++i;
  }
  static constexpr std::u16string_view kDirective = u"#language";
  if (out.size() - i < kDirective.size()) return out;
  for (size_t k = 0; k < kDirective.size(); ++k) {
    char16_t c = out[i + k];
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (c != kDirective[k]) return out;
  }
  size_t end = i + kDirective.size();
  while (end < out.size() && out[end] != '\r' && out[end] != '\n')
    ++end;
  std::u16string name(out.substr(i + kDirective.size(), end - i - kDirective.size()));
  size_t b = name.find_first_not_of(u" \t");
  size_t e = name.find_last_not_of(u" \t");
  language = b == std::u16string::npos ? u"" : name.substr(b, e - b + 1);
  for (size_t k = i; k < end; ++k)
    out[k] = ' ';
  return out;
}

const FrontEnd* FindFrontEnd(std::u16string_view language) {
  const FrontEnd* all[] = {&JsFrontEnd(), &PascalFrontEnd(), &CFrontEnd(), &BasicFrontEnd()};
  for (const FrontEnd* fe : all) {
    std::u16string_view name = fe->Name();
    if (name.size() != language.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char16_t c = language[i];
      if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
      same = c == name[i];
    }
    if (same) return fe;
  }
  return nullptr;
}

}  // namespace bv::script
