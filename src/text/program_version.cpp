#include "text/program_version.h"

// The build passes the project's version; a build without one has no version text.
#ifndef BV_PROGRAM_VERSION
#define BV_PROGRAM_VERSION ""
#endif

namespace bv {

UString FileVersionText() {
  return AsciiToText(BV_PROGRAM_VERSION);
}

}  // namespace bv
