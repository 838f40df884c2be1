// TBvDBManage: the process-wide registry of SQLite connections and query results. Connections
// and results are known to scripts and pages by identity numbers; script threads own the
// connections they open, which close when the thread ends. Every operation is safe from any
// thread: the registry's tables have their own lock, statements run under their connection's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ustring.h"
#include "data/db_conn.h"
#include "data/sqlite_table.h"

namespace bv {

class TBvDBManage {
 public:
  TBvDBManage() = default;
  ~TBvDBManage();
  TBvDBManage(const TBvDBManage&) = delete;
  TBvDBManage& operator=(const TBvDBManage&) = delete;

  static TBvDBManage& Instance();

  // A new connection (or, when shared, the one already open on that path), or -1.
  int32_t Connect(UStringView path, bool share, int32_t ownerKey);
  // The first connection whose path, as given, equals `path` made absolute; -1 when none.
  int32_t FindByPath(UStringView path) const;
  std::shared_ptr<TBvDBConn> Find(int32_t handle) const;
  // Runs a query on a connection and keeps its result; nullptr when the handle names no
  // connection. Throws ESQLiteError for a bad statement.
  std::shared_ptr<DSQLiteTable> OpenQuery(int32_t database, UStringView sql);
  // A result kept on any connection, with the connection it belongs to.
  std::shared_ptr<DSQLiteTable> FindQuery(int32_t handle,
                                          std::shared_ptr<TBvDBConn>* connection = nullptr) const;
  // Frees a result of a connection owned by `ownerKey` (any connection for -1).
  bool CloseQuery(int32_t handle, int32_t ownerKey);
  // Closes every connection `ownerKey` opened; true when there was one.
  bool CloseOwnedBy(int32_t ownerKey);
  // Closes the connection a whole number names, or else the first opened on that path.
  bool Close(UStringView handleOrPath);
  void CloseAll();
  size_t Count() const;

  // The statements of a file, each ending with ";" at the end of a line; pieces that begin with
  // "#" are comments. Nothing happens unless `path` names a file. Gives the last error text.
  static UString ExecFile(TBvDBConn& connection, UStringView path);
  // Calls `row` for each row of the query (the table's cursor on it) with the column count.
  // Throws ESQLiteError for a bad statement.
  static void ForEachRow(TBvDBConn& connection, UStringView sql,
                         const std::function<void(const DSQLiteTable&, int columns)>& row);

  // The normal form of a database path that FindByPath compares with.
  static UString NormalisePath(UStringView path);

 private:
  // Removes the matching connections and hands them back, to be closed outside the lock.
  std::vector<std::shared_ptr<TBvDBConn>> TakeIf(const std::function<bool(const TBvDBConn&)>& match,
                                                 bool firstOnly);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<TBvDBConn>> connections_;  // in opening order
};

}  // namespace bv
