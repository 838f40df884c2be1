// Base64 (standard alphabet, "=" padding, no line breaks) on byte strings and on streams.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace bv {

std::string base64encode(std::string_view bytes);

// Reads whole groups of four characters only. It never fails: a character outside the alphabet
// (a line break too) is not skipped but garbles its group, and "=" ends the decoding.
std::string base64decode(std::string_view text);

// Encodes the source from its current position to its end; unpadded output has no "=". Returns
// the number of characters written, 0 when the target fails.
std::int64_t Base64EncodeStream(std::istream& source, std::ostream& target, bool padded);

// Decodes in blocks of 65,536 bytes: line breaks are skipped and any other character outside
// the alphabet ("=" too) ends the decoding of its block. Returns the number of bytes written.
std::int64_t Base64DecodeStream(std::istream& source, std::ostream& target);

// Base64 of a file's bytes, padded; empty when it cannot be read.
std::string base64encodefile(const std::filesystem::path& path);
// Decodes `text` with the stream decoder into the file (created or replaced); returns the file's
// size afterwards, -1 when it cannot be written.
std::int64_t base64decodefile(const std::filesystem::path& path, std::string_view text);
// Decodes `text` and writes the bytes to the file (created or replaced); false on any error.
bool base64decodeToFile(std::string_view text, const std::filesystem::path& path);

}  // namespace bv
