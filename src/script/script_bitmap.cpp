/*
 * Wraps a cairo RGB24 image surface as a bitmap for scripts: it loads BMP or JPEG files through
 * GdkPixbuf, draws styled text with Pango, reads single pixels and writes the picture out as an
 * uncompressed 24-bit BMP. Every method reads size and pixels from surface_, which only Reset
 * replaces, falling back to a 0×0 surface when cairo rejects the requested size. Drawing text runs
 * through ApplyStyle for the font, FitLayout to cut the text to the bitmap's width, and PlaceText
 * for the origin.
 */
#include "script/script_bitmap.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "script/text_placement.h"
#include "text/text_case.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

// Files bigger than this are not read as pictures.
constexpr std::uintmax_t kMaxPictureFileSize = 256u << 20;
// Text beyond this many code units cannot fit any bitmap cairo makes (32767 pixels wide).
constexpr size_t kMaxDrawnText = 32768;

// Drops the GObject reference with g_object_unref when the pointer leaves scope; used for the
// loader, the pixbuf and each layout.
template <class T>
struct GObjectDeleter {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct AttrListDeleter {
  void operator()(PangoAttrList* a) const { pango_attr_list_unref(a); }
};

// Lone surrogates become U+FFFD so that Pango always gets valid UTF-8.
std::string ValidUtf8(UStringView text) {
  UString clean(text);
  for (size_t i = 0; i < clean.size(); ++i) {
    const char16_t c = clean[i];
    // A high surrogate followed by a low one is kept and both are skipped. A lone low surrogate,
    // or a high one at the end or before a non-low unit, is replaced.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 &&
        clean[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      clean[i] = 0xFFFD;
    }
  }
  return TextToUtf8(clean);
}

GdkPixbuf* LoadPixbuf(const std::string& bytes, const char* type) {
  GError* error = nullptr;
  // The loader is fixed to the type Load chose from the file's first bytes, so data of another
  // format fails instead of being read.
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(type, &error));
  if (!loader) {
    g_clear_error(&error);
    return nullptr;
  }
  const bool written = gdk_pixbuf_loader_write(
      loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  g_clear_error(&error);
  // Close runs even after a failed write so that the loader is finished before it is released. The
  // error is cleared after each call so the same GError pointer can be reused.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), &error);
  g_clear_error(&error);
  if (!written || !closed) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The pixbuf belongs to the loader, so it gets its own reference to outlive the loader; the
  // caller owns that reference.
  if (pixbuf) g_object_ref(pixbuf);
  return pixbuf;
}

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "#RRGGBB" or "#RGB" as 0xRRGGBB; black for anything else.
uint32_t ParseColor(UStringView text) {
  if (!text.empty() && text[0] == u'#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 3) return 0;
  uint32_t rgb = 0;
  for (char16_t c : text) {
    const int h = Hex(c);
    if (h < 0) return 0;
    rgb = (rgb << 4) | static_cast<uint32_t>(h);
    // A three-digit form shifts each digit in twice: "#1a3" gives 0x11AA33. Five digits, or any
    // non-hex digit, gives 0.
    if (text.size() == 3) rgb = (rgb << 4) | static_cast<uint32_t>(h);
  }
  return rgb;
}

// The first of the ";"-separated names that is an installed font family.
std::string InstalledFont(UStringView names) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  std::string found;
  size_t start = 0;
  // The `<=` lets a final empty piece be reached; empty names such as the middle of "A;;B" are
  // skipped by the inner loop.
  while (found.empty() && start <= names.size()) {
    size_t end = names.find(u';', start);
    if (end == UStringView::npos) end = names.size();
    const UStringView name = names.substr(start, end - start);
    for (int i = 0; i < count && !name.empty(); ++i) {
      const UString family = Utf8ToText(pango_font_family_get_name(families[i]));
      // The outer loop stops after the first name that matched any family, so earlier names take
      // priority over later ones.
      if (SameText(family, name)) found = TextToUtf8(family);
    }
    start = end + 1;
  }
  // Only the array is freed; the family objects belong to the font map.
  g_free(families);
  return found.empty() ? std::string("ms sans serif") : found;
}

void ApplyStyle(PangoLayout* layout, const TextStyle& style) {
  std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> font(pango_font_description_new());
  pango_font_description_set_family(font.get(), InstalledFont(style.fontNames).c_str());
  // Points at 96 dots an inch, as desktop fonts are sized; a negative size is in pixels.
  double pixels = style.size > 0 ? style.size * 96.0 / 72.0 : style.size < 0 ? -style.size : 16.0;
  pixels = std::min(pixels, 4000.0);
  pango_font_description_set_absolute_size(font.get(), pixels * PANGO_SCALE);
  // Commas around the list make each flag match whole: "B,i" becomes ",b,i," and sets bold and
  // italic, while "bold" sets nothing.
  const UString flags = u"," + AsciiLower(style.style) + u",";
  if (flags.find(u",b,") != UString::npos)
    pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
  if (flags.find(u",i,") != UString::npos)
    pango_font_description_set_style(font.get(), PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout, font.get());
  std::unique_ptr<PangoAttrList, AttrListDeleter> attrs(pango_attr_list_new());
  if (flags.find(u",u,") != UString::npos)
    pango_attr_list_insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (flags.find(u",s,") != UString::npos)
    pango_attr_list_insert(attrs.get(), pango_attr_strikethrough_new(TRUE));
  // The layout takes its own reference to the list, so releasing ours at scope end leaves the
  // attributes in place.
  pango_layout_set_attributes(layout, attrs.get());
}

void SetText(PangoLayout* layout, UStringView text, int& width, int& height) {
  const std::string utf8 = ValidUtf8(text);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_get_pixel_size(layout, &width, &height);
}

// The longest start of `text` (never half a surrogate pair) that is at most `limit` wide.
size_t FittingLength(PangoLayout* layout, UStringView text, int limit) {
  // Lengths before a low surrogate are left out so that a cut never splits a pair.
  std::vector<size_t> cuts;  // every length that ends on a whole character
  for (size_t i = 1; i <= text.size(); ++i)
    if (i == text.size() || text[i] < 0xDC00 || text[i] > 0xDFFF) cuts.push_back(i);
  size_t low = 0;  // cuts[low - 1] fits (0: nothing does)
  size_t high = cuts.size();
  int w = 0;
  int h = 0;
  while (low < high) {
    // For "abcd" where only "ab" fits, cuts are 1..4: mid 2 fits (low 2), mid 3 is too wide (high
    // 2), and the result is 2. Rounding mid up keeps each step moving.
    const size_t mid = low + (high - low + 1) / 2;
    SetText(layout, text.substr(0, cuts[mid - 1]), w, h);
    if (w <= limit) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low == 0 ? 0 : cuts[low - 1];
}

}  // namespace

ScriptBitmap::ScriptBitmap() {
  // Starts with a 0×0 surface so that Width, Height and the drawing calls have a surface to work
  // on.
  Reset(0, 0);
}

ScriptBitmap::~ScriptBitmap() {
  cairo_surface_destroy(surface_);
}

void ScriptBitmap::Reset(int width, int height) {
  // Any earlier picture is discarded; cairo clears a new image surface to zeros, which is black.
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // A size cairo cannot make, such as a negative or too large one, leaves an error surface, which
  // is replaced with a 0×0 one.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 0, 0);
  }
}

int ScriptBitmap::Width() const {
  return cairo_image_surface_get_width(surface_);
}

int ScriptBitmap::Height() const {
  return cairo_image_surface_get_height(surface_);
}

bool ScriptBitmap::Load(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  // Fewer than two bytes cannot hold the signature, and files over the cap are refused before any
  // reading.
  if (ec || size < 2 || size > kMaxPictureFileSize) return false;
  std::ifstream stream(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  const char* type = nullptr;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') type = "bmp";
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8)
    type = "jpeg";
  if (!type) return false;
  GObjectPtr<GdkPixbuf> pixbuf(LoadPixbuf(bytes, type));
  if (!pixbuf) return false;
  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  // Only 8-bit samples with at least three channels are copied; a fourth channel is stepped over
  // by `channels` and dropped.
  if (gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || channels < 3) return false;
  Reset(width, height);
  // Reset falls back to 0×0 on failure, which shows up here as a size mismatch.
  if (Width() != width || Height() != height) return false;  // too big for a bitmap
  const int inStride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf.get());
  // Flush before writing straight into the pixel memory and mark_dirty afterwards, so cairo and
  // the direct writes stay in step.
  cairo_surface_flush(surface_);
  unsigned char* out = cairo_image_surface_get_data(surface_);
  const int outStride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height; ++y) {
    const guchar* src = in + static_cast<size_t>(y) * inStride;
    // The two images have their own row strides, so each row is addressed separately. Each RGB24
    // pixel is one native 32-bit word, 0x00RRGGBB.
    auto* dst = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < width; ++x, src += channels)
      dst[x] = (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
  }
  cairo_surface_mark_dirty(surface_);
  return true;
}

namespace {

// The layout holding the part of `text` that fits a bitmap `width` wide (when wider than 1).
UStringView FitLayout(PangoLayout* layout, UStringView text, int width, int& textWidth,
                      int& textHeight) {
  // Very long text is cut before it is measured at all.
  if (text.size() > kMaxDrawnText) text = text.substr(0, kMaxDrawnText);
  SetText(layout, text, textWidth, textHeight);
  // A bitmap 0 or 1 pixel wide never cuts text. Otherwise the text is cut to the widest prefix and
  // measured again, so textWidth and textHeight describe what will be drawn.
  if (width > 1 && textWidth > width) {
    text = text.substr(0, FittingLength(layout, text, width));
    SetText(layout, text, textWidth, textHeight);
  }
  return text;
}

}  // namespace

UString ScriptBitmap::FittedText(UStringView text, const TextStyle& style) const {
  // Builds a separate context and layout with the same style and fitting as DrawText, so the
  // returned text is what DrawText would show.
  std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface_));
  GObjectPtr<PangoLayout> layout(pango_cairo_create_layout(cr.get()));
  ApplyStyle(layout.get(), style);
  int w = 0;
  int h = 0;
  return UString(FitLayout(layout.get(), text, Width(), w, h));
}

bool ScriptBitmap::DrawText(UStringView text, UStringView alignOrXY, const TextStyle& style) {
  std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface_));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  GObjectPtr<PangoLayout> layout(pango_cairo_create_layout(cr.get()));
  ApplyStyle(layout.get(), style);
  int textWidth = 0;
  int textHeight = 0;
  // The returned view is not needed; the layout already holds the fitted text.
  FitLayout(layout.get(), text, Width(), textWidth, textHeight);
  const TextOrigin at = PlaceText(alignOrXY, Width(), Height(), textWidth, textHeight);
  // An unreadable color draws in black.
  const uint32_t rgb = ParseColor(style.color);
  cairo_set_source_rgb(cr.get(), ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
  cairo_move_to(cr.get(), at.x, at.y);
  pango_cairo_show_layout(cr.get(), layout.get());
  // The flush lets Pixel and EncodeBmp, which read the memory directly, see the drawn text.
  cairo_surface_flush(surface_);
  return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
}

uint32_t ScriptBitmap::Pixel(int x, int y) const {
  // A point outside the bitmap gives 0, the same value as a black pixel.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xFFFFFF;
}

std::string ScriptBitmap::EncodeBmp() const {
  const uint32_t width = static_cast<uint32_t>(Width());
  const uint32_t height = static_cast<uint32_t>(Height());
  // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to 16.
  const uint32_t rowBytes = (width * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * height;
  std::string bmp;
  bmp.reserve(54 + imageBytes);
  auto put16 = [&bmp](uint32_t v) {
    bmp += static_cast<char>(v & 0xFF);
    bmp += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  bmp += "BM";
  // The total file size is 54 header bytes (a 14-byte file header plus the 40-byte info header)
  // plus the pixel rows.
  put32(54 + imageBytes);
  put32(0);
  put32(54);
  put32(40);  // BITMAPINFOHEADER
  put32(width);
  put32(height);  // positive: rows from the bottom up
  put16(1);
  put16(24);
  put32(0);  // no compression
  put32(imageBytes);
  put32(3780);  // 96 dots an inch, in dots a metre
  put32(3780);
  put32(0);
  put32(0);
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface_));
  // Counts down from height-1, so the first row stored is the bitmap's bottom row, as a positive
  // height requires.
  for (uint32_t row = height; row-- > 0;) {
    const size_t start = bmp.size();
    const auto* pixels = reinterpret_cast<const uint32_t*>(data + row * stride);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t rgb = pixels[x];
      // Bytes are written in blue, green, red order.
      bmp += static_cast<char>(rgb & 0xFF);
      bmp += static_cast<char>((rgb >> 8) & 0xFF);
      bmp += static_cast<char>((rgb >> 16) & 0xFF);
    }
    // Zero bytes fill the row up to rowBytes.
    bmp.append(rowBytes - (bmp.size() - start), '\0');
  }
  return bmp;
}

bool ScriptBitmap::SaveBmp(const fs::path& file) const {
  std::error_code ec;
  // Missing folders are created; errors from this step are not checked, and the result depends
  // only on the write below.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  const std::string bytes = EncodeBmp();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // False when the file could not be opened or written.
  return static_cast<bool>(out.flush());
}

}  // namespace bv
