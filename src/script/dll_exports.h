// getDllMethod: the names a library file exports, read by our own small reader of ELF shared
// objects (the dynamic symbol table) and PE files (the export directory). Every offset and
// count is checked against the file before use; a damaged or foreign file gives no names.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/function_rows.h"

namespace bv {

class TDoScript;

// The exported names in the order the file lists them.
std::vector<std::string> ExportNames(std::string_view image);

extern const std::span<const script::FunctionRow<TDoScript>> kLibraryExportFunctions;

}  // namespace bv
