// Script files on disk: plain text, or ".dst" containers (gzip of a version tag, a key and the
// scrambled intermediate form).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/ustring.h"

namespace bv {

// XOR of every character with the key's characters in turn, then code page 936 and Base64.
std::string Scramble(UStringView text, UStringView key);
UString Unscramble(std::string_view payload, UStringView key);

// The script text of a file: a container's intermediate form, or the plain text (UTF-8, else the
// system code page; trimmed; without a byte-order mark). A container that does not decompress, or
// does not unscramble to a valid intermediate form, gives "" and, through `damage`, a message
// that names the file; its bytes are never taken for a script.
UString ReadScriptFile(const std::filesystem::path& path, UString* damage = nullptr);

// The uncompressed content of a container of version 1, 2 or 3 for the intermediate form S;
// empty for other versions. `timeOfDay` only matters for version 3.
UString BuildContainerText(UStringView intermediate, int version, UStringView timeOfDay);

// Compiles one source text into its intermediate form; throws std::runtime_error with the
// message to report.
using ScriptCompiler =
    std::function<UString(const std::filesystem::path& source, UStringView text)>;

// Compiles `source` into a container at `target` unless the target is at least as new. The
// container is written to a temporary file that replaces the target only when it is whole, so a
// failed write leaves no truncated container that later runs would take as up to date.
void CompileFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 int version, const ScriptCompiler& compiler);

// Every "*.dst" (any case) of a folder tree into containers in the same layout under
// `targetDir`. Throws std::runtime_error("complie dir cant same source dir" + target) when both
// are one folder, and with a message naming the folder when the source folder is missing.
void CompileDir(const std::filesystem::path& dir, const std::filesystem::path& targetDir,
                int version, const ScriptCompiler& compiler);

}  // namespace bv
