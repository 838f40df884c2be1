#include "engine/intermediate_form.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/front_end.h"
#include "engine/source_reader.h"

namespace bv::script {

using namespace ast;

namespace {

constexpr std::u16string_view kHeader =
    u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<bvscript version=\"1\">\r\n";
constexpr std::u16string_view kFooter = u"</bvscript>\r\n";
constexpr std::u16string_view kUnitOpen = u"<unit name=\"";
constexpr std::u16string_view kGrammarAttribute = u"\" grammar=\"";
constexpr std::u16string_view kUnitClose = u"</unit>\r\n";
// Stack room for loading: the parsers refuse deeper trees, so anything deeper is damage.
constexpr int kMaxLoadDepth = 4 * kMaxNesting;

// Characters the text codes as "&#N;", so that it survives any conversion to UTF-8 and back.
bool NeedsCode(char16_t c) {
  return c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
}

// ---------------------------------------------------------------- writing

class Writer {
 public:
  explicit Writer(std::u16string& out) : out_(out) {}

  // The name again in the payload: the attribute is for people reading the text.
  void Unit(const ast::Unit& unit) {
    Text(unit.name);
    Body(unit.body);
  }

  void Body(const std::vector<StmtPtr>& body) {
    Int(static_cast<int64_t>(body.size()));
    for (const auto& s : body)
      Statement(*s);
  }

 private:
  void Int(int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (char* p = buf; p < r.ptr; ++p)
      out_.push_back(static_cast<char16_t>(*p));
    out_.push_back(' ');
  }
  void Flag(bool b) { out_.push_back(b ? '1' : '0'); }
  void Pos(SourcePos p) {
    Int(p.line);
    Int(p.col);
  }
  void Text(const std::u16string& s) {
    Int(static_cast<int64_t>(s.size()));
    Escaped(s, out_);
  }

 public:
  static void Escaped(std::u16string_view s, std::u16string& out) {
    for (char16_t c : s) {
      if (c == '<') {
        out += u"&lt;";
      } else if (c == '>') {
        out += u"&gt;";
      } else if (c == '&') {
        out += u"&amp;";
      } else if (c == '"') {
        out += u"&quot;";
      } else if (NeedsCode(c)) {
        out += u"&#";
        std::u16string digits;
        uint32_t v = c;
        do {
          digits.insert(digits.begin(), static_cast<char16_t>('0' + v % 10));
          v /= 10;
        } while (v);
        out += digits;
        out.push_back(';');
      } else {
        out.push_back(c);
      }
    }
  }

 private:
  void Literal(const Value& v) {
    switch (v.kind()) {
      case Kind::Empty:
        out_.push_back('E');
        return;
      case Kind::Null:
        out_.push_back('N');
        return;
      case Kind::Boolean:
        out_.push_back(v.RawBool() ? 'T' : 'F');
        return;
      case Kind::Integer:
      case Kind::Int64:
        out_.push_back('I');
        Int(v.RawInt64());
        return;
      case Kind::Double: {
        out_.push_back('D');
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v.RawDouble());
        for (char* p = buf; p < r.ptr; ++p)
          out_.push_back(static_cast<char16_t>(*p));
        out_.push_back(' ');
        return;
      }
      case Kind::String:
        out_.push_back('S');
        Text(v.RawText());
        return;
      default:
        throw ScriptError(u"Cannot write this constant into the intermediate form");
    }
  }

  void Exprs(const std::vector<ExprPtr>& items) {
    Int(static_cast<int64_t>(items.size()));
    for (const auto& e : items)
      Expression(*e);
  }

  void Expression(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal:
        out_.push_back('L');
        Pos(e.pos);
        Literal(static_cast<const LiteralExpr&>(e).value);
        return;
      case ExprKind::Name:
        out_.push_back('n');
        Pos(e.pos);
        Text(static_cast<const NameExpr&>(e).name);
        return;
      case ExprKind::Unary: {
        auto& u = static_cast<const UnaryExpr&>(e);
        out_.push_back('u');
        Pos(e.pos);
        Int(static_cast<int>(u.op));
        Flag(u.bitwiseOnNumbers);
        Expression(*u.operand);
        return;
      }
      case ExprKind::Binary: {
        // The left spine of a chain in a loop: "a" + "b" + ... of a template stays flat.
        std::vector<const BinaryExpr*> spine;
        const Expr* cur = &e;
        while (cur->kind == ExprKind::Binary) {
          spine.push_back(static_cast<const BinaryExpr*>(cur));
          cur = static_cast<const BinaryExpr*>(cur)->left.get();
        }
        out_.push_back('B');
        Int(static_cast<int64_t>(spine.size()));
        Expression(*cur);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
          Pos((*it)->pos);
          Int(static_cast<int>((*it)->op));
          Expression(*(*it)->right);
        }
        return;
      }
      case ExprKind::Logical: {
        auto& l = static_cast<const LogicalExpr&>(e);
        out_.push_back('g');
        Pos(e.pos);
        Int(static_cast<int>(l.op));
        Flag(l.bitwiseOnNumbers);
        Expression(*l.left);
        Expression(*l.right);
        return;
      }
      case ExprKind::Conditional: {
        auto& c = static_cast<const ConditionalExpr&>(e);
        out_.push_back('?');
        Pos(e.pos);
        Expression(*c.cond);
        Expression(*c.then);
        Expression(*c.otherwise);
        return;
      }
      case ExprKind::Assign: {
        auto& a = static_cast<const AssignExpr&>(e);
        out_.push_back('=');
        Pos(e.pos);
        Flag(a.compound);
        Int(static_cast<int>(a.op));
        Expression(*a.target);
        Expression(*a.value);
        return;
      }
      case ExprKind::IncDec: {
        auto& i = static_cast<const IncDecExpr&>(e);
        out_.push_back('+');
        Pos(e.pos);
        Int(i.delta);
        Flag(i.prefix);
        Expression(*i.target);
        return;
      }
      case ExprKind::Call: {
        auto& c = static_cast<const CallExpr&>(e);
        out_.push_back('c');
        Pos(e.pos);
        Expression(*c.callee);
        Exprs(c.args);
        return;
      }
      case ExprKind::Member: {
        auto& m = static_cast<const MemberExpr&>(e);
        out_.push_back('m');
        Pos(e.pos);
        Text(m.name);
        Expression(*m.object);
        return;
      }
      case ExprKind::Index: {
        auto& x = static_cast<const IndexExpr&>(e);
        out_.push_back('x');
        Pos(e.pos);
        Expression(*x.object);
        Expression(*x.index);
        return;
      }
      case ExprKind::New: {
        auto& n = static_cast<const NewExpr&>(e);
        out_.push_back('w');
        Pos(e.pos);
        Text(n.className);
        Exprs(n.args);
        return;
      }
      case ExprKind::ArrayLiteral:
        out_.push_back('a');
        Pos(e.pos);
        Exprs(static_cast<const ArrayLiteralExpr&>(e).items);
        return;
    }
  }

  void Optional(const Expr* e) {
    Flag(e != nullptr);
    if (e) Expression(*e);
  }
  void Optional(const Stmt* s) {
    Flag(s != nullptr);
    if (s) Statement(*s);
  }

  void Statement(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::Expr:
        out_.push_back('e');
        Pos(s.pos);
        Expression(*static_cast<const ExprStmt&>(s).expr);
        return;
      case StmtKind::Var: {
        auto& v = static_cast<const VarStmt&>(s);
        out_.push_back('v');
        Pos(s.pos);
        Flag(v.isConst);
        Int(static_cast<int64_t>(v.vars.size()));
        for (const auto& d : v.vars) {
          Pos(d.pos);
          Text(d.name);
          Optional(d.init.get());
        }
        return;
      }
      case StmtKind::Block:
        out_.push_back('{');
        Pos(s.pos);
        Body(static_cast<const BlockStmt&>(s).body);
        return;
      case StmtKind::If: {
        auto& i = static_cast<const IfStmt&>(s);
        out_.push_back('i');
        Pos(s.pos);
        Expression(*i.cond);
        Statement(*i.then);
        Optional(i.otherwise.get());
        return;
      }
      case StmtKind::While: {
        auto& w = static_cast<const WhileStmt&>(s);
        out_.push_back('W');
        Pos(s.pos);
        Expression(*w.cond);
        Statement(*w.body);
        return;
      }
      case StmtKind::DoWhile: {
        auto& d = static_cast<const DoWhileStmt&>(s);
        out_.push_back('d');
        Pos(s.pos);
        Statement(*d.body);
        Expression(*d.cond);
        return;
      }
      case StmtKind::For: {
        auto& f = static_cast<const ForStmt&>(s);
        out_.push_back('f');
        Pos(s.pos);
        Optional(f.init.get());
        Optional(f.cond.get());
        Optional(f.step.get());
        Statement(*f.body);
        return;
      }
      case StmtKind::ForIn: {
        auto& f = static_cast<const ForInStmt&>(s);
        out_.push_back('I');
        Pos(s.pos);
        Text(f.name);
        Flag(f.declares);
        Expression(*f.collection);
        Statement(*f.body);
        return;
      }
      case StmtKind::Switch: {
        auto& w = static_cast<const SwitchStmt&>(s);
        out_.push_back('s');
        Pos(s.pos);
        Expression(*w.subject);
        Flag(w.fallThrough);
        Int(static_cast<int64_t>(w.cases.size()));
        for (const auto& c : w.cases) {
          Pos(c.pos);
          Optional(c.match.get());
          Body(c.body);
        }
        return;
      }
      case StmtKind::Break:
      case StmtKind::Continue:
        out_.push_back(s.kind == StmtKind::Break ? 'b' : 'k');
        Pos(s.pos);
        return;
      case StmtKind::Return:
        out_.push_back('r');
        Pos(s.pos);
        Optional(static_cast<const JumpStmt&>(s).value.get());
        return;
      case StmtKind::Try: {
        auto& t = static_cast<const TryStmt&>(s);
        out_.push_back('t');
        Pos(s.pos);
        Statement(*t.body);
        Text(t.catchName);
        Optional(t.handler.get());
        Optional(t.finalizer.get());
        return;
      }
      case StmtKind::Throw:
        out_.push_back('h');
        Pos(s.pos);
        Expression(*static_cast<const ThrowStmt&>(s).value);
        return;
      case StmtKind::Function: {
        auto& f = static_cast<const FunctionStmt&>(s);
        out_.push_back('F');
        Pos(s.pos);
        Text(f.name);
        Flag(f.isProcedure);
        Int(static_cast<int64_t>(f.params.size()));
        for (const auto& p : f.params) {
          Text(p.name);
          Flag(p.byRef);
          Optional(p.defaultValue.get());
        }
        Pos(f.body->pos);
        Body(f.body->body);
        return;
      }
      case StmtKind::Import:
        out_.push_back('M');
        Pos(s.pos);
        Text(static_cast<const ImportStmt&>(s).unitName);
        return;
      case StmtKind::Empty:
        out_.push_back(';');
        Pos(s.pos);
        return;
    }
  }

  std::u16string& out_;
};

// ---------------------------------------------------------------- reading

class Reader {
 public:
  Reader(std::u16string_view text, size_t at, uint16_t unit) : text_(text), at_(at), unit_(unit) {}

  size_t at() const { return at_; }
  std::u16string Name() { return Text(); }

  std::vector<StmtPtr> Body() {
    std::vector<StmtPtr> body;
    int64_t n = Count();
    for (int64_t i = 0; i < n; ++i)
      body.push_back(Statement());
    return body;
  }

  [[noreturn]] static void Damaged() {
    throw ScriptError(u"Damaged intermediate form", SourcePos{1, 1, 0});
  }

 private:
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
      if (c < '0' || c > '9' || ++digits > 19) Damaged();
      if (digits == 2 && v == 0) Damaged();  // a leading zero: never written
      if (v > (INT64_MAX - (c - '0')) / 10) Damaged();
      v = v * 10 + (c - '0');
    }
    if (digits == 0 || (negative && v == 0)) Damaged();
    return negative ? -v : v;
  }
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
  template <typename Enum>
  Enum EnumValue(int last) {
    int64_t v = Int();
    if (v < 0 || v > last) Damaged();
    return static_cast<Enum>(v);
  }
  SourcePos Pos() {
    SourcePos p;
    p.line = Int32();
    p.col = Int32();
    p.unit = unit_;
    return p;
  }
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
      if (digits == 2 && v == 0) Damaged();
      v = v * 10 + (c - '0');
    }
    // Only the characters the writer codes by number come as numbers.
    if (digits == 0 || v > 0xFFFF || !NeedsCode(static_cast<char16_t>(v))) Damaged();
    return static_cast<char16_t>(v);
  }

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
          if (c > 0x7F || n + 1 >= sizeof buf) Damaged();
          buf[n++] = static_cast<char>(c);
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

  static bool IsPlace(const Expr& e) {
    return e.kind == ExprKind::Name || e.kind == ExprKind::Member || e.kind == ExprKind::Index;
  }

  ExprPtr Expression() {
    Depth depth(*this);
    char16_t kind = Next();
    if (kind == 'B') {
      int64_t n = Count();
      if (n == 0) Damaged();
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
        bool bitwise = Flag();
        auto e = std::make_unique<UnaryExpr>(p, op, Expression());
        e->bitwiseOnNumbers = bitwise;
        return e;
      }
      case 'g': {
        auto op = EnumValue<LogicalOp>(static_cast<int>(LogicalOp::Xor));
        bool bitwise = Flag();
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
        if (delta != 1 && delta != -1) Damaged();
        bool prefix = Flag();
        ExprPtr target = Expression();
        if (!IsPlace(*target)) Damaged();
        return std::make_unique<IncDecExpr>(p, std::move(target), static_cast<int>(delta), prefix);
      }
      case 'c': {
        ExprPtr callee = Expression();
        if (callee->kind != ExprKind::Name && callee->kind != ExprKind::Member) Damaged();
        auto e = std::make_unique<CallExpr>(p, std::move(callee));
        e->args = Exprs();
        return e;
      }
      case 'm': {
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

  ExprPtr OptionalExpr() { return Flag() ? Expression() : nullptr; }
  StmtPtr OptionalStmt() { return Flag() ? Statement() : nullptr; }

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

  std::u16string_view text_;
  size_t at_;
  uint16_t unit_;
  int depth_ = 0;
};

bool Expect(std::u16string_view text, size_t& at, std::u16string_view what) {
  if (text.substr(at, what.size()) != what) return false;
  at += what.size();
  return true;
}

// The grammar a unit's tag records (forms written before grammars were recorded have none).
// The tag repeats the unit's name: it must say what the payload says.
std::u16string GrammarOfTag(std::u16string_view attributes, const std::u16string& name) {
  std::u16string grammar;
  const size_t split = attributes.find(kGrammarAttribute);
  if (split != std::u16string_view::npos) {
    grammar = std::u16string(attributes.substr(split + kGrammarAttribute.size()));
    const FrontEnd* fe = FindFrontEnd(grammar);
    if (!fe || fe->Name() != grammar) Reader::Damaged();
    attributes = attributes.substr(0, split);
  }
  std::u16string escapedName;
  Writer::Escaped(name, escapedName);
  if (attributes != escapedName) Reader::Damaged();
  return grammar;
}

}  // namespace

std::u16string WriteIntermediateForm(const Unit& main, const std::vector<const Unit*>& units) {
  std::u16string out(kHeader);
  auto write = [&](const Unit& unit) {
    out += kUnitOpen;
    Writer::Escaped(unit.name, out);
    if (!unit.grammar.empty()) {
      out += kGrammarAttribute;
      Writer::Escaped(unit.grammar, out);
    }
    out += u"\">";
    Writer(out).Unit(unit);
    out += kUnitClose;
  };
  write(main);
  for (const Unit* u : units)
    write(*u);
  out += kFooter;
  return out;
}

LoadedForm ReadIntermediateForm(std::u16string_view text) {
  LoadedForm form;
  size_t at = SkipLeadingBlanks(text);
  if (!Expect(text, at, kHeader)) Reader::Damaged();
  for (uint32_t index = 0;; ++index) {
    // The closing tag ends the form; the line end after it may have been trimmed away.
    if (Expect(text, at, kFooter.substr(0, kFooter.size() - 2))) {
      if (SkipLeadingBlanks(text.substr(at)) != text.size() - at) Reader::Damaged();
      break;
    }
    if (index > 0xFFFE || !Expect(text, at, kUnitOpen)) Reader::Damaged();
    size_t tagEnd = text.find(u"\">", at);
    if (tagEnd == std::u16string_view::npos) Reader::Damaged();
    const std::u16string_view attributes = text.substr(at, tagEnd - at);
    at = tagEnd + 2;
    Unit unit;
    Reader reader(text, at, static_cast<uint16_t>(index));
    unit.name = reader.Name();
    unit.body = reader.Body();
    at = reader.at();
    if (!Expect(text, at, kUnitClose)) Reader::Damaged();
    unit.grammar = GrammarOfTag(attributes, unit.name);
    if (index == 0) {
      form.main = std::move(unit);
    } else {
      form.units.push_back(std::move(unit));
    }
  }
  return form;
}

std::u16string TakeCompileDirective(std::u16string& text) {
  static constexpr std::u16string_view kWord = u"#complie";
  for (size_t i = 1; i + kWord.size() <= text.size(); ++i) {
    if (text[i - 1] != '\n' && text[i - 1] != '\r') continue;
    bool same = true;
    for (size_t k = 0; k < kWord.size() && same; ++k) {
      char16_t c = text[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
      same = c == kWord[k];
    }
    if (!same) continue;
    size_t end = i + kWord.size();
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
      ++end;
    std::u16string path = text.substr(i + kWord.size(), end - i - kWord.size());
    text.erase(i, end - i);
    size_t b = path.find_first_not_of(u" \t");
    size_t e = path.find_last_not_of(u" \t");
    path = b == std::u16string::npos ? u"" : path.substr(b, e - b + 1);
    for (char16_t& c : path) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    }
    return path;
  }
  return u"";
}

bool SaveIntermediateForm(const std::u16string& path, const std::u16string& form) {
  std::u16string native = path;
  for (char16_t& c : native) {
    if (c == '\\') c = '/';
  }
  std::ofstream out(std::filesystem::path(U16ToUtf8(native)), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string bytes = U16ToUtf8(form);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace bv::script
