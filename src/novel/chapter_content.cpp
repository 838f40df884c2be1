#include "novel/chapter_content.h"

#include "base/ascii_text.h"
#include "novel/address_filter.h"
#include "novel/link_expressions.h"
#include "novel/link_scan.h"
#include "text/html_text.h"
#include "text/match_content.h"
#include "text/regex_ops.h"
#include "text/text_case.h"
#include "text/url.h"

namespace bv {

namespace {

// Replaces each picture tag of a rule's cut by its marker, in one pass from left to right. (Going
// back to the start after each replacement would never end when an address itself holds "<img".)
void MarkCutImages(UString& text, UStringView url, TStringHash* imgInfo,
                   const MatchControl& control) {
  if (PosText(u"<img", text) == 0) return;
  auto reg = CreateReg(kCutImageExpression, text);
  reg->Compile();
  const int urlGroup = reg->GroupNumber(u"url");
  UString marked;
  size_t copiedTo = 0;
  try {
    for (bool found = reg->FindFirst(); found && !control.Stopped(); found = reg->FindNext()) {
      const UString written = TrimText(reg->Group(urlGroup));
      const UString absolute = abspath(url, written);
      const UString marker = ImageMarker(written, absolute);
      if (imgInfo) imgInfo->SetItem(absolute, marker);
      marked.append(text, copiedTo, reg->MatchOffset() - copiedTo);
      marked += marker;
      copiedTo = reg->MatchOffset() + reg->MatchLength();
      if (!control.PauseAndContinue()) break;
    }
  } catch (const RegexError&) {
    // The engine gave up on a hostile page: the rest stays as it is.
  }
  marked.append(text, copiedTo);
  text = std::move(marked);
}

// Markers of the page's pictures that belong to the chapter, in page order.
UString PageImageMarkers(UStringView html, UStringView url, TStringHash* imgInfo,
                         const MatchControl& control) {
  AddressFilter underFolder(url2reg(ReplaceFixed(url, u"\\w+\\.\\w+$", u"")));
  AddressFilter numbered(kNumberedImageExpression);
  UString markers;
  LinkScanner scanner(kPageImageExpression, html);
  while (!control.Stopped() && scanner.Next()) {
    const UString written = TrimText(scanner.Group(u"url"));
    if (!written.empty() && written != url && PosText(u"javascript:", written) == 0 &&
        written != u"#") {
      const UString absolute = abspath(url, written);
      const bool onTheWeb = PosText(u"http:", absolute) > 0 || PosText(u"https:", absolute) > 0;
      if (absolute != url && onTheWeb &&
          (underFolder.Finds(absolute) || numbered.Finds(AddressAfterHost(absolute)))) {
        const UString marker = ImageMarker(written, absolute);
        if (imgInfo) imgInfo->SetItem(absolute, marker);
        // Each marker on a line of its own below the text.
        markers += u"<br>" + marker;
      }
    }
    if (!control.PauseAndContinue()) break;
  }
  return markers;
}

}  // namespace

UString ImageMarker(UStringView written, UStringView absolute) {
  UString marker = u"[img=";
  marker += written;
  marker += u"]";
  marker += absolute;
  marker += u"[/img]";
  return marker;
}

UString MatchChapterContent(UStringView html, UStringView url, UStringView pattern,
                            TStringHash* imgInfo, UStringView /*imgPattern*/,
                            const MatchControl& control) {
  const bool byRule = !pattern.empty();
  UString text;
  if (byRule) text = matchcontent(html, pattern);
  if (text.empty()) text = analyzecontent(html, u"", -1);
  if (byRule)
    MarkCutImages(text, url, imgInfo, control);
  else
    text += PageImageMarkers(html, url, imgInfo, control);
  return html2txt(text);
}

}  // namespace bv
