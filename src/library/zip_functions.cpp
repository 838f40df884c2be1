// The archive functions of scripts. zipunpack, zipaddfile and zipadddir answer whether the whole
// operation succeeded; entries they leave out are traced on standard error.
#include "library/zip_functions.h"

#include <cstdio>

#include "base/ascii_text.h"
#include "engine/convert.h"
#include "library/script_path.h"
#include "library/zip_file.h"
#include "library/zip_names.h"
#include "library/zip_pack.h"
#include "library/zip_unpack.h"
#include "script/call_args.h"
#include "text/match_content.h"
#include "text/text_case.h"

namespace bv::library {

namespace {

using script::FunctionRow;
using script::HostCall;
using script::Interpreter;
using script::Value;

// A script's path made absolute against the current folder, its names matched as usual.
fs::path FullPath(UStringView scriptPath) {
  // absolute() can fail; the resolved path is then returned unchanged, so both branches give the
  // caller a path to work with.
  const fs::path resolved = ResolveScriptPath(scriptPath);
  std::error_code ec;
  const fs::path full = fs::absolute(resolved, ec);
  return ec ? resolved : full;
}

// Any filesystem error counts as "not a file" instead of throwing, so a missing archive or source
// only makes the script function return its empty result.
bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// "*.txt;*.htm" -> "(*).txt||(*).htm": a file mask as a list of wildcard patterns.
UString MaskPatterns(UStringView mask) {
  // Stars are replaced before semicolons, and neither replacement text contains the other search
  // text, so the second pass never rewrites what the first produced.
  return ReplaceAllText(ReplaceAllText(mask, u"*", u"(*)"), u";", u"||");
}

// An empty entry marks a failure of the whole archive, and the quoted-name part is then left out,
// e.g. "zipaddfile /x/a.zip: cannot open" against "zipaddfile /x/a.zip: "b.txt" left out: reason".
void Trace(const char* function, const fs::path& archive, const UString& entry,
           const std::string& reason) {
  std::string line = std::string(function) + " " + archive.string() + ": ";
  if (!entry.empty()) line += "\"" + TextToUtf8(entry) + "\" left out: ";
  line += reason + "\n";
  std::fputs(line.c_str(), stderr);
}

void TraceProblems(const char* function, const fs::path& archive,
                   const std::vector<UnpackProblem>& problems) {
  // Each problem becomes its own trace line, in the order the report lists them.
  for (const UnpackProblem& p : problems)
    Trace(function, archive, p.entry, p.reason);
}

// An archive to add to: the existing one when appending, else a new one. False when the file
// exists but cannot be read as an archive (it is then left alone).
bool OpenForAdding(const char* function, const fs::path& path, bool append, TZipFile& zip) {
  std::error_code ec;
  // Without append, or when no file exists yet, the zip stays empty, so the later save creates or
  // overwrites the file. An exists() error counts as "no file".
  if (!append || !fs::exists(path, ec)) return true;
  try {
    zip.Load(path);
    return true;
  } catch (const EZipFileError& e) {
    Trace(function, path, UString(), e.what());
    return false;
  }
}

// Save failures are turned into a trace and false, so the script sees a failed call instead of an
// exception.
bool SaveArchive(const char* function, const fs::path& path, TZipFile& zip) {
  try {
    zip.Save(path);
    return true;
  } catch (const EZipFileError& e) {
    Trace(function, path, UString(), e.what());
    return false;
  }
}

// Loads an archive for reading, passing failures to the script. False for a file that holds
// no archive at all.
bool LoadForScript(const fs::path& path, TZipFile& zip) {
  try {
    zip.Load(path);
    return true;
  } catch (const ENotAZipFile&) {
    // A file holding no archive signature at all is not an error here; the caller chooses what to
    // return for it.
    return false;
  } catch (const EZipFileError& e) {
    // Any other load failure, damage or an unsupported format included, reaches the script as an
    // error carrying the loader's message.
    script::ThrowError(Utf8ToText(e.what()));
  }
}

// Arguments are 0 archive, 1 target and 2 mask. A missing archive gives false without a trace,
// while a load failure is traced.
Value ZipUnpack(HostCall& call, Interpreter&) {
  const fs::path archive = FullPath(ArgText(call, 0));
  if (!IsFile(archive)) return Value(false);
  const UString patterns = MaskPatterns(ArgText(call, 2));
  // The target is a plain prefix: without a final separator its last part runs into the names.
  const UString dirText = BackslashesToSlashes(ArgText(call, 1));
  const fs::path dir = FullPath(dirText);
  const bool plainFolder = dirText.empty() || dirText.back() == u'/';
  std::error_code ec;
  // Errors are ignored here. If the folder still cannot be opened, UnpackZip records that as a
  // problem and writes nothing.
  fs::create_directories(dir, ec);
  TZipFile zip;
  try {
    zip.Load(archive);
  } catch (const EZipFileError& e) {
    Trace("zipunpack", archive, UString(), e.what());
    return Value(false);
  }
  // A target without a final slash is split, e.g. "out/pre" unpacks into "out" with "pre" glued to
  // each entry's first part, so entry "a.txt" becomes "out/prea.txt", while "out/" unpacks "a.txt"
  // as "out/a.txt".
  const fs::path folder = plainFolder ? dir : dir.parent_path();
  const std::string prefix = plainFolder ? std::string() : dir.filename().string();
  // Selection runs on the decoded entry name, and a non-empty result from matchcontent counts as a
  // match.
  const UnpackReport report = UnpackZip(zip, folder, prefix, [&patterns](const UString& name) {
    return !matchcontent(name, patterns).empty();
  });
  TraceProblems("zipunpack", archive, report.problems);
  // Entries already written stay on disk whatever the report says.
  return Value(report.ok());
}

// Names the writer accepts: what unpacking would write inside its target, and not a folder.
bool IsStorableName(const UString& name) {
  std::vector<UString> parts;
  std::string reason;
  const UString normal = BackslashesToSlashes(name);
  // SplitUnpackPath fails on an empty name, so back() is only reached for a non-empty one. A
  // folder entry such as "docs/" passes the split but fails the final-slash test.
  return SplitUnpackPath(normal, parts, reason) && normal.back() != u'/';
}

// The checks run in this order: archive opened, source, name, then the add. Nothing is written to
// disk unless every check passes.
Value ZipAddFile(HostCall& call, Interpreter&) {
  const fs::path archive = FullPath(ArgText(call, 0));
  const fs::path source = FullPath(ArgText(call, 1));
  const UString name = ArgText(call, 2);
  TZipFile zip;
  // Argument 3 is Append. When the existing file is no readable archive, it is left alone and the
  // call fails.
  if (!OpenForAdding("zipaddfile", archive, ArgBool(call, 3), zip)) return Value(false);
  if (!IsFile(source)) return Value(false);
  if (!IsStorableName(name)) {
    Trace("zipaddfile", archive, name, "not a name for a file inside an archive");
    return Value(false);
  }
  try {
    // The name is stored as code-page bytes. A negative index from AddFile means an entry of that
    // name already exists.
    if (zip.AddFile(source, EncodeZipName(name), 0) < 0) {
      Trace("zipaddfile", archive, name, "an entry of that name is already in the archive");
      return Value(false);
    }
  } catch (const EZipFileError& e) {
    Trace("zipaddfile", archive, name, e.what());
    return Value(false);
  }
  // The archive file is written only here. Every earlier false leaves the file on disk as it was.
  return Value(SaveArchive("zipaddfile", archive, zip));
}

// Arguments are 0 archive, 1 folder, 2 filter, 3 recurse, 4 target folder and 5 append.
Value ZipAddDir(HostCall& call, Interpreter&) {
  const fs::path archive = FullPath(ArgText(call, 0));
  const UString patterns = MaskPatterns(ArgText(call, 2));
  const bool recurse = ArgBool(call, 3);
  TZipFile zip;
  if (!OpenForAdding("zipadddir", archive, ArgBool(call, 5), zip)) return Value(false);
  const fs::path folder = FullPath(BackslashesToSlashes(ArgText(call, 1)));
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Value(false);
  // Names inside an archive are relative: "/" alone is the root, a leading "/" is dropped.
  UString target = BackslashesToSlashes(ArgText(call, 4));
  // All leading slashes go, then one trailing slash is ensured, e.g. "//docs" becomes "docs/" and
  // "/" becomes "" (the archive root).
  while (!target.empty() && target.front() == u'/')
    target.erase(0, 1);
  if (!target.empty() && target.back() != u'/') target += u'/';
  // Appending "x" lets the folder name be checked with the file-name rules, which reject a final
  // slash. "a/../" still fails on its ".." part.
  if (!target.empty() && !IsStorableName(target + u"x")) {
    Trace("zipadddir", archive, target, "not a folder name inside an archive");
    return Value(false);
  }
  const PackReport report = AddFolder(
      zip, folder, target, recurse,
      [&patterns](const UString& fileName) { return !matchcontent(fileName, patterns).empty(); });
  TraceProblems("zipadddir", archive, report.problems);
  // SaveArchive is evaluated first, so the files that were added are saved even when some were
  // left out; the call then still returns false.
  return Value(SaveArchive("zipadddir", archive, zip) && report.ok());
}

// Arguments are 0 archive, 1 comment or default, and 2 write. The archive is loaded before the
// mode is looked at, so a damaged archive raises a script error even when only reading.
Value ZipComment(HostCall& call, Interpreter&) {
  const fs::path archive = FullPath(ArgText(call, 0));
  const bool write = ArgBool(call, 2);
  TZipFile zip;
  const bool isArchive = LoadForScript(archive, zip);
  if (write) {
    // Writing a comment into a file that is no archive would replace the file.
    if (!isArchive)
      script::ThrowError(Utf8ToText(archive.string() + ": not a ZIP archive, left unchanged"));
    try {
      zip.SetComment(ArgBytes(call, 1));
      zip.Save(archive);
    } catch (const EZipFileError& e) {
      script::ThrowError(Utf8ToText(e.what()));
    }
    // Writing returns 0, not the comment.
    return Value(int32_t{0});
  }
  // With no comment, argument 1 is returned as given, keeping its type.
  if (zip.Comment().empty()) return call.Arg(1);
  return Value::FromBytes(zip.Comment());
}

Value ZipFileList(HostCall& call, Interpreter&) {
  const fs::path archive = FullPath(ArgText(call, 0));
  if (!IsFile(archive)) return Value(UString());
  // A null separator and an empty one both become "||".
  UString separator = call.Arg(1).IsNull() ? UString() : ArgText(call, 1);
  if (separator.empty()) separator = u"||";
  TZipFile zip;
  // A file without archive signatures yields an empty string, while a damaged archive raises a
  // script error.
  if (!LoadForScript(archive, zip)) return Value(UString());
  UString list;
  for (int i = 0; i < zip.Count(); ++i) {
    // The separator goes only between entries, e.g. entries a, b and c give "a||b||c".
    if (i > 0) list += separator;
    list += zip.EntryText(i);
  }
  return Value(std::move(list));
}

Value IsZipFile(HostCall& call, Interpreter&) {
  const fs::path archive = FullPath(ArgText(call, 0));
  if (!IsFile(archive)) return Value(false);
  TZipFile zip;
  try {
    zip.Load(archive);
  } catch (const EZipFileError&) {
    return Value(false);
  }
  // Unlike zipcomment, every load failure counts as false here. An archive holding only an end
  // record is also false, because Count() is 0.
  return Value(zip.Count() > 0);
}

// Each row pairs the script signature with its host function and a description. Argument positions
// in the functions above follow the parameter order of these signatures.
constexpr FunctionRow<Interpreter> kRows[] = {
    {u"function zipunpack(FilePath,Dir: String;Mask:String='*.*'):string;", ZipUnpack,
     "Unpacks the archive's entries that match the mask into the folder; true when every entry was "
     "written."},
    {u"function zipaddfile(ZipPath:String;FilePath,TargetName:String;Append:boolean=true):"
     u"boolean;",
     ZipAddFile,
     "Adds a file to the archive under `TargetName` (to a new archive unless `Append`); true when "
     "saved."},
    {u"function zipadddir(ZipPath:String;DirPath:string;Filter:string='*';SonDir:Boolean=true;"
     u"TargetDir:string='/';Append:boolean=true):boolean;",
     ZipAddDir,
     "Adds a folder's files that match `Filter` (with subfolders when `SonDir`) below `TargetDir` "
     "in the archive; true when all were added."},
    {u"function zipcomment(FilePath:string;DefaultOrComment:string='';write:boolean=false):"
     u"variant;",
     ZipComment,
     "The archive's comment (or `DefaultOrComment` when it has none); with `write`, sets the "
     "comment to `DefaultOrComment`."},
    {u"function zipfilelist(FilePath:string;Splitstr:='||'):variant;", ZipFileList,
     "The names of the archive's entries joined by `Splitstr`."},
    {u"function iszipfile(FilePath:string):boolean;", IsZipFile,
     "True when the file is an archive with at least one entry."},
};

}  // namespace

// The table is exposed as a span, so callers get its length without knowing the array type.
const std::span<const FunctionRow<Interpreter>> kZipFunctions = kRows;

}  // namespace bv::library
