// Address utilities of the text library, offered to scripts.
#include "library/call_args.h"
#include "library/ops.h"
#include "text/url_domain.h"
#include "text/url_pattern.h"
#include "text/url_resolve.h"

namespace bv::library {

namespace {

using script::HostCall;
using script::Interpreter;
using script::Value;

Value GetDomain(HostCall& call, Interpreter&) {
  return Value(getdomain(ArgText(call, 0), ArgBool(call, 1)));
}

Value IsUrl(HostCall& call, Interpreter&) {
  return Value(isURL(ArgText(call, 0)));
}

Value AbsPath(HostCall& call, Interpreter&) {
  return Value(abspath(ArgText(call, 0), ArgText(call, 1)));
}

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

}  // namespace

void AddAddressOps(OpMap& ops) {
  ops[u"GETDOMAIN"] = &GetDomain;
  ops[u"ISURL"] = &IsUrl;
  ops[u"ABSPATH"] = &AbsPath;
  ops[u"URL2CREG"] = &Url2CReg;
  ops[u"URL2REG"] = &Url2Reg;
  ops[u"CREG2REG"] = &CReg2Reg;
  ops[u"REG2CREG"] = &Reg2CReg;
}

}  // namespace bv::library
