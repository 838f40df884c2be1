// One script interpreter instance: the host registers constants, variables, objects, functions
// and classes in it, gives it a source text, compiles and runs it. Names the script does not
// declare are looked up in the host's registrations and then in the parent interpreter (for
// runners: the process-wide global unit that holds the general function library).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/compile_host.h"
#include "engine/dictionary_hooks.h"
#include "engine/function_rows.h"
#include "engine/host.h"
#include "engine/regex_hooks.h"
#include "engine/runtime.h"
#include "engine/source_reader.h"
#include "engine/value.h"

namespace bv::script {

class Interpreter : private CompileHost {
 public:
  Interpreter();
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // --- setup
  void SetLanguage(std::u16string_view name);  // used when the text has no "#language" line
  const std::u16string& Language() const { return language_; }
  // The grammar the compiled script was read in (from its "#language" line, its intermediate
  // form, or the language setting); the language setting before it is compiled.
  std::u16string Grammar() const;
  // The text is classified here, once: an intermediate form is loaded when compiling, anything
  // else is parsed (source_reader.h).
  void SetSource(std::u16string_view text);
  const std::u16string& Source() const { return source_; }
  SourceKind KindOfSource() const { return sourceKind_; }
  void SetExtendedCharset(bool on) { extendedCharset_ = on; }
  // The directories the host's unit loader searches; the interpreter itself reads no files.
  std::vector<std::u16string>& IncludePaths() { return includePaths_; }
  // The text of a unit, or nothing when there is none (a compile error). Without a loader no
  // unit is found.
  using UnitLoader = std::function<std::optional<std::u16string>(const std::u16string& unitName)>;
  void SetUnitLoader(UnitLoader loader) { unitLoader_ = std::move(loader); }
  void SetParent(Interpreter* parent) { parent_ = parent; }
  Interpreter* Parent() const { return parent_; }

  // --- registration (the type texts are kept; values are stored as given)
  void AddConstant(std::u16string_view name, std::u16string_view type, Value value);
  void AddVariable(std::u16string_view name, std::u16string_view type, Value value);
  void AddObject(std::u16string_view name, Value object);
  // Binds each row's handler to the name its declaration gives, in order (a later row of the
  // same name replaces an earlier one); the handlers receive `context`.
  template <class Context>
  void AddFunctions(std::span<const FunctionRow<std::type_identity_t<Context>>> rows,
                    Context& context) {
    for (const auto& row : rows) {
      BindFunction(row.declaration, [&handler = row.handler, &context](HostCall& call) {
        return handler(call, context);
      });
    }
  }
  HostClass& AddClass(std::u16string_view name, std::u16string_view ancestor);
  // Calls "name.member(...)" of names that nothing declares go to `handler` (HostCall::name is
  // "NAME.MEMBER"), here and in the scripts that have this one as parent; without a handler
  // they are undeclared identifiers.
  void SetDottedCallHandler(HostCallback handler);
  // The dictionary class of js object literals and JSON (dictionary_hooks.h); set before the
  // script runs. Scripts whose host sets none use their parent's.
  void SetDictionaryHooks(DictionaryHooks hooks) { dictionaryHooks_ = std::move(hooks); }
  const DictionaryHooks* FindDictionaryHooks() const;
  // The regex engine of js regular-expression literals (regex_hooks.h), found the same way.
  void SetRegexHooks(RegexHooks hooks) { regexHooks_ = std::move(hooks); }
  const RegexHooks* FindRegexHooks() const;
  void AddType(std::u16string_view name, std::u16string_view baseType);
  const HostClass* FindClass(std::u16string_view name) const;  // here, then the parents
  const HostFunction* FindFunction(std::u16string_view name) const;

  // --- variables by name; writing a missing name adds it as a variant
  bool HasVariable(std::u16string_view name) const;
  Value GetVariable(std::u16string_view name) const;  // Null when there is none
  void SetVariable(std::u16string_view name, Value value);

  // --- compiling and running; false on error (see the error accessors)
  bool Compile();
  // Compiles and gives the intermediate form: text beginning "<?xml" that SetSource accepts
  // later in place of the source, in any instance with the same registrations.
  bool CompileToIntermediate(std::u16string& out);
  bool Run();  // compiles first when needed
  // Stops the script and the scripts eval made in it. Code of any other interpreter that this
  // script's thread runs inside one of its calls (funcall of a function made by eval) stops
  // with it: such code checks this script's stop flag.
  void Terminate();
  bool IsTerminated() const { return terminated_.load(std::memory_order_relaxed); }
  // The stop flag itself, for host loops that test it at every item.
  const std::atomic<bool>& TerminatedFlag() const { return terminated_; }
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  bool IsCompiled() const { return program_ != nullptr; }

  // --- script procedures (declared in script code; variables do not count)
  const ScriptFunction* FindProcedure(std::u16string_view name) const;
  // Calls fn with args (filled up with defaults; var parameters are copied back into args).
  // Errors are raised as ScriptError / ScriptTerminated.
  Value Invoke(const ScriptFunction& fn, std::vector<Value>& args);
  // The same, catching errors into the error state; false on error.
  bool CallProcedure(const ScriptFunction& fn, std::vector<Value>& args, Value* result = nullptr);

  // Scripts made by eval in this script: they live as long as this one, stop with it, and their
  // own items are searched after this script's and before the parent's.
  void AdoptEvalScript(std::unique_ptr<Interpreter> script);

  // Any item of that name visible from this script: its own items, its eval scripts' (newest
  // first), then the same search in the parent.
  bool IsNameVisible(std::u16string_view name) const;
  // The same search for a procedure declared in script code.
  const ScriptFunction* FindVisibleProcedure(std::u16string_view name) const;
  Symbol Lookup(const std::u16string& upperName) const override;

  // --- the last error
  bool HasError() const { return !errorMessage_.empty(); }
  const std::u16string& ErrorMessage() const { return errorMessage_; }
  std::u16string ErrorPos() const;  // "line:col"
  const std::u16string& ErrorUnit() const { return errorUnit_; }
  void ClearError();
  // Records an error without raising it: a host function that reports a failure and lets the
  // script go on (the message is kept until the next compile or run). The nearest error report
  // hook of this script or its parents hears of it at once, with the script that recorded it.
  void ReportError(std::u16string message);
  void ReportError(std::u16string message, SourcePos pos);
  using ErrorReportHook = std::function<void(const Interpreter& script)>;
  void SetErrorReportHook(ErrorReportHook hook) { errorReportHook_ = std::move(hook); }
  // A host function's word to the user that is no error (the nearest notice hook up the parent
  // chain passes it on; without one it is dropped).
  void Notify(const std::u16string& text) const;
  using NoticeHook = std::function<void(const std::u16string& text)>;
  void SetNoticeHook(NoticeHook hook) { noticeHook_ = std::move(hook); }

  void SetMaxCallDepth(int depth) { maxCallDepth_ = depth; }

  // --- safe points: work another thread hands to this script's own thread. After
  // RequestSafePoint the running script calls the hook at its next call or loop iteration, on
  // its own thread (the runner uses it to call a parent's procedures for its children).
  void SetSafePointHook(std::function<void()> hook) { safePointHook_ = std::move(hook); }
  void RequestSafePoint() { interrupt_.store(true); }
  // Called by the runtime when the interrupt flag is up: raises ScriptTerminated after
  // Terminate, else runs the hook.
  void ServiceInterrupt();

  // --- the process-wide global unit: created on first use, filled once by the listed modules
  // and then read by every runner at the same time.
  using FunctionModule = void (*)(Interpreter&);
  static void AddFunctionModule(FunctionModule module);
  static Interpreter& GlobalUnit();

 private:
  struct Global {
    std::u16string name;
    std::u16string type;
    Value value;
    bool isConst = false;
  };

  Global* FindGlobal(const std::u16string& upper);
  const Global* FindGlobal(const std::u16string& upper) const;
  Global& DeclareGlobal(std::u16string_view name, std::u16string_view type, bool isConst);
  Global& DeclareGlobalLocked(std::u16string_view name, std::u16string_view type, bool isConst);
  void RecordError(const ScriptError& e);
  bool CompileForms(std::u16string* intermediate);
  // CompileHost: what the compiler may ask of this script.
  bool DeclareScriptGlobal(std::u16string_view name) override;
  std::optional<std::u16string> UnitText(const std::u16string& unitName) override;
  const HostFunction* DottedFunction(const std::u16string& upperDotted, size_t argCount) override;
  void RecordError(std::u16string message);
  ExecContext& EnterContext(std::unique_ptr<ExecContext>& owned);
  void BindFunction(std::u16string_view declaration, HostCallback callback);

  std::u16string language_ = u"js";
  std::u16string source_;
  SourceKind sourceKind_ = SourceKind::Template;
  bool extendedCharset_ = true;
  std::vector<std::u16string> includePaths_;
  UnitLoader unitLoader_;
  Interpreter* parent_ = nullptr;

  mutable std::shared_mutex mutex_;  // guards the tables below against readers on other threads
  std::deque<Global> globals_;
  std::unordered_map<std::u16string, size_t> globalIndex_;
  std::unordered_map<std::u16string, std::unique_ptr<HostFunction>> functions_;
  std::unordered_map<std::u16string, std::unique_ptr<HostClass>> classes_;
  std::unordered_map<std::u16string, std::u16string> types_;
  HostCallback dottedHandler_;
  DictionaryHooks dictionaryHooks_;
  RegexHooks regexHooks_;
  // The functions made for dotted calls, by name and argument count.
  std::unordered_map<std::u16string, std::unique_ptr<HostFunction>> dottedFunctions_;

  bool HasOwnItem(const std::u16string& upper) const;

  std::unique_ptr<Program> program_;
  std::vector<std::unique_ptr<Interpreter>> evalScripts_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> interrupt_{false};  // terminated, or work waiting for a safe point
  std::function<void()> safePointHook_;
  ErrorReportHook errorReportHook_;
  NoticeHook noticeHook_;
  std::atomic<bool> running_{false};
  int maxCallDepth_ = 10000;

  std::u16string errorMessage_;
  std::u16string errorUnit_;
  SourcePos errorPos_;
  bool errorPositioned_ = false;
  std::vector<std::u16string> unitNames_;  // of the last compilation, for error reports
};

}  // namespace bv::script
