// The pascal versions of the engine benchmark's programs, and the comparison of compiling a
// 5,000-line script from its source with compiling it from its intermediate form (what the
// runner's script cache saves on every start of a site rule).
#pragma once

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "engine/convert.h"
#include "engine/interpreter.h"

namespace bv::script::bench {

struct PascalProgram {
  // The name must match a row in the js table, because the pascal table looks up the Lua, Duktape
  // and MuJS times under the same name.
  const char* name;  // as in the js table
  const char* source;
};

// Each source assigns a global named result, which RunOurs reads after the loop. Only six of the
// js programs have a pascal version here.
inline const PascalProgram kPascalPrograms[] = {
    {"fib30",
     "#language pascal\n"
     "function fib(n: integer): integer;\nbegin\n  if n < 2 then Result := n\n"
     "  else Result := fib(n - 1) + fib(n - 2);\nend;\n"
     "var result: variant;\nbegin result := fib(30); end."},
    {"loop10M",
     "#language pascal\n"
     "function loop: integer;\nvar s, i: integer;\nbegin\n  s := 0;\n"
     "  for i := 0 to 9999999 do s := (s + i * 3) mod 1000003;\n  Result := s;\nend;\n"
     "var result: variant;\nbegin result := loop; end."},
    {"string1MB",
     "#language pascal\n"
     "function build: integer;\nvar s: string; i, k, found: integer;\nbegin\n"
     "  for i := 0 to 99999 do s := s + 'abcdefghij';\n  s := s + 'needle';\n"
     "  for k := 0 to 19 do found := found + strpos('needle', s);\n  Result := found;\nend;\n"
     "var result: variant;\nbegin result := build; end."},
    {"sort100k",
     "#language pascal\n"
     "var a: array of variant;\n"
     "procedure qsort(lo, hi: integer);\nvar p, i, j, t: variant;\nbegin\n"
     "  while lo < hi do\n  begin\n    p := a[(lo + hi) shr 1]; i := lo; j := hi;\n"
     "    while i <= j do\n    begin\n      while a[i] < p do i := i + 1;\n"
     "      while a[j] > p do j := j - 1;\n"
     "      if i <= j then begin t := a[i]; a[i] := a[j]; a[j] := t; i := i + 1; j := j - 1; "
     "end;\n    end;\n"
     "    if j - lo < hi - i then begin qsort(lo, j); lo := i; end\n"
     "    else begin qsort(i, hi); hi := j; end;\n  end;\nend;\n"
     "function run: variant;\nvar x, i: variant;\nbegin\n  a := []; x := 12345;\n"
     "  for i := 0 to 99999 do begin x := (x * 1664525 + 1013904223) mod 4294967296; "
     "a[i] := x; end;\n  qsort(0, 99999);\n  Result := a[0] + a[99999];\nend;\n"
     "var result: variant;\nbegin result := run; end."},
    {"hostcall1M",
     "#language pascal\n"
     "function calls: integer;\nvar s, i: integer;\nbegin\n"
     "  for i := 0 to 999999 do s := hostadd(s, 1);\n  Result := s;\nend;\n"
     "var result: variant;\nbegin result := calls; end."},
    {"indexed100k",
     "#language pascal\n"
     "function indexed: integer;\nvar d: variant; s, i: integer;\nbegin\n  d := newdict;\n"
     "  for i := 0 to 99999 do begin d[i mod 1000] := i; s := s + d[i mod 1000]; end;\n"
     "  Result := s;\nend;\n"
     "var result: variant;\nbegin result := indexed; end."},
};

// A site-rule-like pascal script of 5,000 lines: routines with texts, conditions, loops and
// calls, and comments.
inline std::u16string LongPascalScript() {
  // The two header lines start the count.
  std::string s = "#language pascal\nvar total: integer; log: string;\n";
  int lines = 2;
  // Each routine adds exactly 20 lines. The loop stops once the count reaches 4990, so it writes
  // 250 routines (2 + 20 × 250 = 5002 lines), and the closing block makes 5003.
  for (int f = 0; lines < 4990; ++f) {
    std::string n = std::to_string(f);
    s += "{ routine " + n +
         ": takes a page apart }\n"
         "function part" +
         n +
         "(const page: string; var count: integer): string;\n"
         "var i: integer; piece: string;\n"
         "begin\n"
         "  Result := '';\n"
         "  for i := 1 to 3 do\n"
         "  begin\n"
         "    piece := 'chapter ' + i + ' of " +
         n +
         "'#13#10;\n"
         "    if (i mod 2 = 0) and (page <> '') then\n"
         "      Result := Result + piece\n"
         "    else if i > 2 then\n"
         "      count := count + 1\n"
         "    else\n"
         "      log := log + '.';\n"
         "  end;\n"
         "  case count of\n"
         "    0: Result := Result + 'none';\n"
         "    1..9: Result := Result + 'few';\n"
         "  else Result := Result + 'many'; end;\n"
         "end;\n";
    lines += 20;
  }
  // The main block calls only part0, once. The benchmarks here only compile the script and never
  // run it.
  s += "begin total := 0; log := part0('x', total); end.\n";
  return Utf8ToU16(s);
}

// One interpreter is reused, and each iteration sets the text and compiles it again, so every pass
// is a full compile. The "chars" counter is the length of the text compiled.
inline void CompileEach(benchmark::State& state, const std::u16string& text) {
  Interpreter interp;
  for (auto _ : state) {
    interp.SetSource(text);
    if (!interp.Compile()) throw std::runtime_error(U16ToUtf8(interp.ErrorMessage()));
  }
  state.counters["chars"] = static_cast<double>(text.size());
}

inline void ParseSource5000(benchmark::State& state) {
  CompileEach(state, LongPascalScript());
}

// The intermediate form is produced once, before timing. The loop then compiles from it through
// SetSource, just as source text is. Finalize divides the "chars" counter (form size) by "source
// chars".
inline void LoadIntermediate5000(benchmark::State& state) {
  Interpreter interp;
  const std::u16string source = LongPascalScript();
  interp.SetSource(source);
  std::u16string form;
  if (!interp.CompileToIntermediate(form)) throw std::runtime_error("no intermediate form");
  CompileEach(state, form);
  state.counters["source chars"] = static_cast<double>(source.size());
}

// These names must match the "forms5000/parse" and "forms5000/load" keys that
// RatioReporter::Finalize reads.
inline void RegisterFormBenchmarks() {
  benchmark::RegisterBenchmark("forms5000/parse", ParseSource5000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("forms5000/load", LoadIntermediate5000)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace bv::script::bench
