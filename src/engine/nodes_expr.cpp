// The expression nodes: binary and unary operators (an integer fast path before the general
// variant rules), chains, array literals and calls of script and host functions.
#include <type_traits>

#include "engine/convert.h"
#include "engine/nodes.h"
#include "engine/operators.h"
#include "engine/size_limit.h"

namespace bv::script {

using ast::BinaryOp;

// Maps each operator to its general routine in the operators library. Comparisons return a boolean
// Value, and Ne and StrictNe negate the result of the equality test. FastBinary::Arith and
// GenericBinary both end up here when no fast path applies.
Value ApplyBinary(BinaryOp op, const Value& a, const Value& b) {
  switch (op) {
    case BinaryOp::Add:
      return Add(a, b);
    case BinaryOp::Sub:
      return Sub(a, b);
    case BinaryOp::Mul:
      return Mul(a, b);
    case BinaryOp::Div:
      return Div(a, b);
    case BinaryOp::Mod:
      return Mod(a, b);
    case BinaryOp::IntDiv:
      return IntDiv(a, b);
    case BinaryOp::BitAnd:
      return BitAnd(a, b);
    case BinaryOp::BitOr:
      return BitOr(a, b);
    case BinaryOp::BitXor:
      return BitXor(a, b);
    case BinaryOp::Shl:
      return ShiftLeft(a, b);
    case BinaryOp::Shr:
      return ShiftRight(a, b);
    case BinaryOp::UShr:
      return ShiftRightUnsigned(a, b);
    case BinaryOp::Eq:
      return Value(Equal(a, b));
    case BinaryOp::Ne:
      return Value(!Equal(a, b));
    case BinaryOp::StrictEq:
      return Value(StrictEqual(a, b));
    case BinaryOp::StrictNe:
      return Value(!StrictEqual(a, b));
    case BinaryOp::Lt:
      return Value(Compare(a, b) < 0);
    case BinaryOp::Le:
      return Value(Compare(a, b) <= 0);
    case BinaryOp::Gt:
      return Value(Compare(a, b) > 0);
    case BinaryOp::Ge:
      return Value(Compare(a, b) >= 0);
  }
  // Reached only for an operator value that matches none of the cases above; it yields an empty
  // Value.
  return Value();
}

namespace {

// Operand access policies: any node, a local slot read in place, or a constant.
struct AnyOperand {
  // AnyOperand evaluates its node on every Get and returns the result by value. The other three
  // policies return a reference into existing storage, so no Value is copied.
  ExprNodePtr node;
  Value Get(Ctx& c) const { return node->Eval(c); }
};
// Reads the frame slot in place. Its index comes from the operand node's LocalSlot().
struct LocalOperand {
  int slot;
  const Value& Get(Ctx& c) const { return c.slots[slot]; }
};
// A global cell, read through the pointer that GlobalCell() returned.
struct CellOperand {
  Value* cell;
  const Value& Get(Ctx&) const { return *cell; }
};
// Holds a copy of the constant, taken in MakeFast while the constant node is still alive.
struct ConstOperand {
  Value value;
  const Value& Get(Ctx&) const { return value; }
};

// Evaluated at compile time. It decides whether FastBinary::Eval goes through Truth, which
// produces a bool rather than a Value.
constexpr bool IsComparison(BinaryOp op) {
  return op == BinaryOp::Eq || op == BinaryOp::Ne || op == BinaryOp::StrictEq ||
         op == BinaryOp::StrictNe || op == BinaryOp::Lt || op == BinaryOp::Le ||
         op == BinaryOp::Gt || op == BinaryOp::Ge;
}

// Forces inlining on GCC and Clang, so the per-operator helpers below collapse into each
// FastBinary instantiation.
#define BV_INLINE inline __attribute__((always_inline))

// For two int32 operands, loose and strict equality give the same answer, so each pair shares one
// test.
template <BinaryOp Op>
BV_INLINE bool CompareInts(int32_t a, int32_t b) {
  if constexpr (Op == BinaryOp::Eq || Op == BinaryOp::StrictEq) return a == b;
  if constexpr (Op == BinaryOp::Ne || Op == BinaryOp::StrictNe) return a != b;
  if constexpr (Op == BinaryOp::Lt) return a < b;
  if constexpr (Op == BinaryOp::Le) return a <= b;
  if constexpr (Op == BinaryOp::Gt) return a > b;
  return a >= b;
}

// Takes the int32 path only when both sides are integers. Any mixed or non-integer pair goes to
// the general Equal, StrictEqual or Compare.
template <BinaryOp Op>
BV_INLINE bool CompareValues(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) return CompareInts<Op>(a.RawInt(), b.RawInt());
  if constexpr (Op == BinaryOp::Eq) return Equal(a, b);
  if constexpr (Op == BinaryOp::Ne) return !Equal(a, b);
  if constexpr (Op == BinaryOp::StrictEq) return StrictEqual(a, b);
  if constexpr (Op == BinaryOp::StrictNe) return !StrictEqual(a, b);
  if constexpr (Op == BinaryOp::Lt) return Compare(a, b) < 0;
  if constexpr (Op == BinaryOp::Le) return Compare(a, b) <= 0;
  if constexpr (Op == BinaryOp::Gt) return Compare(a, b) > 0;
  return Compare(a, b) >= 0;
}

// The fast path for arithmetic and bit operators. Its int32 branch widens both operands to 64 bits
// first.
template <BinaryOp Op>
BV_INLINE Value Arith(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) {
    // Widening means that Add, Sub and Mul cannot overflow before FromInt64 receives the result.
    // For example, INT32_MAX + 1 is computed as 2147483648 rather than wrapping.
    int64_t l = a.RawInt(), r = b.RawInt();
    if constexpr (Op == BinaryOp::Add) return Value::FromInt64(l + r);
    if constexpr (Op == BinaryOp::Sub) return Value::FromInt64(l - r);
    if constexpr (Op == BinaryOp::Mul) return Value::FromInt64(l * r);
    // Only a positive divisor takes this path. For such a divisor the remainder's magnitude is
    // below r, so it fits in int32; for example, -7 % 3 gives -1. A zero or negative divisor falls
    // through to ApplyBinary.
    if constexpr (Op == BinaryOp::Mod) {
      if (r > 0) return Value(static_cast<int32_t>(l % r));
    }
    if constexpr (Op == BinaryOp::BitAnd) return Value(static_cast<int32_t>(l & r));
    if constexpr (Op == BinaryOp::BitOr) return Value(static_cast<int32_t>(l | r));
    if constexpr (Op == BinaryOp::BitXor) return Value(static_cast<int32_t>(l ^ r));
    // The shift count is masked to its low 5 bits, so -8 >> 33 shifts by 1 and gives -4. The shift
    // is arithmetic because l is signed.
    if constexpr (Op == BinaryOp::Shr) return Value(static_cast<int32_t>(l >> (r & 31)));
  }
  // Only a pair of doubles takes this path. A mix of int and double skips it and is handled by
  // ApplyBinary.
  if (a.kind() == Kind::Double && b.kind() == Kind::Double) {
    if constexpr (Op == BinaryOp::Add) return Value(a.RawDouble() + b.RawDouble());
    if constexpr (Op == BinaryOp::Sub) return Value(a.RawDouble() - b.RawDouble());
    if constexpr (Op == BinaryOp::Mul) return Value(a.RawDouble() * b.RawDouble());
  }
  // Every operator that has no fast case for these operand kinds ends here, including Mod with a
  // divisor of zero or below.
  return ApplyBinary(Op, a, b);
}

// The operator and the access to each operand are fixed at compile time. MakeFast picks L and R
// from the shapes of the operand nodes.
template <BinaryOp Op, class L, class R>
class FastBinary final : public ExprNode {
 public:
  FastBinary(SourcePos p, L l, R r) : ExprNode(p), l_(std::move(l)), r_(std::move(r)) {}

  Value Eval(Ctx& c) override {
    if constexpr (IsComparison(Op)) {
      return Value(Truth(c));
    } else if constexpr (kRightMayChangeLeft) {
      // With a reference-returning left side and an evaluated right side, a right side such as (x
      // = 5) could change x after it was read. The copy keeps the value from before the right side
      // runs.
      Value a = l_.Get(c);  // copy: the right side may assign the variable
      Value b = r_.Get(c);
      return Arith<Op>(a, b);
    } else {
      // Both sides bind without copying. The left side is still read before the right side,
      // because these are separate statements.
      auto&& a = l_.Get(c);
      auto&& b = r_.Get(c);
      return Arith<Op>(a, b);
    }
  }

  // Reports `var < intConstant` so that LoopNode can test its condition without dispatch. Any
  // other shape, or a constant that is not an int, returns false.
  bool IsVarBelow(VarRef* var, int32_t* limit) const override {
    if constexpr (Op == BinaryOp::Lt && std::is_same_v<R, ConstOperand> &&
                  (std::is_same_v<L, LocalOperand> || std::is_same_v<L, CellOperand>)) {
      if (!r_.value.IsInt()) return false;
      if constexpr (std::is_same_v<L, LocalOperand>) {
        var->slot = l_.slot;
      } else {
        var->cell = l_.cell;
      }
      *limit = r_.value.RawInt();
      return true;
    }
    return false;
  }

  // A comparison computes its bool directly, with the same copying rule as Eval. Any other
  // operator converts its result with ToBool.
  bool Truth(Ctx& c) override {
    if constexpr (IsComparison(Op)) {
      if constexpr (kRightMayChangeLeft) {
        Value a = l_.Get(c);
        Value b = r_.Get(c);
        return CompareValues<Op>(a, b);
      } else {
        auto&& a = l_.Get(c);
        auto&& b = r_.Get(c);
        return CompareValues<Op>(a, b);
      }
    } else {
      return ToBool(Eval(c));
    }
  }

 private:
  // True only when the right operand is evaluated and the left returns a reference. When both are
  // AnyOperand, the left result is already a temporary copy.
  static constexpr bool kRightMayChangeLeft =
      std::is_same_v<R, AnyOperand> && !std::is_same_v<L, AnyOperand>;
  L l_;
  R r_;
};

// Used for Div, IntDiv, Shl and UShr. Both operands are evaluated into copies before ApplyBinary
// runs.
class GenericBinary final : public ExprNode {
 public:
  GenericBinary(SourcePos p, BinaryOp op, ExprNodePtr l, ExprNodePtr r)
      : ExprNode(p), op_(op), l_(std::move(l)), r_(std::move(r)) {}
  Value Eval(Ctx& c) override {
    Value a = l_->Eval(c);
    Value b = r_->Eval(c);
    return ApplyBinary(op_, a, b);
  }

 private:
  BinaryOp op_;
  ExprNodePtr l_, r_;
};

// A constant is specialized only on the right side; a constant on the left becomes AnyOperand. A
// negative LocalSlot or a null Constant/GlobalCell means the operand is not of that kind. The
// nodes that are replaced by a slot, cell or constant are destroyed when this function returns.
// For example, `i < 10` with i a local becomes <LocalOperand, ConstOperand>.
template <BinaryOp Op>
ExprNodePtr MakeFast(SourcePos p, ExprNodePtr l, ExprNodePtr r) {
  const int localL = l->LocalSlot();
  const int localR = r->LocalSlot();
  const Value* constR = r->Constant();
  Value* const cellL = l->GlobalCell();
  Value* const cellR = r->GlobalCell();
  // A global on the left covers every kind of right operand.
  if (cellL) {
    if (constR) {
      return std::make_unique<FastBinary<Op, CellOperand, ConstOperand>>(p, CellOperand{cellL},
                                                                         ConstOperand{*constR});
    }
    if (cellR) {
      return std::make_unique<FastBinary<Op, CellOperand, CellOperand>>(p, CellOperand{cellL},
                                                                        CellOperand{cellR});
    }
    if (localR >= 0) {
      return std::make_unique<FastBinary<Op, CellOperand, LocalOperand>>(p, CellOperand{cellL},
                                                                         LocalOperand{localR});
    }
    return std::make_unique<FastBinary<Op, CellOperand, AnyOperand>>(p, CellOperand{cellL},
                                                                     AnyOperand{std::move(r)});
  }
  // This must come before the cellR case below, which would otherwise treat the local on the left
  // as AnyOperand.
  if (cellR && localL >= 0) {
    return std::make_unique<FastBinary<Op, LocalOperand, CellOperand>>(p, LocalOperand{localL},
                                                                       CellOperand{cellR});
  }
  if (cellR) {
    return std::make_unique<FastBinary<Op, AnyOperand, CellOperand>>(p, AnyOperand{std::move(l)},
                                                                     CellOperand{cellR});
  }
  if (localL >= 0 && localR >= 0) {
    return std::make_unique<FastBinary<Op, LocalOperand, LocalOperand>>(p, LocalOperand{localL},
                                                                        LocalOperand{localR});
  }
  if (localL >= 0 && constR) {
    return std::make_unique<FastBinary<Op, LocalOperand, ConstOperand>>(p, LocalOperand{localL},
                                                                        ConstOperand{*constR});
  }
  if (localL >= 0) {
    return std::make_unique<FastBinary<Op, LocalOperand, AnyOperand>>(p, LocalOperand{localL},
                                                                      AnyOperand{std::move(r)});
  }
  if (constR) {
    return std::make_unique<FastBinary<Op, AnyOperand, ConstOperand>>(p, AnyOperand{std::move(l)},
                                                                      ConstOperand{*constR});
  }
  if (localR >= 0) {
    return std::make_unique<FastBinary<Op, AnyOperand, LocalOperand>>(p, AnyOperand{std::move(l)},
                                                                      LocalOperand{localR});
  }
  // Neither side has a known shape, but the operator is still fixed at compile time.
  return std::make_unique<FastBinary<Op, AnyOperand, AnyOperand>>(p, AnyOperand{std::move(l)},
                                                                  AnyOperand{std::move(r)});
}

}  // namespace

// Each listed operator gets its own FastBinary template. The operators not listed fall to the
// switch default.
ExprNodePtr MakeBinary(SourcePos p, BinaryOp op, ExprNodePtr l, ExprNodePtr r) {
  switch (op) {
#define BV_FAST(o)  \
  case BinaryOp::o: \
    return MakeFast<BinaryOp::o>(p, std::move(l), std::move(r));
    BV_FAST(Add)
    BV_FAST(Sub)
    BV_FAST(Mul)
    BV_FAST(Eq)
    BV_FAST(Ne)
    BV_FAST(StrictEq)
    BV_FAST(StrictNe)
    BV_FAST(Lt)
    BV_FAST(Le)
    BV_FAST(Gt)
    BV_FAST(Ge)
    BV_FAST(Mod)
    BV_FAST(BitAnd)
    BV_FAST(BitOr)
    BV_FAST(BitXor)
    BV_FAST(Shr)
#undef BV_FAST
    default:
      // Div, IntDiv, Shl and UShr take this path.
      return std::make_unique<GenericBinary>(p, op, std::move(l), std::move(r));
  }
}

Value UnaryNode::Eval(Ctx& c) {
  switch (op_) {
    case ast::UnaryOp::Negate: {
      Value v = operand_->Eval(c);
      // INT32_MIN is excluded because its negation does not fit in int32; Negate handles that
      // case.
      if (v.IsInt() && v.RawInt() != INT32_MIN) return Value(-v.RawInt());
      return Negate(v);
    }
    case ast::UnaryOp::Plus: {
      Value v = operand_->Eval(c);
      // Unary plus leaves null unchanged and converts everything else with ToNumber.
      return v.IsNull() ? v : ToNumber(v);
    }
    // Uses the operand's Truth, so a node such as TextTruthNode applies its own condition rule.
    case ast::UnaryOp::Not:
      return Value(!operand_->Truth(c));
    case ast::UnaryOp::BitNot:
      return BitNot(operand_->Eval(c));
  }
  return Value();
}

bool UnaryNode::Truth(Ctx& c) {
  // Avoids boxing a bool for !x when it is used as a condition.
  if (op_ == ast::UnaryOp::Not) return !operand_->Truth(c);
  return ToBool(Eval(c));
}

bool TextTruthNode::Truth(Ctx& c) {
  // Converts with the condition rule used for text, not ToBool.
  return ToConditionTruth(inner_->Eval(c));
}

// The loop runs left to right over the flattened operands, so a chain of thousands of terms does
// not recurse. The order also keeps text concatenation in sequence: "a" + 1 + 2 gives "a12".
Value ChainNode::Eval(Ctx& c) {
  Value acc = first_->Eval(c);
  for (size_t i = 0; i < rest_.size(); ++i) {
    Value next = rest_[i]->Eval(c);
    if (ops_[i] == BinaryOp::Add) {
      // Appends to the accumulator in place, so building a long text costs time linear in its
      // length.
      AddInPlace(acc, next);
    } else {
      acc = ApplyBinary(ops_[i], acc, next);
    }
  }
  return acc;
}

Value ArrayLiteralNode::Eval(Ctx& c) {
  std::vector<Value> items;
  items.reserve(items_.size());
  for (auto& item : items_)
    items.push_back(item->Eval(c));
  return Value::FromArray(std::move(items));
}

// ---------------------------------------------------------------- assignments

Value AssignPlace::Eval(Ctx& c) {
  // The value is evaluated before Locate, so any lock that the target takes (GlobalTarget's
  // unique_lock) is not held while the value runs. The lock is released when place is destroyed.
  Value v = value_->Eval(c);
  Place place = target_->Locate(c);
  PlaceSet(c, place, v);
  return v;
}

void CompoundLocal::Run(Ctx& c) {
  Value holder;
  // Peek gives a pointer to an existing value (a constant, slot or cell) without copying it. A
  // node that cannot supply one returns null and is evaluated into holder.
  const Value* peeked = value_->Peek(c);
  if (!peeked) {
    holder = value_->Eval(c);
    peeked = &holder;
  }
  const Value& v = *peeked;
  Value& slot = c.slots[slot_];
  if (op_ == BinaryOp::Add) {
    if (slot.IsInt() && v.IsInt()) {
      // The sum is formed in 64 bits so that two int32 values cannot overflow before FromInt64.
      slot = Value::FromInt64(int64_t{slot.RawInt()} + v.RawInt());
    } else {
      AddInPlace(slot, v);
    }
  } else {
    slot = ApplyBinary(op_, slot, v);
  }
}

namespace {

// target op= v, with the integer and in-place text fast paths.
void ApplyCompound(Value& target, BinaryOp op, const Value& v) {
  if (op == BinaryOp::Add) {
    if (target.IsInt() && v.IsInt()) {
      target = Value::FromInt64(int64_t{target.RawInt()} + v.RawInt());
    } else {
      AddInPlace(target, v);
    }
  } else {
    target = ApplyBinary(op, target, v);
  }
}

// Shared by IncDecGlobal; the same logic appears inline in IncDecLocal::Eval. Postfix returns the
// old number.
Value IncDec(Value& slot, int delta, bool prefix) {
  if (slot.IsInt()) {
    int32_t old = slot.RawInt();
    slot = Value::FromInt64(int64_t{old} + delta);
    return prefix ? slot : Value(old);
  }
  // A non-int value is first converted with ToNumber, so x++ on the text "5" returns the number 5
  // and not the text. Null is passed through unconverted.
  Value old = slot.IsNull() ? slot : ToNumber(slot);
  slot = Add(old, Value(delta));
  return prefix ? slot : old;
}

}  // namespace

void CompoundGlobal::Run(Ctx& c) {
  Value holder;
  const Value* peeked = value_->Peek(c);
  if (!peeked) {
    holder = value_->Eval(c);
    peeked = &holder;
  }
  ApplyCompound(*cell_, op_, *peeked);
}

Value IncDecGlobal::Eval(Ctx&) {
  return IncDec(*cell_, delta_, prefix_);
}

void IncDecGlobal::Run(Ctx& c) {
  Value& v = *cell_;
  // Statement form, where no result is needed. Excluding both int32 limits keeps v + delta within
  // int32 for a delta of 1 or -1; any other value goes through Eval.
  if (v.IsInt() && v.RawInt() != INT32_MAX && v.RawInt() != INT32_MIN) {
    v = Value(v.RawInt() + delta_);
  } else {
    Eval(c);
  }
}

void AppendNode::Run(Ctx& c) {
  // Evaluated in order before anything is appended, so that an error leaves the variable as it
  // was, as v = v + ... does.
  Value first = parts_[0]->Eval(c);
  // parts_ must not be empty. A single part that is not an array takes the plain v += part path.
  if (parts_.size() == 1 && !first.IsArray()) {
    ApplyCompound(var_.At(c), BinaryOp::Add, first);
    return;
  }
  std::vector<Value> values;
  values.reserve(parts_.size());
  values.push_back(std::move(first));
  for (size_t i = 1; i < parts_.size(); ++i)
    values.push_back(parts_[i]->Eval(c));
  Value& var = var_.At(c);
  bool anyArray = false;
  for (const Value& v : values)
    anyArray = anyArray || v.IsArray();
  // Summing into a copy means that an Add which throws on an array leaves the variable unchanged.
  if (anyArray) {  // the error comes from the addition that meets it, v unchanged
    Value sum = var;
    for (const Value& v : values)
      sum = Add(sum, v);
    var = std::move(sum);
    return;
  }
  // No part is an array, so each part is appended to the variable in place, in order.
  for (const Value& v : values)
    ApplyCompound(var, BinaryOp::Add, v);
}

Value CompoundPlace::Eval(Ctx& c) {
  // The right side is evaluated first, so no lock is held while it runs.
  Value v = value_->Eval(c);
  Place place = target_->Locate(c);
  // A Direct place is changed through its pointer, with += appended in place. Other kinds are read
  // and written back through PlaceGet and PlaceSet, without the in-place append.
  if (place.kind == Place::Kind::Direct) {
    if (op_ == BinaryOp::Add) {
      AddInPlace(*place.ref, v);
    } else {
      *place.ref = ApplyBinary(op_, *place.ref, v);
    }
    return *place.ref;
  }
  Value result = ApplyBinary(op_, PlaceGet(c, place), v);
  PlaceSet(c, place, result);
  return result;
}

Value IncDecLocal::Eval(Ctx& c) {
  Value& slot = c.slots[slot_];
  if (slot.IsInt()) {
    int32_t old = slot.RawInt();
    slot = Value::FromInt64(int64_t{old} + delta_);
    return prefix_ ? slot : Value(old);
  }
  Value old = slot.IsNull() ? slot : ToNumber(slot);
  slot = Add(old, Value(delta_));
  return prefix_ ? slot : old;
}

void IncDecLocal::Run(Ctx& c) {
  Value& slot = c.slots[slot_];
  // The same int32 limit guard as in IncDecGlobal::Run.
  if (slot.IsInt() && slot.RawInt() != INT32_MAX && slot.RawInt() != INT32_MIN) {
    slot = Value(slot.RawInt() + delta_);
  } else {
    Eval(c);
  }
}

Value IncDecPlace::Eval(Ctx& c) {
  Place place = target_->Locate(c);
  Value current = PlaceGet(c, place);
  // There is no integer fast path here: every kind of place goes through ToNumber and Add. Postfix
  // returns the converted old value.
  Value old = current.IsNull() ? current : ToNumber(current);
  Value now = Add(old, Value(delta_));
  PlaceSet(c, place, now);
  return prefix_ ? now : old;
}

// ---------------------------------------------------------------- calls

Value CallScriptNode::Eval(Ctx& c) {
  ExecContext& x = c.exec;
  const ScriptFunction& fn = *fn_;
  // The frame has fn.slotCount slots. Arguments fill the first n of them, in order, and are
  // evaluated in the caller's context.
  StackFrame frame(x.stack, fn.slotCount);
  Value* slots = frame.slots();
  size_t n = args_.size();
  for (size_t i = 0; i < n; ++i)
    slots[i] = args_[i].value->Eval(c);
  // A missing parameter with a default is evaluated in a context on the new frame, so the default
  // expression sees the parameters that are already filled.
  for (size_t i = n; i < static_cast<size_t>(fn.paramCount); ++i) {
    if (fn.defaults[i]) {
      Ctx inner{slots, x};
      slots[i] = fn.defaults[i]->Eval(inner);
    }
  }
  Value result = RunFunction(x, fn, slots);
  // Runs after the function returns, so each by-reference target is located again and receives the
  // final value of its slot.
  for (size_t i = 0; i < n; ++i) {
    if (args_[i].writeBack) {
      Place place = args_[i].writeBack->Locate(c);
      PlaceSet(c, place, slots[i]);
    }
  }
  return result;
}

Value CallHostNode::Eval(Ctx& c) {
  ExecContext& x = c.exec;
  const auto& params = fn_->decl.params;
  size_t count = params.size();
  // The frame is sized to the declared parameters, and missing arguments take each parameter's
  // declared default value.
  StackFrame frame(x.stack, count);
  Value* slots = frame.slots();
  size_t n = args_.size();
  for (size_t i = 0; i < n; ++i)
    slots[i] = args_[i].value->Eval(c);
  for (size_t i = n; i < count; ++i)
    slots[i] = params[i].defaultValue;
  // Checks whether the script has been terminated before control passes to host code.
  x.CheckTerminated();
  HostCall call{fn_->upperName, slots, count, x.interp, nullptr, fn_->tag, pos};
  Value result;
  try {
    result = fn_->callback(call);
  } catch (const ScriptError&) {
    throw;
  } catch (const ScriptTerminated&) {
    throw;
  } catch (const std::exception& e) {
    throw ScriptError(StdErrorMessage(e));
  }
  // Write-back happens only when the callback returns normally.
  for (size_t i = 0; i < n; ++i) {
    if (args_[i].writeBack) {
      Place place = args_[i].writeBack->Locate(c);
      PlaceSet(c, place, slots[i]);
    }
  }
  // A host result is held to the same text, byte and array size limits as script-built values.
  if (result.IsString()) {
    CheckTextSize(result.RawText().size());
  } else if (result.kind() == Kind::Bytes) {
    CheckTextSize(result.RawBytes().size());
  } else if (result.IsArray()) {
    CheckArraySize(result.Items().size());
  }
  // With a result class, a positive integer that fits in int32 becomes an object of that class
  // with that number; for example, 7 becomes object 7. A result of 0 or less stays a plain value.
  if (resultClass_ && result.IsIntegral() && result.RawInt64() > 0 &&
      result.RawInt64() <= INT32_MAX) {
    return Value::FromObject(resultClass_, static_cast<int32_t>(result.RawInt64()));
  }
  return result;
}

}  // namespace bv::script
