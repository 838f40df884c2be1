// The general function table: the library's functions other than arrays and archives, in
// registration order. Their handlers live in the *_ops.cpp files (library/general_handlers.h).
#include "library/function_library.h"

#include <mutex>

#include "library/array_functions.h"
#include "library/general_handlers.h"
#include "library/zip_functions.h"
#include "text/codepage.h"

namespace bv::library {

namespace {

using script::FunctionRow;

// free, selfile and seldir have no operation here yet: they answer 0, as unknown names do.
Value AnswerZero(HostCall&, Interpreter&) {
  // Ignores the call's arguments and the unit; the integer 0 is the result for every row it
  // serves, selfile and seldir included, even though their declarations name a string result.
  return Value(0);
}

// Each row holds three things: the declaration text scripts see, the handler that runs for it, and
// a one-line description of what a script gets back. Several names share one handler: join and
// implode, instr and posex, call and funcall, fileexists and isfile, renamedir and movedir,
// getfilePath and getfiledir, save and savefile, matchreplace and replacecontent. Such aliases
// differ only in their declaration text, so their parameter names, defaults and kinds may differ,
// as save's Body:string beside savefile's Body:variant shows. Rows register in array order, so
// inserting a row shifts the order kGeneralFunctions reports.
constexpr FunctionRow<Interpreter> kRows[] = {
    {u"function getlasterror:string", GetLastError,
     "The system error code (errno) of the last failed operation."},
    {u"function split(Source:string;SplitStr:string='||'):ArrayString", Split,
     "The pieces of `Source` between occurrences of `SplitStr`, as an array."},
    {u"function explode(SplitStr:string='||';Source:string):ArrayString", Explode,
     "`split` with the separator first."},
    {u"function implode(SplitStr:string='||';Source:Array of String):String", Implode,
     "The array's elements joined with `SplitStr` between them."},
    {u"function join(SplitStr:string='||';Source:Array of String):string", Implode,
     "The same as `implode`."},
    {u"function replace(Source,OldStr,ToStr:string;icase:boolean=true;iglobal:boolean=true):string",
     Replace,
     "`Source` with `OldStr` replaced by `ToStr`: all occurrences or only the first, ignoring case "
     "or not."},
    {u"function posex(substr,source:string;index:integer=1):integer", PosEx,
     "The 1-based position of `substr` in `source`, ignoring case; 0 when absent (`index` is not "
     "used)."},
    {u"function instr(substr,source:string;index:integer=1):integer", PosEx,
     "The same as `posex`."},
    {u"function urlencode(Url:string;Utf8:boolean=false):string", UrlEncode,
     "The text's bytes (UTF-8 with `Utf8`, else the system code page) with all but letters, "
     "digits, `-._` as %XX."},
    {u"function urldecode(Url:string;Utf8:boolean=false):string", UrlDecode,
     "%XX escapes decoded, the bytes read as UTF-8 with `Utf8` (`+` a space), else in the system "
     "code page."},
    {u"function base64encode(Source:string):string", Base64Encode,
     "The bytes of `Source` in Base64."},
    {u"function base64decode(Source:string):string", Base64Decode,
     "The bytes a Base64 text stands for."},
    {u"function base64decodeToFile(Source,SaveFile:string):string", Base64DecodeToFile,
     "Decodes a Base64 text into the file `SaveFile`, replacing it; true when written."},
    {u"function Encrypt(Source:string;mKey: string=''):string", Encrypt,
     "The text mixed with the key (XOR) and given in Base64; `Decrypt` reverses it. Obfuscation, "
     "not encryption."},
    {u"function Decrypt(Source:string;mKey: string=''):string", Decrypt,
     "Reverses `Encrypt` with the same key."},
    {u"function escape(Source:string):string", Escape,
     "The text with letters and digits kept, other characters as %XX or %uXXXX."},
    {u"function unescape(Source:string):string", Unescape, "Reverses `escape`."},
    {u"function gzdecode(Source:string):String", GzDecode, "The bytes of gzip-compressed data."},
    {u"function gzencode(Source:string):String", GzEncode, "The bytes compressed with gzip."},
    {u"function gzsavefile(FilePath:string;FileBody:string):String", GzSaveFile,
     "Writes the text to the file compressed with gzip; false when compressing failed (the plain "
     "text is written then)."},
    {u"function gzreadfile(FilePath:string):String", GzReadFile,
     "The text of a gzip-compressed file."},
    {u"function gzbase64encode(Source:string):String", GzBase64Encode,
     "The bytes compressed with gzip and given in Base64."},
    {u"function gzbase64decode(Source:string):String", GzBase64Decode,
     "Reverses `gzbase64encode`."},
    {u"function gzbase64decodeToFile(Source,SaveFile:string):String", GzBase64DecodeToFile,
     "Decodes a `gzbase64encode` text into the file `SaveFile`; true when written."},
    {u"function base64encodefile(filepath:string):String", Base64EncodeFile,
     "The bytes of a file in Base64."},
    {u"function base64decodefile(filepath:string;enstr:string):String", Base64DecodeFile,
     "Decodes the Base64 text `enstr` into the file, replacing it; the number of bytes written, -1 "
     "on failure."},
    {u"function eval(source:string);", Eval,
     "Compiles and runs the text in the calling script's grammar, seeing its names; the compile "
     "error message, or empty."},
    {u"function sqlquot(Sql:string);", SqlQuot,
     "The text as an SQL string literal: in single quotes, inner quotes doubled."},
    {u"function bytelength(S:string):Integer", ByteLength,
     "Twice the number of UTF-16 units of the text."},
    {u"function getdomain(url:string;son:boolean=false):string;", GetDomain,
     "The registrable domain of an address (\"example.com\"), or with `son` its whole lower-cased "
     "host."},
    {u"function high(Source:ArrayString):integer", High,
     "The last index of the array (its length minus 1)."},
    {u"function low(Source:ArrayString):integer", Low, "The first index of an array: 0."},
    {u"function rand(loworhigh:integer;high:integer=-1):integer", Rand,
     "A random integer: 0..n-1 for `rand(n)`, `low`..`low+high-1` for `rand(low, high)`."},
    {u"function free(O:variant);", AnswerZero, "Does nothing here and gives 0."},
    {u"function GetPy(source:string;iMode:integer=1):string", GetPyOp,
     "The pinyin initials of the Chinese characters of the text, letters and digits kept."},
    {u"function md5(Source:string;Len:integer=32):string", Md5,
     "The first `Len` hex digits of the MD5 digest of the text's UTF-8 bytes."},
    {u"function md5file(FilePath:string;Len:integer=32):string", Md5File,
     "The first `Len` hex digits of the MD5 digest of a file."},
    {u"function funexists(Func:string):boolean", FunExists,
     "True when a script procedure of that name is visible from the caller."},
    {u"function funcall(Func:string;var P1:Variant='';var P2:Variant='';var P3:Variant='';var "
     u"P4:Variant='';var P5:Variant='';var P6:Variant='';var P7:Variant=''):Variant",
     FunCall,
     "Calls the named script procedure with up to seven arguments (written back to the variables "
     "given); its result."},
    {u"function call(Func:string;var P1:Variant='';var P2:Variant='';var P3:Variant='';var "
     u"P4:Variant='';var P5:Variant='';var P6:Variant='';var P7:Variant=''):Variant",
     FunCall, "The same as `funcall`."},
    {u"function createobject(ID:string):Variant", CreateObject,
     "Fails with a clear error: there are no automation (COM) objects on this system."},
    {u"function utf8decode(Source:variant):String", Utf8Decode,
     "The text whose UTF-8 bytes are given."},
    {u"function utf8encode(Source:variant):String", Utf8Encode, "The UTF-8 bytes of the text."},
    {u"function isset(_var:variant):boolean", IsSet,
     "True when a variable, constant or function of that name is visible from the caller."},
    {u"function isnull(v:variant):boolean;", IsNull,
     "True when the value is null or names nothing visible."},
    {u"function isURL(URL:string):boolean;", IsUrl,
     "True when the text looks like an http or https address."},
    {u"function strtointdef(str:string;def:integer=0):integer;", StrToIntDef,
     "The text as a 32-bit integer, or `def` when it is not one."},
    {u"funtion ansistring(Source:String):ansistring", AnsiStringOp,
     "The text as bytes in the system code page."},
    {u"function getmidstr(Source:variant;StartStr, "
     u"OverStr:string;CanSkipOver:boolean=false):String",
     GetMidStr, "The text between `StartStr` and `OverStr`, found ignoring case."},
    {u"function "
     u"cutstr(Source:variant;StartStrOrStrLen:variant;OverStrOrExtStr:string='';CanSkipOver:"
     u"boolean=false):String",
     CutStr,
     "The text between two markers found case-sensitively, or the first n characters followed by "
     "`OverStrOrExtStr` when the second argument is a number."},
    {u"function match(const "
     u"aSource,aPattern:String;contact:string='||';maskhide:string='[*]';maskmatch:string='(*)';"
     u"returnallstr:boolean=false):string;",
     Match,
     "The captures of a wildcard or regex pattern joined by `contact`, or the whole match with "
     "`returnallstr`; empty when it does not match."},
    {u"procedure matchcontent(Source,Patterns:variant);", MatchContent,
     "The result of the first `||`-separated pattern that matches."},
    {u"function replacecontent(content,pattern,target:variant):string;", ReplaceContent,
     "`content` with every match of `pattern` replaced by `target` (`$1` stands for the "
     "captures)."},
    {u"function matchreplace(content,pattern,target:variant):string;", ReplaceContent,
     "The same as `replacecontent`."},
    {u"function gb2big(str:string=''):String", Gb2Big,
     "Simplified Chinese to traditional, by phrases (头发 to 頭髮) where OpenCC's dictionaries are "
     "installed, else character by character."},
    {u"function big2gb(str:string=''):String", Big2Gb,
     "Traditional Chinese to simplified, by phrases where OpenCC's dictionaries are installed, "
     "else character by character."},
    {u"function full2half(str:string=''):String", Full2Half,
     "Full-width ASCII forms and the ideographic space to plain ASCII."},
    {u"function abspath(Url,Path:Variant):String", AbsPath,
     "`Path` resolved against the page address `Url`."},
    {u"function readini(FilePath:string;Section:string;KeyName:string;Default:string=''):String",
     ReadIni, "The value of a key in an ini file, or `Default`."},
    {u"function saveini(FilePath:string;Section:string;KeyName:string;Value:string=''):String",
     SaveIni,
     "Writes a key's value into an ini file (a relative name lies below the installation folder)."},
    {u"function gettickcount:integer", GetTickCount, "Milliseconds since the system started."},
    {u"function getguid:String", GetGuid,
     "A random identifier of 32 hex digits in five dash-separated groups."},
    {u"function getdirs(SourcePath: String):string;", GetDirs,
     "The names of a folder's subfolders, sorted and joined by `||`."},
    {u"function getfiles(SourcePath: String;ext:string='*'):variant", GetFiles,
     "The names of a folder's files that match the mask `ext`, sorted and joined by `||`."},
    {u"function selfile(const "
     u"StartDir,Fitter:string;Mulit:boolean=false;CheckFileExists:boolean=true):string",
     AnswerZero, "Has no file dialog here and gives 0."},
    {u"function seldir(const StartDir:string):string", AnswerZero,
     "Has no folder dialog here and gives 0."},
    {u"function getfilesize(const FilePath:string):integer", GetFileSize,
     "The size of a file in bytes, -1 when there is none."},
    {u"function replacefilenamechars(const FileName:string):String", ReplaceFileNameChars,
     "The text without characters that file names cannot hold, trailing dots removed."},
    {u"function isdir(DirPath:String;CreateDir:boolean=false):boolean;", IsDir,
     "True when the folder exists; with `CreateDir` it is created first."},
    {u"function isfile(FilePath: String):boolean;", IsFile,
     "True when the path names something that is not a folder."},
    {u"function fileexists(FilePath: String):boolean;", IsFile, "The same as `isfile`."},
    {u"function copyfile(sourcePath, FilePath: String; FailIfExists:boolean=true):boolean;",
     CopyFile,
     "Copies a file; with `FailIfExists` an existing target is kept and the result is false."},
    {u"function deletefile(FilePath: String):boolean;", DeleteFile,
     "Deletes a file; true when it did."},
    {u"function renamefile(OldFile: String;NewFile:string):boolean;", RenameFile,
     "Moves or renames a file; true when it did."},
    {u"function deletedir(DirPath: String):boolean;", DeleteDir,
     "Moves a folder to the user's trash (deletes it only where there is none); true when it did."},
    {u"function renamedir(DirPath: String;NewPath: String):boolean;", MoveDir,
     "Moves or renames a folder; true when it did."},
    {u"function movedir(DirPath: String;NewPath: String):boolean;", MoveDir,
     "The same as `renamedir`."},
    {u"function getfiletime(FilePath:string;TimeType:integer=1;timezone:integer=-8):integer",
     GetFileTime,
     "A file's creation (0), change (1) or access (2) time in seconds, 0 when there is none."},
    {u"function getfiledir(FilePath: String):string", GetFileDir,
     "The folder part of a path, ending in `/`."},
    {u"function getfilePath(FilePath: String):string", GetFileDir, "The same as `getfiledir`."},
    {u"function getfileext(FilePath: String):string", GetFileExt,
     "The extension of a path, dot included, or empty."},
    {u"function getfilename(FilePath: String):string", GetFileName, "The last part of a path."},
    {u"function expandfilename(FilePath: String):string", ExpandFileNameOp,
     "The path made absolute against the current folder."},
    {u"function getcookie(Url:string):string;", GetCookie,
     "The cookies the host holds for an address, or empty."},
    {u"function TIMESTAMP(timezone:integer=-8):integer;", Timestamp,
     "The current local time in seconds, shifted by `timezone` hours."},
    {u"function savefile(SaveFile:string;Body:variant;append:boolean=false;Code:Integer=1):Boolean",
     SaveFile,
     "Writes (or appends) the text to a file in the encoding `Code` (0 UTF-8, 1 system code page, "
     "2 UTF-16); true when written."},
    {u"function readfile(FilePath:string;Code:Integer=-1):String", ReadFile,
     "The text of a file read in the encoding `Code` (-1 by its mark or bytes, 0 UTF-8, 1 system "
     "code page, 2 UTF-16)."},
    {u"function save(SaveFile,Body:string;Append:Boolean=false;Code:Integer=1):boolean;", SaveFile,
     "The same as `savefile`."},
    {u"function analyzetitle(html:variant):string;", AnalyzeTitle,
     "The part of a page most likely to be its title."},
    {u"function analyzecontent(content:String='';absurl:string='';indexpre:integer=-1;):string;",
     AnalyzeContent,
     "The main text block of a page as HTML lines, pictures resolved against `absurl` when given."},
    {u"function run(FilePath:string;waitover:boolean=false;hiderun:boolean=true):boolean;", Run,
     "Opens a document, address or program; with `waitover` runs the command line, waits, and "
     "gives true when it exited with a code other than 0."},
    {u"function isnumeric(source: string) : boolean;", IsNumeric,
     "True when the text is a 32-bit integer."},
    {u"function num2char(num:integer):string;", Num2Char,
     "A number written in Chinese digits with units."},
    {u"function char2num(source:string):integer;", Char2Num,
     "The number a Chinese numeral (or digits) stands for."},
    {u"function url2creg(url:string):string;", Url2CReg,
     "The path part of an address turned into a pattern: numbers and escape runs become words."},
    {u"function url2reg(url:string):String;", Url2Reg, "`url2creg` as a regular expression."},
    {u"function creg2reg(url:string):string;", CReg2Reg,
     "A `url2creg` pattern as a regular expression."},
    {u"function reg2creg(url:string):string;", Reg2CReg,
     "A regular expression from `url2reg` back to the `url2creg` form."},
    {u"function GetAppVar(name:string;def:variant=''):variant;", GetAppVar,
     "The value of a variable of the global unit shared by all scripts, or `def`."},
    {u"function SetAppVar(name:string;val:variant):variant;", SetAppVar,
     "Sets a variable of the global unit shared by all scripts."},
    {u"function getimagetype(S:string):String;", GetImageType,
     "The picture kind of a file from its first two bytes (\"JPG\", \"PNG\", ...), or empty."},
    {u"function checkonline():boolean;", CheckOnline,
     "True when a network interface other than loopback is up with an address."},
};

}  // namespace

// Views kRows in place, without a copy, and its size is the array's row count. Because kRows sits
// in an unnamed namespace, this span is how other files reach the rows.
const std::span<const FunctionRow<Interpreter>> kGeneralFunctions = kRows;

// Fills one unit in a fixed order: the language, three constants, two array types, then three
// function tables. The types are added before the tables, whose declarations name ArrayString (the
// results of split and explode, the parameter of high and low). The unit is also passed to
// AddFunctions as its second argument, which is the unit the handlers are given. Per
// general_handlers.h, that is where app variables live.
void RegisterFunctionLibrary(Interpreter& unit) {
  // The language is set on the unit before any constant, type or declaration below is added to it.
  unit.SetLanguage(u"js");
  // "||" is the same text as the default separator of split, explode, implode and join, and as the
  // joiner described for getdirs and getfiles. A script can name this constant instead of writing
  // the literal. The constant shares its name with the SplitStr parameter of those declarations.
  unit.AddConstant(u"SplitStr", u"String", Value(u"||"));
  unit.AddConstant(u"UseRegStr", u"String", Value(u"(reg)"));
  // 2147483647 is the largest int32_t value (2^31 - 1). The explicit int32_t makes the Value hold
  // a 32-bit integer, matching the Integer type named beside it and the 32-bit range that
  // strtointdef and isnumeric describe.
  unit.AddConstant(u"MAXINT", u"Integer", Value(int32_t{2147483647}));
  // ArrayString is the type that split and explode return and that high and low take.
  unit.AddType(u"ArrayString", u"array of string");
  unit.AddType(u"ArrayInteger", u"array of integer");
  // The three tables are added one after another, each with this same unit as handler context.
  // Rows of the array and archive tables therefore receive the same unit as the general rows.
  unit.AddFunctions(kGeneralFunctions, unit);
  unit.AddFunctions(kArrayFunctions, unit);
  unit.AddFunctions(kZipFunctions, unit);
}

// Repeated calls, concurrent ones included, run the body a single time. std::call_once lets one
// caller run the lambda while the others wait for it to finish, and later calls return at once. If
// the lambda throws, the flag stays unset and the next call runs the lambda again.
void InstallFunctionLibrary() {
  // A function-local static flag lives for the whole process and is shared by every call.
  static std::once_flag once;
  std::call_once(once, [] {
    // Script byte strings convert through the system code page: text to bytes with TextToAnsi, and
    // bytes to text with AnsiToText. The codec is installed before the module is added, so it is
    // already in place whenever the interpreter can reach RegisterFunctionLibrary.
    script::SetByteCodec(script::ByteCodec{
        [](std::u16string_view text) { return TextToAnsi(text); },
        [](std::string_view bytes) { return AnsiToText(bytes); },
    });
    // Only the address of the registration function is handed over. The constants, types and
    // tables are added when the interpreter calls that function with a unit.
    Interpreter::AddFunctionModule(&RegisterFunctionLibrary);
  });
}

}  // namespace bv::library
