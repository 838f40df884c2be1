#include "script/novel_module.h"

#include <mutex>

#include "engine/convert.h"
#include "novel/chapter_content.h"
#include "novel/chapter_list.h"
#include "novel/chapter_sort.h"
#include "novel/declarations.h"
#include "novel/page_links.h"
#include "novel/rule_patterns.h"
#include "novel/title_author.h"
#include "text/handle_table.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

TArrStr ToTexts(const Value& v) {
  TArrStr texts;
  if (v.IsArray()) {
    for (const Value& item : v.Items())
      texts.push_back(script::ToText(item));
  } else if (!v.IsEmpty() && !v.IsNull()) {
    texts.push_back(script::ToText(v));
  }
  return texts;
}

Value FromTexts(const TArrStr& texts) {
  std::vector<Value> items;
  items.reserve(texts.size());
  for (const UString& t : texts)
    items.emplace_back(t);
  return Value::FromArray(std::move(items));
}

UString Text(HostCall& call, size_t i) {
  return script::ToText(call.Arg(i));
}

// The loops leave at once when the calling script is stopped.
MatchControl ControlOf(HostCall& call) {
  MatchControl control;
  control.stop = &call.script.TerminatedFlag();
  return control;
}

Value Dispatch(HostCall& call) {
  const MatchControl control = ControlOf(call);
  const std::u16string& name = call.name;
  if (name == u"SURL2REG") return Value(SUrl2Reg(Text(call, 0)));
  if (name == u"MATCHCHAPTERS") {
    TArrStr urls = ToTexts(call.Arg(0)), titles = ToTexts(call.Arg(1)), vips = ToTexts(call.Arg(2));
    int added =
        MatchChapters(urls, titles, vips, Text(call, 3), Text(call, 4), Text(call, 5), control);
    call.Arg(0) = FromTexts(urls);
    call.Arg(1) = FromTexts(titles);
    call.Arg(2) = FromTexts(vips);
    return Value(static_cast<int32_t>(added));
  }
  if (name == u"SORTCHAPTERS") {
    TArrStr first = ToTexts(call.Arg(0)), second = ToTexts(call.Arg(1));
    SortChapters(first, second, Text(call, 2));
    call.Arg(0) = FromTexts(first);
    call.Arg(1) = FromTexts(second);
    return Value();
  }
  if (name == u"MATCHCHAPTERPAGELINKS") {
    UString prev = Text(call, 0), next = Text(call, 1);
    MatchChapterPageLinks(prev, next, Text(call, 2), Text(call, 3), Text(call, 4), control);
    call.Arg(0) = Value(prev);
    call.Arg(1) = Value(next);
    return Value();
  }
  if (name == u"MATCHLINK")
    return Value(MatchLink(Text(call, 0), Text(call, 1), Text(call, 2), control));
  if (name == u"MATCHIMG")
    return Value(MatchImg(Text(call, 0), Text(call, 1), Text(call, 2), control));
  if (name == u"MATCHTITLE") return Value(MatchTitle(Text(call, 0), Text(call, 1)));
  if (name == u"MATCHAUTHOR") return Value(MatchAuthor(Text(call, 0), Text(call, 1)));
  if (name == u"MATCHCHAPTERCONTENT") {
    // ImgInfo is the identity number of a dictionary (0: none).
    const Value& info = call.Arg(3);
    const int32_t id = info.IsObject() ? info.ObjectId() : script::ToInt32(info);
    TStringHash* table = id > 0 ? HandleTable::Instance().Find<TStringHash>(id) : nullptr;
    return Value(MatchChapterContent(Text(call, 0), Text(call, 1), Text(call, 2), table,
                                     Text(call, 4), control));
  }
  return Value(int32_t{0});  // unknown names do nothing
}

}  // namespace

void RegisterNovelModule(script::Interpreter& unit) {
  for (const NovelFunctionDeclaration& d : NovelFunctionDeclarations())
    unit.AddFunction(Utf8ToText(d.declaration), Dispatch);
}

void InstallNovelModule() {
  static std::once_flag once;
  std::call_once(once, [] { script::Interpreter::AddFunctionModule(&RegisterNovelModule); });
}

}  // namespace bv
