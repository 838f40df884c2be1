// The files bv: addresses name: paths below the installation folder. Nothing outside it is ever
// served, whether reached by "..", an absolute path or a link that points out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/ustring.h"

namespace bv::shell {

// The file of the installation folder `root` that the bv: address names, when it is a regular
// file inside `root` (links resolved). Query and fragment are cut off; other address forms
// ("bv:WORD:...") name no file.
std::optional<std::filesystem::path> PageFilePath(UStringView url,
                                                  const std::filesystem::path& root);

// The content provider of the bv: scheme: the named file's bytes, "" when there is none.
void PageFileContent(const UString& url, std::string& content);

}  // namespace bv::shell
