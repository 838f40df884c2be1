/*
 * Serves bytes stored in SQLite. SqlContent takes the database name and the statement from the
 * address and requires a file inside the installation folder and a statement starting with SELECT.
 * It opens the database read-only through ReadOnlyDatabase, runs the statement with LastRowValue
 * and Base64-decodes the result. Query failures reach the caller only through `error`.
 */
#include "browser/sql_content.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <sstream>

#include "base/ascii_text.h"
#include "text/base64.h"
#include "text/pattern.h"

namespace bv {

namespace {

// While the database is locked, a query retries for up to this many milliseconds before failing.
constexpr int kBusyTimeoutMs = 1000;  // pages wait on the user-interface thread

class ReadOnlyDatabase {
 public:
  explicit ReadOnlyDatabase(const std::string& file) {
    // SQLite may allocate a handle even when opening fails, so it is closed here. get() then
    // returns nullptr.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }
  // sqlite3_close_v2 does nothing for a null handle, so a failed open is also safe to destroy.
  ~ReadOnlyDatabase() { sqlite3_close_v2(db_); }
  ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
  ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

struct Finalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// The first column of the last row as text, or nothing without rows; `error` on failure.
std::optional<std::string> LastRowValue(sqlite3* db, const std::string& sql, std::string& error) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return std::nullopt;
  }
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt(raw);
  std::optional<std::string> value;
  int rc;
  // Each row overwrites `value`, so the last row wins. With no rows, `value` stays empty.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    // A NULL column gives an empty string, which differs from having no rows at all.
    value = text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt.get(), 0)))
                 : std::string();
  }
  // A step that ends in an error discards any rows read before it.
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db);
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string SqlContent(UStringView url, const ContentFolders& folders, UString* error) {
  const UString database = match(url, u"bv:[*]:(*)=");
  if (TrimText(database).empty()) return std::string();
  const auto file = InstallationFile(database, folders.installFolder);
  if (!file) return std::string();
  UString statement = match(url, u"bv:[*]=(*)");
  // The prefix check ignores case, so "select * from t" passes. Statements shorter than six
  // characters are rejected.
  if (statement.size() < 6 || !EqualsAsciiNoCase(UStringView(statement).substr(0, 6), u"SELECT"))
    return std::string();
  for (char16_t& c : statement)
    if (c == u'{' || c == u'}') c = u'\'';
  // Trailing slashes are dropped, so "SELECT 1/" runs as "SELECT 1".
  while (!statement.empty() && statement.back() == u'/')
    statement.pop_back();

  ReadOnlyDatabase db(file->string());
  if (!db.get()) return std::string();
  std::string message;
  const std::optional<std::string> value = LastRowValue(db.get(), TextToUtf8(statement), message);
  // A non-empty message means the query failed. `error` may be null, in which case the failure is
  // silent.
  if (!message.empty()) {
    if (error) *error = u"request:" + statement + u"\r\n" + Utf8ToText(message);
    return std::string();
  }
  // A query without rows gives empty bytes.
  if (!value) return std::string();
  std::istringstream encoded(*value);
  std::ostringstream decoded;
  Base64DecodeStream(encoded, decoded);
  return decoded.str();
}

}  // namespace bv
