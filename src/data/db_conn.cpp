/*
 * Wraps one SQLite handle. Every statement method takes the connection's recursive mutex, so calls
 * from several threads run one at a time, and BeginTransaction and Commit can call Exec while
 * already holding the lock. Text with several statements is prepared and stepped piece by piece
 * through the UTF-16 API and its tail pointer. The Retry and Bound variants repeat a failing
 * statement up to kAttempts times, backing off on busy errors, and return error text instead of
 * throwing. A failure rolls back only a transaction that the failing call itself opened. Query
 * results sit in a separate list under their own mutex.
 */
#include "data/db_conn.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "data/sqlite_error.h"
#include "text/text_case.h"

namespace bv {

namespace {

// This caps the cache of prepared statements. On reaching the cap the whole cache is dropped,
// rather than one entry being evicted.
constexpr size_t kKeptStatements = 32;

int Bytes(UStringView text) {
  // The UTF-16 prepare and bind calls take lengths in bytes, so each UTF-16 unit counts twice: 10
  // characters give 20.
  return static_cast<int>(text.size() * sizeof(char16_t));
}

// Waits a little before another attempt when the database was busy.
void BackOff(const ESQLiteError& e, int attempt) {
  // Only busy errors wait, for 20 ms times the attempt number: 20 ms after the first failure and
  // 40 ms after the second. Other errors are retried at once.
  if (e.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
}

}  // namespace

TBvDBConn::TBvDBConn(UString path, int32_t ownerKey) : path_(std::move(path)), ownerKey_(ownerKey) {
  // Paths from scripts may use "\" as the separator.
  std::string file = TextToUtf8(path_);
  for (char& c : file)
    if (c == '\\') c = '/';
  const int rc =
      sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // sqlite3_open_v2 can hand back a handle even when it fails. The error is thrown while db_ still
  // exists, and the handle is closed before the exception leaves the constructor.
  if (rc != SQLITE_OK) {
    try {
      ThrowOpenError(db_, path_);
    } catch (...) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw;
    }
  }
  // Each step waits up to kBusyTimeoutMs (10 s) for another connection's lock before it reports
  // busy.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // WAL: a killed process loses no committed transaction and leaves no damage, readers never
  // block the writer; NORMAL syncs at checkpoints, which is enough for that (only a power loss
  // may undo the last commits, never corrupt the file). Files that cannot (read-only, special)
  // stay as they are.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // The handle id is assigned only once the open has succeeded.
  handle_ = ScopedHandle(this);
}

TBvDBConn::~TBvDBConn() {
  // The handle is released first, then the query results and cached statements are freed, and an
  // open transaction is rolled back before the close.
  handle_.Reset();
  {
    std::lock_guard lock(queriesMutex_);
    queries_.clear();
  }
  statements_.clear();
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

bool TBvDBConn::StepToEnd(sqlite3_stmt* stmt) {
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;  // rows of a statement run for its effect are skipped
  }
}

void TBvDBConn::EndFailedTransaction(bool wasOpen) {
  // Rolls back only when the failure left a transaction open that was not open before the call. A
  // transaction the caller opened earlier is left to the caller.
  if (!wasOpen && !sqlite3_get_autocommit(db_))
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TBvDBConn::Exec(UStringView sql) {
  std::lock_guard lock(mutex_);
  // wasOpen is read before any statement runs, so a BEGIN inside sql counts as opened by this
  // call.
  const bool wasOpen = !sqlite3_get_autocommit(db_);
  try {
    RunStatements(sql);
  } catch (...) {
    EndFailedTransaction(wasOpen);
    throw;
  }
}

void TBvDBConn::RunStatements(UStringView sql) {
  const char16_t* rest = sql.data();
  const char16_t* end = sql.data() + sql.size();
  while (rest < end) {
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    const UStringView piece(rest, static_cast<size_t>(end - rest));
    // Prepares from the current position. tail points just past the first statement, in UTF-16
    // units.
    if (sqlite3_prepare16_v2(db_, piece.data(), Bytes(piece), &raw, &tail) != SQLITE_OK)
      ThrowStatementError(db_, SqlStep::kExec, sql);
    SqliteStatement stmt(raw);
    const char16_t* next = tail ? static_cast<const char16_t*>(tail) : end;
    // If the tail did not advance, parsing stops here instead of repeating the same piece.
    if (next <= rest) break;
    rest = next;
    // Text holding only whitespace or comments prepares to a null statement, which is skipped
    // without stepping.
    if (stmt && !StepToEnd(raw)) ThrowStatementError(db_, SqlStep::kExecStatement, sql);
  }
}

UString TBvDBConn::ExecRetry(UStringView sql) {
  std::lock_guard lock(mutex_);
  const bool wasOpen = !sqlite3_get_autocommit(db_);
  // Statement by statement, so a retry never repeats one that succeeded.
  const char16_t* rest = sql.data();
  const char16_t* end = sql.data() + sql.size();
  while (rest < end) {
    const char16_t* next = end;
    for (int attempt = 1;; ++attempt) {
      sqlite3_stmt* raw = nullptr;
      const void* tail = nullptr;
      const UStringView piece(rest, static_cast<size_t>(end - rest));
      const bool prepared =
          sqlite3_prepare16_v2(db_, piece.data(), Bytes(piece), &raw, &tail) == SQLITE_OK;
      SqliteStatement stmt(raw);
      if (prepared) {
        next = tail ? static_cast<const char16_t*>(tail) : end;
        // The loop moves on when a prepare succeeds with an empty piece, or when the statement
        // runs to its end. Everything else falls through to the error path.
        if (!stmt || StepToEnd(raw)) break;
      }
      try {
        // Throwing and catching at once turns the connection's current error into an ESQLiteError,
        // which supplies the message and Busy() for the backoff.
        ThrowStatementError(db_, prepared ? SqlStep::kExecStatement : SqlStep::kExec, sql);
      } catch (const ESQLiteError& e) {
        // The failed statement is dropped before the next attempt prepares the same text again.
        stmt = SqliteStatement();
        if (attempt >= kAttempts) {
          EndFailedTransaction(wasOpen);
          // After kAttempts (3) failures of one statement, the later statements are not run and
          // the error text is returned.
          return e.Message();
        }
        BackOff(e, attempt);
      }
    }
    if (next <= rest) break;
    rest = next;
  }
  return UString();
}

UString TBvDBConn::ExecBound(const UString& sql, const std::vector<std::optional<UString>>& values,
                             int64_t* rowId) {
  std::lock_guard lock(mutex_);
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    // The cache is keyed by the exact SQL text. When it holds 32 texts, it is emptied before the
    // new one is added.
    if (statements_.size() >= kKeptStatements) statements_.clear();
    sqlite3_stmt* raw = nullptr;
    for (int attempt = 1;; ++attempt) {
      // A prepare that succeeds with a null statement (empty text) counts as a failure and is
      // retried. Only the first statement of sql is compiled and kept.
      if (sqlite3_prepare16_v3(db_, sql.data(), Bytes(sql), SQLITE_PREPARE_PERSISTENT, &raw,
                               nullptr) == SQLITE_OK &&
          raw)
        break;
      try {
        ThrowStatementError(db_, SqlStep::kPrepare, sql);
      } catch (const ESQLiteError& e) {
        if (attempt >= kAttempts) return e.Message();
        BackOff(e, attempt);
      }
    }
    found = statements_.emplace(sql, SqliteStatement(raw)).first;
  }
  sqlite3_stmt* stmt = found->second.get();
  for (size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    // Parameters are numbered from 1, so values[0] binds the first "?". SQLITE_TRANSIENT makes
    // SQLite copy the text. Parameters beyond values stay NULL, because the bindings are cleared
    // after every run.
    if (values[i]) {
      sqlite3_bind_text16(stmt, index, values[i]->data(), Bytes(*values[i]), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, index);
    }
  }
  const bool wasOpen = !sqlite3_get_autocommit(db_);
  UString error;
  for (int attempt = 1;; ++attempt) {
    // After sqlite3_reset, each retry reruns the whole statement from the beginning with the same
    // bindings.
    const bool done = StepToEnd(stmt);
    try {
      if (!done) ThrowStatementError(db_, SqlStep::kExecStatement, sql);
    } catch (const ESQLiteError& e) {
      sqlite3_reset(stmt);
      if (attempt < kAttempts) {
        BackOff(e, attempt);
        continue;
      }
      error = e.Message();
    }
    break;
  }
  // The reset and the cleared bindings leave the cached statement ready for the next call.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (!error.empty()) EndFailedTransaction(wasOpen);
  // rowId is written only on success, and under the same lock, so no other caller's insert on this
  // connection can come in between.
  if (rowId && error.empty()) *rowId = sqlite3_last_insert_rowid(db_);
  return error;
}

std::shared_ptr<DSQLiteTable> TBvDBConn::Query(UStringView sql) {
  std::lock_guard lock(mutex_);
  return std::make_shared<DSQLiteTable>(db_, sql);
}

std::shared_ptr<DSQLiteTable> TBvDBConn::QueryBound(UStringView sql,
                                                    const std::vector<UString>& values) {
  std::lock_guard lock(mutex_);
  return std::make_shared<DSQLiteTable>(db_, sql, values);
}

bool TBvDBConn::InTransaction() {
  std::lock_guard lock(mutex_);
  return !sqlite3_get_autocommit(db_);
}

void TBvDBConn::BeginTransaction() {
  std::lock_guard lock(mutex_);
  // The check and the BEGIN happen under the same recursive lock, which Exec takes again.
  if (!sqlite3_get_autocommit(db_)) throw ESQLiteError(u"Transaction already open", 0);
  for (int attempt = 1;; ++attempt) {
    try {
      // IMMEDIATE takes the write lock at BEGIN. A failure after the busy timeout is retried up to
      // kAttempts times.
      Exec(u"BEGIN IMMEDIATE TRANSACTION");
      return;
    } catch (const ESQLiteError& e) {
      if (attempt >= kAttempts) throw;
      BackOff(e, attempt);
    }
  }
}

void TBvDBConn::Commit() {
  std::lock_guard lock(mutex_);
  for (int attempt = 1;; ++attempt) {
    try {
      Exec(u"COMMIT");
      return;
    } catch (const ESQLiteError& e) {
      // When COMMIT fails but SQLite has already ended the transaction (autocommit is back on),
      // the error is thrown at once. Otherwise, after the last attempt, the transaction is rolled
      // back explicitly.
      if (attempt >= kAttempts || sqlite3_get_autocommit(db_)) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
      BackOff(e, attempt);
    }
  }
}

int64_t TBvDBConn::LastInsertRowId() {
  std::lock_guard lock(mutex_);
  return sqlite3_last_insert_rowid(db_);
}

int64_t TBvDBConn::TotalChanges() {
  std::lock_guard lock(mutex_);
  return sqlite3_total_changes64(db_);
}

bool TBvDBConn::TableExists(UStringView name) {
  // Both sides are compared in lower case. SQLite's built-in lower() folds ASCII only, as
  // AsciiLower does.
  auto table = QueryBound(u"select sql from sqlite_master where type = 'table' and lower(name) = ?",
                          {AsciiLower(name)});
  return table->RowCount() > 0;
}

void TBvDBConn::AddQuery(std::shared_ptr<DSQLiteTable> table) {
  std::lock_guard lock(queriesMutex_);
  queries_.push_back(std::move(table));
}

std::shared_ptr<DSQLiteTable> TBvDBConn::FindQuery(int32_t handle) const {
  std::lock_guard lock(queriesMutex_);
  for (const auto& table : queries_)
    if (table->Handle() == handle) return table;
  return nullptr;
}

bool TBvDBConn::RemoveQuery(int32_t handle) {
  // Because it is declared before the lock, removed is destroyed after the lock is released.
  std::shared_ptr<DSQLiteTable> removed;  // freed outside the lock
  std::lock_guard lock(queriesMutex_);
  for (auto it = queries_.begin(); it != queries_.end(); ++it) {
    if ((*it)->Handle() == handle) {
      removed = std::move(*it);
      queries_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace bv
