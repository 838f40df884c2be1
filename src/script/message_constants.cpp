/*
 * Registers every entry of a fixed name/value table as an Integer constant of the given
 * interpreter; result values come from the dialog layer's kResult constants.
 */
#include "script/message_constants.h"

#include "platform/script_dialogs.h"

namespace bv {

namespace {

struct Constant {
  const char16_t* name;
  int32_t value;
};

// Numbers repeat across groups: MTError and MBOkCancel are both 1.
constexpr Constant kMessageConstants[] = {
    {u"MTError", 1},
    {u"MTWarning", 2},
    {u"MTInformation", 3},
    {u"MBOkCancel", 1},
    {u"MBAbortRetryIgnore", 2},
    {u"MBYesNoCancel", 3},
    {u"MBYesNo", 4},
    {u"MBRetryCancel", 5},
    {u"MRYes", kResultYes},
    {u"MRNo", kResultNo},
    {u"MRCancel", kResultCancel},
    {u"MRAbort", kResultAbort},
    {u"MRRetry", kResultRetry},
    {u"MRIgnore", kResultIgnore},
    {u"MROK", kResultOk},
};

}  // namespace

void RegisterMessageConstants(script::Interpreter& script) {
  for (const Constant& c : kMessageConstants)
    script.AddConstant(c.name, u"Integer", script::Value(c.value));
}

}  // namespace bv
