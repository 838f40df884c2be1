// Names are compared ignoring case in every grammar; host callbacks receive them upper-cased.
#pragma once

#include <string>
#include <string_view>

namespace bv::script {

std::u16string UpperName(std::u16string_view name);

}  // namespace bv::script
