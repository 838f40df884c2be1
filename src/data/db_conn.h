// TBvDBConn: one open SQLite connection of the registry, with the query results opened on it.
// Statements on one connection are serialised by its own lock, so a page and a script may share
// it; different connections run in parallel (WAL journal, a busy timeout, retries).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/ustring.h"
#include "data/sqlite_statement.h"
#include "data/sqlite_table.h"
#include "text/handle_table.h"

struct sqlite3;

namespace bv {

class TBvDBConn {
 public:
  // How long a statement waits for another connection's lock before it counts as failed, and how
  // often a failed statement is tried.
  static constexpr int kBusyTimeoutMs = 10000;
  static constexpr int kAttempts = 3;

  // Opens (creating the file when missing); throws ESQLiteError with the open error text.
  TBvDBConn(UString path, int32_t ownerKey);
  // Frees the query results, rolls back an open transaction and closes.
  ~TBvDBConn();
  TBvDBConn(const TBvDBConn&) = delete;
  TBvDBConn& operator=(const TBvDBConn&) = delete;

  int32_t Handle() const { return handle_.id(); }
  // The path as given when opened.
  const UString& Path() const { return path_; }
  int32_t OwnerKey() const { return ownerKey_; }

  // Runs every statement of `sql` as written; throws ESQLiteError for the first that fails. A
  // transaction that the text opened and did not finish is rolled back on failure.
  void Exec(UStringView sql);
  // Exec, trying a failed statement again (kAttempts in all); gives "" or the last error text.
  // Statements that succeeded are not run again.
  UString ExecRetry(UStringView sql);
  // One statement whose "?" parameters take `values` as text (nullopt binds NULL), tried like
  // ExecRetry; the prepared statement is kept for the next call with the same text. `rowId`
  // receives the row id it inserted (read under the same lock).
  UString ExecBound(const UString& sql, const std::vector<std::optional<UString>>& values,
                    int64_t* rowId = nullptr);
  // The whole result of the first statement of `sql`; throws ESQLiteError.
  std::shared_ptr<DSQLiteTable> Query(UStringView sql);
  // The result of a statement with text parameters.
  std::shared_ptr<DSQLiteTable> QueryBound(UStringView sql, const std::vector<UString>& values);

  bool InTransaction();
  // Throws "Transaction already open" when one is; takes the write lock at once, so the
  // transaction cannot fail later for want of it.
  void BeginTransaction();
  // On failure the transaction is rolled back (never left open) and the error thrown.
  void Commit();
  int64_t LastInsertRowId();
  int64_t TotalChanges();
  // A table of that name (ASCII case ignored) exists.
  bool TableExists(UStringView name);

  // Query results registered on this connection.
  void AddQuery(std::shared_ptr<DSQLiteTable> table);
  std::shared_ptr<DSQLiteTable> FindQuery(int32_t handle) const;
  bool RemoveQuery(int32_t handle);

 private:
  // Runs one prepared statement to its end; false on failure (the error is on the connection).
  bool StepToEnd(sqlite3_stmt* stmt);
  // Runs every statement; throws for the first that fails, leaving any transaction as it is.
  void RunStatements(UStringView sql);
  // Rolls back when a failure left open a transaction that was not open before.
  void EndFailedTransaction(bool wasOpen);

  UString path_;
  int32_t ownerKey_;
  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;  // statements on this connection
  std::unordered_map<UString, SqliteStatement> statements_;
  mutable std::mutex queriesMutex_;
  std::vector<std::shared_ptr<DSQLiteTable>> queries_;
  ScopedHandle handle_;
};

}  // namespace bv
