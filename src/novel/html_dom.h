// A parsed HTML page as a small read-only tree of our own, so the finders do not depend on the
// parser underneath. Text stays UTF-8; names of elements and attributes are lower case.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bv {

struct DomNode {
  size_t index = 0;  // position in document order, for per-node tables
  bool isText = false;
  std::string tag;   // element name, "" for text
  std::string text;  // text nodes only
  std::vector<std::pair<std::string, std::string>> attributes;
  DomNode* parent = nullptr;
  std::vector<DomNode*> children;

  bool Is(std::string_view name) const { return !isText && tag == name; }
  std::string_view Attribute(std::string_view name) const;  // "" when absent
  bool HasAttribute(std::string_view name) const;
};

class HtmlDom {
 public:
  // Parses a whole page: implied end tags (p, li, dd, td, ...) are closed as browsers close
  // them, stray end tags are ignored, and script and style bodies are skipped unread.
  explicit HtmlDom(std::string_view utf8);
  HtmlDom(const HtmlDom&) = delete;
  HtmlDom& operator=(const HtmlDom&) = delete;

  const DomNode* Root() const { return root_; }
  const DomNode* Body() const { return body_; }
  const DomNode* Head() const { return head_; }
  size_t Size() const { return nodes_.size(); }
  // Nodes by index: a parent always comes before its children.
  const DomNode& Node(size_t index) const { return nodes_[index]; }

 private:
  std::deque<DomNode> nodes_;
  DomNode* root_ = nullptr;
  DomNode* body_ = nullptr;
  DomNode* head_ = nullptr;
};

// Every text below `node`, concatenated, without any separator.
void AppendAllText(const DomNode* node, std::string& out);

}  // namespace bv
