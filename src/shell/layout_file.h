// Layout files: which layers an app window has, where they sit and what they show. One layer a
// line, "NAME:statements" on the window or "PARENT||NAME:statements" inside another component;
// the statements are JavaScript run by our engine, whose globals (ALIGN, WIDTH, URL, ...) shape
// the layer.
#pragma once

#include <optional>
#include <vector>

#include "base/ustring.h"

namespace bv::shell {

struct LayoutLine {
  UString parent;  // empty: the main window
  UString name;
  UString statements;
};

// The layer lines of a layout text, in order. Blank lines, "#" lines, lines without ":" after
// the name, with more than one "||" or whose name is not a component name are left out.
std::vector<LayoutLine> ParseLayoutText(UStringView text);

// Letters, digits and "_", not starting with a digit.
bool IsComponentName(UStringView name);

enum class LayerAlign { kNone, kClient, kTop, kLeft, kBottom, kRight };

// What a layer's statements set. Sizes are 0 when not set; limits of 0 mean none.
struct LayerAttributes {
  LayerAlign align = LayerAlign::kNone;
  UString state;  // "MAX", "MIN" or empty (upper case)
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
  UString url;
  UString name;
  bool maxable = true;
  bool widthSet = false;
  bool heightSet = false;
};

// Runs one line's statements; on a compile or run error, `error` gets the text the user is
// shown and the answer is empty.
std::optional<LayerAttributes> RunLayerStatements(UStringView statements, UStringView layoutPath,
                                                  UString& error);

// A layer's URL made absolute against the layout file. A file that does not exist is looked for
// in the app's folder (two levels above the layout file), then in its "view/" folder.
UString ResolveLayerUrl(UStringView url, UStringView layoutPath);

// The address a view loads for a resolved URL: files inside the installation folder as bv:/
// addresses (so their pages reach the host), other files as file:// addresses.
UString LayerAddress(UStringView resolvedUrl, UStringView installFolder);

UString LayoutMissingText(UStringView layoutPath);

}  // namespace bv::shell
