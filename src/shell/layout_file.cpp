/*
 * Reads layout text into layer lines, runs each line's statements in the script interpreter to get
 * the layer's attributes, and turns a layer's URL into the address its view loads. Parsing is
 * plain string work; RunLayerStatements declares the known globals, runs the code and reads them
 * back; ResolveLayerUrl and then LayerAddress take the URL text to a file path and then to an
 * address. Errors in the statements come back as text for the user, with an empty result.
 */
#include "shell/layout_file.h"

#include <filesystem>

#include "base/ascii_text.h"
#include "engine/convert.h"
#include "engine/interpreter.h"
#include "text/split.h"
#include "text/url_resolve.h"

namespace bv::shell {

namespace {

// The globals read back after a run; each is declared beforehand as an unset Variant.
constexpr const char16_t* kLayerVariables[] = {u"ALIGN",     u"STATE",    u"WIDTH",     u"HEIGHT",
                                               u"MINHEIGHT", u"MINWIDTH", u"MAXHEIGHT", u"MAXWIDTH",
                                               u"URL",       u"NAME",     u"MAXABLE"};

// For example " top || Menu : WIDTH=100 " gives parent "top", name "Menu" and statements "
// WIDTH=100 "; the statements are not trimmed and the parent's name is not checked.
std::optional<LayoutLine> ParseLine(UStringView line) {
  const UString trimmed = TrimText(line);
  if (trimmed.empty() || trimmed.front() == u'#') return std::nullopt;
  LayoutLine layer;
  UStringView rest = trimmed;
  if (const size_t bar = rest.find(u"||"); bar != UStringView::npos) {
    layer.parent = TrimText(rest.substr(0, bar));
    rest = rest.substr(bar + 2);
    // A second "||" or an empty parent rejects the whole line.
    if (rest.find(u"||") != UStringView::npos || layer.parent.empty()) return std::nullopt;
  }
  // The first colon splits, so the statements may hold further colons.
  const size_t colon = rest.find(u':');
  if (colon == UStringView::npos) return std::nullopt;
  layer.name = TrimText(rest.substr(0, colon));
  layer.statements = UString(rest.substr(colon + 1));
  if (!IsComponentName(layer.name)) return std::nullopt;
  return layer;
}

// Case and surrounding spaces are ignored; unknown text, or an unset ALIGN, gives kNone, a
// floating layer.
LayerAlign AlignFromText(UStringView text) {
  const UString lower = AsciiLower(TrimText(text));
  if (lower == u"client") return LayerAlign::kClient;
  if (lower == u"top") return LayerAlign::kTop;
  if (lower == u"left") return LayerAlign::kLeft;
  if (lower == u"bottom") return LayerAlign::kBottom;
  if (lower == u"right") return LayerAlign::kRight;
  return LayerAlign::kNone;
}

bool FileExists(UStringView path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(TextToUtf8(path)), ec);
}

// Keeps the trailing separator, so "a/b/c.lay" gives "a/b/"; a path without any separator gives
// empty.
UString FolderOf(UStringView path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == UStringView::npos ? UString() : UString(path.substr(0, slash + 1));
}

// Only a path starting with "/" counts, so URLs and other addresses pass through as not files.
bool IsAbsoluteFilePath(UStringView path) {
  return !path.empty() && path.front() == u'/';
}

}  // namespace

bool IsComponentName(UStringView name) {
  // Only ASCII letters, digits and "_" pass; any other character rejects the name.
  if (name.empty() || IsAsciiDigit(name.front())) return false;
  for (char16_t c : name)
    if (!IsAsciiWordChar(c)) return false;
  return true;
}

std::vector<LayoutLine> ParseLayoutText(UStringView text) {
  std::vector<LayoutLine> layers;
  for (const UString& line : SplitLines(text))
    if (std::optional<LayoutLine> layer = ParseLine(line)) layers.push_back(std::move(*layer));
  return layers;
}

std::optional<LayerAttributes> RunLayerStatements(UStringView statements, UStringView layoutPath,
                                                  UString& error) {
  script::Interpreter script;
  // Our JavaScript wants names declared: the layer's variables are there, unset, beforehand.
  for (const char16_t* name : kLayerVariables)
    script.AddVariable(name, u"Variant", script::Value());
  // The engine needs the language line first; the ";" added at the end closes a last statement
  // written without one.
  const UString source = u"#language JS\r\n" + UString(statements) + u";\r\n";
  script.SetSource(source);
  if (!script.Run()) {
    // The message holds the whole source, the error position and text, and the layout path.
    error = source + u"\r\n" + script.ErrorPos() + u" " + script.ErrorMessage() + u"\r\n" +
            u"LayoutFile is parseError,Please ReCheck it:" + UString(layoutPath);
    return std::nullopt;
  }
  LayerAttributes layer;
  auto isSet = [&](UStringView name) {
    const script::Value value = script.GetVariable(name);
    return !value.IsEmpty() && !value.IsNull();
  };
  auto text = [&](UStringView name) { return script::ToText(script.GetVariable(name)); };
  // Unset or null gives 0 and leaves *set false, so an explicit WIDTH=0 gives width 0 with
  // widthSet true.
  auto number = [&](UStringView name, bool* set = nullptr) {
    if (!isSet(name)) return 0;
    if (set) *set = true;
    return script::ToInt32(script.GetVariable(name));
  };
  layer.align = AlignFromText(text(u"ALIGN"));
  layer.state = TrimText(text(u"STATE"));
  // Upper-cased so that "max" and "Max" match "MAX".
  for (char16_t& c : layer.state)
    c = AsciiUpperChar(c);
  layer.width = number(u"WIDTH", &layer.widthSet);
  layer.height = number(u"HEIGHT", &layer.heightSet);
  layer.minWidth = number(u"MINWIDTH");
  layer.minHeight = number(u"MINHEIGHT");
  layer.maxWidth = number(u"MAXWIDTH");
  layer.maxHeight = number(u"MAXHEIGHT");
  layer.url = text(u"URL");
  layer.name = text(u"NAME");
  // An unset MAXABLE keeps the default true; any nonzero number means true.
  if (isSet(u"MAXABLE")) layer.maxable = number(u"MAXABLE") != 0;
  return layer;
}

UString ResolveLayerUrl(UStringView url, UStringView layoutPath) {
  if (TrimText(url).empty()) return UString();
  // The layout path is made absolute first, so a relative one still yields a usable folder.
  const UString layoutFolder = FolderOf(abspath(u"", layoutPath, true));
  UString resolved = abspath(layoutFolder, url, true);
  // Results that are not files, and files that exist, are returned as they are.
  if (!IsAbsoluteFilePath(resolved) || FileExists(resolved)) return resolved;
  // app/<folder>/layout/<file>: the app's folder is two levels above the file.
  const UString appFolder = abspath(layoutFolder, u"../", true);
  resolved = abspath(appFolder, url, true);
  if (FileExists(resolved)) return resolved;
  // The last candidate is returned whether or not it exists.
  return abspath(appFolder + u"view/", url, true);
}

UString LayerAddress(UStringView resolvedUrl, UStringView installFolder) {
  if (!IsAbsoluteFilePath(resolvedUrl)) return UString(resolvedUrl);
  UString folder(installFolder);
  // The slash keeps "/opt/bv" from matching "/opt/bv2/..."; install "/opt/bv" with
  // "/opt/bv/app/x.html" gives "bv:/app/x.html".
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  if (!folder.empty() && resolvedUrl.starts_with(folder))
    return u"bv:/" + UString(resolvedUrl.substr(folder.size()));
  return u"file://" + UString(resolvedUrl);
}

UString LayoutMissingText(UStringView layoutPath) {
  return u"LayoutFile(" + UString(layoutPath) + u") is Not Exists!";
}

}  // namespace bv::shell
