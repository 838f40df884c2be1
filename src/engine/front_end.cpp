#include "engine/front_end.h"

#include "base/ascii_text.h"

namespace bv::script {

const FrontEnd* FindFrontEnd(std::u16string_view language) {
  const FrontEnd* all[] = {&JsFrontEnd(), &PascalFrontEnd(), &CFrontEnd(), &BasicFrontEnd()};
  for (const FrontEnd* fe : all) {
    if (EqualsAsciiNoCase(language, fe->Name())) return fe;
  }
  return nullptr;
}

}  // namespace bv::script
