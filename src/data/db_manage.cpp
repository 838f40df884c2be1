/*
 * Keeps the process-wide list of open SQLite connections and resolves handles and paths from
 * scripts to them. Connect opens a TBvDBConn by path, or reuses one when sharing. Queries are
 * opened through a connection and registered on it, and FindQuery and CloseQuery search every
 * connection's registered results. All removals go through TakeIf, which moves matching
 * connections out of the list under the registry lock. ExecFile and ForEachRow run a statement
 * file, or walk a query's rows, on a given connection.
 */
#include "data/db_manage.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/ascii_text.h"
#include "data/sqlite_error.h"
#include "text/app_path.h"
#include "text/charset.h"
#include "text/handle_table.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

// Accepts an optional sign and then 1 to 11 digits, nothing else: "42" and "-7" pass, while "4.2",
// "", "+" and "1e3" do not. At most 11 digits keeps n far below int64 overflow.
bool WholeNumber(UStringView text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i >= text.size() || text.size() - i > 11) return false;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    n = n * 10 + (text[i] - u'0');
  }
  value = negative ? -n : n;
  return true;
}

bool ColonInFirst15(UStringView text) {
  // Only the first 15 characters are searched, so a colon at index 20 does not count.
  return text.substr(0, 15).find(u':') != UStringView::npos;
}

}  // namespace

TBvDBManage::~TBvDBManage() {
  CloseAll();
}

TBvDBManage& TBvDBManage::Instance() {
  // The handle table must outlive the registry, whose connections leave it when closed at exit.
  HandleTable::Instance();
  // This function-local static is created on first use. Because HandleTable::Instance() completed
  // first, the registry is destroyed before the handle table.
  static TBvDBManage registry;
  return registry;
}

UString TBvDBManage::NormalisePath(UStringView path) {
  // A result that is neither a local path nor has a colon among its first 15 characters is placed
  // below AppPath.
  UString r = abspath(u"", path, true);
  if (!IsLocalPath(r) && !ColonInFirst15(r)) r = AppPath() + r;
  return r;
}

int32_t TBvDBManage::Connect(UStringView path, bool share, int32_t ownerKey) {
  if (share) {
    // Sharing reuses any open connection with the same normalised path, whatever its owner key.
    const int32_t found = FindByPath(path);
    if (found >= 0) return found;
  }
  std::shared_ptr<TBvDBConn> connection;
  try {
    // The connection is opened outside the registry lock. An open error becomes -1, and its text
    // is dropped.
    connection = std::make_shared<TBvDBConn>(UString(path), ownerKey);
  } catch (const ESQLiteError&) {
    return -1;
  }
  std::lock_guard lock(mutex_);
  connections_.push_back(connection);
  return connection->Handle();
}

int32_t TBvDBManage::FindByPath(UStringView path) const {
  const UString normal = NormalisePath(path);
  std::lock_guard lock(mutex_);
  for (const auto& connection : connections_)
    if (connection->Path() == normal) return connection->Handle();
  return -1;
}

std::shared_ptr<TBvDBConn> TBvDBManage::Find(int32_t handle) const {
  // Handles below 1 never name a connection.
  if (handle <= 0) return nullptr;
  std::lock_guard lock(mutex_);
  for (const auto& connection : connections_)
    if (connection->Handle() == handle) return connection;
  return nullptr;
}

std::shared_ptr<DSQLiteTable> TBvDBManage::OpenQuery(int32_t database, UStringView sql) {
  std::shared_ptr<TBvDBConn> connection = Find(database);
  // An unknown database gives null. A failing query throws from Query before anything is
  // registered.
  if (!connection) return nullptr;
  std::shared_ptr<DSQLiteTable> table = connection->Query(sql);
  connection->AddQuery(table);
  return table;
}

std::shared_ptr<DSQLiteTable> TBvDBManage::FindQuery(int32_t handle,
                                                     std::shared_ptr<TBvDBConn>* connection) const {
  if (handle <= 0) return nullptr;
  std::lock_guard lock(mutex_);
  for (const auto& c : connections_) {
    // The registry lock is held while each connection's query lock is taken, always in that order.
    if (auto table = c->FindQuery(handle)) {
      if (connection) *connection = c;
      return table;
    }
  }
  return nullptr;
}

bool TBvDBManage::CloseQuery(int32_t handle, int32_t ownerKey) {
  // An ownerKey of -1 searches every connection; any other value restricts the search to
  // connections with that owner.
  if (handle < 0) return false;
  std::vector<std::shared_ptr<TBvDBConn>> connections;
  {
    std::lock_guard lock(mutex_);
    // The list is copied, so RemoveQuery and the table it frees run without the registry lock.
    connections = connections_;
  }
  for (const auto& connection : connections) {
    if (ownerKey != -1 && connection->OwnerKey() != ownerKey) continue;
    if (connection->RemoveQuery(handle)) return true;
  }
  return false;
}

std::vector<std::shared_ptr<TBvDBConn>> TBvDBManage::TakeIf(
    const std::function<bool(const TBvDBConn&)>& match, bool firstOnly) {
  std::vector<std::shared_ptr<TBvDBConn>> taken;
  std::lock_guard lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    // With firstOnly, the loop stops after the first match; otherwise every match is taken. The
    // connections are moved out, not closed here, and they close when the last holder of each,
    // normally the returned vector, drops them.
    if (match(**it)) {
      taken.push_back(std::move(*it));
      it = connections_.erase(it);
      if (firstOnly) break;
    } else {
      ++it;
    }
  }
  return taken;
}

bool TBvDBManage::CloseOwnedBy(int32_t ownerKey) {
  return !TakeIf([&](const TBvDBConn& c) { return c.OwnerKey() == ownerKey; }, false).empty();
}

bool TBvDBManage::Close(UStringView handleOrPath) {
  int64_t number = 0;
  // Text that reads as a whole number is taken as a handle, so "12" closes handle 12. Any other
  // text closes the first connection whose path is exactly that text.
  if (WholeNumber(handleOrPath, number))
    return !TakeIf([&](const TBvDBConn& c) { return c.Handle() == number; }, true).empty();
  return !TakeIf([&](const TBvDBConn& c) { return c.Path() == handleOrPath; }, true).empty();
}

void TBvDBManage::CloseAll() {
  TakeIf([](const TBvDBConn&) { return true; }, false);
}

size_t TBvDBManage::Count() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

UString TBvDBManage::ExecFile(TBvDBConn& connection, UStringView path) {
  namespace fs = std::filesystem;
  // A path holding a carriage return gives "" without reading the file, and so does a missing or
  // non-regular file.
  if (path.find(u'\r') != UStringView::npos) return UString();
  const fs::path file(TextToUtf8(path));
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return UString();
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Everything the file holds stays: no detour through a narrower code page.
  UString text = BytesToText(bytes, kNoCodePage);
  // The extra CR lets a ';' at the very end of the file end a statement like the others.
  text += u'\r';
  UString lastError;
  auto run = [&](size_t from, size_t to) {
    const UString piece = TrimText(UStringView(text).substr(from, to - from));
    // Blank pieces and pieces starting with '#' are skipped. The ';' was cut off at the split and
    // is added back for ExecRetry.
    if (piece.empty() || piece[0] == u'#') return;
    // Every statement runs even after an earlier one fails, and only the last error text is
    // returned.
    UString error = connection.ExecRetry(piece + u";");
    if (!error.empty()) lastError = std::move(error);
  };
  size_t start = 0;
  // For example, "a;\r\nb;\n" runs "a;" and then the trimmed "b;". A ';' inside a line, as in
  // "x;y", does not split.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    // A statement ends with ";" at the end of a line (CR LF or LF line ends).
    if (text[i] == u';' && (text[i + 1] == u'\r' || text[i + 1] == u'\n')) {
      run(start, i);
      start = i + 1;
    }
  }
  // The text after the last line-ending ';' runs as one more statement unless it is blank.
  run(start, text.size());
  return lastError;
}

void TBvDBManage::ForEachRow(TBvDBConn& connection, UStringView sql,
                             const std::function<void(const DSQLiteTable&, int)>& row) {
  std::shared_ptr<DSQLiteTable> table = connection.Query(sql);
  // The whole query runs before the first callback. row receives the table positioned at each row
  // in turn, with its column count, until Eof.
  while (!table->Eof()) {
    row(*table, table->ColumnCount());
    table->Next();
  }
}

}  // namespace bv
