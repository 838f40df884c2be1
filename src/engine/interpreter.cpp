/*
 * Implements the interpreter: tables of host registrations guarded by a shared mutex, compiling a
 * source or intermediate form into a Program, running it, and error reporting. Name searches walk
 * the parent chain, and within each interpreter they also search its eval scripts. A thread-local
 * pointer to the running context lets a nested call on the same thread reuse that context. Only
 * the outermost context's root owns the interrupt flag that is polled. The process-wide global
 * unit is built lazily, once, from the modules registered before its first use.
 */
#include "engine/interpreter.h"

#include "engine/compiler.h"
#include "engine/convert.h"
#include "engine/intermediate_form.h"
#include "engine/names.h"

namespace bv::script {

namespace {

// The context of the script running on this thread, so that a host callback calling back into
// the same interpreter (funcall) continues on the same value stack.
thread_local ExecContext* t_active = nullptr;

// Installs x as the thread's active context and restores the previous one on scope exit, including
// when an exception unwinds. Nested Run/Invoke calls therefore leave the outer context in place.
class ActiveContext {
 public:
  explicit ActiveContext(ExecContext* x) : saved_(t_active) { t_active = x; }
  ~ActiveContext() { t_active = saved_; }

 private:
  ExecContext* saved_;
};

// exchange returns the earlier value, and the destructor puts it back. In nested calls the flag
// stays true until the outermost call ends.
class RunningFlag {
 public:
  explicit RunningFlag(std::atomic<bool>& flag) : flag_(flag), was_(flag.exchange(true)) {}
  ~RunningFlag() { flag_.store(was_, std::memory_order_release); }

 private:
  std::atomic<bool>& flag_;
  bool was_;
};

// Function-local statics are built on first use, so a module registered from another file's static
// initializer finds them already constructed.
std::mutex& ModulesMutex() {
  static std::mutex m;
  return m;
}
std::vector<Interpreter::FunctionModule>& Modules() {
  static std::vector<Interpreter::FunctionModule> modules;
  return modules;
}

}  // namespace

Interpreter::Interpreter() = default;
Interpreter::~Interpreter() = default;

void Interpreter::SetLanguage(std::u16string_view name) {
  language_ = std::u16string(name);
}

// Dropping the program makes the next Run compile the new text. This happens without taking
// mutex_.
void Interpreter::SetSource(std::u16string_view text) {
  source_.assign(text);
  sourceKind_ = ClassifySource(source_);
  program_.reset();
}

std::u16string Interpreter::Grammar() const {
  std::shared_lock lock(mutex_);
  if (program_ && !program_->grammar.empty()) return program_->grammar;
  return language_;
}

// Both flags are raised before the lock is taken; AdoptEvalScript relies on this order. interrupt_
// makes the runtime call ServiceInterrupt, which then sees terminated_.
void Interpreter::Terminate() {
  terminated_.store(true);
  interrupt_.store(true);
  std::shared_lock lock(mutex_);
  for (const auto& script : evalScripts_)
    script->Terminate();
}

// ---------------------------------------------------------------- registration

Interpreter::Global* Interpreter::FindGlobal(const std::u16string& upper) {
  // The caller holds mutex_. globals_ is a deque, so the pointer returned here stays valid when
  // later globals are appended.
  auto it = globalIndex_.find(upper);
  return it == globalIndex_.end() ? nullptr : &globals_[it->second];
}

const Interpreter::Global* Interpreter::FindGlobal(const std::u16string& upper) const {
  auto it = globalIndex_.find(upper);
  return it == globalIndex_.end() ? nullptr : &globals_[it->second];
}

Interpreter::Global& Interpreter::DeclareGlobal(std::u16string_view name, std::u16string_view type,
                                                bool isConst) {
  std::unique_lock lock(mutex_);
  return DeclareGlobalLocked(name, type, isConst);
}

Interpreter::Global& Interpreter::DeclareGlobalLocked(std::u16string_view name,
                                                      std::u16string_view type, bool isConst) {
  // A redeclaration keeps the stored value and the first spelling of the name. It replaces the
  // type only when one is given, and always replaces isConst.
  std::u16string upper = UpperName(name);
  if (Global* g = FindGlobal(upper)) {
    if (!type.empty()) g->type = std::u16string(type);
    g->isConst = isConst;
    return *g;
  }
  globals_.push_back(Global{std::u16string(name), std::u16string(type), Value(), isConst});
  globalIndex_[upper] = globals_.size() - 1;
  return globals_.back();
}

bool Interpreter::DeclareScriptGlobal(std::u16string_view name) {
  std::unique_lock lock(mutex_);
  const Global* existing = FindGlobal(UpperName(name));
  // A name the host made constant can't become a script variable. Otherwise an existing variable
  // keeps its type and value.
  if (existing && existing->isConst) return false;
  DeclareGlobalLocked(name, u"", false);
  return true;
}

std::optional<std::u16string> Interpreter::UnitText(const std::u16string& unitName) {
  if (!unitLoader_) return std::nullopt;
  // Whatever the host's loader makes outlives this compile: none of it in the compile's arenas.
  ArenaScope noSyntaxArena(NodeFamily::Syntax, nullptr);
  ArenaScope noNodeArena(NodeFamily::Compiled, nullptr);
  return unitLoader_(unitName);
}

void Interpreter::AddConstant(std::u16string_view name, std::u16string_view type, Value value) {
  std::unique_lock lock(mutex_);
  // Re-adding a name overwrites both its value and its constness.
  DeclareGlobalLocked(name, type, true).value = std::move(value);
}

void Interpreter::AddVariable(std::u16string_view name, std::u16string_view type, Value value) {
  std::unique_lock lock(mutex_);
  DeclareGlobalLocked(name, type, false).value = std::move(value);
}

void Interpreter::AddObject(std::u16string_view name, Value object) {
  AddConstant(name, object.IsObject() && object.ObjectClass() ? object.ObjectClass()->name() : u"",
              std::move(object));
}

void Interpreter::BindFunction(std::u16string_view declaration, HostCallback callback) {
  auto fn = std::make_unique<HostFunction>();
  // The declaration is parsed before the lock is taken. A function whose upper-cased name is
  // already bound replaces the earlier one.
  fn->decl = ParseDeclaration(declaration);
  fn->upperName = UpperName(fn->decl.name);
  fn->callback = std::move(callback);
  fn->required = fn->decl.RequiredCount();
  std::unique_lock lock(mutex_);
  functions_[fn->upperName] = std::move(fn);
}

HostClass& Interpreter::AddClass(std::u16string_view name, std::u16string_view ancestor) {
  // The ancestor is resolved before the unique lock is taken, because FindClass takes a shared
  // lock on this same mutex. An unknown ancestor gives a class with no parent.
  const HostClass* parentClass = ancestor.empty() ? nullptr : FindClass(ancestor);
  auto cls = std::make_unique<HostClass>(std::u16string(name), parentClass);
  std::unique_lock lock(mutex_);
  auto& slot = classes_[UpperName(name)];
  slot = std::move(cls);
  return *slot;
}

const DictionaryHooks* Interpreter::FindDictionaryHooks() const {
  for (const Interpreter* i = this; i; i = i->parent_) {
    // The first interpreter up the chain whose hooks set create wins. These fields are read
    // without a lock.
    if (i->dictionaryHooks_.create) return &i->dictionaryHooks_;
  }
  return nullptr;
}

const RegexHooks* Interpreter::FindRegexHooks() const {
  for (const Interpreter* i = this; i; i = i->parent_) {
    if (i->regexHooks_.find) return &i->regexHooks_;
  }
  return nullptr;
}

void Interpreter::SetDottedCallHandler(HostCallback handler) {
  std::unique_lock lock(mutex_);
  dottedHandler_ = std::move(handler);
}

const HostFunction* Interpreter::DottedFunction(const std::u16string& upperDotted,
                                                size_t argCount) {
  HostCallback handler;
  // The handler is copied under each interpreter's shared lock in turn. That lock is released
  // before this interpreter's unique lock is taken.
  for (const Interpreter* i = this; i && !handler; i = i->parent_) {
    std::shared_lock lock(i->mutex_);
    handler = i->dottedHandler_;
  }
  if (!handler) return nullptr;
  // Functions are cached in this interpreter by name and argument count. A call of JSON.PARSE with
  // 2 arguments uses key "JSON.PARSE/2" and declaration "function
  // dotted(a0:variant;a1:variant):variant;". A cached entry keeps the handler that was found when
  // it was created.
  const std::u16string key = upperDotted + u"/" + FormatInt(static_cast<int64_t>(argCount));
  std::unique_lock lock(mutex_);
  std::unique_ptr<HostFunction>& fn = dottedFunctions_[key];
  if (!fn) {
    // Any arguments, as variants; the name is the dotted one, which no declaration could spell.
    std::u16string declaration = u"function dotted(";
    for (size_t i = 0; i < argCount; ++i)
      declaration += (i ? u";a" : u"a") + FormatInt(static_cast<int64_t>(i)) + u":variant";
    declaration += u"):variant;";
    fn = std::make_unique<HostFunction>();
    fn->decl = ParseDeclaration(declaration);
    fn->decl.name = upperDotted;
    fn->upperName = upperDotted;
    fn->required = argCount;
    fn->callback = std::move(handler);
  }
  return fn.get();
}

void Interpreter::AddType(std::u16string_view name, std::u16string_view baseType) {
  std::unique_lock lock(mutex_);
  types_[UpperName(name)] = std::u16string(baseType);
}

const HostClass* Interpreter::FindClass(std::u16string_view name) const {
  std::u16string upper = UpperName(name);
  for (const Interpreter* i = this; i; i = i->parent_) {
    std::shared_lock lock(i->mutex_);
    auto it = i->classes_.find(upper);
    if (it != i->classes_.end()) return it->second.get();
  }
  return nullptr;
}

const HostFunction* Interpreter::FindFunction(std::u16string_view name) const {
  std::u16string upper = UpperName(name);
  for (const Interpreter* i = this; i; i = i->parent_) {
    std::shared_lock lock(i->mutex_);
    auto it = i->functions_.find(upper);
    if (it != i->functions_.end()) return it->second.get();
  }
  return nullptr;
}

// Within each interpreter the order is script top-level functions, globals, host functions, then
// classes; the search moves to the parent only after all four miss, and types_ is not searched. A
// constant is copied into the symbol, while a variable is returned as a pointer to its cell. When
// nothing matches, a default Symbol is returned.
Symbol Interpreter::Lookup(const std::u16string& upper) const {
  Symbol s;
  for (const Interpreter* i = this; i; i = i->parent_) {
    std::shared_lock lock(i->mutex_);
    if (i->program_) {
      auto it = i->program_->topFunctions.find(upper);
      if (it != i->program_->topFunctions.end()) {
        s.kind = Symbol::Kind::ScriptFunction;
        s.script = it->second;
        return s;
      }
    }
    if (const Global* g = i->FindGlobal(upper)) {
      if (g->isConst) {
        s.kind = Symbol::Kind::Constant;
        s.constant = g->value;
      } else {
        s.kind = Symbol::Kind::Variable;
        s.cell = const_cast<Value*>(&g->value);
        // Only a variable that belongs to a parent carries that parent's mutex; a variable of this
        // interpreter carries none.
        if (i != this) s.lock = &i->mutex_;
      }
      return s;
    }
    auto fit = i->functions_.find(upper);
    if (fit != i->functions_.end()) {
      s.kind = Symbol::Kind::Function;
      s.function = fit->second.get();
      return s;
    }
    auto cit = i->classes_.find(upper);
    if (cit != i->classes_.end()) {
      s.kind = Symbol::Kind::Class;
      s.cls = cit->second.get();
      return s;
    }
  }
  return s;
}

void Interpreter::AdoptEvalScript(std::unique_ptr<Interpreter> script) {
  std::unique_lock lock(mutex_);
  evalScripts_.push_back(std::move(script));
  // Terminate sets the flag before it takes the lock: a stop that came first is seen here.
  if (IsTerminated()) evalScripts_.back()->Terminate();
}

bool Interpreter::HasOwnItem(const std::u16string& upper) const {
  std::shared_lock lock(mutex_);
  if (program_ && program_->topFunctions.count(upper)) return true;
  // Unlike Lookup, registered types count as items here.
  return FindGlobal(upper) || functions_.count(upper) || classes_.count(upper) ||
         types_.count(upper);
}

bool Interpreter::IsNameVisible(std::u16string_view name) const {
  std::u16string upper = UpperName(name);
  for (const Interpreter* i = this; i; i = i->parent_) {
    // HasOwnItem takes its own shared lock, so it runs before i->mutex_ is locked below;
    // std::shared_mutex can't be locked twice by one thread. Eval scripts are searched newest
    // first.
    if (i->HasOwnItem(upper)) return true;
    std::shared_lock lock(i->mutex_);
    for (auto it = i->evalScripts_.rbegin(); it != i->evalScripts_.rend(); ++it) {
      if ((*it)->HasOwnItem(upper)) return true;
    }
  }
  return false;
}

const ScriptFunction* Interpreter::FindVisibleProcedure(std::u16string_view name) const {
  for (const Interpreter* i = this; i; i = i->parent_) {
    // FindProcedure locks i->mutex_ itself, so the lock for the eval list is taken only after it
    // returns.
    if (const ScriptFunction* fn = i->FindProcedure(name)) return fn;
    std::shared_lock lock(i->mutex_);
    for (auto it = i->evalScripts_.rbegin(); it != i->evalScripts_.rend(); ++it) {
      if (const ScriptFunction* fn = (*it)->FindProcedure(name)) return fn;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- variables by name

bool Interpreter::HasVariable(std::u16string_view name) const {
  std::shared_lock lock(mutex_);
  return FindGlobal(UpperName(name)) != nullptr;
}

Value Interpreter::GetVariable(std::u16string_view name) const {
  std::shared_lock lock(mutex_);
  const Global* g = FindGlobal(UpperName(name));
  // Constants are returned too, since FindGlobal doesn't tell them apart.
  return g ? g->value : Value::NullValue();
}

void Interpreter::SetVariable(std::u16string_view name, Value value) {
  std::unique_lock lock(mutex_);
  // This path doesn't check isConst, so it writes a constant's value as well. A missing name is
  // added as a non-constant Variant.
  if (Global* g = FindGlobal(UpperName(name))) {
    g->value = std::move(value);
    return;
  }
  DeclareGlobalLocked(name, u"Variant", false).value = std::move(value);
}

// ---------------------------------------------------------------- compile and run

bool Interpreter::Compile() {
  return CompileForms(nullptr);
}

bool Interpreter::CompileToIntermediate(std::u16string& out) {
  return CompileForms(&out);
}

// Source text or intermediate form in; with intermediate set, the intermediate form out too.
bool Interpreter::CompileForms(std::u16string* intermediate) {
  // The old program is dropped first, so a failed compile leaves the interpreter uncompiled.
  // Compiled nodes go into the new program's arena, and syntax trees go into the local one.
  ClearError();
  program_.reset();
  unitNames_.clear();
  auto program = std::make_unique<Program>();
  NodeArena syntax(64 * 1024);  // the trees below live only while this compiles
  ArenaScope syntaxScope(NodeFamily::Syntax, &syntax);
  ArenaScope nodesScope(NodeFamily::Compiled, &program->nodes);
  try {
    ast::Unit unit;
    LoadedForm loaded;
    std::u16string savePath;
    if (sourceKind_ == SourceKind::IntermediateForm) {
      // Preloaded units from the form are handed to the compiler below. For source text loaded
      // stays empty, and the compile directive is taken only from source text.
      loaded = ReadIntermediateForm(source_);
      unit = std::move(loaded.main);
    } else {
      std::u16string source = source_;
      savePath = TakeCompileDirective(source);
      ParseOptions options;
      options.extendedCharset = extendedCharset_;
      unit = ParseSourceText(source, language_, options, SourcePos{1, 1, 0});
    }
    Compiler compiler(*this, *program, CompileSettings{language_, extendedCharset_});
    compiler.UsePreloadedUnits(&loaded.units);
    compiler.CompileMain(unit);
    if (intermediate || !savePath.empty()) {
      std::u16string form = WriteIntermediateForm(unit, compiler.ImportedUnits());
      // A failed save is ignored; the compilation still stands.
      if (!savePath.empty()) SaveIntermediateForm(savePath, form);
      if (intermediate) *intermediate = std::move(form);
    }
    for (auto& fn : program->functions)
      fn->owner = this;
    // unitNames_ is set on every path, so RecordError can name the unit an error position refers
    // to.
    unitNames_ = program->unitNames;
    std::unique_lock lock(mutex_);
    program_ = std::move(program);
    return true;
  } catch (const ScriptError& e) {
    unitNames_ = program->unitNames;
    RecordError(e);
    return false;
  } catch (const std::exception& e) {
    unitNames_ = program->unitNames;
    RecordError(ScriptError(StdErrorMessage(e)));  // a source too big for memory, ...
    return false;
  }
}

ExecContext& Interpreter::EnterContext(std::unique_ptr<ExecContext>& owned) {
  // Re-entry on this thread, for example a host callback doing funcall, continues on the existing
  // value stack. Otherwise a new context is owned by the caller's scope. It polls the root's
  // interrupt flag, so Terminate on the outer script stops it.
  if (t_active && &t_active->interp == this) return *t_active;
  // Inside a call of another script on this thread (eval, funcall), that script's stop holds.
  Interpreter& root = t_active ? t_active->root : *this;
  owned = std::make_unique<ExecContext>(*this, root, root.interrupt_);
  owned->maxDepth = maxCallDepth_;
  return *owned;
}

void Interpreter::ServiceInterrupt() {
  // Lower the flag before looking, so work posted meanwhile raises it again.
  interrupt_.store(false);
  if (terminated_.load()) {
    // After Terminate the flag is raised again, so every later check stops as well.
    interrupt_.store(true);
    throw ScriptTerminated();
  }
  if (safePointHook_) safePointHook_();
}

bool Interpreter::Run() {
  // A failed compile keeps its error. ClearError runs only after a successful compile.
  if (!program_ && !Compile()) return false;
  ClearError();
  RunningFlag running(running_);
  std::unique_ptr<ExecContext> owned;
  ExecContext& x = EnterContext(owned);
  ActiveContext active(&x);
  try {
    x.CheckTerminated();
    // The frame gets at least one slot, even for a main that declares none.
    StackFrame frame(x.stack, std::max(program_->mainSlots, 1));
    Ctx c{frame.slots(), x};
    program_->main->Exec(c);
    return true;
  } catch (const ScriptError& e) {
    RecordError(e);
    return false;
  } catch (const ScriptTerminated&) {
    if (&x.root != this) throw;  // the stop of the script this one runs inside
    return true;                 // a stopped script ends quietly
  } catch (const std::exception& e) {
    RecordError(ScriptError(StdErrorMessage(e)));
    return false;
  }
}

const ScriptFunction* Interpreter::FindProcedure(std::u16string_view name) const {
  std::shared_lock lock(mutex_);
  if (!program_) return nullptr;
  auto it = program_->topFunctions.find(UpperName(name));
  return it == program_->topFunctions.end() ? nullptr : it->second;
}

Value Interpreter::Invoke(const ScriptFunction& fn, std::vector<Value>& args) {
  RunningFlag running(running_);
  std::unique_ptr<ExecContext> owned;
  ExecContext& x = EnterContext(owned);
  ActiveContext active(&x);
  StackFrame frame(x.stack, std::max(fn.slotCount, 1));
  Value* slots = frame.slots();
  // Extra arguments are ignored. Missing ones take their defaults, which are evaluated in the new
  // frame so they can read earlier parameters. One without a default keeps a default-constructed
  // Value. With 3 parameters and 1 argument, slots 1 and 2 come from defaults and only args[0] is
  // copied back.
  size_t given = std::min(args.size(), static_cast<size_t>(fn.paramCount));
  for (size_t i = 0; i < given; ++i)
    slots[i] = args[i];
  for (size_t i = given; i < static_cast<size_t>(fn.paramCount); ++i) {
    if (fn.defaults[i]) {
      Ctx c{slots, x};
      slots[i] = fn.defaults[i]->Eval(c);
    }
  }
  Value result;
  try {
    result = RunFunction(x, fn, slots);
  } catch (const ScriptError&) {
    throw;
  } catch (const ScriptTerminated&) {
    throw;
  } catch (const std::exception& e) {
    // Errors from the standard library reach the caller as ScriptError, so callers handle two
    // kinds only.
    throw ScriptError(StdErrorMessage(e));
  }
  for (size_t i = 0; i < given; ++i)
    args[i] = slots[i];
  return result;
}

bool Interpreter::CallProcedure(const ScriptFunction& fn, std::vector<Value>& args, Value* result) {
  try {
    Value r = Invoke(fn, args);
    if (result) *result = std::move(r);
    return true;
  } catch (const ScriptError& e) {
    RecordError(e);
  } catch (const ScriptTerminated&) {
  }
  return false;
}

// ---------------------------------------------------------------- errors

void Interpreter::RecordError(const ScriptError& e) {
  // An empty message is stored as "Error", so HasError still reports it. The unit name is left
  // empty when the position's unit number is out of range.
  errorMessage_ = e.message().empty() ? u"Error" : e.message();
  errorPositioned_ = e.positioned();
  errorPos_ = e.pos();
  errorUnit_ = e.pos().unit < unitNames_.size() ? unitNames_[e.pos().unit] : u"";
}

void Interpreter::ReportError(std::u16string message) {
  ReportError(std::move(message), SourcePos{});
}

void Interpreter::ReportError(std::u16string message, SourcePos pos) {
  // A message counts as positioned only when pos has a positive line.
  RecordError(pos.line > 0 ? ScriptError(std::move(message), pos)
                           : ScriptError(std::move(message)));
  // The nearest hook up the parent chain: an eval script reports through its caller's host.
  for (const Interpreter* i = this; i; i = i->parent_) {
    if (i->errorReportHook_) {
      // The hook receives this script, the one that recorded the error, not the interpreter that
      // owns the hook.
      i->errorReportHook_(*this);
      return;
    }
  }
}

void Interpreter::Notify(const std::u16string& text) const {
  for (const Interpreter* i = this; i; i = i->parent_) {
    if (i->noticeHook_) {
      i->noticeHook_(text);
      return;
    }
  }
}

void HostCall::ReportError(std::u16string message) const {
  script.ReportError(std::move(message), pos);
}

void Interpreter::ClearError() {
  errorMessage_.clear();
  errorUnit_.clear();
  errorPositioned_ = false;
  errorPos_ = SourcePos{};
}

std::u16string Interpreter::ErrorPos() const {
  if (!errorPositioned_) return {};
  return FormatInt(errorPos_.line) + u":" + FormatInt(errorPos_.col);
}

// ---------------------------------------------------------------- global unit

void Interpreter::AddFunctionModule(FunctionModule module) {
  // A module added after GlobalUnit's first call never runs on it.
  std::lock_guard lock(ModulesMutex());
  Modules().push_back(module);
}

Interpreter& Interpreter::GlobalUnit() {
  // Never destroyed: runner threads may still read it while the process ends.
  static Interpreter* unit = [] {
    auto* u = new Interpreter;
    // The list is copied under the lock and the modules run outside it, so a module may call
    // AddFunctionModule without deadlocking on the non-recursive mutex. C++ runs this initializer
    // once, even when threads call concurrently.
    std::vector<FunctionModule> modules;
    {
      std::lock_guard lock(ModulesMutex());
      modules = Modules();
    }
    for (FunctionModule m : modules)
      m(*u);
    return u;
  }();
  return *unit;
}

}  // namespace bv::script
