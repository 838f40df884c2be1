/*
 * Moves a path into the user's trash through GIO and sorts the outcome into three results. It
 * first asks whether the entry can be trashed, without following a symbolic link, then tries the
 * move.
 */
#include "library/trash.h"

#include <gio/gio.h>

#include <memory>

namespace bv::library {

namespace {

struct UnrefObject {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct FreeError {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

TrashResult MoveToTrash(const std::filesystem::path& path) {
  std::unique_ptr<GFile, UnrefObject> file(g_file_new_for_path(path.c_str()));
  // GIO answers "can trash" false where no trash folder exists or can be made for the entry.
  std::unique_ptr<GFileInfo, UnrefObject> info(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr));
  // A failed query or a missing attribute decides nothing; only an explicit false answer returns
  // kNoTrash before any move is tried.
  if (info && g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH) &&
      !g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH)) {
    return TrashResult::kNoTrash;
  }
  GError* raw = nullptr;
  if (g_file_trash(file.get(), nullptr, &raw)) return TrashResult::kTrashed;
  std::unique_ptr<GError, FreeError> error(raw);
  // A not-supported error also means there is no trash; every other error gives kFailed.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
    return TrashResult::kNoTrash;
  return TrashResult::kFailed;
}

}  // namespace bv::library
