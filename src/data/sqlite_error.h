// ESQLiteError: a failed SQLite call, with the message texts scripts read in sql_last_error.
#pragma once

#include <stdexcept>

#include "base/ustring.h"

struct sqlite3;

namespace bv {

class ESQLiteError : public std::runtime_error {
 public:
  ESQLiteError(UString message, int code);
  const UString& Message() const { return message_; }
  // SQLite's primary result code; 0 for failures of our own ("Transaction already open").
  int Code() const { return code_; }
  // The database was busy or locked: waiting and trying again may help.
  bool Busy() const;

 private:
  UString message_;
  int code_;
};

// What failed, in the words of the error texts.
enum class SqlStep {
  kExec,           // "Error executing SQL"
  kPrepare,        // "Could not prepare SQL statement"
  kExecStatement,  // "Error executing SQL statement"
  kRetrieve,       // "Could not retrieve data"
};

// "<what>.\rError [<code>]: <description>.\r\"<sql>\": <SQLite's message>"
[[noreturn]] void ThrowStatementError(sqlite3* db, SqlStep step, UStringView sql);
[[noreturn]] void ThrowOpenError(sqlite3* db, UStringView path);

}  // namespace bv
