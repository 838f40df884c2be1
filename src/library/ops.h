// The operations behind the library's functions, filed by upper-case name. Each file of the
// library adds its own operations to the map.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/host.h"
#include "engine/interpreter.h"

namespace bv::library {

// `unit` is the global unit the library was registered on (where app variables live).
using Op = script::Value (*)(script::HostCall& call, script::Interpreter& unit);
using OpMap = std::unordered_map<std::u16string, Op>;

void AddTextOps(OpMap& ops);
void AddEncodingOps(OpMap& ops);
void AddAddressOps(OpMap& ops);
void AddEncodedFileOps(OpMap& ops);
void AddScriptOps(OpMap& ops);
void AddSystemOps(OpMap& ops);
void AddTextFileOps(OpMap& ops);
void AddFileOps(OpMap& ops);
void AddFileNameOps(OpMap& ops);
void AddFolderOps(OpMap& ops);
void AddIniOps(OpMap& ops);
void AddProcessOps(OpMap& ops);
void AddArrayOps(OpMap& ops);

// Modules whose functions are rows of {declaration text, handler} (library/function_rows.h).
void RegisterZipFunctions(script::Interpreter& unit);

}  // namespace bv::library
