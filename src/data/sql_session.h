// What the SQL functions of one runner share: its current database and query, the key that
// marks its connections, and the resolution of handle arguments.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ustring.h"
#include "data/db_conn.h"
#include "data/sqlite_table.h"
#include "engine/host.h"

namespace bv {

class TDoScript;

struct SqlSession {
  TDoScript& runner;
  int32_t ownerKey;
  int32_t currentDb = -1;
  int32_t currentQuery = -1;

  // A database argument: a whole number (-1: the current database) or a path.
  std::shared_ptr<TBvDBConn> Database(const script::Value& handleOrPath) const;
  // A query argument: -1 means the current query.
  std::shared_ptr<DSQLiteTable> Query(int32_t handle) const;
};

// Stores a caught error's text in the calling script's sql_last_error.
void SetLastError(const script::HostCall& call, const UString& message);

// A table or column name as an SQL identifier: between grave accents, inner ones doubled.
UString QuoteIdentifier(UStringView name);

// The handlers, by the file that holds them.
using script::HostCall;
using script::Value;
Value SqlFetch(HostCall& call, SqlSession& session);
Value SqlGet(HostCall& call, SqlSession& session);
Value SqlGetFields(HostCall& call, SqlSession& session);  // sql_get_fields1 ... 7
Value SqlUpdate(HostCall& call, SqlSession& session);
Value SqlInsert(HostCall& call, SqlSession& session);
Value SqlReplace(HostCall& call, SqlSession& session);
Value SqlTableExists(HostCall& call, SqlSession& session);
Value SqlColExists(HostCall& call, SqlSession& session);
Value SqlGetTableCreate(HostCall& call, SqlSession& session);
Value SqlColType(HostCall& call, SqlSession& session);
Value SqlTableCount(HostCall& call, SqlSession& session);
Value SqlTableTruncate(HostCall& call, SqlSession& session);

}  // namespace bv
