// The user's trash (the freedesktop.org trash, through GIO): where deletedir sends folders, so
// that they can be restored.
#pragma once

#include <filesystem>

namespace bv::library {

enum class TrashResult {
  kTrashed,  // in the trash, restorable
  kNoTrash,  // there is no trash for it (a system mount, a file system without one)
  kFailed,   // the trash exists but the move failed; the entry is where it was
};

TrashResult MoveToTrash(const std::filesystem::path& path);

}  // namespace bv::library
