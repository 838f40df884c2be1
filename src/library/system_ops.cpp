// Operations on the system: error codes, clocks, random numbers, the network state and cookies.
#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

#include "library/general_handlers.h"
#include "library/system_hooks.h"
#include "script/call_args.h"

namespace bv::library {

namespace {

// One generator per thread, each seeded once from the system's entropy.
std::mt19937& Random() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

Value GetLastError(HostCall&, Interpreter&) {
  return Value::FromInt64(static_cast<uint32_t>(errno));
}

// With one argument n: 0 .. n-1; with low and high: low .. low+high-1.
Value Rand(HostCall& call, Interpreter&) {
  int32_t low = ArgInt(call, 0);
  int32_t high = ArgInt(call, 1);
  if (high == -1) {
    high = low;
    low = 0;
    call.Arg(0) = Value(low);
    call.Arg(1) = Value(high);
  }
  int64_t result = 0;
  if (high > 0) result = std::uniform_int_distribution<int32_t>(0, high - 1)(Random());
  if (low > 0) result += low;
  return Value::FromInt64(static_cast<int32_t>(static_cast<uint32_t>(result)));
}

Value GetTickCount(HostCall&, Interpreter&) {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return Value::FromInt64(static_cast<uint32_t>(ms));
}

Value GetGuid(HostCall&, Interpreter&) {
  static constexpr char16_t kDigits[] = u"1234567890abcdef";
  std::uniform_int_distribution<int> pick(0, 15);
  UString out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back(u'-');
    out.push_back(kDigits[pick(Random())]);
  }
  return Value(std::move(out));
}

// Local wall-clock time counted as if it were UTC, then shifted by the given hours.
Value Timestamp(HostCall& call, Interpreter&) {
  const int32_t zone = ArgInt(call, 0);
  const auto now = std::chrono::system_clock::now();
  const double exact = std::chrono::duration<double>(now.time_since_epoch()).count();
  time_t whole = static_cast<time_t>(exact);
  tm local{};
  ::localtime_r(&whole, &local);
  const int64_t localSeconds = static_cast<int64_t>(::timegm(&local));
  const int64_t rounded = localSeconds + ((exact - static_cast<double>(whole)) >= 0.5 ? 1 : 0);
  return Value(static_cast<int64_t>(rounded + static_cast<int64_t>(zone) * 3600));
}

Value GetCookie(HostCall& call, Interpreter&) {
  const UString url = ArgText(call, 0);
  try {
    if (const CookieSource& source = GetCookieSource()) return Value(source(url));
  } catch (const std::exception&) {
  }
  return Value(UString());
}

// Connected when some interface other than loopback is up and running with an address.
Value CheckOnline(HostCall&, Interpreter&) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return Value(false);
  bool online = false;
  for (ifaddrs* a = list; a && !online; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    const int family = a->ifa_addr->sa_family;
    online = (family == AF_INET || family == AF_INET6) && (a->ifa_flags & IFF_UP) &&
             (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
  }
  ::freeifaddrs(list);
  return Value(online);
}

}  // namespace bv::library
