// Address utilities of the text library, offered to scripts.
#include "library/general_handlers.h"
#include "script/call_args.h"
#include "text/url_domain.h"
#include "text/url_pattern.h"
#include "text/url_resolve.h"

namespace bv::library {

// Argument 0 is the address, and argument 1 is passed to getdomain as its flag.
Value GetDomain(HostCall& call, Interpreter&) {
  return Value(getdomain(ArgText(call, 0), ArgBool(call, 1)));
}

Value IsUrl(HostCall& call, Interpreter&) {
  return Value(isURL(ArgText(call, 0)));
}

// Arguments 0 and 1 go to abspath in that order.
Value AbsPath(HostCall& call, Interpreter&) {
  return Value(abspath(ArgText(call, 0), ArgText(call, 1)));
}

// This converter and the three below each take only argument 0 and return the converter's text as
// a script value.
Value Url2CReg(HostCall& call, Interpreter&) {
  return Value(url2creg(ArgText(call, 0)));
}

Value Url2Reg(HostCall& call, Interpreter&) {
  return Value(url2reg(ArgText(call, 0)));
}

Value CReg2Reg(HostCall& call, Interpreter&) {
  return Value(creg2reg(ArgText(call, 0)));
}

Value Reg2CReg(HostCall& call, Interpreter&) {
  return Value(reg2creg(ArgText(call, 0)));
}

}  // namespace bv::library
