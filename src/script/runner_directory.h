// Runners that scripts hold as objects, found again by identity number: a runner's own number
// (TDoScripter objects) and the number of its HTTP client (ThttpGet objects). Entries do not
// keep runners alive; a runner that has been freed is simply not found.
#pragma once

#include <cstdint>
#include <memory>

namespace bv {

class TDoScript;

// Makes the runner findable (again) by both of its numbers.
void RememberRunner(const std::shared_ptr<TDoScript>& runner);
std::shared_ptr<TDoScript> FindRunner(int32_t runnerId);
std::shared_ptr<TDoScript> FindRunnerOfClient(int32_t httpId);

}  // namespace bv
