/*
 * Runs scripts through one LibraryScript and compares what each echoes, covering the array
 * functions on their main paths and at their edges. The edges include mixed kinds, empty and null
 * arrays, out-of-range and repeated indexes, and sort keys taken from patterns.
 */
#include <gtest/gtest.h>

#include "library/library_harness.h"

namespace bv::library {
namespace {

using testing::LibraryScript;

TEST(Arrays, OperationsOnTheirMainPathsAndEdges) {
  LibraryScript s;
  struct Case {
    const char* script;
    const char* expected;
  };
  // intsort leaves [2, 'x', 1] as it is but sorts numeric strings such as '3' as numbers. inarray
  // ignores ASCII case elsewhere, but here 'Ä' does not match 'ä', and a non-array gives -1.
  // arraydel and arraydelbyindex skip indexes out of range and repeated ones, so deleting [1, 1,
  // 9] from two elements leaves only 'a'.
  const Case cases[] = {
      {"var a = [3, -1, 2, 2147483647, -2147483648]; intsort(a); echo(join(',', a));",
       "-2147483648,-1,2,3,2147483647"},
      {"var a = []; intsort(a); echo(a.length);", "0"},
      {"var a = [2, 'x', 1]; intsort(a); echo(join(',', a));", "2,x,1"},
      {"var a = ['3', 1]; intsort(a); echo(join(',', a));", "1,3"},
      {"echo(inarray(1, [0, '1']) + ' ' + inarray('x', 'x') + ' ' + inarray('\u00C4', "
       "['\u00E4']));",
       "1 -1 -1"},
      {"var a = [0]; arrayadd(a, 5); echo(join(',', a) + '|' + arrayadd(a, 6) + '|');", "5||"},
      {"var a = null; arrayadd(a, 'q'); echo(join(',', a));", "q"},
      {"var a = ['', '']; arrayadd(a, 'z'); echo(join(',', a));", ",,z"},
      {"var a = [1, 2]; arraydel(a, 5); arraydel(a, -1); echo(join(',', a));", "1,2"},
      {"var a = ['a', 'b', 'c', 'd']; arraydelbyindex(a, [1, 2]); echo(join(',', a));", "a,d"},
      {"var a = ['a', 'b']; arraydelbyindex(a, [1, 1, 9]); echo(join(',', a));", "a"},
      {"echo(join(',', arraygetdulpicate(['x', 'x', 'x'])));", "1,2,2"},
      {"echo(join(',', arraygetdulpicate(['a', 'A', 'b'], false)));", ""},
      {"var a = ['b1', 'a1', 'c0', 'x']; var r = arraysortbyreg(a, '(*)1||c(*)');"
       " echo(join(',', r) + '/' + join(',', a));",
       "2,3,1,0/c0,x,a1,b1"},  // keys 98, 97, 0, 0
      // Elements keep their kind: the number stays a number.
      {"var a = ['n2', 10]; var r = arraysortbyreg(a, 'n(*)'); echo(join(',', a) + '|' + (a[0] + "
       "1));",
       "10,n2|11"},
      {"var a = ['x', 'y', 'z']; arraysortbyindex(a, [1, 0]); echo(join(',', a));", "x,y,z"},
      {"var a = ['x', 'y']; arraysortbyindex(a, [1, 5]); echo(join(',', a));", "x,y"},
  };
  // The script is attached to each failure, so the failing case is visible.
  for (const Case& c : cases) {
    EXPECT_EQ(s.Run(c.script), c.expected) << c.script;
  }
}

}  // namespace
}  // namespace bv::library
