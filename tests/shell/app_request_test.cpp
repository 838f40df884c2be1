// What "app" opens: the app's name from FOLDER/NAME and the layout file, found in the app's folder
// first and then in the system's.
#include "shell/app_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/utf8.h"
#include "text/app_path.h"

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

TEST(AppRequest, NameAndLayoutFile) {
  const fs::path home = fs::temp_directory_path() / ("bv-app-request-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "app/book/layout");
  std::ofstream(home / "app/book/layout/wide.cfg") << "";
  SetAppPath(Utf8ToText(home.string() + "/"));
  const std::string root = home.string() + "/";

  struct Case {
    const char16_t* target;
    const char16_t* layout;
    const char16_t* name;
    std::string layoutFile;
  };
  const Case cases[] = {
      {u"novel", u"", u"novel", root + "app/novel/layout/default.cfg"},
      {u"book/reader", u"", u"reader", root + "app/book/layout/default.cfg"},
      {u"book/reader", u"wide", u"reader", root + "app/book/layout/wide.cfg"},
      // Not among the app's layouts: the system's, whether it exists or not.
      {u"book", u"tall", u"book", root + "system/layout/tall.cfg"},
  };
  for (const Case& c : cases) {
    const AppRequest request = ReadAppRequest(c.target, c.layout);
    EXPECT_EQ(request.name, c.name) << TextToUtf8(c.target);
    EXPECT_EQ(TextToUtf8(request.layoutFile), c.layoutFile) << TextToUtf8(c.target);
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace bv::shell
