// Line-level clean-up of found chapter text.
#pragma once

#include <string>
#include <vector>

#include "base/ustring.h"

namespace bv {

// Without the short lines sites slip into chapter text to advertise themselves: lines naming a
// web address, or asking to bookmark, remember or reload the site.
std::vector<std::string> DropWatermarkLines(const std::vector<std::string>& lines);

// The lines as text, CR LF between them.
UString JoinLines(const std::vector<std::string>& lines);

}  // namespace bv
