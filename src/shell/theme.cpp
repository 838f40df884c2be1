/*
 * Loads a theme folder's skin.ini into ordered settings. It fills in defaults for caption colour,
 * button spacing and background, and resolves the background to a full path, falling back to the
 * default theme's files. Button pictures and the background are loaded on first use and cached in
 * pictures_, which LoadTheme clears. CurrentTheme builds one process-wide theme on its first call,
 * marks it as the publishing theme and creates it. Each LoadTheme on that theme copies its page
 * values under a mutex, so CurrentThemeValues can read them from any thread.
 */
#include "shell/theme.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <charconv>
#include <filesystem>
#include <mutex>

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "browser/file_text.h"
#include "library/cfg_file.h"
#include "text/app_path.h"
#include "text/html_color.h"
#include "text/split.h"

namespace bv::shell {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kDefaultTheme[] = u"default";
constexpr char16_t kBackgroundKey[] = u"*background";  // no button name has a "*"

fs::path PathOf(UStringView text) {
  return fs::path(TextToUtf8(text));
}

bool IsFile(UStringView path) {
  std::error_code ec;
  // An empty path is rejected before touching the file system, and an error from the check counts
  // as not a file.
  return !path.empty() && fs::is_regular_file(PathOf(path), ec);
}

// The file in the folder (ending with "/"), its name matched ignoring case when the exact one is
// missing; "" when there is none.
UString FindInFolder(const UString& folder, UStringView file) {
  const UString exact = folder + UString(file);
  if (IsFile(exact)) return exact;
  const UString wanted = AsciiLower(file);
  std::error_code ec;
  // An iteration error ends the search quietly with the "" result.
  for (fs::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const UString name = Utf8ToText(it->path().filename().string());
    if (AsciiLower(name) == wanted && IsFile(folder + name)) return folder + name;
  }
  return {};
}

// A name that stays one folder below Theme/.
bool IsPlainName(UStringView name) {
  // Rejects names that would leave Theme/ or name it, such as ".." or "a/b"; LoadTheme then uses
  // the default theme.
  return !name.empty() && name != u"." && name != u".." && name.find(u'/') == UStringView::npos &&
         name.find(u'\\') == UStringView::npos;
}

int NumberOr(UStringView text, int fallback) {
  const std::string digits = TextToUtf8(TrimText(text));
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Only a fully numeric trimmed text counts: " 12 " gives 12, while "12px" or "" gives the
  // fallback.
  return ec == std::errc() && end == digits.data() + digits.size() ? value : fallback;
}

// Case-insensitive lookup; an absent key and an empty value both give "".
UString SettingOf(const std::vector<std::pair<UString, UString>>& settings, UStringView key) {
  for (const auto& [name, value] : settings)
    if (EqualsAsciiNoCase(name, key)) return value;
  return {};
}

// Replaces the first key that matches ignoring case, keeping its position and its original
// spelling; otherwise appends.
void PutSetting(std::vector<std::pair<UString, UString>>& settings, UStringView key,
                UString value) {
  for (auto& [name, old] : settings)
    if (EqualsAsciiNoCase(name, key)) {
      old = std::move(value);
      return;
    }
  settings.emplace_back(UString(key), std::move(value));
}

// The theme whose values bv: pages see.
const TBvTheme* publishingTheme = nullptr;

std::mutex& PageValuesMutex() {
  static std::mutex mutex;
  return mutex;
}

ThemeValues& PublishedValues() {
  static ThemeValues values;
  return values;
}

}  // namespace

std::vector<std::pair<UString, UString>> ParseSkinIni(UStringView text) {
  std::vector<std::pair<UString, UString>> settings;
  for (const UString& line : SplitLines(text)) {
    const size_t equals = line.find(u'=');
    // A line without "=" becomes a key with an empty value. The value is not trimmed: "BUTTONSPACE
    // = 7" stores " 7", which NumberOr trims later.
    const UString key = TrimText(UStringView(line).substr(0, equals));
    if (key.empty() || key.front() == u'#') continue;
    PutSetting(settings, key, equals == UString::npos ? UString() : line.substr(equals + 1));
  }
  return settings;
}

ThemePicture::~ThemePicture() {
  if (pixbuf_) g_object_unref(pixbuf_);
}

// Releases the held pixbuf before taking the other's, so each reference is dropped once;
// self-assignment changes nothing.
ThemePicture& ThemePicture::operator=(ThemePicture&& other) noexcept {
  if (this != &other) {
    if (pixbuf_) g_object_unref(pixbuf_);
    pixbuf_ = std::exchange(other.pixbuf_, nullptr);
  }
  return *this;
}

int ThemePicture::Width() const {
  return pixbuf_ ? gdk_pixbuf_get_width(pixbuf_) : 0;
}

int ThemePicture::Height() const {
  return pixbuf_ ? gdk_pixbuf_get_height(pixbuf_) : 0;
}

TBvTheme::TBvTheme(UString programFolder, library::TMainApp& registry)
    : programFolder_(std::move(programFolder)), registry_(registry) {}

void TBvTheme::Create() {
  // The name is mirrored into the registry before loading, so LoadTheme finds no difference and
  // writes nothing back to the ini file.
  const UString name = library::CfgValue(registry_.IniPath(), library::kThemeKey, kDefaultTheme);
  registry_.SetValue(library::kThemeKey, name);
  LoadTheme(name);
}

void TBvTheme::LoadTheme(UStringView name) {
  const UString wanted = programFolder_ + u"Theme/" + UString(name) + u"/";
  std::error_code ec;
  if (IsPlainName(name) && fs::is_directory(PathOf(wanted), ec)) {
    folder_ = wanted;
    name_ = UString(name);
  } else {
    folder_ = programFolder_ + u"Theme/" + kDefaultTheme + u"/";
    name_ = kDefaultTheme;
  }

  // Cleared first so that a missing or unreadable skin.ini leaves only the defaults below.
  settings_.clear();
  std::string bytes;
  if (const UString ini = ThemeFile(u"skin.ini"); ReadWholeFile(PathOf(ini), bytes))
    settings_ = ParseSkinIni(DecodeFileText(bytes).text);

  // A default is filled in only when the key is absent or its value is empty.
  if (SettingOf(settings_, u"CAPTIONCOLOR").empty())
    PutSetting(settings_, u"CAPTIONCOLOR", u"#000000");
  if (SettingOf(settings_, u"BUTTONSPACE").empty()) PutSetting(settings_, u"BUTTONSPACE", u"5");
  if (SettingOf(settings_, u"BACKGROUND").empty())
    PutSetting(settings_, u"BACKGROUND", u"background.jpg");

  // An absolute path as written, else the theme's file, else the default theme's background.
  const UString background = BackslashesToSlashes(SettingOf(settings_, u"BACKGROUND"));
  // Only a path starting with "/" that names an existing file is taken as written; a name like
  // "bg.jpg" is looked up in the theme folder ignoring case.
  backgroundPath_ = background.starts_with(u"/") && IsFile(background) ? background : UString();
  if (backgroundPath_.empty()) backgroundPath_ = FindInFolder(folder_, background);
  if (backgroundPath_.empty())
    backgroundPath_ = programFolder_ + u"Theme/" + kDefaultTheme + u"/background.jpg";
  // The resolved path replaces the setting, so pages reading BACKGROUND get the full path.
  PutSetting(settings_, u"BACKGROUND", backgroundPath_);

  buttonSpace_ = NumberOr(SettingOf(settings_, u"BUTTONSPACE"), 5);
  buttonTop_ = NumberOr(SettingOf(settings_, u"BUTTONTOP"), 0);
  captionColor_ = ParseHtmlColor(SettingOf(settings_, u"CAPTIONCOLOR"));
  // Cached pictures came from the previous folder, so they are dropped.
  pictures_.clear();

  // The requested name is what gets saved, even when the default folder was loaded in its place.
  if (UString(name) != registry_.GetValue(library::kThemeKey)) {
    library::CfgValue(registry_.IniPath(), library::kThemeKey, name, true);
    registry_.SetValue(library::kThemeKey, UString(name));
  }
  // Only the process theme from CurrentTheme publishes; any other TBvTheme leaves the shared copy
  // alone.
  if (this == publishingTheme) {
    std::lock_guard lock(PageValuesMutex());
    PublishedValues() = PageValues();
  }
}

UString TBvTheme::ThemeFile(UStringView file) const {
  if (UString found = FindInFolder(folder_, file); !found.empty()) return found;
  const UString fallback = programFolder_ + u"Theme/" + kDefaultTheme + u"/";
  if (UString found = FindInFolder(fallback, file); !found.empty()) return found;
  // When neither folder has the file, the default-theme path is returned anyway, so callers check
  // that it exists, as ButtonPicture does.
  return fallback + UString(file);
}

ThemeValues TBvTheme::PageValues() const {
  return ThemeValues{name_, settings_, backgroundPath_};
}

GdkPixbuf* TBvTheme::ButtonPicture(UStringView name) {
  UString key;
  // Dots are dropped and ASCII letters lowered: "imax.Active" gives the key "imaxactive" and the
  // file "imaxactive.png".
  for (char16_t c : name)
    if (c != u'.') key += AsciiLowerChar(c);
  if (auto it = pictures_.find(key); it != pictures_.end()) return it->second.get();
  const UString file = ThemeFile(key + u".png");
  GdkPixbuf* pixbuf =
      IsFile(file) ? gdk_pixbuf_new_from_file(TextToUtf8(file).c_str(), nullptr) : nullptr;
  // A missing or unreadable picture is cached as nullptr too, so it is not looked for again until
  // the next LoadTheme.
  return pictures_.emplace(key, ThemePicture(pixbuf)).first->second.get();
}

GdkPixbuf* TBvTheme::Background() {
  if (auto it = pictures_.find(kBackgroundKey); it != pictures_.end()) return it->second.get();
  // No existence check here: a failed load caches nullptr, which callers receive.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(TextToUtf8(backgroundPath_).c_str(), nullptr);
  return pictures_.emplace(kBackgroundKey, ThemePicture(pixbuf)).first->second.get();
}

std::optional<CaptionRect> TBvTheme::ButtonRect(int index, int windowWidth) {
  if (index < 0 || index >= kCaptionButtonCount) return std::nullopt;
  GdkPixbuf* own = ButtonPicture(kCaptionButtons[index]);
  if (!own) return std::nullopt;
  // The maximise slot is as wide as imax whether imax or irestore is drawn.
  int widths = 0;
  // Sums the widths of this button and of every button to its right (earlier in kCaptionButtons)
  // that has a picture.
  for (int i = 0; i <= index; ++i)
    if (GdkPixbuf* picture = ButtonPicture(kCaptionButtons[i]))
      widths += gdk_pixbuf_get_width(picture);
  // Laid out from the right edge with buttonSpace_ before each slot. With space 5, width 800, and
  // iclose and imax each 20 wide, imax (index 1) gets left = 800 - 2*5 - 40 = 750 and right 770.
  const int left = windowWidth - (index + 1) * buttonSpace_ - widths;
  return CaptionRect{left, 3, left + gdk_pixbuf_get_width(own), gdk_pixbuf_get_height(own) + 3};
}

TBvTheme& CurrentTheme() {
  static TBvTheme theme(AppPath(), library::MainApp());
  // Runs once, on the first call, as a static initialiser. publishingTheme is set before Create,
  // so Create's LoadTheme publishes the values.
  static const bool created = (publishingTheme = &theme, theme.Create(), true);
  (void)created;
  return theme;
}

ThemeValues CurrentThemeValues() {
  // Makes sure the theme exists and has published its values before they are copied.
  CurrentTheme();
  std::lock_guard lock(PageValuesMutex());
  return PublishedValues();
}

}  // namespace bv::shell
