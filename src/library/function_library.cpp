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
  return Value(0);
}

constexpr FunctionRow<Interpreter> kRows[] = {
    {u"function getlasterror:string", GetLastError},
    {u"function split(Source:string;SplitStr:string='||'):ArrayString", Split},
    {u"function explode(SplitStr:string='||';Source:string):ArrayString", Explode},
    {u"function implode(SplitStr:string='||';Source:Array of String):String", Implode},
    {u"function join(SplitStr:string='||';Source:Array of String):string", Implode},
    {u"function replace(Source,OldStr,ToStr:string;icase:boolean=true;iglobal:boolean=true):string",
     Replace},
    {u"function posex(substr,source:string;index:integer=1):integer", PosEx},
    {u"function instr(substr,source:string;index:integer=1):integer", PosEx},
    {u"function urlencode(Url:string;Utf8:boolean=false):string", UrlEncode},
    {u"function urldecode(Url:string;Utf8:boolean=false):string", UrlDecode},
    {u"function base64encode(Source:string):string", Base64Encode},
    {u"function base64decode(Source:string):string", Base64Decode},
    {u"function base64decodeToFile(Source,SaveFile:string):string", Base64DecodeToFile},
    {u"function Encrypt(Source:string;mKey: string=''):string", Encrypt},
    {u"function Decrypt(Source:string;mKey: string=''):string", Decrypt},
    {u"function escape(Source:string):string", Escape},
    {u"function unescape(Source:string):string", Unescape},
    {u"function gzdecode(Source:string):String", GzDecode},
    {u"function gzencode(Source:string):String", GzEncode},
    {u"function gzsavefile(FilePath:string;FileBody:string):String", GzSaveFile},
    {u"function gzreadfile(FilePath:string):String", GzReadFile},
    {u"function gzbase64encode(Source:string):String", GzBase64Encode},
    {u"function gzbase64decode(Source:string):String", GzBase64Decode},
    {u"function gzbase64decodeToFile(Source,SaveFile:string):String", GzBase64DecodeToFile},
    {u"function base64encodefile(filepath:string):String", Base64EncodeFile},
    {u"function base64decodefile(filepath:string;enstr:string):String", Base64DecodeFile},
    {u"function eval(source:string);", Eval},
    {u"function sqlquot(Sql:string);", SqlQuot},
    {u"function bytelength(S:string):Integer", ByteLength},
    {u"function getdomain(url:string;son:boolean=false):string;", GetDomain},
    {u"function high(Source:ArrayString):integer", High},
    {u"function low(Source:ArrayString):integer", Low},
    {u"function rand(loworhigh:integer;high:integer=-1):integer", Rand},
    {u"function free(O:variant);", AnswerZero},
    {u"function GetPy(source:string;iMode:integer=1):string", GetPyOp},
    {u"function md5(Source:string;Len:integer=32):string", Md5},
    {u"function md5file(FilePath:string;Len:integer=32):string", Md5File},
    {u"function funexists(Func:string):boolean", FunExists},
    {u"function funcall(Func:string;var P1:Variant='';var P2:Variant='';var P3:Variant='';var "
     u"P4:Variant='';var P5:Variant='';var P6:Variant='';var P7:Variant=''):Variant",
     FunCall},
    {u"function call(Func:string;var P1:Variant='';var P2:Variant='';var P3:Variant='';var "
     u"P4:Variant='';var P5:Variant='';var P6:Variant='';var P7:Variant=''):Variant",
     FunCall},
    {u"function createobject(ID:string):Variant", CreateObject},
    {u"function utf8decode(Source:variant):String", Utf8Decode},
    {u"function utf8encode(Source:variant):String", Utf8Encode},
    {u"function isset(_var:variant):boolean", IsSet},
    {u"function isnull(v:variant):boolean;", IsNull},
    {u"function isURL(URL:string):boolean;", IsUrl},
    {u"function strtointdef(str:string;def:integer=0):integer;", StrToIntDef},
    {u"funtion ansistring(Source:String):ansistring", AnsiStringOp},
    {u"function getmidstr(Source:variant;StartStr, "
     u"OverStr:string;CanSkipOver:boolean=false):String",
     GetMidStr},
    {u"function "
     u"cutstr(Source:variant;StartStrOrStrLen:variant;OverStrOrExtStr:string='';CanSkipOver:"
     u"boolean=false):String",
     CutStr},
    {u"function match(const "
     u"aSource,aPattern:String;contact:string='||';maskhide:string='[*]';maskmatch:string='(*)';"
     u"returnallstr:boolean=false):string;",
     Match},
    {u"procedure matchcontent(Source,Patterns:variant);", MatchContent},
    {u"function replacecontent(content,pattern,target:variant):string;", ReplaceContent},
    {u"function matchreplace(content,pattern,target:variant):string;", ReplaceContent},
    {u"function gb2big(str:string=''):String", Gb2Big},
    {u"function big2gb(str:string=''):String", Big2Gb},
    {u"function full2half(str:string=''):String", Full2Half},
    {u"function abspath(Url,Path:Variant):String", AbsPath},
    {u"function readini(FilePath:string;Section:string;KeyName:string;Default:string=''):String",
     ReadIni},
    {u"function saveini(FilePath:string;Section:string;KeyName:string;Value:string=''):String",
     SaveIni},
    {u"function gettickcount:integer", GetTickCount},
    {u"function getguid:String", GetGuid},
    {u"function getdirs(SourcePath: String):string;", GetDirs},
    {u"function getfiles(SourcePath: String;ext:string='*'):variant", GetFiles},
    {u"function selfile(const "
     u"StartDir,Fitter:string;Mulit:boolean=false;CheckFileExists:boolean=true):string",
     AnswerZero},
    {u"function seldir(const StartDir:string):string", AnswerZero},
    {u"function getfilesize(const FilePath:string):integer", GetFileSize},
    {u"function replacefilenamechars(const FileName:string):String", ReplaceFileNameChars},
    {u"function isdir(DirPath:String;CreateDir:boolean=false):boolean;", IsDir},
    {u"function isfile(FilePath: String):boolean;", IsFile},
    {u"function fileexists(FilePath: String):boolean;", IsFile},
    {u"function copyfile(sourcePath, FilePath: String; FailIfExists:boolean=true):boolean;",
     CopyFile},
    {u"function deletefile(FilePath: String):boolean;", DeleteFile},
    {u"function renamefile(OldFile: String;NewFile:string):boolean;", RenameFile},
    {u"function deletedir(DirPath: String):boolean;", DeleteDir},
    {u"function renamedir(DirPath: String;NewPath: String):boolean;", MoveDir},
    {u"function movedir(DirPath: String;NewPath: String):boolean;", MoveDir},
    {u"function getfiletime(FilePath:string;TimeType:integer=1;timezone:integer=-8):integer",
     GetFileTime},
    {u"function getfiledir(FilePath: String):string", GetFileDir},
    {u"function getfilePath(FilePath: String):string", GetFileDir},
    {u"function getfileext(FilePath: String):string", GetFileExt},
    {u"function getfilename(FilePath: String):string", GetFileName},
    {u"function expandfilename(FilePath: String):string", ExpandFileNameOp},
    {u"function getcookie(Url:string):string;", GetCookie},
    {u"function TIMESTAMP(timezone:integer=-8):integer;", Timestamp},
    {u"function savefile(SaveFile:string;Body:variant;append:boolean=false;Code:Integer=1):Boolean",
     SaveFile},
    {u"function readfile(FilePath:string;Code:Integer=-1):String", ReadFile},
    {u"function save(SaveFile,Body:string;Append:Boolean=false;Code:Integer=1):boolean;", SaveFile},
    {u"function analyzetitle(html:variant):string;", AnalyzeTitle},
    {u"function analyzecontent(content:String='';absurl:string='';indexpre:integer=-1;):string;",
     AnalyzeContent},
    {u"function run(FilePath:string;waitover:boolean=false;hiderun:boolean=true):boolean;", Run},
    {u"function isnumeric(source: string) : boolean;", IsNumeric},
    {u"function num2char(num:integer):string;", Num2Char},
    {u"function char2num(source:string):integer;", Char2Num},
    {u"function url2creg(url:string):string;", Url2CReg},
    {u"function url2reg(url:string):String;", Url2Reg},
    {u"function creg2reg(url:string):string;", CReg2Reg},
    {u"function reg2creg(url:string):string;", Reg2CReg},
    {u"function GetAppVar(name:string;def:variant=''):variant;", GetAppVar},
    {u"function SetAppVar(name:string;val:variant):variant;", SetAppVar},
    {u"function getimagetype(S:string):String;", GetImageType},
    {u"function checkonline():boolean;", CheckOnline},
};

}  // namespace

const std::span<const FunctionRow<Interpreter>> kGeneralFunctions = kRows;

void RegisterFunctionLibrary(Interpreter& unit) {
  unit.SetLanguage(u"js");
  unit.AddConstant(u"SplitStr", u"String", Value(u"||"));
  unit.AddConstant(u"UseRegStr", u"String", Value(u"(reg)"));
  unit.AddConstant(u"MAXINT", u"Integer", Value(int32_t{2147483647}));
  unit.AddType(u"ArrayString", u"array of string");
  unit.AddType(u"ArrayInteger", u"array of integer");
  unit.AddFunctions(kGeneralFunctions, unit);
  unit.AddFunctions(kArrayFunctions, unit);
  unit.AddFunctions(kZipFunctions, unit);
}

void InstallFunctionLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    script::SetByteCodec(script::ByteCodec{
        [](std::u16string_view text) { return TextToAnsi(text); },
        [](std::string_view bytes) { return AnsiToText(bytes); },
    });
    Interpreter::AddFunctionModule(&RegisterFunctionLibrary);
  });
}

}  // namespace bv::library
