// Reads the payload of forms of the first version: decimal numbers ended by a space, absolute
// positions, texts written out at every use with XML character references. Only read, so that
// scripts compiled by earlier builds (containers, caches saved with "#complie") still load.
#include <charconv>
#include <cstring>

#include "engine/form_payload.h"

namespace bv::script::form {

using namespace ast;

namespace {

// Characters the text codes as "&#N;", so that it survives any conversion to UTF-8 and back.
bool NeedsCode(char16_t c) {
  // The only characters the reader accepts as a numeric reference; each of them must come coded,
  // and every other character must come literally. A tab (0x09), for instance, appears as "&#9;".
  return c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
}

// Walks text_ once from at_, reading each field in the order the first-version writer put it down;
// any character that does not fit the expected field makes the whole payload damaged. at_ is the
// single cursor that every reading method advances.
class Reader {
 public:
  Reader(std::u16string_view text, size_t at, uint16_t unit) : text_(text), at_(at), unit_(unit) {}

  size_t at() const { return at_; }
  // The unit's name is an ordinary text, with a length and references, like any other.
  std::u16string Name() { return Text(); }

  // A count followed by that many statements; the same shape is used for blocks, case bodies and
  // function bodies.
  std::vector<StmtPtr> Body() {
    std::vector<StmtPtr> body;
    int64_t n = Count();
    for (int64_t i = 0; i < n; ++i)
      body.push_back(Statement());
    return body;
  }

 private:
  // Counts how deeply Expression and Statement calls are nested, and refuses input past
  // kMaxLoadDepth before the recursion can use up the stack; the destructor gives the level back
  // when the call returns.
  class Depth {
   public:
    explicit Depth(Reader& r) : r_(r) {
      if (++r_.depth_ > kMaxLoadDepth) Damaged();
    }
    ~Depth() { --r_.depth_; }

   private:
    Reader& r_;
  };

  char16_t Next() {
    if (at_ >= text_.size()) Damaged();
    return text_[at_++];
  }
  bool Flag() {
    char16_t c = Next();
    if (c != '0' && c != '1') Damaged();
    return c == '1';
  }
  // Reads an optional '-', then decimal digits ended by a space, and allows exactly one spelling
  // for each value: "-0", "007" and an empty number are refused. For example, "42 " yields 42 and
  // leaves at_ just past the space.
  int64_t Int() {
    bool negative = false;
    if (at_ < text_.size() && text_[at_] == '-') {
      negative = true;
      ++at_;
    }
    int64_t v = 0;
    int digits = 0;
    for (;;) {
      char16_t c = Next();
      if (c == ' ') break;
      // The 19-digit cap together with the check below keeps v within INT64_MAX, so INT64_MIN
      // cannot be read here; LiteralValue handles it separately.
      if (c < '0' || c > '9' || ++digits > 19) Damaged();
      if (digits == 2 && v == 0) Damaged();  // a leading zero: never written
      // The check is made before multiplying: v * 10 + d stays within INT64_MAX exactly when v is
      // at most (INT64_MAX - d) / 10, rounded down.
      if (v > (INT64_MAX - (c - '0')) / 10) Damaged();
      v = v * 10 + (c - '0');
    }
    if (digits == 0 || (negative && v == 0)) Damaged();
    return negative ? -v : v;
  }
  // A count can never be negative, and it can never exceed the characters still unread, so a
  // damaged count cannot make the loops or reserve() ask for huge sizes.
  int64_t Count() {
    int64_t n = Int();
    // every item takes at least one character
    if (n < 0 || static_cast<size_t>(n) > text_.size() - at_) Damaged();
    return n;
  }
  int32_t Int32() {
    int64_t v = Int();
    if (v < INT32_MIN || v > INT32_MAX) Damaged();
    return static_cast<int32_t>(v);
  }
  // Accepts 0..last, where the caller passes the highest enumerator as last.
  template <typename Enum>
  Enum EnumValue(int last) {
    int64_t v = Int();
    if (v < 0 || v > last) Damaged();
    return static_cast<Enum>(v);
  }
  // The line and the column are absolute and each is written as a full Int; the unit number is not
  // in the payload and comes from the caller.
  SourcePos Pos() {
    SourcePos p;
    p.line = Int32();
    p.col = Int32();
    p.unit = unit_;
    return p;
  }
  // n counts decoded characters, not written ones: "a&amp;b" has length 3. The writer always codes
  // raw '<', '>', '"' and the characters of NeedsCode, so finding them literally means the payload
  // is damaged.
  std::u16string Text() {
    int64_t n = Count();
    std::u16string s;
    s.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      char16_t c = Next();
      if (c == '<' || c == '>' || c == '"' || NeedsCode(c)) Damaged();
      if (c == '&') c = Entity();
      s.push_back(c);
    }
    return s;
  }
  // Called after '&'. A named reference is matched as a prefix of the rest and consumed only when
  // it matches; otherwise "#N;" in decimal must follow, as in "&#9;" giving 9.
  char16_t Entity() {
    std::u16string_view rest = text_.substr(at_);
    for (auto [name, c] : {std::pair{u"lt;", u'<'}, std::pair{u"gt;", u'>'},
                           std::pair{u"amp;", u'&'}, std::pair{u"quot;", u'"'}}) {
      std::u16string_view n(name);
      if (rest.substr(0, n.size()) == n) {
        at_ += n.size();
        return c;
      }
    }
    if (Next() != '#') Damaged();
    uint32_t v = 0;
    int digits = 0;
    for (;;) {
      char16_t c = Next();
      if (c == ';') break;
      if (c < '0' || c > '9' || ++digits > 5) Damaged();
      // A leading zero is refused here too, so every character has a single spelling.
      if (digits == 2 && v == 0) Damaged();
      v = v * 10 + (c - '0');
    }
    // Only the characters the writer codes by number come as numbers.
    if (digits == 0 || v > 0xFFFF || !NeedsCode(static_cast<char16_t>(v))) Damaged();
    return static_cast<char16_t>(v);
  }

  // One letter selects the kind. 'I' and 'D' are followed by a spelling ended by a space, and 'S'
  // is followed by a text.
  Value LiteralValue() {
    switch (Next()) {
      case 'E':
        return Value();
      case 'N':
        return Value::NullValue();
      case 'T':
        return Value(true);
      case 'F':
        return Value(false);
      case 'I': {
        // INT64_MIN does not come out of a parser, but its text is 19 digits: accept it here
        if (text_.substr(at_, 21) == u"-9223372036854775808 ") {
          at_ += 21;
          return Value(INT64_MIN);
        }
        return Value::FromInt64(Int());
      }
      case 'D': {
        char buf[40];
        size_t n = 0;
        for (;;) {
          char16_t c = Next();
          if (c == ' ') break;
          // Only ASCII is allowed before the narrowing cast, and spellings longer than 39
          // characters are refused.
          if (c > 0x7F || n + 1 >= sizeof buf) Damaged();
          buf[n++] = static_cast<char>(c);
        }
        double d = 0;
        auto r = std::from_chars(buf, buf + n, d);
        if (r.ec != std::errc() || r.ptr != buf + n) Damaged();
        // Only the shortest spelling, the one the writer gives, is accepted.
        char again[40];
        auto w = std::to_chars(again, again + sizeof again, d);
        // For example, "1.50 " parses, but writing the double back gives "1.5", so it is refused.
        if (std::string_view(again, w.ptr - again) != std::string_view(buf, n)) Damaged();
        return Value(d);
      }
      case 'S':
        return Value(Text());
      default:
        Damaged();
    }
  }

  std::vector<ExprPtr> Exprs() {
    std::vector<ExprPtr> items;
    int64_t n = Count();
    for (int64_t i = 0; i < n; ++i)
      items.push_back(Expression());
    return items;
  }

  // The targets allowed for assignment and for increment or decrement.
  static bool IsPlace(const Expr& e) {
    return e.kind == ExprKind::Name || e.kind == ExprKind::Member || e.kind == ExprKind::Index;
  }

  // A tag character comes first. 'B' has no position of its own, because each link of the chain
  // carries one; every other tag is followed by a Pos and then its fields.
  ExprPtr Expression() {
    Depth depth(*this);
    char16_t kind = Next();
    if (kind == 'B') {
      int64_t n = Count();
      if (n == 0) Damaged();
      // For a-b-c the payload holds 2, then a, then (pos, -, b) and (pos, -, c); the loop builds
      // ((a-b)-c) from left to right.
      ExprPtr acc = Expression();
      if (acc->kind == ExprKind::Binary) Damaged();  // the writer puts a whole left spine in one
      for (int64_t i = 0; i < n; ++i) {
        SourcePos p = Pos();
        auto op = EnumValue<BinaryOp>(static_cast<int>(BinaryOp::Ge));
        ExprPtr right = Expression();
        acc = std::make_unique<BinaryExpr>(p, op, std::move(acc), std::move(right));
      }
      return acc;
    }
    SourcePos p = Pos();
    switch (kind) {
      case 'L':
        return std::make_unique<LiteralExpr>(p, LiteralValue());
      case 'n':
        return std::make_unique<NameExpr>(p, Text());
      case 'u': {
        auto op = EnumValue<UnaryOp>(static_cast<int>(UnaryOp::BitNot));
        // The flag follows the operator, in the order written.
        bool bitwise = Flag();
        auto e = std::make_unique<UnaryExpr>(p, op, Expression());
        e->bitwiseOnNumbers = bitwise;
        return e;
      }
      case 'g': {
        auto op = EnumValue<LogicalOp>(static_cast<int>(LogicalOp::Xor));
        bool bitwise = Flag();
        // The left operand is read into a variable first, because the order in which function
        // arguments are evaluated is unspecified; reading both operands inside the call could swap
        // them.
        ExprPtr l = Expression();
        auto e = std::make_unique<LogicalExpr>(p, op, std::move(l), Expression());
        e->bitwiseOnNumbers = bitwise;
        return e;
      }
      case '?': {
        // Each operand is taken from the text in turn, for the same reason of argument evaluation
        // order.
        ExprPtr c = Expression();
        ExprPtr t = Expression();
        return std::make_unique<ConditionalExpr>(p, std::move(c), std::move(t), Expression());
      }
      case '=': {
        // In this version the compound flag comes before the operator.
        bool compound = Flag();
        auto op = EnumValue<BinaryOp>(static_cast<int>(BinaryOp::Ge));
        ExprPtr target = Expression();
        if (!IsPlace(*target)) Damaged();
        auto e = std::make_unique<AssignExpr>(p, std::move(target), Expression());
        e->compound = compound;
        e->op = op;
        return e;
      }
      case '+': {
        int64_t delta = Int();
        // Only +1 and -1 are allowed.
        if (delta != 1 && delta != -1) Damaged();
        bool prefix = Flag();
        ExprPtr target = Expression();
        if (!IsPlace(*target)) Damaged();
        return std::make_unique<IncDecExpr>(p, std::move(target), static_cast<int>(delta), prefix);
      }
      case 'c': {
        ExprPtr callee = Expression();
        // A callee can only be a name or a member access.
        if (callee->kind != ExprKind::Name && callee->kind != ExprKind::Member) Damaged();
        auto e = std::make_unique<CallExpr>(p, std::move(callee));
        e->args = Exprs();
        return e;
      }
      case 'm': {
        // The name is read before the object, matching the written order and keeping clear of
        // argument evaluation order.
        std::u16string name = Text();
        return std::make_unique<MemberExpr>(p, Expression(), std::move(name));
      }
      case 'x': {
        // The object is read before the index, for the same reason.
        ExprPtr object = Expression();
        return std::make_unique<IndexExpr>(p, std::move(object), Expression());
      }
      case 'w': {
        auto e = std::make_unique<NewExpr>(p, Text());
        e->args = Exprs();
        return e;
      }
      case 'a': {
        auto e = std::make_unique<ArrayLiteralExpr>(p);
        e->items = Exprs();
        return e;
      }
      default:
        Damaged();
    }
  }

  // A '0' or '1' flag comes first and tells whether the node is present.
  ExprPtr OptionalExpr() { return Flag() ? Expression() : nullptr; }
  StmtPtr OptionalStmt() { return Flag() ? Statement() : nullptr; }

  // Every statement, whatever its kind, has a tag followed by its position.
  StmtPtr Statement() {
    Depth depth(*this);
    char16_t kind = Next();
    SourcePos p = Pos();
    switch (kind) {
      case 'e':
        return std::make_unique<ExprStmt>(p, Expression());
      case 'v': {
        auto s = std::make_unique<VarStmt>(p);
        s->isConst = Flag();
        int64_t n = Count();
        for (int64_t i = 0; i < n; ++i) {
          VarDecl d;
          d.pos = Pos();
          d.name = Text();
          d.init = OptionalExpr();
          s->vars.push_back(std::move(d));
        }
        return s;
      }
      case '{': {
        auto s = std::make_unique<BlockStmt>(p);
        s->body = Body();
        return s;
      }
      case 'i': {
        auto s = std::make_unique<IfStmt>(p);
        s->cond = Expression();
        // The then-branch is required and the else-branch is optional.
        s->then = Statement();
        s->otherwise = OptionalStmt();
        return s;
      }
      case 'W': {
        auto s = std::make_unique<WhileStmt>(p);
        s->cond = Expression();
        s->body = Statement();
        return s;
      }
      case 'd': {
        auto s = std::make_unique<DoWhileStmt>(p);
        s->body = Statement();
        s->cond = Expression();
        return s;
      }
      case 'f': {
        auto s = std::make_unique<ForStmt>(p);
        s->init = OptionalStmt();
        s->cond = OptionalExpr();
        s->step = OptionalExpr();
        s->body = Statement();
        return s;
      }
      // In this version the tag is always 'I', and whether the loop declares its variable is a
      // flag that follows the name.
      case 'I': {
        auto s = std::make_unique<ForInStmt>(p);
        s->name = Text();
        s->declares = Flag();
        s->collection = Expression();
        s->body = Statement();
        return s;
      }
      case 's': {
        auto s = std::make_unique<SwitchStmt>(p);
        s->subject = Expression();
        // The fall-through flag sits between the subject and the list of cases.
        s->fallThrough = Flag();
        int64_t n = Count();
        for (int64_t i = 0; i < n; ++i) {
          SwitchCase c;
          c.pos = Pos();
          c.match = OptionalExpr();
          c.body = Body();
          s->cases.push_back(std::move(c));
        }
        return s;
      }
      case 'b':
        return std::make_unique<JumpStmt>(StmtKind::Break, p);
      case 'k':
        return std::make_unique<JumpStmt>(StmtKind::Continue, p);
      case 'r': {
        auto s = std::make_unique<JumpStmt>(StmtKind::Return, p);
        s->value = OptionalExpr();
        return s;
      }
      case 't': {
        auto s = std::make_unique<TryStmt>(p);
        s->body = Statement();
        // The catch name is always written, even when it is an empty text.
        s->catchName = Text();
        s->handler = OptionalStmt();
        s->finalizer = OptionalStmt();
        return s;
      }
      case 'h':
        return std::make_unique<ThrowStmt>(p, Expression());
      case 'F': {
        auto f = std::make_unique<FunctionStmt>(p);
        f->name = Text();
        f->isProcedure = Flag();
        int64_t n = Count();
        for (int64_t i = 0; i < n; ++i) {
          Param param;
          param.name = Text();
          param.byRef = Flag();
          param.defaultValue = OptionalExpr();
          f->params.push_back(std::move(param));
        }
        // The function's body block has its own position, read after the parameters and before its
        // statements.
        f->body = std::make_unique<BlockStmt>(Pos());
        f->body->body = Body();
        return f;
      }
      case 'M':
        return std::make_unique<ImportStmt>(p, Text());
      case ';':
        return std::make_unique<Stmt>(StmtKind::Empty, p);
      default:
        Damaged();
    }
  }

  // text_ is only a view, so the caller's text must outlive the reader; depth_ is the nesting
  // level used by Depth.
  std::u16string_view text_;
  size_t at_;
  uint16_t unit_;
  int depth_ = 0;
};

}  // namespace

// Reads the name and then the body from position at. at is written back only after the whole unit
// has been read, so the caller can continue right after the payload.
ast::Unit ReadPayloadVersion1(std::u16string_view text, size_t& at, uint16_t unitIndex) {
  Reader reader(text, at, unitIndex);
  ast::Unit unit;
  unit.name = reader.Name();
  unit.body = reader.Body();
  at = reader.at();
  return unit;
}

}  // namespace bv::script::form
