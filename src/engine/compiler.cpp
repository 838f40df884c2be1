/*
 * Compiles a parsed script into a tree of executable nodes in two passes. A declaration pass
 * hoists each scope's variables, routines and imported units, and then a compile pass builds the
 * statement and expression nodes. Names are resolved through a chain of Scope objects starting at
 * scope_, and whatever those scopes do not declare is looked up in the CompileHost (script
 * globals, host functions, constants and classes). CompileMain declares and then compiles the main
 * unit, which takes unit index 0. Imported units are declared at their import statement and
 * compiled in place of the first one, and each routine body is compiled where its declaration
 * stands. grammar_ switches on js behaviour, is swapped per unit, and errors end compilation by
 * throwing ScriptError through Fail.
 */
#include "engine/compiler.h"

#include <optional>

#include "engine/convert.h"
#include "engine/js_builtins.h"
#include "engine/names.h"
#include "engine/regex_literal.h"
#include "engine/source_reader.h"
#include "engine/value_members.h"
#include "engine/word_logic_nodes.h"

namespace bv::script {

using namespace ast;

namespace {

// Binary chains up to this length compile to nested nodes with fast paths; longer ones (such
// as a template's concatenated text) to one node evaluated in a loop.
constexpr size_t kChainThreshold = 16;
// Bounds how many unit loads may be in progress at once, that is, how deeply imports may nest.
// LoadUnit counts up on entry and back down once the unit is declared.
constexpr int kMaxImportDepth = 64;

}  // namespace

// Keeps references to the host and the program, so both must outlive the compiler; the routines it
// creates are owned by the program.
Compiler::Compiler(CompileHost& host, Program& program, CompileSettings settings)
    : host_(host), program_(program), settings_(std::move(settings)) {
  // Marks the root scope. Variables declared in it become host globals instead of slots, and
  // Resolve stops its outward walk there.
  top_.top = true;
}

Compiler::~Compiler() = default;

// Throws rather than returns, so the code after a Fail is not reached and compilation ends at the
// first error.
void Compiler::Fail(const std::u16string& message, SourcePos pos) const {
  throw ScriptError(message, pos);
}

// ---------------------------------------------------------------- declarations

void Compiler::DeclareName(const std::u16string& name, bool isConst, Scope& scope, SourcePos pos) {
  // At the top level a variable is a global held by the host, which answers false for a name that
  // is one of its constants. The script's own const globals are remembered in top_.constants for
  // Resolve.
  if (scope.top) {
    if (!host_.DeclareScriptGlobal(name)) Fail(u"Cannot redeclare constant '" + name + u"'", pos);
    if (isConst) scope.constants.insert(UpperName(name));
    return;
  }
  // Inside a routine a repeated declaration reuses the existing slot, so 'var x; var x' gives one
  // local. A later const declaration of the same name marks that slot constant.
  Local* local = scope.FindLocal(name);
  if (!local) {
    scope.AddLocal(UpperName(name));
    local = &scope.locals.back();
  }
  if (isConst) local->isConst = true;
}

// Creates the routine record during the declaration pass, so calls compiled before the body,
// including forward and recursive ones, can point at it. CompileFunction fills in the body later.
ScriptFunction* Compiler::DeclareFunction(FunctionStmt& f, Scope& scope) {
  auto fn = std::make_unique<ScriptFunction>();
  fn->name = f.name;
  fn->upperName = UpperName(f.name);
  fn->paramCount = static_cast<int>(f.params.size());
  fn->isProcedure = f.isProcedure;
  fn->pos = f.pos;
  for (auto& p : f.params)
    fn->byRef.push_back(p.byRef);
  // One entry per parameter; CompileFunction fills those whose parameter has a default expression
  // and leaves the rest empty.
  fn->defaults.resize(f.params.size());
  ScriptFunction* raw = fn.get();
  program_.functions.push_back(std::move(fn));
  // A later routine with the same upper-case name in the same scope replaces the earlier one in
  // this table, while the program keeps owning both records.
  scope.functions[raw->upperName] = raw;
  // Function expressions (named with a leading blank) are found by name from anywhere.
  if (scope.top || raw->upperName.starts_with(u' ')) program_.topFunctions[raw->upperName] = raw;
  // declared_ maps the syntax node to its record, and functionOuter_ maps the record to its
  // declaring scope. CompileFunction reads both, so it may only run for a FunctionStmt seen here.
  declared_[&f] = raw;
  functionOuter_[raw] = &scope;
  return raw;
}

// Hoisting pass: walks nested statements, so variables declared in blocks, loops, switch cases and
// try parts belong to the enclosing routine or to the script before any code is compiled. It does
// not enter routine bodies; CompileFunction declares those in their own scope.
void Compiler::DeclareStatement(Stmt& s, Scope& scope) {
  switch (s.kind) {
    case StmtKind::Var:
      for (auto& v : static_cast<VarStmt&>(s).vars) {
        DeclareName(v.name, static_cast<VarStmt&>(s).isConst, scope, v.pos);
      }
      break;
    case StmtKind::Function:
      DeclareFunction(static_cast<FunctionStmt&>(s), scope);
      break;
    case StmtKind::Block:
      DeclareBody(static_cast<BlockStmt&>(s).body, scope);
      break;
    case StmtKind::If: {
      auto& i = static_cast<IfStmt&>(s);
      DeclareStatement(*i.then, scope);
      if (i.otherwise) DeclareStatement(*i.otherwise, scope);
      break;
    }
    case StmtKind::While:
      DeclareStatement(*static_cast<WhileStmt&>(s).body, scope);
      break;
    case StmtKind::DoWhile:
      DeclareStatement(*static_cast<DoWhileStmt&>(s).body, scope);
      break;
    case StmtKind::For: {
      auto& f = static_cast<ForStmt&>(s);
      if (f.init) DeclareStatement(*f.init, scope);
      DeclareStatement(*f.body, scope);
      break;
    }
    case StmtKind::ForIn: {
      auto& f = static_cast<ForInStmt&>(s);
      // Only 'for (var x in ...)' declares x; otherwise the loop variable must already exist,
      // which NameTarget checks during compilation.
      if (f.declares) DeclareName(f.name, false, scope, f.pos);
      DeclareStatement(*f.body, scope);
      break;
    }
    case StmtKind::Switch:
      for (auto& c : static_cast<SwitchStmt&>(s).cases)
        DeclareBody(c.body, scope);
      break;
    case StmtKind::Try: {
      auto& t = static_cast<TryStmt&>(s);
      DeclareStatement(*t.body, scope);
      // The catch variable is an ordinary variable of the enclosing scope, not one limited to the
      // handler.
      if (!t.catchName.empty()) DeclareName(t.catchName, false, scope, t.pos);
      if (t.handler) DeclareStatement(*t.handler, scope);
      if (t.finalizer) DeclareStatement(*t.finalizer, scope);
      break;
    }
    case StmtKind::Import: {
      auto& imp = static_cast<ImportStmt&>(s);
      // Units load during this pass, so their globals and routines are declared before the main
      // body refers to them. importsByStmt_ lets CompileStatement find the unit again, and it
      // holds nullptr for a unit that was already loaded.
      if (!scope.top) Fail(u"Units can only be imported at the top level", s.pos);
      importsByStmt_[&imp] = LoadUnit(imp.unitName, s.pos);
      break;
    }
    default:
      break;
  }
}

void Compiler::DeclareBody(std::vector<StmtPtr>& body, Scope& scope) {
  // A script of many routines would otherwise rehash the tables of routines again and again.
  size_t routines = 0;
  for (const auto& s : body)
    routines += s->kind == StmtKind::Function;
  // With fewer than two routines there is nothing worth reserving.
  if (routines > 1) {
    scope.functions.reserve(scope.functions.size() + routines);
    declared_.reserve(declared_.size() + routines);
    functionOuter_.reserve(functionOuter_.size() + routines);
    // Only the root scope enters its routines into program_.topFunctions, so only then is that
    // table reserved.
    if (scope.top) program_.topFunctions.reserve(program_.topFunctions.size() + routines);
  }
  for (auto& s : body)
    DeclareStatement(*s, scope);
}

Compiler::ImportedUnit* Compiler::LoadUnit(const std::u16string& name, SourcePos pos) {
  // Unit names match case-insensitively, so 'Tools' and 'TOOLS' are one unit.
  std::u16string key = UpperName(name);
  // Also stops import cycles. A unit enters imports_ before its body is declared, so if A imports
  // B and B imports A, the second look-up for A finds it here and returns nullptr.
  if (imports_.count(key)) return nullptr;  // already part of the script
  // Fail throws, so the counter is not decremented on this path; on success AdoptUnit or the end
  // of this method decrements it.
  if (++importDepth_ > kMaxImportDepth) Fail(u"Units are nested too deeply", pos);
  // A unit parsed beforehand is taken over instead of asking the host for its text.
  if (ast::Unit* ready = Preloaded(key)) {
    return AdoptUnit(name, key, std::move(*ready));
  }
  std::optional<std::u16string> text = host_.UnitText(name);
  if (!text) Fail(u"Unit not found: '" + name + u"'", pos);
  // Indexes are stored as uint16_t. With the main unit at index 0, this check keeps every imported
  // index at or below 0xFFFE.
  if (program_.unitNames.size() >= 0xFFFF) Fail(u"Too many units", pos);
  auto unit = std::make_unique<ImportedUnit>();
  unit->index = static_cast<uint16_t>(program_.unitNames.size());
  program_.unitNames.push_back(name);
  ImportedUnit* raw = unit.get();
  // Registered before parsing and declaring, so nested imports of the same name find it already
  // present.
  imports_[key] = std::move(unit);
  // Without a "#language" line of its own, a unit is read in the grammar of its includer.
  ParseOptions options;
  options.unit = raw->index;
  options.extendedCharset = settings_.extendedCharset;
  raw->unit = ParseSourceText(*text, grammar_, options, pos);
  raw->unit.name = name;
  // Declares into top_, so the unit's variables and routines become globals of the script.
  DeclareUnitBody(raw->unit);
  --importDepth_;
  return raw;
}

// Swaps in the unit's grammar, or keeps the includer's when the unit names none, so units it
// imports are parsed in that grammar. The includer's grammar is restored afterwards.
void Compiler::DeclareUnitBody(ast::Unit& unit) {
  std::u16string outer = std::move(grammar_);
  grammar_ = unit.grammar.empty() ? outer : unit.grammar;
  DeclareBody(unit.body, top_);
  grammar_ = std::move(outer);
}

// Linear scan of the units parsed beforehand, compared by upper-case name. AdoptUnit moves the
// contents out of the unit returned.
ast::Unit* Compiler::Preloaded(const std::u16string& key) {
  if (!preloaded_) return nullptr;
  for (auto& u : *preloaded_) {
    if (UpperName(u.name) == key) return &u;
  }
  return nullptr;
}

Compiler::ImportedUnit* Compiler::AdoptUnit(const std::u16string& name, const std::u16string& key,
                                            ast::Unit parsed) {
  // Follows the same steps as LoadUnit from its index check on, but has no source position to give
  // the error.
  if (program_.unitNames.size() >= 0xFFFF) Fail(u"Too many units", SourcePos{});
  auto unit = std::make_unique<ImportedUnit>();
  unit->index = static_cast<uint16_t>(program_.unitNames.size());
  program_.unitNames.push_back(name);
  ImportedUnit* raw = unit.get();
  imports_[key] = std::move(unit);
  raw->unit = std::move(parsed);
  raw->unit.name = name;
  DeclareUnitBody(raw->unit);
  // Balances the increment that LoadUnit made before handing the unit over.
  --importDepth_;
  return raw;
}

// Lists imported units in load order. The main unit holds index 0, so unit n goes to slot n - 1.
// Example: the main script imports A and then B, A gets index 1 and B index 2, and the result is
// {A, B}.
std::vector<const ast::Unit*> Compiler::ImportedUnits() const {
  std::vector<const ast::Unit*> units(imports_.size());
  for (const auto& [key, u] : imports_) {
    if (u->index >= 1 && u->index <= units.size()) units[u->index - 1] = &u->unit;
  }
  return units;
}

// ---------------------------------------------------------------- functions and units

void Compiler::CompileMain(Unit& unit) {
  // The main unit's own language line wins over the configured language; the program records the
  // result.
  grammar_ = unit.grammar.empty() ? settings_.language : unit.grammar;
  program_.grammar = grammar_;
  // The main unit takes index 0 in unitNames, so imported units start at 1.
  program_.unitNames.push_back(unit.name);
  // Resolve starts from scope_, so it must point at the root before anything is compiled.
  scope_ = &top_;
  // The whole body is declared before any of it is compiled, so a routine or global may be used
  // above its declaration.
  DeclareBody(unit.body, top_);
  program_.main = CompileBody(unit.body, SourcePos{1, 1, 0});
  program_.mainSlots = top_.slotCount;
}

void Compiler::CompileFunction(FunctionStmt& f) {
  // declared_.at throws std::out_of_range for a routine DeclareFunction never saw.
  ScriptFunction* fn = declared_.at(&f);
  Scope scope;
  // A fresh scope chained to the declaring scope lets the body see that scope's routines. Resolve
  // still refuses its locals.
  scope.outer = functionOuter_.at(fn);
  Scope* saved = scope_;
  scope_ = &scope;
  scope.locals.reserve(f.params.size() + 8);
  // Parameters take the first slots in order. A repeated parameter name fails because FindLocal
  // finds the earlier one.
  for (auto& p : f.params) {
    if (scope.FindLocal(p.name)) Fail(u"Duplicate parameter '" + p.name + u"'", f.pos);
    scope.AddLocal(UpperName(p.name));
  }
  // Body locals are declared after the parameters, so a 'var' with a parameter's name reuses that
  // parameter's slot.
  DeclareBody(f.body->body, scope);
  // Defaults compile in the routine's scope after its declarations, so a default expression
  // resolves names as the body would.
  for (size_t i = 0; i < f.params.size(); ++i) {
    if (f.params[i].defaultValue) fn->defaults[i] = CompileExpr(*f.params[i].defaultValue);
  }
  fn->body = CompileBody(f.body->body, f.body->pos);
  // At least one slot, even for a routine with no parameters or locals.
  fn->slotCount = std::max(scope.slotCount, 1);
  // Restores the enclosing scope, since this runs in the middle of compiling the enclosing body.
  scope_ = saved;
}

// ---------------------------------------------------------------- statements

std::unique_ptr<BlockNode> Compiler::CompileBody(std::vector<StmtPtr>& body, SourcePos pos) {
  auto block = std::make_unique<BlockNode>(pos);
  block->Reserve(body.size());
  for (auto& s : body) {
    // Statements that yield no node are left out: routine declarations, empty statements, var
    // lists without initialisers, and repeated imports.
    if (auto node = CompileStatement(*s)) block->Add(std::move(node));
  }
  return block;
}

StmtNodePtr Compiler::CompileStatement(Stmt& s) {
  switch (s.kind) {
    case StmtKind::Expr:
      return std::make_unique<ExprStmtNode>(s.pos, CompileExpr(*static_cast<ExprStmt&>(s).expr));
    case StmtKind::Var:
      return CompileVar(static_cast<VarStmt&>(s));
    case StmtKind::Block: {
      auto block = CompileBody(static_cast<BlockStmt&>(s).body, s.pos);
      // A block holding a single expression statement is replaced by that statement, which drops
      // one block level.
      if (auto sole = block->TakeSoleExpression()) return sole;
      return block;
    }
    case StmtKind::If: {
      auto& i = static_cast<IfStmt&>(s);
      auto cond = CompileCondition(*i.cond);
      auto then = CompileStatement(*i.then);
      // An empty then-branch still gets a node; a missing else stays null.
      if (!then) then = std::make_unique<BlockNode>(s.pos);
      StmtNodePtr otherwise = i.otherwise ? CompileStatement(*i.otherwise) : nullptr;
      return std::make_unique<IfNode>(s.pos, std::move(cond), std::move(then),
                                      std::move(otherwise));
    }
    case StmtKind::While: {
      auto& w = static_cast<WhileStmt&>(s);
      auto cond = CompileCondition(*w.cond);
      // loopDepth counts the enclosing loops of the current scope so that break and continue can
      // be checked. The condition is compiled outside that count.
      ++scope_->loopDepth;
      auto body = CompileStatement(*w.body);
      --scope_->loopDepth;
      if (!body) body = std::make_unique<BlockNode>(s.pos);
      // The last flag is true for while and for loops and false for do-while. The step is null
      // here.
      return std::make_unique<LoopNode>(s.pos, std::move(cond), std::move(body), nullptr, true);
    }
    case StmtKind::DoWhile: {
      auto& d = static_cast<DoWhileStmt&>(s);
      ++scope_->loopDepth;
      auto body = CompileStatement(*d.body);
      --scope_->loopDepth;
      if (!body) body = std::make_unique<BlockNode>(s.pos);
      return std::make_unique<LoopNode>(s.pos, CompileCondition(*d.cond), std::move(body), nullptr,
                                        false);
    }
    case StmtKind::For:
      return CompileFor(static_cast<ForStmt&>(s));
    case StmtKind::ForIn:
      return CompileForIn(static_cast<ForInStmt&>(s));
    case StmtKind::Switch:
      return CompileSwitch(static_cast<SwitchStmt&>(s));
    case StmtKind::Break:
      // break is accepted inside a loop or a switch; continue only inside a loop.
      if (scope_->loopDepth == 0 && scope_->switchDepth == 0) {
        Fail(u"'break' outside a loop or switch", s.pos);
      }
      return std::make_unique<JumpNode>(s.pos, Flow::Break, nullptr);
    case StmtKind::Continue:
      if (scope_->loopDepth == 0) Fail(u"'continue' outside a loop", s.pos);
      return std::make_unique<JumpNode>(s.pos, Flow::Continue, nullptr);
    case StmtKind::Return: {
      auto& r = static_cast<JumpStmt&>(s);
      ExprNodePtr value =
          r.value ? CompileExpr(*r.value) : std::make_unique<ConstNode>(s.pos, Value());
      return std::make_unique<JumpNode>(s.pos, Flow::Return, std::move(value));
    }
    case StmtKind::Try:
      return CompileTry(static_cast<TryStmt&>(s));
    case StmtKind::Throw:
      return std::make_unique<ThrowNode>(s.pos, CompileExpr(*static_cast<ThrowStmt&>(s).value));
    case StmtKind::Function:
      // The routine body is compiled here in its own scope and leaves no node in the enclosing
      // block.
      CompileFunction(static_cast<FunctionStmt&>(s));
      return nullptr;
    case StmtKind::Import: {
      ImportedUnit* unit = importsByStmt_[static_cast<ImportStmt*>(&s)];
      // A unit's body compiles in place of its first import statement only. Imports that the
      // declaration pass found already loaded, and a unit already compiled, give nothing.
      if (!unit || unit->compiled) return nullptr;
      unit->compiled = true;
      std::u16string outer = grammar_;
      // Compiled under the unit's own grammar when it names one, so js behaviour follows the unit.
      // The includer's grammar comes back afterwards.
      if (!unit->unit.grammar.empty()) grammar_ = unit->unit.grammar;
      auto body = CompileBody(unit->unit.body, s.pos);
      grammar_ = std::move(outer);
      return body;
    }
    case StmtKind::Empty:
      return nullptr;
  }
  return nullptr;
}

// Only initialisers produce code, since the hoisting pass already declared the names. Assignment
// goes through Resolve rather than NameTarget, so a const can receive its initial value.
StmtNodePtr Compiler::CompileVar(VarStmt& s) {
  auto block = std::make_unique<BlockNode>(s.pos);
  bool any = false;
  for (auto& v : s.vars) {
    if (!v.init) continue;
    any = true;
    ExprNodePtr value = CompileExpr(*v.init);
    Resolved r = Resolve(v.name, v.pos);
    ExprNodePtr assign;
    if (r.kind == Resolved::Kind::Local) {
      assign = std::make_unique<AssignLocal>(v.pos, r.slot, std::move(value));
    } else if (!r.symbol.lock) {
      assign = std::make_unique<AssignGlobal>(v.pos, r.symbol.cell, std::move(value));
    } else {
      assign = std::make_unique<AssignPlace>(
          v.pos, std::make_unique<GlobalTarget>(v.pos, r.symbol.cell, r.symbol.lock),
          std::move(value));
    }
    block->Add(std::make_unique<ExprStmtNode>(v.pos, std::move(assign)));
  }
  // 'var x, y;' with no initialisers compiles to nothing.
  if (!any) return nullptr;
  return block;
}

StmtNodePtr Compiler::CompileFor(ForStmt& s) {
  auto block = std::make_unique<BlockNode>(s.pos);
  // The init statement runs once, in an outer block ahead of the loop. A missing condition or step
  // stays null.
  if (s.init) {
    if (auto init = CompileStatement(*s.init)) block->Add(std::move(init));
  }
  ExprNodePtr cond = s.cond ? CompileCondition(*s.cond) : nullptr;
  ExprNodePtr step = s.step ? CompileExpr(*s.step) : nullptr;
  ++scope_->loopDepth;
  auto body = CompileStatement(*s.body);
  --scope_->loopDepth;
  if (!body) body = std::make_unique<BlockNode>(s.pos);
  block->Add(
      std::make_unique<LoopNode>(s.pos, std::move(cond), std::move(body), std::move(step), true));
  return block;
}

StmtNodePtr Compiler::CompileForIn(ForInStmt& s) {
  // The loop variable is resolved before the body, so a const or undeclared name fails here.
  TargetNodePtr var = NameTarget(s.name, s.pos);
  ExprNodePtr collection = CompileExpr(*s.collection);
  ++scope_->loopDepth;
  auto body = CompileStatement(*s.body);
  --scope_->loopDepth;
  if (!body) body = std::make_unique<BlockNode>(s.pos);
  return std::make_unique<ForInNode>(s.pos, std::move(var), std::move(collection), std::move(body));
}

StmtNodePtr Compiler::CompileSwitch(SwitchStmt& s) {
  ExprNodePtr subject = CompileExpr(*s.subject);
  std::vector<SwitchNode::Case> cases;
  // switchDepth lets a break inside case bodies pass the check in CompileStatement. fallThrough is
  // passed on as the parser set it.
  ++scope_->switchDepth;
  for (auto& c : s.cases) {
    SwitchNode::Case out;
    if (c.match) out.match = CompileExpr(*c.match);
    for (auto& st : c.body) {
      if (auto node = CompileStatement(*st)) out.body.push_back(std::move(node));
    }
    cases.push_back(std::move(out));
  }
  --scope_->switchDepth;
  return std::make_unique<SwitchNode>(s.pos, std::move(subject), std::move(cases), s.fallThrough);
}

StmtNodePtr Compiler::CompileTry(TryStmt& s) {
  auto body = CompileStatement(*s.body);
  // Empty parts become empty blocks, so a present handler or finally never looks like a missing
  // one.
  if (!body) body = std::make_unique<BlockNode>(s.pos);
  TargetNodePtr var = s.catchName.empty() ? nullptr : NameTarget(s.catchName, s.pos);
  StmtNodePtr handler;
  if (s.handler) {
    handler = CompileStatement(*s.handler);
    if (!handler) handler = std::make_unique<BlockNode>(s.pos);
  }
  StmtNodePtr finalizer = s.finalizer ? CompileStatement(*s.finalizer) : nullptr;
  if (s.finalizer && !finalizer) finalizer = std::make_unique<BlockNode>(s.pos);
  return std::make_unique<TryNode>(s.pos, std::move(body), std::move(var), std::move(handler),
                                   std::move(finalizer));
}

// ---------------------------------------------------------------- names

Compiler::Resolved Compiler::Resolve(const std::u16string& name, SourcePos pos) {
  // Most names are locals, found without making the upper-case name.
  bool upperMade = false;
  // Builds the upper-case name on first need, into the member buffer upper_. The returned
  // reference stays valid only until the next Resolve call.
  auto upper = [&]() -> const std::u16string& {
    if (!upperMade) UpperNameInto(name, upper_);
    upperMade = true;
    return upper_;
  };
  Resolved r;
  // Walks from the current scope outwards. A local counts only in the current routine, and one
  // found in an enclosing routine is an error. Routines are visible from any enclosing scope. The
  // walk stops at the root, whose variables live in the host rather than in slots.
  for (Scope* s = scope_; s; s = s->outer) {
    if (!s->top) {
      if (const Local* local = s->FindLocal(name)) {
        if (s != scope_) {
          Fail(u"Cannot use '" + name + u"' of an enclosing function: closures are not supported",
               pos);
        }
        r.kind = Resolved::Kind::Local;
        r.slot = local->slot;
        r.isConst = local->isConst;
        return r;
      }
    }
    if (!s->functions.empty()) {
      auto fit = s->functions.find(upper());
      if (fit != s->functions.end()) {
        r.kind = Resolved::Kind::Symbol;
        r.symbol.kind = Symbol::Kind::ScriptFunction;
        r.symbol.script = fit->second;
        return r;
      }
    }
    if (s->top) break;
  }
  // The host gets every name no scope declares. Example: 'const N = 3;' at top level put N into
  // top_.constants, so Resolve("n") gives the host's symbol with isConst true.
  r.symbol = host_.Lookup(upper());
  if (r.symbol.kind != Symbol::Kind::None) {
    r.kind = Resolved::Kind::Symbol;
    r.isConst = top_.constants.count(upper()) > 0;
  }
  return r;
}

// Asks the host only, so a local or script routine with the same name does not hide the class
// here.
const HostClass* Compiler::ClassNamed(const std::u16string& name) const {
  Symbol s = host_.Lookup(UpperName(name));
  return s.kind == Symbol::Kind::Class ? s.cls : nullptr;
}

// For a name that must be assignable. It fails for constants, undeclared names and anything that
// is not a variable, such as routines, host constants and classes.
TargetNodePtr Compiler::NameTarget(const std::u16string& name, SourcePos pos) {
  Resolved r = Resolve(name, pos);
  if (r.isConst) Fail(u"Cannot assign to constant '" + name + u"'", pos);
  if (r.kind == Resolved::Kind::Local) return std::make_unique<LocalTarget>(pos, r.slot);
  if (r.kind == Resolved::Kind::Symbol && r.symbol.kind == Symbol::Kind::Variable) {
    return std::make_unique<GlobalTarget>(pos, r.symbol.cell, r.symbol.lock);
  }
  if (r.kind == Resolved::Kind::None) Fail(u"Undeclared identifier: '" + name + u"'", pos);
  Fail(u"Cannot assign to '" + name + u"'", pos);
}

// Like CompileTarget, but gives nullptr instead of failing when a plain name cannot be assigned.
// It serves where a write-back is optional, such as by-reference arguments and method receivers.
// Index and member expressions still go through CompileTarget.
TargetNodePtr Compiler::TryTarget(Expr& e) {
  switch (e.kind) {
    case ExprKind::Name: {
      Resolved r = Resolve(static_cast<NameExpr&>(e).name, e.pos);
      if (r.isConst) return nullptr;
      if (r.kind == Resolved::Kind::Local) return std::make_unique<LocalTarget>(e.pos, r.slot);
      if (r.kind == Resolved::Kind::Symbol && r.symbol.kind == Symbol::Kind::Variable) {
        return std::make_unique<GlobalTarget>(e.pos, r.symbol.cell, r.symbol.lock);
      }
      return nullptr;
    }
    case ExprKind::Index:
    case ExprKind::Member:
      return CompileTarget(e);
    default:
      return nullptr;
  }
}

TargetNodePtr Compiler::CompileTarget(Expr& e) {
  switch (e.kind) {
    case ExprKind::Name:
      return NameTarget(static_cast<NameExpr&>(e).name, e.pos);
    case ExprKind::Index: {
      auto& ix = static_cast<IndexExpr&>(e);
      // Exactly one of base and baseValue is set: the object as a place when it can be assigned,
      // otherwise as a value.
      TargetNodePtr base = TryTarget(*ix.object);
      ExprNodePtr baseValue = base ? nullptr : CompileExpr(*ix.object);
      return std::make_unique<IndexTarget>(e.pos, std::move(base), std::move(baseValue),
                                           CompileExpr(*ix.index));
    }
    case ExprKind::Member: {
      auto& m = static_cast<MemberExpr&>(e);
      // Properties are addressed by upper-case name. The original spelling is passed only under js
      // and is empty otherwise.
      return std::make_unique<MemberTarget>(e.pos, CompileExpr(*m.object), UpperName(m.name),
                                            Js() ? m.name : std::u16string());
    }
    default:
      Fail(u"Left side cannot be assigned to", e.pos);
  }
}

// ---------------------------------------------------------------- expressions

ExprNodePtr Compiler::CompileExpr(Expr& e) {
  switch (e.kind) {
    case ExprKind::Literal:
      return std::make_unique<ConstNode>(e.pos, static_cast<LiteralExpr&>(e).value);
    case ExprKind::Name:
      return CompileName(static_cast<NameExpr&>(e));
    case ExprKind::Unary: {
      auto& u = static_cast<UnaryExpr&>(e);
      // With bitwiseOnNumbers, not acts on the operand's value as a word; otherwise the operand is
      // compiled as a condition.
      if (u.bitwiseOnNumbers && u.op == UnaryOp::Not) {
        return MakeWordNot(e.pos, CompileExpr(*u.operand));
      }
      if (u.op == UnaryOp::Not) {
        return std::make_unique<UnaryNode>(e.pos, u.op, CompileCondition(*u.operand));
      }
      return std::make_unique<UnaryNode>(e.pos, u.op, CompileExpr(*u.operand));
    }
    case ExprKind::Binary:
      return CompileBinary(static_cast<BinaryExpr&>(e));
    case ExprKind::Logical: {
      auto& l = static_cast<LogicalExpr&>(e);
      // Bitwise forms and xor need both operand values. Plain and/or become short-circuit nodes
      // over conditions.
      if (l.bitwiseOnNumbers || l.op == LogicalOp::Xor) {
        return MakeWordLogical(e.pos, l.op, CompileExpr(*l.left), CompileExpr(*l.right));
      }
      return std::make_unique<LogicalNode>(e.pos, l.op == LogicalOp::And, CompileCondition(*l.left),
                                           CompileCondition(*l.right));
    }
    case ExprKind::Conditional: {
      auto& c = static_cast<ConditionalExpr&>(e);
      return std::make_unique<ConditionalNode>(e.pos, CompileCondition(*c.cond),
                                               CompileExpr(*c.then), CompileExpr(*c.otherwise));
    }
    case ExprKind::Assign:
      return CompileAssign(static_cast<AssignExpr&>(e));
    case ExprKind::IncDec:
      return CompileIncDec(static_cast<IncDecExpr&>(e));
    case ExprKind::Call:
      return CompileCall(static_cast<CallExpr&>(e));
    case ExprKind::Member:
      return CompileMember(static_cast<MemberExpr&>(e));
    case ExprKind::Index:
      return CompileIndex(static_cast<IndexExpr&>(e));
    case ExprKind::New:
      return CompileNew(static_cast<NewExpr&>(e));
    case ExprKind::ArrayLiteral: {
      std::vector<ExprNodePtr> items;
      for (auto& item : static_cast<ArrayLiteralExpr&>(e).items)
        items.push_back(CompileExpr(*item));
      return std::make_unique<ArrayLiteralNode>(e.pos, std::move(items));
    }
  }
  // Reached only for an expression kind the switch does not list.
  Fail(u"Unsupported expression", e.pos);
}

bool Compiler::Js() const {
  // Case-insensitive test for the grammar name 'js'. Setting bit 0x20 lowers an ASCII letter, so
  // 'J' (0x4A) becomes 'j' (0x6A).
  return grammar_.size() == 2 && (grammar_[0] | 0x20) == 'j' && (grammar_[1] | 0x20) == 's';
}

ExprNodePtr Compiler::CompileCondition(Expr& e) {
  ExprNodePtr node = CompileExpr(e);
  // Outside js the compiled value is used as it is.
  if (!Js()) return node;
  // Operators that give Booleans ask their operands themselves; constants are known.
  switch (e.kind) {
    case ExprKind::Logical:
      return node;
    case ExprKind::Unary:
      if (static_cast<UnaryExpr&>(e).op == UnaryOp::Not) return node;
      break;
    case ExprKind::Binary: {
      BinaryOp op = static_cast<BinaryExpr&>(e).op;
      // Relies on enum order: Eq and every operator after it are comparisons, whose results are
      // already Booleans.
      if (op >= BinaryOp::Eq) return node;  // comparisons
      break;
    }
    default:
      break;
  }
  // Anything else is wrapped, so its value is turned into a truth value when it runs.
  return std::make_unique<TextTruthNode>(e.pos, std::move(node));
}

ExprNodePtr Compiler::CompileName(NameExpr& e) {
  Resolved r = Resolve(e.name, e.pos);
  if (r.kind == Resolved::Kind::Local) return std::make_unique<LocalGet>(e.pos, r.slot);
  if (r.kind == Resolved::Kind::None) Fail(u"Undeclared identifier: '" + e.name + u"'", e.pos);
  std::vector<ExprPtr> noArgs;
  switch (r.symbol.kind) {
    case Symbol::Kind::Variable:
      // A locked variable belongs to another interpreter and is read under its lock.
      if (r.symbol.lock) return std::make_unique<SharedGet>(e.pos, r.symbol.cell, r.symbol.lock);
      return std::make_unique<GlobalGet>(e.pos, r.symbol.cell);
    case Symbol::Kind::Constant:
      return std::make_unique<ConstNode>(e.pos, r.symbol.constant);
    // A function named without parentheses is called without arguments, as pascal does.
    case Symbol::Kind::Function:
      return CallHost(e.pos, *r.symbol.function, noArgs);
    case Symbol::Kind::ScriptFunction:
      return CallScript(e.pos, *r.symbol.script, noArgs);
    case Symbol::Kind::Class:
      Fail(u"Class name '" + e.name + u"' is not a value", e.pos);
    case Symbol::Kind::None:
      break;
  }
  Fail(u"Undeclared identifier: '" + e.name + u"'", e.pos);
}

ExprNodePtr Compiler::CompileBinary(BinaryExpr& e) {
  // Walk the left spine without recursion, onto a stack that nested chains share (below them
  // it stays as it was), so that the common short chain allocates nothing.
  const size_t base = spine_.size();
  // Example: a + b + c parses as (a + b) + c. The spine receives the outer node and then the inner
  // one, and cur ends at a. Rights are compiled from the end of the spine, so b before c, in
  // source order.
  Expr* cur = &e;
  while (cur->kind == ExprKind::Binary) {
    spine_.push_back(static_cast<BinaryExpr*>(cur));
    cur = static_cast<BinaryExpr*>(cur)->left.get();
  }
  ExprNodePtr acc = CompileExpr(*cur);
  // A left chain of kChainThreshold or more links becomes one ChainNode, filled in the same order.
  if (spine_.size() - base >= kChainThreshold) {
    auto chain = std::make_unique<ChainNode>(e.pos, std::move(acc));
    for (size_t i = spine_.size(); i-- > base;) {
      chain->Append(spine_[i]->op, CompileExpr(*spine_[i]->right));
    }
    // Popping back to base leaves the spine as the enclosing call found it. A right operand may
    // itself be a chain, which pushes above base and pops again.
    spine_.resize(base);
    return chain;
  }
  for (size_t i = spine_.size(); i-- > base;) {
    BinaryExpr& link = *spine_[i];
    acc = MakeBinary(link.pos, link.op, std::move(acc), CompileExpr(*link.right));
  }
  spine_.resize(base);
  return acc;
}

// A variable's own storage, when assignments may go to it directly: a local, or a global of
// this script that no other thread writes.
std::optional<VarRef> Compiler::DirectVariable(const std::u16string& name, SourcePos pos) {
  Resolved r = Resolve(name, pos);
  if (r.isConst) return std::nullopt;
  // A local is named by its slot with a null cell; a global by its cell with slot 0.
  if (r.kind == Resolved::Kind::Local) return VarRef{r.slot, nullptr};
  if (r.kind == Resolved::Kind::Symbol && r.symbol.kind == Symbol::Kind::Variable &&
      !r.symbol.lock) {
    return VarRef{0, r.symbol.cell};
  }
  return std::nullopt;
}

namespace {

// An expression whose evaluation runs no code that could assign a variable, and that does not
// read `name`: a literal, another variable, and operators, indexes and lengths of those.
bool CannotTouch(const Expr& e, const std::u16string& name, int depth = 0) {
  // Beyond 32 levels the answer is false, so very deep expressions simply miss the append path.
  if (depth > 32) return false;
  switch (e.kind) {
    case ExprKind::Literal:
      return true;
    case ExprKind::Name:
      // Names are compared with the target name case-insensitively.
      return !IsUpperNameOf(UpperName(name), static_cast<const NameExpr&>(e).name);
    case ExprKind::Binary: {
      auto& b = static_cast<const BinaryExpr&>(e);
      return CannotTouch(*b.left, name, depth + 1) && CannotTouch(*b.right, name, depth + 1);
    }
    case ExprKind::Index: {
      auto& i = static_cast<const IndexExpr&>(e);
      return CannotTouch(*i.object, name, depth + 1) && CannotTouch(*i.index, name, depth + 1);
    }
    case ExprKind::Member: {
      auto& m = static_cast<const MemberExpr&>(e);
      // length is the only member accepted.
      return UpperName(m.name) == u"LENGTH" && CannotTouch(*m.object, name, depth + 1);
    }
    default:
      return false;
  }
}

}  // namespace

// v = v + a + b ... where a, b ... cannot change v: appended in place.
ExprNodePtr Compiler::TryAppend(AssignExpr& e) {
  // Only a plain 'v = ...' with an addition on the right qualifies; '+=' and other targets take
  // the general path.
  if (e.compound || e.target->kind != ExprKind::Name || e.value->kind != ExprKind::Binary) {
    return nullptr;
  }
  const std::u16string& name = static_cast<NameExpr&>(*e.target).name;
  std::vector<Expr*> parts;
  Expr* cur = e.value.get();
  // Walks the left spine of additions, collecting right operands from the last one back. Example:
  // v = v + a + b is ((v + a) + b), so parts becomes [b, a] and cur ends at v.
  while (cur->kind == ExprKind::Binary) {
    auto& b = static_cast<BinaryExpr&>(*cur);
    if (b.op != BinaryOp::Add || !CannotTouch(*b.right, name)) return nullptr;
    parts.push_back(b.right.get());
    cur = b.left.get();
  }
  // The innermost left operand must be the target itself, compared by upper-case name.
  if (cur->kind != ExprKind::Name ||
      UpperName(static_cast<NameExpr&>(*cur).name) != UpperName(name)) {
    return nullptr;
  }
  // A function name without parentheses is a call, which may do anything.
  for (Expr* part : parts) {
    if (part->kind == ExprKind::Name) {
      Resolved r = Resolve(static_cast<NameExpr&>(*part).name, part->pos);
      if (r.kind != Resolved::Kind::Local && r.symbol.kind != Symbol::Kind::Variable &&
          r.symbol.kind != Symbol::Kind::Constant) {
        return nullptr;
      }
    }
  }
  // Constants, shared globals and anything that is not a variable give up here, which leaves
  // CompileAssign's general path.
  std::optional<VarRef> var = DirectVariable(name, e.pos);
  if (!var) return nullptr;
  std::vector<ExprNodePtr> compiled;
  // Compiled back in source order, so [b, a] gives a and then b.
  for (size_t i = parts.size(); i-- > 0;)
    compiled.push_back(CompileExpr(*parts[i]));
  return std::make_unique<AppendNode>(e.pos, *var, std::move(compiled));
}

ExprNodePtr Compiler::CompileAssign(AssignExpr& e) {
  // Tried first; a match turns the whole assignment into an in-place append.
  if (ExprNodePtr append = TryAppend(e)) return append;
  ExprNodePtr value = CompileExpr(*e.value);
  if (e.target->kind == ExprKind::Name) {
    Resolved r = Resolve(static_cast<NameExpr&>(*e.target).name, e.pos);
    // A const local falls through: DirectVariable refuses it, and CompileTarget then fails with
    // 'Cannot assign to constant'.
    if (r.kind == Resolved::Kind::Local && !r.isConst) {
      if (e.compound) return std::make_unique<CompoundLocal>(e.pos, r.slot, e.op, std::move(value));
      return std::make_unique<AssignLocal>(e.pos, r.slot, std::move(value));
    }
    // Unlocked globals of this script get direct nodes. Locked globals, members and indexes go
    // through a target place.
    if (std::optional<VarRef> var = DirectVariable(static_cast<NameExpr&>(*e.target).name, e.pos)) {
      if (e.compound) {
        return std::make_unique<CompoundGlobal>(e.pos, var->cell, e.op, std::move(value));
      }
      return std::make_unique<AssignGlobal>(e.pos, var->cell, std::move(value));
    }
  }
  TargetNodePtr target = CompileTarget(*e.target);
  if (e.compound)
    return std::make_unique<CompoundPlace>(e.pos, std::move(target), e.op, std::move(value));
  return std::make_unique<AssignPlace>(e.pos, std::move(target), std::move(value));
}

ExprNodePtr Compiler::CompileIncDec(IncDecExpr& e) {
  if (e.target->kind == ExprKind::Name) {
    Resolved r = Resolve(static_cast<NameExpr&>(*e.target).name, e.pos);
    if (r.kind == Resolved::Kind::Local && !r.isConst) {
      return std::make_unique<IncDecLocal>(e.pos, r.slot, e.delta, e.prefix);
    }
    // Follows the same order as CompileAssign: local slot, then unlocked global cell, then a
    // general place.
    if (std::optional<VarRef> var = DirectVariable(static_cast<NameExpr&>(*e.target).name, e.pos)) {
      return std::make_unique<IncDecGlobal>(e.pos, var->cell, e.delta, e.prefix);
    }
  }
  return std::make_unique<IncDecPlace>(e.pos, CompileTarget(*e.target), e.delta, e.prefix);
}

// Compiles each argument as a value. Where the parameter is by reference and the argument can be
// assigned, it also attaches a write-back place; a literal or other unassignable argument goes by
// value only. byRef may be shorter than args, and arguments past its end get no write-back.
std::vector<Argument> Compiler::CompileArguments(std::vector<ExprPtr>& args,
                                                 const std::vector<bool>& byRef) {
  std::vector<Argument> out;
  out.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    Argument a;
    a.value = CompileExpr(*args[i]);
    if (i < byRef.size() && byRef[i]) a.writeBack = TryTarget(*args[i]);
    out.push_back(std::move(a));
  }
  return out;
}

ExprNodePtr Compiler::CallScript(SourcePos pos, const ScriptFunction& fn,
                                 std::vector<ExprPtr>& args) {
  // Only too many arguments is an error here; fewer are accepted, and the routine's defaults
  // record holds what its parameters declare.
  if (args.size() > static_cast<size_t>(fn.paramCount)) {
    Fail(u"Too many actual parameters for '" + fn.name + u"'", pos);
  }
  return std::make_unique<CallScriptNode>(pos, &fn, CompileArguments(args, fn.byRef));
}

ExprNodePtr Compiler::CallHost(SourcePos pos, const HostFunction& fn, std::vector<ExprPtr>& args) {
  if (args.size() > fn.decl.params.size()) {
    Fail(u"Too many actual parameters for '" + fn.decl.name + u"'", pos);
  }
  // Host functions check both bounds: at least required and at most the declared parameters.
  if (args.size() < fn.required) {
    Fail(u"Not enough actual parameters for '" + fn.decl.name + u"'", pos);
  }
  std::vector<bool> byRef;
  for (const auto& p : fn.decl.params)
    byRef.push_back(p.byRef);
  // A result type that names a host class is passed to the call node as that class. An empty type,
  // or one the host does not know as a class, gives null.
  const HostClass* resultClass =
      fn.decl.resultType.empty() ? nullptr : ClassNamed(fn.decl.resultType);
  return std::make_unique<CallHostNode>(pos, &fn, resultClass, CompileArguments(args, byRef));
}

ExprNodePtr Compiler::CompileCall(CallExpr& e) {
  // A plain name is tried, in order, as a script routine and as a host function. When nothing
  // declares it, it is tried as a js builtin; under js, a local or variable is called as a
  // function value.
  if (e.callee->kind == ExprKind::Name) {
    auto& name = static_cast<NameExpr&>(*e.callee);
    Resolved r = Resolve(name.name, e.pos);
    if (r.kind == Resolved::Kind::Symbol) {
      if (r.symbol.kind == Symbol::Kind::ScriptFunction)
        return CallScript(e.pos, *r.symbol.script, e.args);
      if (r.symbol.kind == Symbol::Kind::Function)
        return CallHost(e.pos, *r.symbol.function, e.args);
    }
    if (r.kind == Resolved::Kind::None && Js()) {
      if (ExprNodePtr builtin = CompileBuiltinCall(UpperName(name.name), e)) return builtin;
    }
    if (r.kind == Resolved::Kind::None) Fail(u"Undeclared identifier: '" + name.name + u"'", e.pos);
    if (Js() && (r.kind == Resolved::Kind::Local || r.symbol.kind == Symbol::Kind::Variable)) {
      std::vector<ExprNodePtr> args;
      for (auto& a : e.args)
        args.push_back(CompileExpr(*a));
      return std::make_unique<CallValueNode>(e.pos, CompileName(name), std::move(args));
    }
    Fail(u"'" + name.name + u"' is not a function", e.pos);
  }
  // Otherwise the callee is a member expression, tried as a js builtin object, a dotted host
  // function, Create on a class, and finally a method call on a value.
  auto& member = static_cast<MemberExpr&>(*e.callee);
  std::u16string upper = UpperName(member.name);
  if (std::optional<std::u16string> dottedName = BuiltinObjectMember(member)) {
    if (ExprNodePtr builtin = CompileBuiltinCall(*dottedName, e)) return builtin;
  }
  if (const HostFunction* dotted = DottedCall(member, e.args.size(), e.pos))
    return CallHost(e.pos, *dotted, e.args);
  if (member.object->kind == ExprKind::Name) {
    // ClassNamed asks the host only, so Resolve then checks that no local or routine of the same
    // name hides the class.
    if (const HostClass* cls = ClassNamed(static_cast<NameExpr&>(*member.object).name)) {
      Resolved r = Resolve(static_cast<NameExpr&>(*member.object).name, e.pos);
      if (r.kind == Resolved::Kind::Symbol && r.symbol.kind == Symbol::Kind::Class) {
        if (upper != u"CREATE") Fail(u"Only Create can be called on a class", e.pos);
        std::vector<ExprNodePtr> args;
        for (auto& a : e.args)
          args.push_back(CompileExpr(*a));
        return std::make_unique<NewNode>(e.pos, cls, std::move(args));
      }
    }
  }
  // Every method argument counts as possibly by reference, so each assignable argument gets a
  // write-back place.
  std::vector<bool> all(e.args.size(), true);
  auto call = std::make_unique<MethodCallNode>(e.pos, CompileExpr(*member.object), upper,
                                               CompileArguments(e.args, all));
  // Methods that change an array also receive the receiver as a place, when it can be assigned.
  if (IsArrayChangingMember(upper)) {
    if (TargetNodePtr place = TryTarget(*member.object)) call->SetReceiverPlace(std::move(place));
  }
  // A bare script routine name passed to a method is also recorded as a Value holding that
  // routine's name.
  for (size_t i = 0; i < e.args.size(); ++i) {
    if (e.args[i]->kind != ExprKind::Name) continue;
    Resolved r = Resolve(static_cast<NameExpr&>(*e.args[i]).name, e.args[i]->pos);
    if (r.kind == Resolved::Kind::Symbol && r.symbol.kind == Symbol::Kind::ScriptFunction)
      call->SetFunctionArgument(i, Value(r.symbol.script->name));
  }
  return call;
}

// "Math.floor" and the like in js: the object is a name nothing declares.
std::optional<std::u16string> Compiler::BuiltinObjectMember(MemberExpr& e) {
  if (!Js() || e.object->kind != ExprKind::Name) return std::nullopt;
  const std::u16string& name = static_cast<NameExpr&>(*e.object).name;
  // Only when the object's name resolves to nothing, so a variable called Math keeps its own
  // members. Example: Math.floor gives "MATH.FLOOR".
  if (Resolve(name, e.pos).kind != Resolved::Kind::None) return std::nullopt;
  return UpperName(name) + u"." + UpperName(e.name);
}

ExprNodePtr Compiler::CompileBuiltinCall(const std::u16string& upperName, CallExpr& e) {
  BuiltinFunction fn = FindJsBuiltin(upperName);
  // nullptr means no js builtin of that name, and the caller goes on with its other cases.
  if (!fn) return nullptr;
  // typeof on a bare name is settled at compile time when the name is undeclared or names a
  // routine.
  if (upperName == u"TYPEOF" && e.args.size() == 1 && e.args[0]->kind == ExprKind::Name) {
    // An undeclared name is "undefined", and a function's name is no call here.
    Resolved r = Resolve(static_cast<NameExpr&>(*e.args[0]).name, e.pos);
    if (r.kind == Resolved::Kind::None) return std::make_unique<ConstNode>(e.pos, u"undefined");
    if (r.symbol.kind == Symbol::Kind::ScriptFunction || r.symbol.kind == Symbol::Kind::Function)
      return std::make_unique<ConstNode>(e.pos, u"function");
  }
  std::vector<ExprNodePtr> args;
  for (auto& a : e.args)
    args.push_back(CompileExpr(*a));
  // With both arguments constant, the regular expression value is built once at compile time.
  if (upperName == u" REGEX" && args.size() == 2 && args[0]->Constant() && args[1]->Constant()) {
    // A literal: made once, here.
    return std::make_unique<ConstNode>(
        e.pos, RegexLiteralValue(ToText(*args[0]->Constant()), ToText(*args[1]->Constant())));
  }
  return std::make_unique<BuiltinCallNode>(e.pos, fn, std::move(args));
}

// Host functions reachable as Object.Name while Object is undeclared. The host chooses by the
// joined upper-case name and the argument count.
const HostFunction* Compiler::DottedCall(MemberExpr& e, size_t argCount, SourcePos pos) {
  if (e.object->kind != ExprKind::Name) return nullptr;
  const std::u16string& name = static_cast<NameExpr&>(*e.object).name;
  if (Resolve(name, pos).kind != Resolved::Kind::None) return nullptr;
  return host_.DottedFunction(UpperName(name) + u"." + UpperName(e.name), argCount);
}

ExprNodePtr Compiler::CompileMember(MemberExpr& e) {
  if (std::optional<std::u16string> dottedName = BuiltinObjectMember(e)) {
    // Under js, constants of builtin objects fold into constant nodes.
    if (const Value* constant = FindJsBuiltinConstant(*dottedName))
      return std::make_unique<ConstNode>(e.pos, *constant);
  }
  // A dotted host function named without parentheses is called with no arguments.
  if (const HostFunction* dotted = DottedCall(e, 0, e.pos)) {
    std::vector<ExprPtr> noArgs;
    return CallHost(e.pos, *dotted, noArgs);
  }
  std::u16string upper = UpperName(e.name);
  if (e.object->kind == ExprKind::Name) {
    Resolved r = Resolve(static_cast<NameExpr&>(*e.object).name, e.pos);
    if (r.kind == Resolved::Kind::Symbol && r.symbol.kind == Symbol::Kind::Class) {
      // Class.Create without parentheses constructs an object with no arguments.
      if (upper != u"CREATE") Fail(u"Only Create can be called on a class", e.pos);
      return std::make_unique<NewNode>(e.pos, r.symbol.cls, std::vector<ExprNodePtr>{});
    }
  }
  return std::make_unique<MemberGetNode>(e.pos, CompileExpr(*e.object), upper,
                                         Js() ? e.name : std::u16string());
}

ExprNodePtr Compiler::CompileIndex(IndexExpr& e) {
  // obj.name[i] becomes one indexed-property read by upper-case name, rather than a member read
  // followed by an index.
  if (e.object->kind == ExprKind::Member) {
    auto& m = static_cast<MemberExpr&>(*e.object);
    return std::make_unique<NamedIndexGetNode>(e.pos, CompileExpr(*m.object), UpperName(m.name),
                                               CompileExpr(*e.index));
  }
  return std::make_unique<IndexGetNode>(e.pos, CompileExpr(*e.object), CompileExpr(*e.index));
}

ExprNodePtr Compiler::CompileNew(NewExpr& e) {
  // Class names are looked up only in the host, and an unknown name fails at compile time.
  const HostClass* cls = ClassNamed(e.className);
  if (!cls) Fail(u"Unknown class: '" + e.className + u"'", e.pos);
  std::vector<ExprNodePtr> args;
  for (auto& a : e.args)
    args.push_back(CompileExpr(*a));
  return std::make_unique<NewNode>(e.pos, cls, std::move(args));
}

}  // namespace bv::script
