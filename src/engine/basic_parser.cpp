// Recursive-descent parser of the basic grammar. Statements end at a line end or ":". A name
// followed by "(" indexes when it names a variable or parameter declared so far and calls
// otherwise. A Function's value is a hidden local that assignments to its name set.
#include <algorithm>
#include <initializer_list>
#include <unordered_set>

#include "engine/basic_lexer.h"
#include "engine/expression_parser.h"
#include "engine/front_end.h"
#include "engine/lexer_util.h"
#include "engine/names.h"

namespace bv::script {

namespace {

using namespace ast;

// Words here are checked by IsReserved in ParseStatement. A reserved word that no statement branch
// takes, "next" for instance, ends in "Statement expected" unless it is Set or Let.
const char16_t* const kReserved[] = {
    u"and",    u"andalso",  u"as",      u"byref", u"byval",    u"call",    u"case",     u"catch",
    u"const",  u"continue", u"dim",     u"do",    u"each",     u"else",    u"elseif",   u"end",
    u"exit",   u"false",    u"finally", u"for",   u"function", u"if",      u"imports",  u"is",
    u"loop",   u"mod",      u"new",     u"next",  u"not",      u"nothing", u"optional", u"or",
    u"orelse", u"private",  u"public",  u"raise", u"redim",    u"return",  u"select",   u"set",
    u"step",   u"sub",      u"then",    u"throw", u"to",       u"true",    u"try",      u"until",
    u"wend",   u"while",    u"xor",     u"let",   u"null",     u"empty",
};

// Priorities, loosest first. "not" negates a whole comparison; "-" takes a single term.
enum Priority {
  // Higher values bind tighter. "not a = b" negates the whole comparison because kNot is looser
  // than kComparison. "-a * b" is (-a) * b because kPrefix is tightest.
  kXor = 1,
  kOr,
  kAnd,
  kNot,
  kComparison,
  kConcat,
  kAdditive,
  kMod,
  kIntDiv,
  kMultiplicative,
  kPrefix,
};

// Or and OrElse, like And and AndAlso, share an operator and priority and differ only in the last
// flag. "&" builds a concatenation and is looser than "+", so "a & b + c" joins a with the sum.
const InfixOperator kInfix[] = {
    LogicalInfix(u"xor", true, kXor, LogicalOp::Xor, true),
    LogicalInfix(u"or", true, kOr, LogicalOp::Or, true),
    LogicalInfix(u"orelse", true, kOr, LogicalOp::Or, false),
    LogicalInfix(u"and", true, kAnd, LogicalOp::And, true),
    LogicalInfix(u"andalso", true, kAnd, LogicalOp::And, false),
    Infix(u"=", kComparison, BinaryOp::Eq),
    Infix(u"<>", kComparison, BinaryOp::Ne),
    Infix(u"<", kComparison, BinaryOp::Lt),
    Infix(u"<=", kComparison, BinaryOp::Le),
    Infix(u">", kComparison, BinaryOp::Gt),
    Infix(u">=", kComparison, BinaryOp::Ge),
    {u"&", false, kConcat, InfixOperator::Builds::Concat},
    Infix(u"+", kAdditive, BinaryOp::Add),
    Infix(u"-", kAdditive, BinaryOp::Sub),
    InfixWord(u"mod", kMod, BinaryOp::Mod),
    Infix(u"\\", kIntDiv, BinaryOp::IntDiv),
    Infix(u"*", kMultiplicative, BinaryOp::Mul),
    Infix(u"/", kMultiplicative, BinaryOp::Div),
};

// "^" as a prefix is listed only so that it is refused, not read as an operator.
const PrefixOperator kPrefixes[] = {
    Prefix(u"not", true, kNot, UnaryOp::Not, true),
    Prefix(u"-", false, kPrefix, UnaryOp::Negate),
    Prefix(u"+", false, kPrefix, UnaryOp::Plus),
    {u"^", false, kPrefix, PrefixOperator::Builds::Refused},
};

// The vb* words become text literals. Nothing and Null both give Null. With ignoreCase set,
// "VBCRLF" matches as well.
const LiteralWord kLiterals[] = {
    {u"true", LiteralWord::Is::True},
    {u"false", LiteralWord::Is::False},
    {u"nothing", LiteralWord::Is::Null},
    {u"null", LiteralWord::Is::Null},
    {u"empty", LiteralWord::Is::Empty},
    {u"vbCrLf", LiteralWord::Is::Text, u"\r\n"},
    {u"vbCr", LiteralWord::Is::Text, u"\r"},
    {u"vbLf", LiteralWord::Is::Text, u"\n"},
    {u"vbTab", LiteralWord::Is::Text, u"\t"},
    {u"vbNullString", LiteralWord::Is::Text, u""},
    {u"vbNewLine", LiteralWord::Is::Text, u"\r\n"},
};

const ExpressionGrammar kGrammar{.ignoreCase = true,
                                 .reserved = kReserved,
                                 .infix = kInfix,
                                 .prefix = kPrefixes,
                                 .literals = kLiterals,
                                 .hasNew = true};

// A whole expression costs two levels of the nesting budget (kMaxNesting); changing it moves
// the depth at which basic refuses deep nesting.
constexpr int kExpressionLevels = 2;

class BasicParser final : public ExpressionParser {
 public:
  // The first scope pushed here is the global one that Knows always consults through front().
  explicit BasicParser(TokenList tokens) : ExpressionParser(std::move(tokens), kGrammar) {
    scopes_.emplace_back();
  }

  // Public or Private counts as a routine only when Sub or Function follows; "Public x" falls to
  // ParseStatement and then ParseDim. Every top-level item must end at a separator or the end of
  // text.
  Unit ParseUnit() {
    Unit unit;
    SkipLineEnds();
    while (!AtEnd()) {
      if (IsWord(u"sub") || IsWord(u"function") ||
          ((IsWord(u"public") || IsWord(u"private")) &&
           (IsWordToken(Ahead(1), u"sub") || IsWordToken(Ahead(1), u"function")))) {
        unit.body.push_back(ParseRoutine());
      } else {
        if (StmtPtr s = ParseStatement()) unit.body.push_back(std::move(s));
      }
      EndStatement();
    }
    return unit;
  }

 private:
  // While a routine body is being parsed, this entry is what lets ResultTarget, Return and Exit
  // Function find its hidden result.
  struct Routine {
    std::u16string name;
    std::u16string result;  // hidden local of a Function; empty for a Sub
  };

  // ":" separates statements on a line; ";" is taken too, as template preparation ends its
  // output statements with it.
  bool IsSeparator() const { return IsPunct(u"\n") || IsPunct(u":") || IsPunct(u";"); }
  bool AtLineEnd() const { return AtEnd() || IsSeparator(); }
  void SkipLineEnds() {
    while (IsSeparator())
      Advance();
  }
  // Any token other than a separator or the end, after a complete statement, is an error. This
  // rejects "x = 1 y = 2".
  void EndStatement() {
    if (AtEnd()) return;
    if (!IsSeparator()) Expected(u"End of line");
    SkipLineEnds();
  }

  // Names are stored upper-cased, so "Arr" and "ARR" match. Knows looks only at the current and
  // global scopes.
  void Know(const std::u16string& name) { scopes_.back().insert(UpperName(name)); }
  bool Knows(const std::u16string& name) const {
    std::u16string upper = UpperName(name);
    return scopes_.back().count(upper) > 0 || scopes_.front().count(upper) > 0;
  }

  // Statements up to (not including) one of the words that close the block.
  std::unique_ptr<BlockStmt> ParseBlock(std::initializer_list<const char16_t*> enders) {
    auto block = std::make_unique<BlockStmt>(Cur().pos);
    SkipLineEnds();
    while (!IsAnyWord(enders)) {
      // At the end of text the message names only the first ender, so ParseBlock({u"end",
      // u"elseif", u"else"}) asks for 'end'. The ender itself is never consumed here.
      if (AtEnd()) Expected((u"'" + std::u16string(*enders.begin()) + u"'").c_str());
      if (StmtPtr s = ParseStatement()) block->body.push_back(std::move(s));
      EndStatement();
    }
    return block;
  }

  void ExpectEnd(const char16_t* what) {
    ExpectWord(u"end");
    ExpectWord(what);
  }

  // --- routines
  StmtPtr ParseRoutine() {
    // The || short-circuits, so at most one of Public and Private is taken.
    AcceptWord(u"public") || AcceptWord(u"private");
    auto f = std::make_unique<FunctionStmt>(Cur().pos);
    bool isFunction = IsWord(u"function");
    f->isProcedure = !isFunction;
    Advance();
    f->name = ExpectIdentifier();
    // This scope holds the parameters and Dim names of this routine and is popped after End.
    // Callers' locals do not make a(i) index inside it.
    scopes_.emplace_back();
    if (AcceptPunct(u"(")) {
      if (!IsPunct(u")")) {
        do {
          f->params.push_back(ParseParam());
        } while (AcceptPunct(u","));
      }
      ExpectPunct(u")");
    }
    std::u16string resultType;
    if (isFunction && AcceptWord(u"as")) resultType = ParseType();
    // The routine is pushed before its body is parsed, so "F = 3" inside Function F assigns the
    // hidden result.
    routines_.push_back(Routine{f->name, isFunction ? NewTemp(u"result") : u""});
    f->body = std::make_unique<BlockStmt>(f->pos);
    // The body is laid out as: declare the result with TypedDefault of the As type, then the
    // parsed statements, then Return of the result. A Function that falls off its end therefore
    // returns what was last assigned to its name.
    if (isFunction) {
      f->body->body.push_back(
          Declare(f->pos, routines_.back().result, TypedDefault(f->pos, resultType)));
    }
    auto body = ParseBlock({u"end"});
    SourcePos endPos = Cur().pos;
    ExpectEnd(isFunction ? u"function" : u"sub");
    f->body->body.push_back(std::move(body));
    if (isFunction) {
      auto ret = std::make_unique<JumpStmt>(StmtKind::Return, endPos);
      ret->value = Name(endPos, routines_.back().result);
      f->body->body.push_back(std::move(ret));
    }
    routines_.pop_back();
    scopes_.pop_back();
    return f;
  }

  Param ParseParam() {
    Param p;
    AcceptWord(u"optional");
    // Only ByRef changes the Param. Optional and ByVal are accepted and ignored, as are "()" after
    // the name and the As type.
    if (AcceptWord(u"byref")) {
      p.byRef = true;
    } else {
      AcceptWord(u"byval");
    }
    p.name = ExpectIdentifier();
    // The parameter is known in the routine's scope, so p(0) indexes it instead of calling.
    Know(p.name);
    if (AcceptPunct(u"(")) ExpectPunct(u")");
    if (AcceptWord(u"as")) ParseType();
    if (AcceptPunct(u"=")) p.defaultValue = ParseExpression();
    return p;
  }

  std::u16string ParseType() {
    std::u16string name = TakeTypeName();
    // "Integer()" gives "array", so TypedDefault gets "array" rather than the element type.
    if (AcceptPunct(u"(")) {  // Integer() is an array
      ExpectPunct(u")");
      return u"array";
    }
    return name;
  }

  // --- statements; null for a statement that leaves nothing (a bare declaration of a name)
  StmtPtr ParseStatement() {
    DepthGuard guard(*this, Cur().pos);
    SourcePos pos = Cur().pos;
    // Only reserved identifiers try the keyword branches. Set and Let are consumed and the
    // statement parses as a plain assignment.
    if (Cur().type == TokenType::Identifier && IsReserved(Cur().text)) {
      if (IsWord(u"dim") || IsWord(u"public") || IsWord(u"private")) return ParseDim(false);
      if (IsWord(u"const")) return ParseDim(true);
      if (IsWord(u"if")) return ParseIf();
      if (IsWord(u"for")) return ParseFor();
      if (IsWord(u"do")) return ParseDo();
      if (IsWord(u"while")) return ParseWhile();
      if (IsWord(u"select")) return ParseSelect();
      if (IsWord(u"try")) return ParseTry();
      if (IsWord(u"exit")) return ParseExit();
      if (IsWord(u"continue")) {
        Advance();
        if (!AcceptWord(u"for") && !AcceptWord(u"do")) ExpectWord(u"while");
        return std::make_unique<JumpStmt>(StmtKind::Continue, pos);
      }
      if (AcceptWord(u"return")) {
        auto s = std::make_unique<JumpStmt>(StmtKind::Return, pos);
        if (!AtLineEnd()) s->value = ParseExpression();
        // A bare Return inside a Function returns the hidden result. Inside a Sub, or at top
        // level, it returns no value.
        if (!s->value && !routines_.empty() && !routines_.back().result.empty()) {
          s->value = Name(pos, routines_.back().result);
        }
        return s;
      }
      if (AcceptWord(u"throw") || AcceptWord(u"raise")) {
        if (AtLineEnd()) {
          // A bare Throw is allowed only inside a Catch, where it rethrows the innermost caught
          // exception through its hidden name.
          if (caught_.empty()) Fail(u"'Throw' without an exception outside 'Catch'");
          return std::make_unique<ThrowStmt>(pos, Name(pos, caught_.back().hidden));
        }
        return std::make_unique<ThrowStmt>(pos, ParseExpression());
      }
      if (AcceptWord(u"imports")) {
        if (Cur().type != TokenType::String) Expected(u"Unit name");
        auto s = std::make_unique<ImportStmt>(pos, Cur().text);
        Advance();
        return s;
      }
      if (AcceptWord(u"call")) {
        ExprPtr e = ParsePostfix();
        // "Call f(1)" and "Call f" pass. "Call a.b" is a Member and is rejected.
        if (e->kind != ExprKind::Call && e->kind != ExprKind::Name) Expected(u"Procedure call");
        return std::make_unique<ExprStmt>(pos, std::move(e));
      }
      if (AcceptWord(u"redim")) return ParseReDim(pos);
      if (!AcceptWord(u"set") && !AcceptWord(u"let")) Expected(u"Statement");
    }
    return ParseSimpleStatement(pos);
  }

  // Assignment, compound assignment or a call (with or without parentheses).
  StmtPtr ParseSimpleStatement(SourcePos pos) {
    ExprPtr e = ParsePostfix();
    // Because ParsePostfix stops before operators, "=" here is assignment, not comparison.
    // CallAsIndex runs first so CheckTarget sees the indexed form.
    if (IsPunct(u"=")) {
      e = CallAsIndex(std::move(e));
      CheckTarget(*e);
      Advance();
      return Assign(pos, ResultTarget(std::move(e)), ParseExpression());
    }
    static const std::pair<const char16_t*, BinaryOp> kCompound[] = {{u"+=", BinaryOp::Add},
                                                                     {u"-=", BinaryOp::Sub},
                                                                     {u"*=", BinaryOp::Mul},
                                                                     {u"/=", BinaryOp::Div},
                                                                     {u"&=", BinaryOp::Add}};
    for (const auto& [punct, op] : kCompound) {
      if (IsPunct(punct)) {
        CheckTarget(*e);
        // "&=" reuses the Add op with the value wrapped as "" & value, so "s &= 1" becomes s +=
        // ("" & 1).
        bool concat = std::u16string_view(punct) == u"&=";
        Advance();
        ExprPtr value = ParseExpression();
        if (concat) {
          SourcePos at = value->pos;
          value = Concat(at, Literal(at, Value(u"")), std::move(value));
        }
        auto a = std::make_unique<AssignExpr>(pos, ResultTarget(std::move(e)), std::move(value));
        a->compound = true;
        a->op = op;
        // The compound assignment sits one level above its deeper side.
        a->depth = std::max(a->target->depth, a->value->depth) + 1;
        return std::make_unique<ExprStmt>(pos, std::move(a));
      }
    }
    // For "echo "a", 1", anything left on the line after a name or member makes a call without
    // parentheses. The depth starts at 2 because a call sits above at least one argument.
    if ((e->kind == ExprKind::Name || e->kind == ExprKind::Member) && !AtLineEnd()) {
      // echo "a", 1: a call without parentheses
      auto call = std::make_unique<CallExpr>(e->pos, std::move(e));
      int depth = 2;
      do {
        call->args.push_back(ParseExpression());
        depth = std::max(depth, Deeper(*call->args.back()));
      } while (AcceptPunct(u","));
      call->depth = depth;
      return std::make_unique<ExprStmt>(pos, std::move(call));
    }
    // Any other lone expression errors with "'=' expected". A known array written as "a(1)" on its
    // own is an Index and lands here.
    if (e->kind != ExprKind::Call && e->kind != ExprKind::Name && e->kind != ExprKind::Member) {
      Expected(u"'='");
    }
    return std::make_unique<ExprStmt>(pos, std::move(e));
  }

  // obj.Items("k") = v assigns an indexed property.
  ExprPtr CallAsIndex(ExprPtr e) {
    if (e->kind != ExprKind::Call) return e;
    auto& call = static_cast<CallExpr&>(*e);
    // Only a member call with arguments is rewritten. "f(1) = v" stays a Call, and CheckTarget
    // decides on it.
    if (call.callee->kind != ExprKind::Member || call.args.empty()) return e;
    SourcePos pos = call.pos;
    return Indexed(pos, std::move(call.callee), std::move(call.args));
  }

  ExprPtr ResultTarget(ExprPtr target) {
    if (target->kind == ExprKind::Name) {
      // Routines are searched innermost first, and the match ignores case. Inside Function Total,
      // "total = 5" also sets the hidden result.
      for (auto r = routines_.rbegin(); r != routines_.rend(); ++r) {
        if (!r->result.empty() &&
            EqualsAsciiNoCase(static_cast<NameExpr&>(*target).name, r->name)) {
          return Name(target->pos, r->result);
        }
      }
    }
    return target;
  }

  // Dim a, b As Integer = 1, c(10), d As New TInfo     Const k = 1
  StmtPtr ParseDim(bool isConst) {
    SourcePos pos = Cur().pos;
    // The leading Dim, Public, Private or Const is skipped. "Private Dim x" and "Public Const k =
    // 1" are accepted as well.
    Advance();
    if (!isConst) {
      AcceptWord(u"dim");
      if (AcceptWord(u"const")) isConst = true;
    }
    std::vector<StmtPtr> sizing;
    StmtPtr decl = ParseNameList(pos, isConst, [&](VarDecl& d) {
      Know(d.name);
      ExprPtr size;
      if (AcceptPunct(u"(")) {
        if (!IsPunct(u")")) size = ParseExpression();
        while (AcceptPunct(u","))
          ParseExpression();  // further dimensions grow on assignment
        ExpectPunct(u")");
        // "c(10)" and "c()" both start as an empty array literal. Only c(10) gets a size, and
        // extra dimensions are parsed and dropped.
        d.init = std::make_unique<ArrayLiteralExpr>(d.pos);
      }
      if (AcceptWord(u"as")) {
        if (AcceptWord(u"new")) {
          d.init = ParseNew(Cur().pos);
        } else {
          std::u16string type = ParseType();
          // As Type supplies a default only when no array literal was set. A following "= expr"
          // overrides both.
          if (!d.init) d.init = TypedDefault(d.pos, type);
        }
      }
      if (AcceptPunct(u"=")) d.init = ParseExpression();
      // Sizing statements run after the whole declaration, so in "Dim n = 3, c(n)" the size can
      // use n.
      if (size) sizing.push_back(GrowArray(d.pos, d.name, std::move(size)));  // indexes 0..n
    });
    return BlockOf(pos, std::move(decl), std::move(sizing));
  }

  // ReDim a(n): a new array of n + 1 items. ReDim Preserve a(n): the old one cut or grown to
  // n + 1 items, keeping what fits.
  StmtPtr ParseReDim(SourcePos pos) {
    const bool preserve = AcceptWord(u"preserve");
    SourcePos namePos = Cur().pos;
    std::u16string name = ExpectIdentifier();
    ExpectPunct(u"(");
    ExprPtr size = ParseExpression();
    ExpectPunct(u")");
    auto block = std::make_unique<BlockStmt>(pos);
    // Without Preserve the variable is replaced by an empty array and then grown. The size
    // expression is used once, in GrowArray.
    if (!preserve) {
      block->body.push_back(
          Assign(namePos, Name(namePos, name), std::make_unique<ArrayLiteralExpr>(namePos)));
      block->body.push_back(GrowArray(namePos, name, std::move(size)));
      return block;
    }
    // With Preserve the size goes into a hidden temp, evaluated once. Then a = a.slice(0, n + 1),
    // and growth happens only if a.length <= n. Example: a has 2 items and ReDim Preserve a(4)
    // runs; slice(0, 5) keeps 2, 2 <= 4, so a grows.
    const std::u16string last = NewTemp(u"redim");
    block->body.push_back(Declare(namePos, last, std::move(size)));
    auto slice = std::make_unique<CallExpr>(
        namePos, std::make_unique<MemberExpr>(namePos, Name(namePos, name), u"slice"));
    slice->args.push_back(Literal(namePos, Value::FromInt64(0)));
    slice->args.push_back(
        Binary(namePos, BinaryOp::Add, Name(namePos, last), Literal(namePos, Value::FromInt64(1))));
    block->body.push_back(Assign(namePos, Name(namePos, name), std::move(slice)));
    auto grow = std::make_unique<IfStmt>(namePos);
    grow->cond = Binary(namePos, BinaryOp::Le,
                        std::make_unique<MemberExpr>(namePos, Name(namePos, name), u"length"),
                        Name(namePos, last));
    grow->then = GrowArray(namePos, name, Name(namePos, last));
    block->body.push_back(std::move(grow));
    return block;
  }

  StmtPtr ParseIf() {
    auto s = std::make_unique<IfStmt>(Cur().pos);
    Advance();
    s->cond = ParseExpression();
    ExpectWord(u"then");
    // The one-line form applies when anything follows Then on the same line, even when that is
    // just ":".
    if (!AtLineEnd() || IsPunct(u":")) {
      // one line: If c Then a : b Else c
      AcceptPunct(u":");
      s->then = ParseLineStatements();
      if (AcceptWord(u"else")) s->otherwise = ParseLineStatements();
      return s;
    }
    s->then = ParseBlock({u"end", u"elseif", u"else"});
    if (IsWord(u"elseif")) {
      // The nested If parses through the chain's single End If, so this level must not expect its
      // own.
      s->otherwise = ParseIf();  // consumes the End If of the whole chain
      return s;
    }
    if (AcceptWord(u"else")) {
      // This applies only when If directly follows Else and is not itself followed by a line end.
      if (IsWord(u"if") && !IsPunctToken(Ahead(1), u"\n")) {
        // "Else If" on one line is ElseIf
        s->otherwise = ParseIf();
        return s;
      }
      s->otherwise = ParseBlock({u"end"});
    }
    ExpectEnd(u"if");
    return s;
  }

  StmtPtr ParseLineStatements() {
    auto block = std::make_unique<BlockStmt>(Cur().pos);
    for (;;) {
      if (StmtPtr st = ParseStatement()) block->body.push_back(std::move(st));
      // Statements continue only across ":" that is not followed by a line end, the end of text or
      // Else. "If c Then a : b Else d" puts a and b in the then-block.
      if (!AcceptPunct(u":") || IsPunct(u"\n") || AtEnd() || IsWord(u"else")) break;
    }
    return block;
  }

  StmtPtr ParseFor() {
    SourcePos pos = Cur().pos;
    Advance();
    // For Each is refused outright rather than parsed.
    if (IsWord(u"each")) Fail(u"For Each is not supported; use For i = 0 To n");
    SourcePos varPos = Cur().pos;
    std::u16string var = ExpectIdentifier();
    ExpectPunct(u"=");
    ExprPtr first = ParseExpression();
    ExpectWord(u"to");
    ExprPtr last = ParseExpression();
    ExprPtr step;
    if (AcceptWord(u"step")) step = ParseExpression();
    auto body = ParseBlock({u"next"});
    ExpectWord(u"next");
    // An optional variable name after Next is skipped without checking that it matches.
    if (IsIdentifier()) Advance();
    return BuildCountedFor(pos, var, varPos, std::move(first), std::move(last), std::move(step),
                           std::move(body));
  }

  // Do [While|Until c] ... Loop [While|Until c]
  StmtPtr ParseDo() {
    SourcePos pos = Cur().pos;
    Advance();
    ExprPtr pre = ParseLoopCondition();
    auto body = ParseBlock({u"loop"});
    ExpectWord(u"loop");
    ExprPtr post = ParseLoopCondition();
    // A Do loop takes at most one condition. With none it becomes While true and ends only by Exit
    // Do or a jump.
    if (pre && post) Fail(u"A Do loop has one condition");
    if (post) {
      auto s = std::make_unique<DoWhileStmt>(pos);
      s->body = std::move(body);
      s->cond = std::move(post);
      return s;
    }
    auto s = std::make_unique<WhileStmt>(pos);
    s->cond = pre ? std::move(pre) : Literal(pos, Value(true));
    s->body = std::move(body);
    return s;
  }

  ExprPtr ParseLoopCondition() {
    SourcePos pos = Cur().pos;
    if (AcceptWord(u"while")) return ParseExpression();
    // "Until c" is stored as "Not c", so both forms share one condition meaning.
    if (AcceptWord(u"until")) return Unary(pos, UnaryOp::Not, ParseExpression());
    return nullptr;
  }

  StmtPtr ParseWhile() {
    auto s = std::make_unique<WhileStmt>(Cur().pos);
    Advance();
    s->cond = ParseExpression();
    // The loop ends at either Wend or End While.
    s->body = ParseBlock({u"wend", u"end"});
    if (!AcceptWord(u"wend")) ExpectEnd(u"while");
    return s;
  }

  StmtPtr ParseSelect() {
    SourcePos pos = Cur().pos;
    Advance();
    // Both "Select Case x" and "Select x" are accepted.
    AcceptWord(u"case");
    ExprPtr subject = ParseExpression();
    EndStatement();
    std::vector<CaseArm> arms;
    StmtPtr otherwise;
    while (AcceptWord(u"case")) {
      if (AcceptWord(u"else")) {
        // Case Else ends the arm list, so any Case after it makes ExpectEnd fail.
        otherwise = ParseBlock({u"end"});
        break;
      }
      CaseArm arm;
      arm.pos = Cur().pos;
      do {
        CaseLabel label;
        // "Case Is > 5" keeps the comparison op and its right side. "Case 1 To 5" is a Range, and
        // "Case 1, 3" gives one arm with two labels.
        if (AcceptWord(u"is")) {
          label.kind = CaseLabel::Kind::Compare;
          label.compare = ParseComparison();
          label.value = ParseOperators(kComparison, 0);
        } else {
          label.value = ParseExpression();
          if (AcceptWord(u"to")) {
            label.kind = CaseLabel::Kind::Range;
            label.upper = ParseExpression();
          }
        }
        arm.labels.push_back(std::move(label));
      } while (AcceptPunct(u","));
      // An arm runs until the next Case or End. The arms and the default are handed to BuildCase.
      arm.body = ParseBlock({u"end", u"case"});
      arms.push_back(std::move(arm));
    }
    ExpectEnd(u"select");
    return BuildCase(pos, std::move(subject), std::move(arms), std::move(otherwise));
  }

  BinaryOp ParseComparison() {
    const InfixOperator* op = InfixAt();
    // Only an operator of comparison priority may follow Is, so "Case Is + 1" fails.
    if (!op || op->priority != kComparison) Expected(u"Comparison");
    Advance();
    return op->binary;
  }

  StmtPtr ParseTry() {
    auto s = std::make_unique<TryStmt>(Cur().pos);
    Advance();
    s->body = ParseBlock({u"end", u"catch", u"finally"});
    if (AcceptWord(u"catch")) {
      // The catch variable is always a hidden temp. The user's alias is kept beside it in caught_
      // while the handler is parsed.
      s->catchName = NewTemp(u"exception");
      std::u16string alias;
      if (IsIdentifier()) {
        alias = ExpectIdentifier();
        if (AcceptWord(u"as")) ParseType();
      }
      caught_.push_back({s->catchName, alias});
      s->handler = ParseBlock({u"end", u"finally"});
      caught_.pop_back();
    }
    if (AcceptWord(u"finally")) s->finalizer = ParseBlock({u"end"});
    // A Try needs at least a Catch or a Finally.
    if (!s->handler && !s->finalizer) Expected(u"'Catch' or 'Finally'");
    ExpectEnd(u"try");
    return s;
  }

  StmtPtr ParseExit() {
    SourcePos pos = Cur().pos;
    Advance();
    // Exit For, Exit Do and Exit While all become a plain Break of the innermost loop.
    if (AcceptWord(u"for") || AcceptWord(u"do") || AcceptWord(u"while")) {
      return std::make_unique<JumpStmt>(StmtKind::Break, pos);
    }
    bool isFunction = IsWord(u"function");
    if (!AcceptWord(u"sub") && !AcceptWord(u"function"))
      Expected(u"'Sub', 'Function', 'For' or 'Do'");
    auto s = std::make_unique<JumpStmt>(StmtKind::Return, pos);
    // Exit Function returns the hidden result, as a bare Return does. Exit Sub returns no value.
    if (isFunction && !routines_.empty() && !routines_.back().result.empty()) {
      s->value = Name(pos, routines_.back().result);
    }
    return s;
  }

  // --- expressions
  ExprPtr ParseExpression() override { return ParseOperators(0, kExpressionLevels); }

  // a[i, j] is a[i][j]
  ExprPtr ParseIndexSuffix(SourcePos pos, ExprPtr e) override {
    int depth = 0;
    return Indexed(pos, std::move(e), ParseArgs(u"]", depth));
  }

  // "a[1, 2]" becomes Index(Index(a, 1), 2), each level one deeper than its deeper child. An empty
  // list fails.
  ExprPtr Indexed(SourcePos pos, ExprPtr e, std::vector<ExprPtr> indexes) {
    if (indexes.empty()) Fail(u"Index expected");
    for (auto& index : indexes) {
      int depth = std::max(Deeper(*e), Deeper(*index));
      e = std::make_unique<IndexExpr>(pos, std::move(e), std::move(index));
      e->depth = depth;
    }
    return e;
  }

  // a(i) indexes a variable or parameter declared so far and calls anything else.
  ExprPtr ParseCallSuffix(SourcePos pos, ExprPtr e) override {
    // After "Dim a(3)", "a(1)" indexes, while an undeclared "f(1)" calls. An Index target also
    // indexes, so "a(1)(2)" nests.
    bool isVariable = (e->kind == ExprKind::Name && Knows(static_cast<NameExpr&>(*e).name)) ||
                      e->kind == ExprKind::Index;
    Advance();
    int depth = Deeper(*e);
    if (isVariable) return Indexed(pos, std::move(e), ParseArgs(u")", depth));
    if (e->kind != ExprKind::Name && e->kind != ExprKind::Member) {
      Fail(u"Only functions and methods can be called");
    }
    auto call = std::make_unique<CallExpr>(e->pos, std::move(e));
    call->args = ParseArgs(u")", depth);
    call->depth = depth;
    return call;
  }

  // The front set holds globals and the back set holds the routine being parsed. Both are
  // consulted by Knows.
  std::vector<std::unordered_set<std::u16string>> scopes_;  // front: globals; back: current
  std::vector<Routine> routines_;
};

}  // namespace

const FrontEnd& BasicFrontEnd() {
  // The front end is a function-local static, built on first use and shared by every caller.
  static const GrammarFrontEnd<BasicParser, LexBasic> front(u"basic");
  return front;
}

}  // namespace bv::script
