// Character references of HTML text and attribute values, decoded to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace bv {

// Appends `text` to `out` with "&amp;", "&#20320;", "&#x4f60;" and the common named references
// decoded. Unknown names and broken references stay as written.
void AppendDecodedHtml(std::string_view text, std::string& out);

}  // namespace bv
