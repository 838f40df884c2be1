// Reads the payload of version 2 (form_code.h, form_payload_writer.cpp) back into a syntax tree.
// It never trusts a count, a kind or a reference it reads, and accepts only the one spelling the
// writer gives, so damage is found rather than loaded as some other program.
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/form_code.h"
#include "engine/form_payload.h"

namespace bv::script::form {

using namespace ast;

namespace {

// Rebuilds one unit from a cursor p_ that moves only forward. The recursive Expression and
// Statement calls share the depth counter, the running line and column, and the text tables. Each
// of these is read in the order the writer emits it.
class PayloadReader {
 public:
  // begin_ is the start of the whole text, so at() reports an absolute offset that the caller can
  // continue from.
  PayloadReader(std::u16string_view text, size_t at, uint16_t unit)
      : p_(text.data() + at), begin_(text.data()), end_(text.data() + text.size()), unit_(unit) {}

  size_t at() const { return static_cast<size_t>(p_ - begin_); }

  ast::Unit Unit() {
    ast::Unit unit;
    unit.name = Text();
    unit.body = Body();
    return unit;
  }

 private:
  // Every Expression and Statement holds one of these. Nesting past kMaxLoadDepth is treated as
  // damage before it can exhaust the stack.
  class Depth {
   public:
    explicit Depth(PayloadReader& r) : r_(r) {
      if (++r_.depth_ > kMaxLoadDepth) Damaged();
    }
    ~Depth() { --r_.depth_; }

   private:
    PayloadReader& r_;
  };

  char16_t Next() {
    if (p_ == end_) Damaged();
    return *p_++;
  }

  // Examples: '?' reads 0 and '~' reads 63, in one character. ")?" is 1 * 64 + 0 = 64. A leading
  // '(' would be a zero digit, so "(?" is refused and each number keeps one spelling.
  uint64_t Number() {
    char16_t c = Next();
    if (IsFinalDigit(c)) return c - kFirstFinalDigit;        // the common case: one character
    if (c == kFirstMoreDigit || !IsMoreDigit(c)) Damaged();  // a leading zero is never written
    uint64_t v = c - kFirstMoreDigit;
    for (;;) {
      c = Next();
      if (IsFinalDigit(c)) {
        // For v up to UINT64_MAX >> 6, v * 64 + 63 still fits in 64 bits. Anything larger would
        // wrap.
        if (v > (UINT64_MAX >> 6)) Damaged();
        return v * kFinalBase + (c - kFirstFinalDigit);
      }
      // The same check for the multiply by 16 of a continuation digit.
      if (!IsMoreDigit(c) || v > (UINT64_MAX >> 4)) Damaged();
      v = v * kMoreBase + (c - kFirstMoreDigit);
    }
  }
  // A count of items that each take at least one character.
  size_t Count() {
    uint64_t n = Number();
    // Each item takes at least one character, so a count above what remains is damage. This also
    // keeps reserve() from being handed a huge number.
    if (n > static_cast<uint64_t>(end_ - p_)) Damaged();
    return static_cast<size_t>(n);
  }
  bool Flag() {
    uint64_t v = Number();
    if (v > 1) Damaged();
    return v == 1;
  }
  // n * 2 + flag, n at most `last`.
  template <typename Enum>
  Enum EnumWithFlag(int last, bool& flag) {
    // Example: v = 5 gives enumerator 2 with the flag set. An enumerator above last is damage.
    uint64_t v = Number();
    if (v / 2 > static_cast<uint64_t>(last)) Damaged();
    flag = v & 1;
    return static_cast<Enum>(v / 2);
  }
  size_t CountWithFlag(bool& flag) {
    uint64_t v = Number();
    flag = v & 1;
    // The half that is a count gets the same bound as Count.
    if (v / 2 > static_cast<uint64_t>(end_ - p_)) Damaged();
    return static_cast<size_t>(v / 2);
  }

  static int32_t Add(int32_t base, int64_t change) {
    // The sum is taken in 64 bits, so a position outside int32 is reported as damage instead of
    // wrapping.
    int64_t v = base + change;
    if (v < INT32_MIN || v > INT32_MAX) Damaged();
    return static_cast<int32_t>(v);
  }
  SourcePos Pos() {
    uint64_t v = Number();
    if (v & 1) {
      const int64_t lineChange = UnZigZag(v >> 1);
      if (lineChange == 0) Damaged();  // written as a column change
      line_ = Add(line_, lineChange);
      col_ = Add(0, UnZigZag(Number()));
    } else {
      col_ = Add(col_, UnZigZag(v >> 1));
    }
    return SourcePos{line_, col_, unit_};
  }

  // The text's number in the unit's table.
  size_t TextIndex() {
    uint64_t v = Number();
    // Even v refers back to a text number that must already exist, so v = 4 is text 2. Odd v
    // starts a new text, so v = 7 is a new text of 3 characters.
    if (!(v & 1)) {
      if ((v >> 1) >= texts_.size()) Damaged();
      return static_cast<size_t>(v >> 1);
    }
    const uint64_t length = v >> 1;
    if (length > static_cast<uint64_t>(end_ - p_)) Damaged();
    std::u16string s;
    s.reserve(length);
    for (uint64_t i = 0; i < length; ++i) {
      char16_t c = Next();
      // An escape must name a character that needs one. A character that needs one must not appear
      // raw. Either way the only accepted spelling is the writer's.
      if (c == kEscape) {
        uint64_t code = Number();
        if (code > 0xFFFF || !NeedsEscape(static_cast<char16_t>(code))) Damaged();
        c = static_cast<char16_t>(code);
      } else if (NeedsEscape(c)) {
        Damaged();
      }
      s.push_back(c);
    }
    // A text that occurred before is always written as its number.
    auto [it, added] = known_.try_emplace(std::move(s), texts_.size());
    if (!added) Damaged();
    texts_.push_back(&it->first);
    return it->second;
  }
  const std::u16string& Text() { return *texts_[TextIndex()]; }
  // A string constant: the same text shares one value.
  const Value& TextValue() {
    const size_t i = TextIndex();
    // values_ is filled lazily and indexed by text number. Each later use of a number gets the
    // Value made for it first.
    if (values_.size() <= i) values_.resize(texts_.size());
    if (values_[i].kind() != Kind::String) values_[i] = Value(*texts_[i]);
    return values_[i];
  }

  std::vector<StmtPtr> Body() {
    std::vector<StmtPtr> body;
    const size_t n = Count();
    body.reserve(n);
    for (size_t i = 0; i < n; ++i)
      body.push_back(Statement());
    return body;
  }

  std::vector<ExprPtr> Exprs() {
    std::vector<ExprPtr> items;
    const size_t n = Count();
    items.reserve(n);
    for (size_t i = 0; i < n; ++i)
      items.push_back(Expression());
    return items;
  }

  // Only these kinds may be the target of an assignment or of ++ and --.
  static bool IsPlace(const Expr& e) {
    return e.kind == ExprKind::Name || e.kind == ExprKind::Member || e.kind == ExprKind::Index;
  }

  Value DoubleValue() {
    const size_t n = Count();
    char buf[40];
    // The number holds 1 to 39 ASCII characters. The whole spelling must parse, and it must equal
    // std::to_chars' shortest form, so "0.50" is damage where "0.5" is not.
    if (n == 0 || n >= sizeof buf) Damaged();
    for (size_t i = 0; i < n; ++i) {
      char16_t c = Next();
      if (c > 0x7F) Damaged();
      buf[i] = static_cast<char>(c);
    }
    double d = 0;
    auto r = std::from_chars(buf, buf + n, d);
    if (r.ec != std::errc() || r.ptr != buf + n) Damaged();
    // Only the shortest spelling, the one the writer gives, is accepted.
    char again[40];
    auto w = std::to_chars(again, again + sizeof again, d);
    if (std::string_view(again, w.ptr - again) != std::string_view(buf, n)) Damaged();
    return Value(d);
  }

  ExprPtr Expression() {
    Depth depth(*this);
    const char16_t tag = Next();
    if (tag == 'B') {
      // 'B' carries no position of its own. It holds a left operand and n triples (position,
      // operator, right), folded to the left. For example a - b - c is n = 2, a, Sub b, Sub c,
      // which reads ((a - b) - c).
      const size_t n = Count();
      if (n == 0) Damaged();
      ExprPtr acc = Expression();
      // A Binary as the first operand would mean the writer split a spine it always writes whole.
      if (acc->kind == ExprKind::Binary) Damaged();  // the writer puts a whole left spine in one
      for (size_t i = 0; i < n; ++i) {
        const SourcePos p = Pos();
        const uint64_t op = Number();
        if (op > static_cast<uint64_t>(BinaryOp::Ge)) Damaged();
        ExprPtr right = Expression();
        acc = std::make_unique<BinaryExpr>(p, static_cast<BinaryOp>(op), std::move(acc),
                                           std::move(right));
      }
      return acc;
    }
    // Every other tag is followed at once by its position.
    const SourcePos p = Pos();
    switch (tag) {
      case 'E':
        return std::make_unique<LiteralExpr>(p, Value());
      case 'N':
        return std::make_unique<LiteralExpr>(p, Value::NullValue());
      case 'T':
        return std::make_unique<LiteralExpr>(p, Value(true));
      case 'F':
        return std::make_unique<LiteralExpr>(p, Value(false));
      case 'I':
        // Example: '@' reads 1, which unzigzags to -1.
        return std::make_unique<LiteralExpr>(p, Value::FromInt64(UnZigZag(Number())));
      case 'D':
        return std::make_unique<LiteralExpr>(p, DoubleValue());
      case 'S':
        return std::make_unique<LiteralExpr>(p, TextValue());
      case 'n':
        return std::make_unique<NameExpr>(p, Text());
      case 'u': {
        bool bitwise = false;
        auto op = EnumWithFlag<UnaryOp>(static_cast<int>(UnaryOp::BitNot), bitwise);
        auto e = std::make_unique<UnaryExpr>(p, op, Expression());
        e->bitwiseOnNumbers = bitwise;
        return e;
      }
      case 'g': {
        bool bitwise = false;
        auto op = EnumWithFlag<LogicalOp>(static_cast<int>(LogicalOp::Xor), bitwise);
        // Naming the left operand first forces reading order, since C++ leaves the order of
        // argument evaluation unspecified. The same holds for '?', '=' and 'x'.
        ExprPtr l = Expression();
        auto e = std::make_unique<LogicalExpr>(p, op, std::move(l), Expression());
        e->bitwiseOnNumbers = bitwise;
        return e;
      }
      case '?': {
        ExprPtr c = Expression();
        ExprPtr t = Expression();
        return std::make_unique<ConditionalExpr>(p, std::move(c), std::move(t), Expression());
      }
      case '=': {
        bool compound = false;
        // The operator and the compound flag share one number.
        auto op = EnumWithFlag<BinaryOp>(static_cast<int>(BinaryOp::Ge), compound);
        ExprPtr target = Expression();
        if (!IsPlace(*target)) Damaged();
        auto e = std::make_unique<AssignExpr>(p, std::move(target), Expression());
        e->compound = compound;
        e->op = op;
        return e;
      }
      case '+': {
        const uint64_t v = Number();
        // Bit 1 chooses increment over decrement. Bit 0 goes in the place where the parser passes
        // true for ++x.
        if (v > 3) Damaged();
        ExprPtr target = Expression();
        if (!IsPlace(*target)) Damaged();
        return std::make_unique<IncDecExpr>(p, std::move(target), v >= 2 ? 1 : -1, v & 1);
      }
      case 'c': {
        ExprPtr callee = Expression();
        if (callee->kind != ExprKind::Name && callee->kind != ExprKind::Member) Damaged();
        auto e = std::make_unique<CallExpr>(p, std::move(callee));
        e->args = Exprs();
        return e;
      }
      case 'm': {
        // The name comes before the object in the payload, so it is read into a local first.
        std::u16string name = Text();
        return std::make_unique<MemberExpr>(p, Expression(), std::move(name));
      }
      case 'x': {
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

  ExprPtr OptionalExpr() {
    // A '_' stands for a missing node and is consumed. Anything else, including the end of the
    // text, goes to a full read, which fails at the end.
    if (p_ != end_ && *p_ == kNone) {
      ++p_;
      return nullptr;
    }
    return Expression();
  }
  StmtPtr OptionalStmt() {
    if (p_ != end_ && *p_ == kNone) {
      ++p_;
      return nullptr;
    }
    return Statement();
  }

  StmtPtr Statement() {
    Depth depth(*this);
    const char16_t tag = Next();
    const SourcePos p = Pos();
    switch (tag) {
      case 'e':
        return std::make_unique<ExprStmt>(p, Expression());
      case 'v': {
        auto s = std::make_unique<VarStmt>(p);
        // The variable count shares one number with isConst.
        const size_t n = CountWithFlag(s->isConst);
        s->vars.reserve(n);
        for (size_t i = 0; i < n; ++i) {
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
      case 'I':
      case 'J': {
        auto s = std::make_unique<ForInStmt>(p);
        // 'I' and 'J' both build a for-in. Only 'J' declares its variable.
        s->declares = tag == 'J';
        s->name = Text();
        s->collection = Expression();
        s->body = Statement();
        return s;
      }
      case 's': {
        auto s = std::make_unique<SwitchStmt>(p);
        s->subject = Expression();
        // The case count shares one number with fallThrough.
        const size_t n = CountWithFlag(s->fallThrough);
        s->cases.reserve(n);
        for (size_t i = 0; i < n; ++i) {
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
        // The catch name is read even when the handler is '_'.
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
        // The parameter count shares one number with isProcedure.
        const size_t n = CountWithFlag(f->isProcedure);
        f->params.reserve(n);
        for (size_t i = 0; i < n; ++i) {
          Param param;
          param.name = Text();
          param.byRef = Flag();
          param.defaultValue = OptionalExpr();
          f->params.push_back(std::move(param));
        }
        // The function's body block has its own position, written after the parameters.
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

  const char16_t* p_;
  const char16_t* begin_;
  const char16_t* end_;
  uint16_t unit_;
  int depth_ = 0;
  // line_ and col_ hold the last position read, the base for the next relative one.
  int32_t line_ = 0;
  int32_t col_ = 0;
  std::unordered_map<std::u16string, size_t> known_;  // the unit's texts and their numbers
  std::vector<const std::u16string*> texts_;          // by number, into known_
  std::vector<Value> values_;                         // string constants made so far
};

}  // namespace

ast::Unit ReadPayload(std::u16string_view text, size_t& at, uint16_t unitIndex) {
  PayloadReader reader(text, at, unitIndex);
  ast::Unit unit = reader.Unit();
  // at moves only after a complete read. When Damaged throws, the caller's offset stays where it
  // was.
  at = reader.at();
  return unit;
}

}  // namespace bv::script::form
