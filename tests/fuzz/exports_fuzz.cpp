// fuzz-libs: bv_script
// Library files given to getDllMethod: damaged or hostile ELF and PE images must give names
// read from inside the image only, each of them short and non-empty.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/dll_exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : bv::ExportNames(image))
    if (name.empty() || name.size() > 4096 || name.size() > size) std::abort();
  return 0;
}
