/*
 * Runs libcurl's global initialisation once per process through std::call_once.
 */
#include "http/curl_handles.h"

#include <mutex>

namespace bv {

void EnsureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace bv
