/*
 * Gives scripts pictures named by handles. popen creates a ScriptBitmap that the runner owns and
 * returns its identity number. pdrawtext, psave and pclose look that number up in the process-wide
 * HandleTable before they act. When a handle does not convert or names no bitmap, pdrawtext and
 * psave return false and pclose returns true without doing anything.
 */
#include "script/picture_functions.h"

#include <memory>

#include "engine/convert.h"
#include "script/call_args.h"
#include "script/runner.h"
#include "script/script_bitmap.h"
#include "text/handle_table.h"
#include "text/url_resolve.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

std::filesystem::path FullPath(UStringView path) {
  // ExpandPath resolves the script's form of the path before it is converted to UTF-8 for the
  // filesystem.
  return std::filesystem::path(TextToUtf8(ExpandPath(path)));
}

int32_t HandleOf(const HostCall& call) {
  try {
    // Any failure to convert counts as handle 0, which FindBitmap treats as no bitmap.
    return script::ToInt32(call.Arg(0));
  } catch (...) {
    return 0;
  }
}

ScriptBitmap* FindBitmap(const HostCall& call) {
  const int32_t id = HandleOf(call);
  // Ids of 0 or below skip the table lookup.
  return id > 0 ? HandleTable::Instance().Find<ScriptBitmap>(id) : nullptr;
}

// The handle comes back even when the file does not load: the bitmap is then empty.
Value POpen(HostCall& call, TDoScript& runner) {
  auto bitmap = std::make_shared<ScriptBitmap>();
  bitmap->Load(FullPath(ArgText(call, 0)));
  // TrackObject keeps the bitmap alive in the runner until pclose or the runner's end, and returns
  // the number that scripts pass back.
  return Value(runner.TrackObject(std::move(bitmap)));
}

Value PDrawText(HostCall& call, TDoScript&) {
  ScriptBitmap* bitmap = FindBitmap(call);
  if (!bitmap) return Value(false);
  TextStyle style;
  // Arguments 3 to 6 fill the style; argument 2, the position or alignment text, goes to DrawText
  // together with the text.
  style.color = ArgText(call, 3);
  style.size = ArgInt(call, 4);
  style.style = ArgText(call, 5);
  style.fontNames = ArgText(call, 6);
  return Value(bitmap->DrawText(ArgText(call, 1), ArgText(call, 2), style));
}

Value PSave(HostCall& call, TDoScript&) {
  ScriptBitmap* bitmap = FindBitmap(call);
  return Value(bitmap && bitmap->SaveBmp(FullPath(ArgText(call, 1))));
}

Value PClose(HostCall& call, TDoScript& runner) {
  // Only a live bitmap is released, so pclose on an unknown or already closed handle changes
  // nothing and still returns true.
  if (FindBitmap(call)) runner.ReleaseObject(HandleOf(call));
  return Value(true);
}

constexpr script::FunctionRow<TDoScript> kRows[] = {
    {u"function  popen(file:string):integer;", POpen,
     "Loads a picture file and gives its handle (an empty picture when the file does not load)."},
    {u"function  pdrawtext(phandle:integer;text:string;alignorXY:String='left+2,top-2';"
     u"fontcolor:string='#000000';fontsize:Integer=12;fontstyle:String='';"
     u"fontNames:String='\u5fae\u8f6f\u96c5\u9ed1;\u5b8b\u4f53;ms sans serif'):boolean;",
     PDrawText,
     "Writes text on the picture at a position or alignment, in the given colour, size, style and "
     "fonts; true when drawn."},
    {u"function  psave(phandle:integer;filename:string):boolean;", PSave,
     "Saves the picture as a BMP file; true when written."},
    {u"function  pclose(phandle:integer):boolean;", PClose, "Releases the picture's handle."},
};

}  // namespace

const std::span<const script::FunctionRow<TDoScript>> kPictureFunctions = kRows;

void RegisterPictureFunctions(TDoScript& runner, script::Interpreter& script) {
  script.AddFunctions(kPictureFunctions, runner);
}

}  // namespace bv
