// The favourites: pages a user kept, one "title<TAB>address" line each in a text file of the
// installation's data folder. An address kept again gets the newer title in its old place.
#pragma once

#include <filesystem>
#include <vector>

#include "base/ustring.h"

namespace bv::shell {

struct Favourite {
  UString title;
  UString url;
};

// The favourites file of the installation.
std::filesystem::path FavouritesFile();

std::vector<Favourite> ReadFavourites(const std::filesystem::path& file);
// False when the file cannot be written (or there is no address).
bool AddFavourite(const std::filesystem::path& file, const Favourite& favourite);

}  // namespace bv::shell
