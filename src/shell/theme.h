// TBvTheme: the window's look, read from a theme folder Theme/<name>/ of the installation
// (skin.ini, the caption background and the caption's picture buttons), with Theme/default/ as
// the fallback for the folder and for every single file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/ustring.h"
#include "browser/content_path.h"
#include "library/main_app.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace bv::shell {

// skin.ini: "KEY=value" lines, keys trimmed, a key starting with "#" is a comment; a repeated
// key (ignoring case) keeps its last value. File order otherwise.
std::vector<std::pair<UString, UString>> ParseSkinIni(UStringView text);

// The caption buttons from right to left.
inline constexpr const char16_t* kCaptionButtons[] = {u"iclose", u"imax",    u"imin",
                                                      u"iskin",  u"ireport", u"ilogin"};
inline constexpr int kCaptionButtonCount = 6;

struct CaptionRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// One loaded picture, released with its owner.
class ThemePicture {
 public:
  explicit ThemePicture(GdkPixbuf* pixbuf = nullptr) : pixbuf_(pixbuf) {}
  ~ThemePicture();
  ThemePicture(ThemePicture&& other) noexcept : pixbuf_(std::exchange(other.pixbuf_, nullptr)) {}
  ThemePicture& operator=(ThemePicture&& other) noexcept;
  ThemePicture(const ThemePicture&) = delete;
  ThemePicture& operator=(const ThemePicture&) = delete;
  GdkPixbuf* get() const { return pixbuf_; }
  int Width() const;
  int Height() const;

 private:
  GdkPixbuf* pixbuf_;
};

class TBvTheme {
 public:
  // programFolder ends with "/"; the registry keeps the theme's name under THEME and knows the
  // program's ini file.
  TBvTheme(UString programFolder, library::TMainApp& registry);

  // The theme named in the ini file (default "default"), also kept as the registry value THEME.
  void Create();
  // The named theme, or the default one when it has no folder. The requested name is written
  // to the ini file when it differs from the registry value.
  void LoadTheme(UStringView name);
  // The file in the theme folder, else in the default theme (a name matched ignoring case).
  UString ThemeFile(UStringView file) const;

  const UString& Name() const { return name_; }
  const UString& Folder() const { return folder_; }
  const UString& BackgroundPath() const { return backgroundPath_; }
  std::int32_t CaptionColor() const { return captionColor_; }  // 0x00BBGGRR
  int ButtonSpace() const { return buttonSpace_; }
  int ButtonTop() const { return buttonTop_; }
  const std::vector<std::pair<UString, UString>>& Settings() const { return settings_; }
  // What bv: pages may name of this theme.
  ThemeValues PageValues() const;

  // The button's picture ("imaxActive", "irestore", ...; "." removed, case ignored), loaded once
  // per theme; nullptr when the theme has none.
  GdkPixbuf* ButtonPicture(UStringView name);
  // Where button `index` of kCaptionButtons sits in a caption of that width; nothing without
  // its picture.
  std::optional<CaptionRect> ButtonRect(int index, int windowWidth);
  // The caption background; nullptr when it cannot be read.
  GdkPixbuf* Background();

 private:
  UString programFolder_;
  library::TMainApp& registry_;
  std::map<UString, ThemePicture> pictures_;
  int buttonSpace_ = 5;
  int buttonTop_ = 0;
  std::int32_t captionColor_ = 0;
  UString backgroundPath_;
  std::vector<std::pair<UString, UString>> settings_;
  UString folder_;
  UString name_;
};

// The theme of this process, for bv: content (any thread) and the caption.
TBvTheme& CurrentTheme();
// A copy of the current theme's page values, taken under a lock.
ThemeValues CurrentThemeValues();

}  // namespace bv::shell
