// A picture of a script (popen ... pclose): an RGB bitmap that loads BMP and JPEG files, takes
// text drawn with Pango, and saves itself as a 24-bit BMP file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "text/ustring.h"

typedef struct _cairo_surface cairo_surface_t;

namespace bv {

struct TextStyle {
  UString color = u"#000000";  // "#RRGGBB" or "#RGB"; anything else is black
  int size = 12;               // points (at 96 dots an inch); below 0: pixels
  UString style;               // "b,i,u,s" in any combination
  UString fontNames;           // ";"-separated; the first installed one is used
};

class ScriptBitmap {
 public:
  ScriptBitmap();  // empty: 0 x 0
  ~ScriptBitmap();
  ScriptBitmap(const ScriptBitmap&) = delete;
  ScriptBitmap& operator=(const ScriptBitmap&) = delete;

  int Width() const;
  int Height() const;
  // Loads a BMP ("BM") or JPEG (FF D8) file; any other file, or one that does not load, leaves
  // the bitmap empty. False when nothing was loaded.
  bool Load(const std::filesystem::path& file);
  // Draws the text without background; the text is cut from its end until it fits the width.
  bool DrawText(UStringView text, UStringView alignOrXY, const TextStyle& style);
  // The part of `text` DrawText draws: cut from its end until it fits a bitmap wider than 1.
  UString FittedText(UStringView text, const TextStyle& style) const;
  // A 24-bit BMP file, whatever the file's extension; the folder is created when missing.
  bool SaveBmp(const std::filesystem::path& file) const;
  // The bitmap as the bytes of a 24-bit BMP file.
  std::string EncodeBmp() const;
  // 0xRRGGBB of one pixel (0 outside the bitmap).
  uint32_t Pixel(int x, int y) const;

 private:
  void Reset(int width, int height);
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace bv
