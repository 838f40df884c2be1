/*
 * Checks favourites kept in a text file. Adding creates the missing folder. An address already
 * kept takes the new title in its old place, and an entry without an address is refused. Tabs and
 * line breaks in titles become blanks.
 */
#include "shell/favourites.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

TEST(Favourites, AddsKeepsOrderAndRenamesAnAddressKeptAgain) {
  const fs::path folder = fs::temp_directory_path() / ("bv-fav-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const fs::path file = folder / "data/favorites.txt";  // the folder is made when missing
  EXPECT_TRUE(ReadFavourites(file).empty());
  EXPECT_TRUE(AddFavourite(file, {u"One", u"http://one/"}));
  EXPECT_TRUE(AddFavourite(file, {u"Two\twith\r\nbreaks", u"bv:/two.htm"}));
  EXPECT_TRUE(AddFavourite(file, {u"One again", u"http://one/"}));
  EXPECT_FALSE(AddFavourite(file, {u"no address", u""}));
  const std::vector<Favourite> list = ReadFavourites(file);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].title, u"One again");
  EXPECT_EQ(list[0].url, u"http://one/");
  EXPECT_EQ(list[1].title, u"Two with  breaks");
  EXPECT_EQ(list[1].url, u"bv:/two.htm");
  // Lines that are no favourites are skipped.
  std::ofstream(file, std::ios::app) << "no tab here\ntitle only\t\n";
  // A line with no tab, or with an empty address after its tab, is not read as a favourite.
  EXPECT_EQ(ReadFavourites(file).size(), 2u);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace bv::shell
