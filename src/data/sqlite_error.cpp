/*
 * Builds ESQLiteError texts and codes from a connection's last error. A statement failure names
 * the step, the numeric code with SQLite's description, the SQL and SQLite's own message; an open
 * failure names the path. Extended result codes are masked with 0xFF down to their primary code.
 */
#include "data/sqlite_error.h"

#include <sqlite3.h>

#include <string>

namespace bv {

ESQLiteError::ESQLiteError(UString message, int code)
    : std::runtime_error(TextToUtf8(message)), message_(std::move(message)), code_(code) {}

bool ESQLiteError::Busy() const {
  return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED;
}

namespace {

const char16_t* StepText(SqlStep step) {
  switch (step) {
    case SqlStep::kExec:
      return u"Error executing SQL";
    case SqlStep::kPrepare:
      return u"Could not prepare SQL statement";
    case SqlStep::kExecStatement:
      return u"Error executing SQL statement";
    case SqlStep::kRetrieve:
      return u"Could not retrieve data";
  }
  return u"";
}

}  // namespace

void ThrowStatementError(sqlite3* db, SqlStep step, UStringView sql) {
  // Without a connection the code falls back to SQLITE_ERROR and SQLite's own message is empty.
  const int code = db ? sqlite3_errcode(db) : SQLITE_ERROR;
  const char* own = db ? sqlite3_errmsg(db) : "";
  UString message = StepText(step);
  message += u".\rError [" + AsciiToText(std::to_string(code)) + u"]: " +
             Utf8ToText(sqlite3_errstr(code)) + u".\r\"";
  message.append(sql);
  message += u"\": " + Utf8ToText(own ? own : "");
  throw ESQLiteError(std::move(message), code & 0xFF);
}

void ThrowOpenError(sqlite3* db, UStringView path) {
  UString message = u"Failed to open database \"";
  message.append(path);
  message += u"\" : ";
  message += db ? Utf8ToText(sqlite3_errmsg(db)) : UString(u"unknown error");
  throw ESQLiteError(std::move(message), db ? sqlite3_errcode(db) & 0xFF : SQLITE_ERROR);
}

}  // namespace bv
