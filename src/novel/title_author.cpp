#include "novel/title_author.h"

#include "text/html_text.h"
#include "text/match_content.h"
#include "text/pattern.h"
#include "text/text_case.h"

namespace bv {

namespace {

// The name right after "作者：" up to the next closing tag, or, when the label is closed by a
// tag of its own, the text after that tag.
constexpr UStringView kAuthorAfterLabel =
    u"/作(\\s|&nbsp;)*?者\\s*[：:]\\s*(?<content>[\\s\\S]*?)<\\//is";
constexpr UStringView kAuthorAfterClosedLabel =
    u"/作(\\s|&nbsp;)*?者\\s*[：:]\\s*</[^>]*?>(?<content>[\\s\\S]*?)<//is";

UString AuthorByLabel(UStringView html) {
  UString author = html2txt(matchcontent(html, kAuthorAfterLabel));
  if (author.empty()) author = html2txt(matchcontent(html, kAuthorAfterClosedLabel));
  std::erase_if(author, [](char16_t c) { return c == u'"' || c == u'\''; });
  if (Pos(u" ", author) > 0) author = match(author, u"(*) ");
  if (Pos(u"　", author) > 0) author = match(author, u"(*)　");
  return author;
}

}  // namespace

UString MatchTitle(UStringView html, UStringView pattern) {
  UString title;
  if (!pattern.empty()) title = matchcontent(html, pattern);
  if (title.empty()) title = analyzetitle(html);
  if (!title.empty()) title = html2txt(title);
  return title;
}

UString MatchAuthor(UStringView html, UStringView pattern) {
  UString author;
  if (!pattern.empty()) author = matchcontent(html, pattern);
  if (author.empty()) author = AuthorByLabel(html);
  if (!author.empty()) author = html2txt(author);
  return author;
}

}  // namespace bv
