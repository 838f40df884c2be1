// Errors raised while compiling or running a script. Inside the engine they travel as C++
// exceptions; the interpreter's public operations turn them into message, position and unit.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace bv::script {

struct SourcePos {
  int32_t line = 0;
  int32_t col = 0;
  uint16_t unit = 0;  // index into the script's unit names; 0 is the main text
};

class ScriptError : public std::exception {
 public:
  explicit ScriptError(std::u16string message) : message_(std::move(message)) {}
  ScriptError(std::u16string message, SourcePos pos)
      : message_(std::move(message)), pos_(pos), positioned_(true) {}

  const char* what() const noexcept override { return "script error"; }
  const std::u16string& message() const { return message_; }
  const SourcePos& pos() const { return pos_; }
  bool positioned() const { return positioned_; }
  void SetPosIfMissing(SourcePos pos) {
    if (!positioned_) {
      pos_ = pos;
      positioned_ = true;
    }
  }

 private:
  std::u16string message_;
  SourcePos pos_;
  bool positioned_ = false;
};

// Raised when the interpreter was told to terminate; scripts cannot catch it.
class ScriptTerminated : public std::exception {
 public:
  const char* what() const noexcept override { return "script terminated"; }
};

// Convenience for messages built from ASCII literals.
inline std::u16string Ascii(const char* text) {
  std::u16string out;
  for (; *text; ++text)
    out.push_back(static_cast<unsigned char>(*text));
  return out;
}

[[noreturn]] inline void ThrowError(const char* message) {
  throw ScriptError(Ascii(message));
}
[[noreturn]] inline void ThrowError(std::u16string message) {
  throw ScriptError(std::move(message));
}

}  // namespace bv::script
