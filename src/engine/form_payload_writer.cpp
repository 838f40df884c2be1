// Writes a unit's syntax tree as the payload of version 2 (form_code.h): a prefix code of the
// tree where every node is a tag, its position relative to the node before it, and its fields.
// Texts (names, strings) are written once per unit and then referred to by number.
#include <charconv>
#include <unordered_map>
#include <vector>

#include "engine/form_code.h"
#include "engine/form_payload.h"

namespace bv::script::form {

using namespace ast;

namespace {

// Appends to out_ in one depth-first pass. line_, col_ and texts_ live for the whole unit, so
// every position and every text reference depends on everything written before it, and a reader
// has to decode the nodes in exactly this order.
class PayloadWriter {
 public:
  explicit PayloadWriter(std::u16string& out) : out_(out) {}

  void Unit(const ast::Unit& unit) {
    Text(unit.name);
    Body(unit.body);
  }

 private:
  // Writes the lowest digit from the final alphabet and the higher ones from the other, most
  // significant first, so the last character of each number marks where it ends. With v =
  // kFinalBase * 3 + 1 and 3 < kMoreBase, the output is kFirstMoreDigit+3 followed by
  // kFirstFinalDigit+1.
  void Number(uint64_t v) {
    char16_t digits[20];
    int n = 0;
    digits[n++] = static_cast<char16_t>(kFirstFinalDigit + v % kFinalBase);
    v /= kFinalBase;
    while (v) {
      digits[n++] = static_cast<char16_t>(kFirstMoreDigit + v % kMoreBase);
      v /= kMoreBase;
    }
    while (n)
      out_.push_back(digits[--n]);
  }
  void Tag(char16_t tag) { out_.push_back(tag); }

  // On the same line only the change of column is written. On a new line the change of line is
  // written with the absolute column. The previous position is always the one written last, not
  // the parent node's.
  void Pos(SourcePos p) {
    if (p.line == line_) {
      Number(SameLineColumnChange(static_cast<int64_t>(p.col) - col_));
    } else {
      Number(LineChange(static_cast<int64_t>(p.line) - line_));
      Number(ZigZag(p.col));
    }
    line_ = p.line;
    col_ = p.col;
  }

  void Text(const std::u16string& s) {
    // The argument is evaluated before the insertion, so the first text gets 0, the next new one
    // 1, and so on; a repeat writes only its index.
    auto [it, added] = texts_.try_emplace(s, texts_.size());
    if (!added) {
      Number(TextReference(it->second));
      return;
    }
    // The length counts source characters; an escaped character takes kEscape plus a number in the
    // output but counts as one.
    Number(NewTextLength(s.size()));
    for (char16_t c : s) {
      if (NeedsEscape(c)) {
        out_.push_back(kEscape);
        Number(c);
      } else {
        out_.push_back(c);
      }
    }
  }

  // The count is written first, and the reader relies on it to know how many statements follow.
  void Body(const std::vector<StmtPtr>& body) {
    Number(body.size());
    for (const auto& s : body)
      Statement(*s);
  }

  void Exprs(const std::vector<ExprPtr>& items) {
    Number(items.size());
    for (const auto& e : items)
      Expression(*e);
  }

  // When the node is absent, the kNone tag stands where its tag would be, and the reader tells
  // absence from that tag.
  void Optional(const Expr* e) {
    if (e) {
      Expression(*e);
    } else {
      Tag(kNone);
    }
  }
  void Optional(const Stmt* s) {
    if (s) {
      Statement(*s);
    } else {
      Tag(kNone);
    }
  }

  // Each literal has a tag, then its position, then its value, if it has one.
  void Literal(SourcePos pos, const Value& v) {
    switch (v.kind()) {
      case Kind::Empty:
        Tag('E');
        Pos(pos);
        return;
      case Kind::Null:
        Tag('N');
        Pos(pos);
        return;
      case Kind::Boolean:
        Tag(v.RawBool() ? 'T' : 'F');
        Pos(pos);
        return;
      case Kind::Integer:
      case Kind::Int64:
        Tag('I');
        Pos(pos);
        // Integer and Int64 values are both written as 'I', with ZigZag carrying the sign in an
        // unsigned number.
        Number(ZigZag(v.RawInt64()));
        return;
      case Kind::Double: {
        Tag('D');
        Pos(pos);
        // The shortest spelling that reads back as the same double.
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v.RawDouble());
        // The length comes first, followed by the ASCII characters of the spelling.
        Number(static_cast<uint64_t>(r.ptr - buf));
        for (char* p = buf; p < r.ptr; ++p)
          out_.push_back(static_cast<char16_t>(*p));
        return;
      }
      case Kind::String:
        Tag('S');
        Pos(pos);
        Text(v.RawText());
        return;
      default:
        // Any other kind of value cannot be written into the payload and fails the whole write.
        throw ScriptError(u"Cannot write this constant into the intermediate form");
    }
  }

  void Expression(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal:
        Literal(e.pos, static_cast<const LiteralExpr&>(e).value);
        return;
      case ExprKind::Name:
        Tag('n');
        Pos(e.pos);
        Text(static_cast<const NameExpr&>(e).name);
        return;
      case ExprKind::Unary: {
        auto& u = static_cast<const UnaryExpr&>(e);
        Tag('u');
        Pos(e.pos);
        // The flag is packed into the low bit: operator 3 with bitwiseOnNumbers set is written as
        // 7.
        Number(static_cast<uint64_t>(u.op) * 2 + u.bitwiseOnNumbers);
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
        Tag('B');
        Number(spine.size());
        Expression(*cur);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
          Pos((*it)->pos);
          Number(static_cast<uint64_t>((*it)->op));
          Expression(*(*it)->right);
        }
        return;
      }
      case ExprKind::Logical: {
        auto& l = static_cast<const LogicalExpr&>(e);
        Tag('g');
        Pos(e.pos);
        Number(static_cast<uint64_t>(l.op) * 2 + l.bitwiseOnNumbers);
        Expression(*l.left);
        Expression(*l.right);
        return;
      }
      case ExprKind::Conditional: {
        auto& c = static_cast<const ConditionalExpr&>(e);
        Tag('?');
        Pos(e.pos);
        Expression(*c.cond);
        Expression(*c.then);
        Expression(*c.otherwise);
        return;
      }
      case ExprKind::Assign: {
        auto& a = static_cast<const AssignExpr&>(e);
        Tag('=');
        Pos(e.pos);
        Number(static_cast<uint64_t>(a.op) * 2 + a.compound);
        Expression(*a.target);
        Expression(*a.value);
        return;
      }
      case ExprKind::IncDec: {
        auto& i = static_cast<const IncDecExpr&>(e);
        Tag('+');
        Pos(e.pos);
        // ++x is written as 3, x++ as 2, --x as 1 and x-- as 0.
        Number((i.delta > 0 ? 2 : 0) + i.prefix);
        Expression(*i.target);
        return;
      }
      case ExprKind::Call: {
        auto& c = static_cast<const CallExpr&>(e);
        Tag('c');
        Pos(e.pos);
        Expression(*c.callee);
        Exprs(c.args);
        return;
      }
      case ExprKind::Member: {
        auto& m = static_cast<const MemberExpr&>(e);
        Tag('m');
        Pos(e.pos);
        // The member name comes before the object, the reverse of the order of the fields in the
        // tree.
        Text(m.name);
        Expression(*m.object);
        return;
      }
      case ExprKind::Index: {
        auto& x = static_cast<const IndexExpr&>(e);
        Tag('x');
        Pos(e.pos);
        Expression(*x.object);
        Expression(*x.index);
        return;
      }
      case ExprKind::New: {
        auto& n = static_cast<const NewExpr&>(e);
        Tag('w');
        Pos(e.pos);
        Text(n.className);
        Exprs(n.args);
        return;
      }
      case ExprKind::ArrayLiteral:
        Tag('a');
        Pos(e.pos);
        Exprs(static_cast<const ArrayLiteralExpr&>(e).items);
        return;
    }
  }

  void Statement(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::Expr:
        Tag('e');
        Pos(s.pos);
        Expression(*static_cast<const ExprStmt&>(s).expr);
        return;
      case StmtKind::Var: {
        auto& v = static_cast<const VarStmt&>(s);
        Tag('v');
        Pos(s.pos);
        // The count and the const flag share one number: three const variables give 7.
        Number(static_cast<uint64_t>(v.vars.size()) * 2 + v.isConst);
        for (const auto& d : v.vars) {
          Pos(d.pos);
          Text(d.name);
          Optional(d.init.get());
        }
        return;
      }
      case StmtKind::Block:
        Tag('{');
        Pos(s.pos);
        Body(static_cast<const BlockStmt&>(s).body);
        return;
      case StmtKind::If: {
        auto& i = static_cast<const IfStmt&>(s);
        Tag('i');
        Pos(s.pos);
        Expression(*i.cond);
        Statement(*i.then);
        Optional(i.otherwise.get());
        return;
      }
      case StmtKind::While: {
        auto& w = static_cast<const WhileStmt&>(s);
        Tag('W');
        Pos(s.pos);
        Expression(*w.cond);
        Statement(*w.body);
        return;
      }
      case StmtKind::DoWhile: {
        auto& d = static_cast<const DoWhileStmt&>(s);
        Tag('d');
        Pos(s.pos);
        Statement(*d.body);
        Expression(*d.cond);
        return;
      }
      case StmtKind::For: {
        auto& f = static_cast<const ForStmt&>(s);
        Tag('f');
        Pos(s.pos);
        Optional(f.init.get());
        Optional(f.cond.get());
        Optional(f.step.get());
        Statement(*f.body);
        return;
      }
      case StmtKind::ForIn: {
        auto& f = static_cast<const ForInStmt&>(s);
        // Whether the loop declares its variable is carried by the tag itself, 'J' or 'I'.
        Tag(f.declares ? 'J' : 'I');
        Pos(s.pos);
        Text(f.name);
        Expression(*f.collection);
        Statement(*f.body);
        return;
      }
      case StmtKind::Switch: {
        auto& w = static_cast<const SwitchStmt&>(s);
        Tag('s');
        Pos(s.pos);
        Expression(*w.subject);
        // The case count and the fall-through flag share one number, in the same way as in a var
        // statement.
        Number(static_cast<uint64_t>(w.cases.size()) * 2 + w.fallThrough);
        for (const auto& c : w.cases) {
          Pos(c.pos);
          Optional(c.match.get());
          Body(c.body);
        }
        return;
      }
      case StmtKind::Break:
      case StmtKind::Continue:
        Tag(s.kind == StmtKind::Break ? 'b' : 'k');
        Pos(s.pos);
        return;
      case StmtKind::Return:
        Tag('r');
        Pos(s.pos);
        Optional(static_cast<const JumpStmt&>(s).value.get());
        return;
      case StmtKind::Try: {
        auto& t = static_cast<const TryStmt&>(s);
        Tag('t');
        Pos(s.pos);
        Statement(*t.body);
        Text(t.catchName);
        Optional(t.handler.get());
        Optional(t.finalizer.get());
        return;
      }
      case StmtKind::Throw:
        Tag('h');
        Pos(s.pos);
        Expression(*static_cast<const ThrowStmt&>(s).value);
        return;
      case StmtKind::Function: {
        auto& f = static_cast<const FunctionStmt&>(s);
        Tag('F');
        Pos(s.pos);
        Text(f.name);
        // The parameter count and the procedure flag share one number.
        Number(static_cast<uint64_t>(f.params.size()) * 2 + f.isProcedure);
        for (const auto& p : f.params) {
          Text(p.name);
          Number(p.byRef);
          Optional(p.defaultValue.get());
        }
        // The body block is written with its position and statements but without a '{' tag.
        Pos(f.body->pos);
        Body(f.body->body);
        return;
      }
      case StmtKind::Import:
        Tag('M');
        Pos(s.pos);
        Text(static_cast<const ImportStmt&>(s).unitName);
        return;
      case StmtKind::Empty:
        Tag(';');
        Pos(s.pos);
        return;
    }
  }

  std::u16string& out_;
  std::unordered_map<std::u16string, uint64_t> texts_;
  int32_t line_ = 0;
  int32_t col_ = 0;
};

}  // namespace

// A fresh writer is made for each call, so text numbers and positions start over for each unit;
// out is appended to, not cleared.
void WritePayload(const ast::Unit& unit, std::u16string& out) {
  PayloadWriter(out).Unit(unit);
}

}  // namespace bv::script::form
