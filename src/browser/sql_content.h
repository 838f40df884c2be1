// Pictures and other bytes kept Base64-encoded in a database, served at addresses of the form
// "bv:SQL:<database>=SELECT ...". Braces in the statement stand for quotes, which an address
// cannot carry.
#pragma once

#include <string>

#include "base/ustring.h"
#include "browser/content_path.h"

namespace bv {

// The Base64-decoded first column of the query's last row; empty when the statement is not a
// SELECT, the database is not a file inside the installation folder, or the query fails (then
// `error` receives "request:" + statement + CR LF + the message, for the log). The database is
// opened read-only, so no address can change it.
std::string SqlContent(UStringView url, const ContentFolders& folders, UString* error = nullptr);

}  // namespace bv
