// bench-libs: bv_engine bv_engine_peers
// The same small programs on our engine and, in the same run, on Lua 5.4, Duktape and MuJS.
// Each program is compiled once; an iteration runs it. The table at the end gives our time
// divided by each peer's, in CPU time (below 1 means we are faster).
#include <benchmark/benchmark.h>
#include <duktape.h>
#include <mujs.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/convert.h"
#include "engine/interpreter.h"
#include "engine_pascal.h"

namespace {

using bv::script::HostCall;
using bv::script::Interpreter;
using bv::script::Value;

// Registration and the final table both walk kPrograms. The row's name plus "/ours", "/lua",
// "/duktape" or "/mujs" is the key that joins each run to its table cell.
struct Program {
  const char* name;
  const char* js;      // ours, Duktape, MuJS (unless jsPeer is set)
  // When this is null, Duktape and MuJS run js.
  const char* jsPeer;  // Duktape and MuJS, where their idiom differs from ours
  const char* lua;     // null: no Lua version
};

// Every script stores its answer in a global named result. Each runner reads it after the timed
// loop and reports it as a counter, so the outputs of the engines can be compared.
const Program kPrograms[] = {
    {"fib30",
     "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "var result = fib(30);",
     nullptr,
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "result = fib(30)"},
    {"loop10M",
     "function loop() { var s = 0; for (var i = 0; i < 10000000; i++) { s = (s + i * 3) % "
     "1000003; } return s; }\nvar result = loop();",
     nullptr,
     "local function loop() local s = 0 for i = 0, 9999999 do s = (s + i * 3) % 1000003 end "
     "return s end\nresult = loop()"},
    {"string1MB",
     // Appending in place is our idiom; the peers' strings are immutable, so they collect
     // the pieces and join them.
     "function build() { var s = ''; for (var i = 0; i < 100000; i++) { s += 'abcdefghij'; }\n"
     "s += 'needle'; var found = 0; for (var k = 0; k < 20; k++) { found += strpos('needle', "
     "s); } return found; }\nvar result = build();",
     "function build() { var parts = []; for (var i = 0; i < 100000; i++) { "
     "parts.push('abcdefghij'); }\nvar s = parts.join('') + 'needle'; var found = 0; for (var k "
     "= 0; k < 20; k++) { found += s.indexOf('needle') + 1; } return found; }\n"
     "var result = build();",
     "local function build() local parts = {} for i = 1, 100000 do parts[i] = 'abcdefghij' end\n"
     "local s = table.concat(parts) .. 'needle' local found = 0 for k = 1, 20 do found = found + "
     "string.find(s, 'needle', 1, true) end return found end\nresult = build()"},
    {"sort100k",
     // Our arrays are values, so the array is a global that the sort works on in place.
     "var a = [];\n"
     "function qsort(lo, hi) {\n"
     "  while (lo < hi) {\n"
     "    var p = a[(lo + hi) >> 1]; var i = lo; var j = hi;\n"
     "    while (i <= j) {\n"
     "      while (a[i] < p) i++;\n"
     "      while (a[j] > p) j--;\n"
     "      if (i <= j) { var t = a[i]; a[i] = a[j]; a[j] = t; i++; j--; }\n"
     "    }\n"
     "    if (j - lo < hi - i) { qsort(lo, j); lo = i; } else { qsort(i, hi); hi = j; }\n"
     "  }\n"
     "}\n"
     "function run() { a = []; var x = 12345; for (var i = 0; i < 100000; i++) {\n"
     "  x = (x * 1664525 + 1013904223) % 4294967296; a[i] = x; }\n"
     "  qsort(0, 99999); return a[0] + a[99999]; }\n"
     "var result = run();",
     nullptr,
     "local a = {}\n"
     "local function qsort(lo, hi)\n"
     "  while lo < hi do\n"
     "    local p = a[(lo + hi) // 2] local i = lo local j = hi\n"
     "    while i <= j do\n"
     "      while a[i] < p do i = i + 1 end\n"
     "      while a[j] > p do j = j - 1 end\n"
     "      if i <= j then a[i], a[j] = a[j], a[i] i = i + 1 j = j - 1 end\n"
     "    end\n"
     "    if j - lo < hi - i then qsort(lo, j) lo = i else qsort(i, hi) hi = j end\n"
     "  end\n"
     "end\n"
     "local function run() a = {} local x = 12345 for i = 0, 99999 do\n"
     "  x = (x * 1664525 + 1013904223) % 4294967296 a[i] = x end\n"
     "  qsort(0, 99999) return a[0] + a[99999] end\n"
     "result = run()"},
    {"hostcall1M",
     "function calls() { var s = 0; for (var i = 0; i < 1000000; i++) { s = hostadd(s, 1); } "
     "return s; }\nvar result = calls();",
     nullptr,
     "local function calls() local s = 0 for i = 1, 1000000 do s = hostadd(s, 1) end return s "
     "end\nresult = calls()"},
    {"indexed100k",
     "function indexed() { var d = newdict(); var s = 0; for (var i = 0; i < 100000; i++) {\n"
     "  d[i % 1000] = i; s = s + d[i % 1000]; } return s; }\nvar result = indexed();",
     nullptr,
     "local function indexed() local d = newdict() local s = 0 for i = 0, 99999 do\n"
     "  d[i % 1000] = i s = s + d[i % 1000] end return s end\nresult = indexed()"},
    {"split1MB",
     // A 1 MB page cut into lines, searched with the text members: the same program everywhere.
     "function run() { var parts = [];\n"
     "  for (var i = 0; i < 25000; i++) parts.push('<p class=\"c\">chapter ' + i + ' of the "
     "text</p>\\n');\n"
     "  var page = parts.join(''); var lines = page.split('\\n'); var total = 0;\n"
     "  for (var k = 0; k < lines.length; k++) { var line = lines[k]; var at = "
     "line.indexOf('chapter ');\n"
     "    if (at >= 0 && line.lastIndexOf('text') > at) total += line.substring(at + 8, "
     "line.indexOf(' "
     "of')).length; }\n"
     "  return total + page.length; }\nvar result = run();",
     nullptr, nullptr},
    {"concat20k",
     // s = s + x at the top level: appending in place keeps it linear.
     "var s = ''; for (var i = 0; i < 20000; i++) { s = s + 'abcdefghij'; } var result = "
     "s.length;",
     nullptr, nullptr},
    {"toplevel10M",
     // loop10M with the script's own variables at the top level (Lua keeps locals).
     "var s = 0; for (var i = 0; i < 10000000; i++) { s = (s + i * 3) % 1000003; } var result = "
     "s;",
     nullptr, "local s = 0 for i = 0, 9999999 do s = (s + i * 3) % 1000003 end result = s"},
};

// ---------------------------------------------------------------- ours

Value HostAdd(HostCall& call, Interpreter&) {
  // Both arguments are converted to 64-bit integers, and the sum is returned as a 64-bit value.
  return Value::FromInt64(bv::script::ToInt64(call.Arg(0)) + bv::script::ToInt64(call.Arg(1)));
}

// strpos(sub, s) returns the 1-based position of the first match counted in UTF-16 code units, or
// 0 when there is none. memmem sees only bytes, so a hit at an odd byte offset straddles two code
// units and is skipped; the search then resumes one byte later.
Value StrPos(HostCall& call, Interpreter&) {
  // glibc's memmem over the UTF-16 bytes, keeping only matches on a code-unit boundary.
  const std::u16string& s = call.Arg(1).RawText();
  std::u16string needle = bv::script::ToText(call.Arg(0));
  const char* base = reinterpret_cast<const char*>(s.data());
  // size and from are byte counts: each UTF-16 code unit is 2 bytes.
  size_t size = s.size() * 2, from = 0;
  while (from < size) {
    const void* hit = memmem(base + from, size - from, needle.data(), needle.size() * 2);
    if (!hit) break;
    size_t offset = static_cast<const char*>(hit) - base;
    // Example: a hit at byte offset 6 is code unit 3, so 4 is returned.
    if (offset % 2 == 0) return Value(static_cast<int32_t>(offset / 2 + 1));
    from = offset + 1;
  }
  return Value(0);
}

// The returned value holds no data per dictionary. The TDict handler in RunOurs keeps a single
// 1000-slot store that every dictionary shares.
Value NewDict(HostCall&, Interpreter&) {
  return Value(1);
}

// These signatures are written in pascal form and bound to the C++ functions above. They are the
// host functions for both the js rows and the pascal rows, since both run through RunOurs.
constexpr bv::script::FunctionRow<Interpreter> kHostFunctions[] = {
    {u"function hostadd(a:integer;b:integer):integer", HostAdd},
    {u"function strpos(sub:string;s:string):integer", StrPos},
    {u"function newdict():TDict", NewDict},
};

// The program is compiled once before the loop, and each iteration runs the compiled program
// again, so compile cost is left out of the timing. A compile or run error throws. The store lives
// on this function's stack and the handler captures it by reference, so the handler is valid only
// while this call runs.
void RunOurs(benchmark::State& state, const Program& p) {
  Interpreter interp;
  std::vector<Value> store(1000);
  bv::script::HostClass& dict = interp.AddClass(u"TDict", u"");
  dict.AddIndexedProperty(u"Items", u"variant", u"variant");
  dict.SetHandlers(
      [&store](HostCall& call) {
        // Keys are reduced modulo the store size, so keys 500 and 1500 share one slot.
        size_t i = static_cast<size_t>(bv::script::ToInt32(call.Arg(0))) % store.size();
        // One handler serves both writes and reads. Only a call named "ITEMS.SET" stores Arg(1);
        // every other call returns the slot.
        if (call.name == u"ITEMS.SET") {
          store[i] = call.Arg(1);
          return Value();
        }
        return store[i];
      },
      nullptr, nullptr);
  interp.AddFunctions(kHostFunctions, interp);
  interp.SetSource(bv::Utf8ToText(p.js));
  if (!interp.Compile()) throw std::runtime_error(bv::TextToUtf8(interp.ErrorMessage()));
  for (auto _ : state) {
    if (!interp.Run()) throw std::runtime_error(bv::TextToUtf8(interp.ErrorMessage()));
  }
  // The global is read once, after the last iteration.
  state.counters["result"] = bv::script::ToDouble(interp.GetVariable(u"result"));
}

// ---------------------------------------------------------------- Lua 5.4

int LuaHostAdd(lua_State* L) {
  // luaL_checkinteger raises a Lua error if an argument is not an integer, and lua_pcall in RunLua
  // then turns that error into an exception.
  lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
  return 1;
}
// A dictionary is a raw userdata block of 1000 doubles. __index receives (userdata, key), and the
// key is reduced modulo 1000.
int LuaDictGet(lua_State* L) {
  auto* store = static_cast<double*>(lua_touserdata(L, 1));
  lua_pushnumber(L, store[luaL_checkinteger(L, 2) % 1000]);
  return 1;
}
int LuaDictSet(lua_State* L) {
  auto* store = static_cast<double*>(lua_touserdata(L, 1));
  // Values are stored as doubles, so integers written here come back as floats.
  store[luaL_checkinteger(L, 2) % 1000] = luaL_checknumber(L, 3);
  return 0;
}
int LuaNewDict(lua_State* L) {
  // Each call allocates a separate block, unlike the single shared store used by ours, Duktape and
  // MuJS.
  lua_newuserdatauv(L, sizeof(double) * 1000, 0);
  luaL_setmetatable(L, "dict");
  return 1;
}

void RunLua(benchmark::State& state, const Program& p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "hostadd", LuaHostAdd);
  lua_register(L, "newdict", LuaNewDict);
  // The metatable is registered under "dict" before any script runs, because LuaNewDict looks it
  // up by that name.
  luaL_newmetatable(L, "dict");
  lua_pushcfunction(L, LuaDictGet);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, LuaDictSet);
  lua_setfield(L, -2, "__newindex");
  // Popping the metatable leaves the stack empty, so the chunk loaded next sits at index -1.
  lua_pop(L, 1);
  if (luaL_loadstring(L, p.lua) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  for (auto _ : state) {
    // lua_pcall consumes the function it calls. Pushing a copy first keeps the compiled chunk at
    // -1 for the next iteration.
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  }
  // result is a Lua global, because the scripts assign it without local.
  lua_getglobal(L, "result");
  state.counters["result"] = lua_tonumber(L, -1);
  lua_close(L);
}

// ---------------------------------------------------------------- Duktape

duk_ret_t DukHostAdd(duk_context* ctx) {
  // Arguments are converted to doubles, so the sum is a double.
  duk_push_number(ctx, duk_to_number(ctx, 0) + duk_to_number(ctx, 1));
  return 1;
}
// One store shared by every Duktape dictionary.
double g_dukStore[1000];
duk_ret_t DukDictGet(duk_context* ctx) {  // (target, key, receiver)
  duk_push_number(ctx, g_dukStore[static_cast<int>(duk_to_number(ctx, 1)) % 1000]);
  return 1;
}
duk_ret_t DukDictSet(duk_context* ctx) {  // (target, key, value, receiver)
  g_dukStore[static_cast<int>(duk_to_number(ctx, 1)) % 1000] = duk_to_number(ctx, 2);
  duk_push_true(ctx);
  return 1;
}
// Each dictionary is a Proxy over an empty target, with get and set traps. The argument counts 3
// and 4 match the trap parameters noted above.
duk_ret_t DukNewDict(duk_context* ctx) {
  duk_push_object(ctx);  // target
  duk_push_object(ctx);  // handler
  duk_push_c_function(ctx, DukDictGet, 3);
  duk_put_prop_string(ctx, -2, "get");
  duk_push_c_function(ctx, DukDictSet, 4);
  duk_put_prop_string(ctx, -2, "set");
  // duk_push_proxy consumes the target and the handler and leaves the proxy as the return value.
  duk_push_proxy(ctx, 0);
  return 1;
}

void RunDuktape(benchmark::State& state, const Program& p) {
  duk_context* ctx = duk_create_heap_default();
  duk_push_c_function(ctx, DukHostAdd, 2);
  duk_put_global_string(ctx, "hostadd");
  duk_push_c_function(ctx, DukNewDict, 0);
  duk_put_global_string(ctx, "newdict");
  const char* source = p.jsPeer ? p.jsPeer : p.js;
  // Flags 0 compile the text as a program, which leaves one compiled function on the stack.
  if (duk_pcompile_string(ctx, 0, source) != 0) {
    throw std::runtime_error(duk_safe_to_string(ctx, -1));
  }
  for (auto _ : state) {
    // duk_pcall replaces the function with its result. The copy keeps the compiled program for
    // later iterations, and duk_pop drops the result.
    duk_dup(ctx, -1);
    if (duk_pcall(ctx, 0) != DUK_EXEC_SUCCESS)
      throw std::runtime_error(duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
  }
  duk_get_global_string(ctx, "result");
  state.counters["result"] = duk_to_number(ctx, -1);
  duk_destroy_heap(ctx);
}

// ---------------------------------------------------------------- MuJS

void MuHostAdd(js_State* J) {
  // In a MuJS C function, index 0 is this and 1 is the first argument. The value left on top of
  // the stack is the return value.
  js_pushnumber(J, js_tonumber(J, 1) + js_tonumber(J, 2));
}
double g_muStore[1000];
// This hook runs on every property read and receives the key as a string. Pushing the value and
// returning 1 marks the read as handled.
int MuDictHas(js_State* J, void*, const char* name) {
  int i = std::atoi(name);
  js_pushnumber(J, g_muStore[i % 1000]);
  return 1;
}
int MuDictPut(js_State* J, void*, const char* name) {
  // The value being assigned is at the top of the stack.
  g_muStore[std::atoi(name) % 1000] = js_tonumber(J, -1);
  return 1;
}
void MuNewDict(js_State* J) {
  js_newobject(J);  // prototype
  // The object pushed above becomes the prototype. There is no delete hook and no finalizer, and
  // all dictionaries point at g_muStore.
  js_newuserdatax(J, "dict", g_muStore, MuDictHas, MuDictPut, nullptr, nullptr);
}

void RunMuJS(benchmark::State& state, const Program& p) {
  js_State* J = js_newstate(nullptr, nullptr, 0);
  js_newcfunction(J, MuHostAdd, "hostadd", 2);
  js_setglobal(J, "hostadd");
  js_newcfunction(J, MuNewDict, "newdict", 0);
  js_setglobal(J, "newdict");
  const char* source = p.jsPeer ? p.jsPeer : p.js;
  if (js_ploadstring(J, "bench", source) != 0) throw std::runtime_error(js_trystring(J, -1, "?"));
  for (auto _ : state) {
    // js_pcall expects the function and then this on the stack. The function is copied and
    // undefined is pushed as this, and the result is popped after the call.
    js_copy(J, -1);
    js_pushundefined(J);
    if (js_pcall(J, 0) != 0) throw std::runtime_error(js_trystring(J, -1, "?"));
    js_pop(J, 1);
  }
  js_getglobal(J, "result");
  state.counters["result"] = js_tonumber(J, -1);
  js_freestate(J);
}

// ---------------------------------------------------------------- termination

// Time from Terminate (on another thread) until a tight endless loop has returned from Run.
void TerminateLatency(benchmark::State& state) {
  // Each iteration builds a fresh interpreter and thread, and only the span from Terminate to join
  // is reported, through SetIterationTime.
  for (auto _ : state) {
    Interpreter interp;
    // Arg 0 spins an empty loop. Arg 1 calls a function on each pass, so the two cases compare
    // latency with and without calls in the loop.
    interp.SetSource(state.range(0) == 0 ? u"while (true) {}"
                                         : u"function f() { return 1; } while (true) f();");
    interp.Compile();
    std::thread runner([&interp] { interp.Run(); });
    // Waiting until Run has started keeps Terminate from arriving before the loop begins. The 2 ms
    // sleep lets the loop settle first.
    while (!interp.IsRunning())
      std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The clock covers Terminate plus the join, so the time includes the runner thread's exit.
    auto start = std::chrono::steady_clock::now();
    interp.Terminate();
    runner.join();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// ---------------------------------------------------------------- report

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Counters and CPU times are recorded for the final table, and every run is still passed on to
  // the console output.
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the median is taken, otherwise the single run.
    for (const Run& r : runs) {
      // Counters are taken from single runs and from median aggregates only. Mean and other
      // aggregates are ignored.
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
        for (const auto& [name, counter] : r.counters)
          counters_[r.run_name.str() + " " + name] = counter.value;
      }
      // Once a name has a median, later plain runs of that name do not replace it.
      // GetAdjustedCPUTime is in the run's display unit, which is milliseconds for every row the
      // table shows.
      if (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str())) {
        times_[r.run_name.str()] = r.GetAdjustedCPUTime();
      } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[r.run_name.str()] = r.GetAdjustedCPUTime();
        medians_.insert(r.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The table is printed after the console output. A map lookup for a missing key inserts 0, so 0
  // marks a run that was filtered out or never registered.
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (times_.empty()) return;
    std::printf("\n%-12s %10s %10s %10s %10s   %9s %9s %9s\n", "program", "ours ms", "lua ms",
                "duk ms", "mujs ms", "ours/lua", "ours/duk", "ours/mujs");
    for (const Program& p : kPrograms) {
      std::string base = p.name;
      double ours = times_[base + "/ours"], lua = times_[base + "/lua"];
      double duk = times_[base + "/duktape"], mu = times_[base + "/mujs"];
      if (ours == 0 || duk == 0 || mu == 0) continue;  // filtered out
      // Programs without a Lua version print dashes in the Lua columns.
      if (lua == 0) {
        std::printf("%-12s %10.1f %10s %10.1f %10.1f   %9s %9.2f %9.2f\n", p.name, ours, "-", duk,
                    mu, "-", ours / duk, ours / mu);
        continue;
      }
      std::printf("%-12s %10.1f %10.1f %10.1f %10.1f   %9.2f %9.2f %9.2f\n", p.name, ours, lua, duk,
                  mu, ours / lua, ours / duk, ours / mu);
    }
    std::printf("\n%-12s %10s %10s %10s %10s   %9s %9s %9s\n", "pascal", "ours ms", "lua ms",
                "duk ms", "mujs ms", "ours/lua", "ours/duk", "ours/mujs");
    for (const auto& p : bv::script::bench::kPascalPrograms) {
      std::string base = p.name;
      double ours = times_[base + "/pascal"], lua = times_[base + "/lua"];
      double duk = times_[base + "/duktape"], mu = times_[base + "/mujs"];
      // A pascal row is printed only when its name also has Lua, Duktape and MuJS times from the
      // js rows.
      if (ours == 0 || lua == 0 || duk == 0 || mu == 0) continue;
      std::printf("%-12s %10.1f %10.1f %10.1f %10.1f   %9.2f %9.2f %9.2f\n", p.name, ours, lua, duk,
                  mu, ours / lua, ours / duk, ours / mu);
    }
    // Example: parse 4.00 ms and load 1.00 ms print "4.0x faster".
    double parse = times_["forms5000/parse"], load = times_["forms5000/load"];
    if (parse > 0 && load > 0) {
      std::printf(
          "\n5,000-line pascal script: compile from source %.2f ms, from the intermediate "
          "form %.2f ms (%.1fx faster); source %.0f characters, form %.0f (%.2f of the source)\n",
          parse, load, parse / load, counters_["forms5000/load source chars"],
          counters_["forms5000/load chars"],
          counters_["forms5000/load chars"] / counters_["forms5000/load source chars"]);
    }
  }

 private:
  // Keyed by the full run name, such as "fib30/ours". The values are CPU times.
  std::map<std::string, double> times_;
  std::map<std::string, double> counters_;
  // Names whose time came from a median aggregate, so repeated runs do not overwrite it with a
  // plain run.
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Lua is registered only for rows that have a Lua version. Duktape and MuJS get every row, using
  // jsPeer where it is set.
  for (const Program& p : kPrograms) {
    std::string base = p.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), RunOurs, p)
        ->Unit(benchmark::kMillisecond);
    if (p.lua) {
      benchmark::RegisterBenchmark((base + "/lua").c_str(), RunLua, p)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((base + "/duktape").c_str(), RunDuktape, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/mujs").c_str(), RunMuJS, p)
        ->Unit(benchmark::kMillisecond);
  }
  // The same programs written in pascal, on the same host, compared with the same peers.
  static std::vector<Program> pascal;
  // Pascal rows reuse RunOurs with jsPeer and lua null. They run only on ours, and the table
  // compares them with the peers' times for the js row of the same name.
  for (const auto& p : bv::script::bench::kPascalPrograms)
    pascal.push_back(Program{p.name, p.source, nullptr, nullptr});
  for (const Program& p : pascal) {
    benchmark::RegisterBenchmark((std::string(p.name) + "/pascal").c_str(), RunOurs, p)
        ->Unit(benchmark::kMillisecond);
  }
  bv::script::bench::RegisterFormBenchmarks();
  // Arg(0) and Arg(1) register terminate/ours/0 and terminate/ours/1. The reported times are the
  // manual ones from SetIterationTime.
  benchmark::RegisterBenchmark("terminate/ours", TerminateLatency)
      ->Arg(0)
      ->Arg(1)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  // Initialize runs after every registration, so the filter flags apply to all benchmarks,
  // including those registered at run time.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // Running through RatioReporter gives the normal console output plus the tables from Finalize.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
