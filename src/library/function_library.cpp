#include "library/function_library.h"

#include <mutex>

#include "engine/names.h"
#include "library/ops.h"
#include "text/codepage.h"

namespace bv::library {

namespace {

using script::HostCall;
using script::Interpreter;
using script::Value;

// Registration order; the first 102 go to the general handler, the last 8 to the array handler.
constexpr size_t kGeneralCount = 102;
const std::vector<std::u16string_view> kDeclarations = {
    u"function getlasterror:string",
    u"function split(Source:string;SplitStr:string='||'):ArrayString",
    u"function explode(SplitStr:string='||';Source:string):ArrayString",
    u"function implode(SplitStr:string='||';Source:Array of String):String",
    u"function join(SplitStr:string='||';Source:Array of String):string",
    u"function replace(Source,OldStr,ToStr:string;icase:boolean=true;iglobal:boolean=true):string",
    u"function posex(substr,source:string;index:integer=1):integer",
    u"function instr(substr,source:string;index:integer=1):integer",
    u"function urlencode(Url:string;Utf8:boolean=false):string",
    u"function urldecode(Url:string;Utf8:boolean=false):string",
    u"function base64encode(Source:string):string",
    u"function base64decode(Source:string):string",
    u"function base64decodeToFile(Source,SaveFile:string):string",
    u"function Encrypt(Source:string;mKey: string=''):string",
    u"function Decrypt(Source:string;mKey: string=''):string",
    u"function escape(Source:string):string",
    u"function unescape(Source:string):string",
    u"function gzdecode(Source:string):String",
    u"function gzencode(Source:string):String",
    u"function gzsavefile(FilePath:string;FileBody:string):String",
    u"function gzreadfile(FilePath:string):String",
    u"function gzbase64encode(Source:string):String",
    u"function gzbase64decode(Source:string):String",
    u"function gzbase64decodeToFile(Source,SaveFile:string):String",
    u"function base64encodefile(filepath:string):String",
    u"function base64decodefile(filepath:string;enstr:string):String",
    u"function eval(source:string);",
    u"function sqlquot(Sql:string);",
    u"function bytelength(S:string):Integer",
    u"function getdomain(url:string;son:boolean=false):string;",
    u"function high(Source:ArrayString):integer",
    u"function low(Source:ArrayString):integer",
    u"function rand(loworhigh:integer;high:integer=-1):integer",
    u"function free(O:variant);",
    u"function GetPy(source:string;iMode:integer=1):string",
    u"function md5(Source:string;Len:integer=32):string",
    u"function md5file(FilePath:string;Len:integer=32):string",
    u"function funexists(Func:string):boolean",
    u"function funcall(Func:string;var P1:Variant='';var P2:Variant='';var P3:Variant='';var "
    u"P4:Variant='';var P5:Variant='';var P6:Variant='';var P7:Variant=''):Variant",
    u"function call(Func:string;var P1:Variant='';var P2:Variant='';var P3:Variant='';var "
    u"P4:Variant='';var P5:Variant='';var P6:Variant='';var P7:Variant=''):Variant",
    u"function createobject(ID:string):Variant",
    u"function utf8decode(Source:variant):String",
    u"function utf8encode(Source:variant):String",
    u"function isset(_var:variant):boolean",
    u"function isnull(v:variant):boolean;",
    u"function isURL(URL:string):boolean;",
    u"function strtointdef(str:string;def:integer=0):integer;",
    u"funtion ansistring(Source:String):ansistring",
    u"function getmidstr(Source:variant;StartStr, OverStr:string;CanSkipOver:boolean=false):String",
    u"function "
    u"cutstr(Source:variant;StartStrOrStrLen:variant;OverStrOrExtStr:string='';CanSkipOver:boolean="
    u"false):String",
    u"function match(const "
    u"aSource,aPattern:String;contact:string='||';maskhide:string='[*]';maskmatch:string='(*)';"
    u"returnallstr:boolean=false):string;",
    u"procedure matchcontent(Source,Patterns:variant);",
    u"function replacecontent(content,pattern,target:variant):string;",
    u"function matchreplace(content,pattern,target:variant):string;",
    u"function gb2big(str:string=''):String",
    u"function big2gb(str:string=''):String",
    u"function full2half(str:string=''):String",
    u"function abspath(Url,Path:Variant):String",
    u"function readini(FilePath:string;Section:string;KeyName:string;Default:string=''):String",
    u"function saveini(FilePath:string;Section:string;KeyName:string;Value:string=''):String",
    u"function gettickcount:integer",
    u"function getguid:String",
    u"function getdirs(SourcePath: String):string;",
    u"function getfiles(SourcePath: String;ext:string='*'):variant",
    u"function selfile(const "
    u"StartDir,Fitter:string;Mulit:boolean=false;CheckFileExists:boolean=true):string",
    u"function seldir(const StartDir:string):string",
    u"function getfilesize(const FilePath:string):integer",
    u"function replacefilenamechars(const FileName:string):String",
    u"function isdir(DirPath:String;CreateDir:boolean=false):boolean;",
    u"function isfile(FilePath: String):boolean;",
    u"function fileexists(FilePath: String):boolean;",
    u"function copyfile(sourcePath, FilePath: String; FailIfExists:boolean=true):boolean;",
    u"function deletefile(FilePath: String):boolean;",
    u"function renamefile(OldFile: String;NewFile:string):boolean;",
    u"function deletedir(DirPath: String):boolean;",
    u"function renamedir(DirPath: String;NewPath: String):boolean;",
    u"function movedir(DirPath: String;NewPath: String):boolean;",
    u"function getfiletime(FilePath:string;TimeType:integer=1;timezone:integer=-8):integer",
    u"function getfiledir(FilePath: String):string",
    u"function getfilePath(FilePath: String):string",
    u"function getfileext(FilePath: String):string",
    u"function getfilename(FilePath: String):string",
    u"function expandfilename(FilePath: String):string",
    u"function getcookie(Url:string):string;",
    u"function TIMESTAMP(timezone:integer=-8):integer;",
    u"function savefile(SaveFile:string;Body:variant;append:boolean=false;Code:Integer=1):Boolean",
    u"function readfile(FilePath:string;Code:Integer=-1):String",
    u"function save(SaveFile,Body:string;Append:Boolean=false;Code:Integer=1):boolean;",
    u"function analyzetitle(html:variant):string;",
    u"function analyzecontent(content:String='';absurl:string='';indexpre:integer=-1;):string;",
    u"function run(FilePath:string;waitover:boolean=false;hiderun:boolean=true):boolean;",
    u"function isnumeric(source: string) : boolean;",
    u"function num2char(num:integer):string;",
    u"function char2num(source:string):integer;",
    u"function url2creg(url:string):string;",
    u"function url2reg(url:string):String;",
    u"function creg2reg(url:string):string;",
    u"function reg2creg(url:string):string;",
    u"function GetAppVar(name:string;def:variant=''):variant;",
    u"function SetAppVar(name:string;val:variant):variant;",
    u"function getimagetype(S:string):String;",
    u"function checkonline():boolean;",
    u"procedure intsort(var arr:array of integer);",
    u"function  inarray(avar:variant;arr:array of const):integer;",
    u"function  arrayadd(var arr:ArrayString;src:variant):integer;",
    u"procedure arraydel(var arr:ArrayString;index:integer);",
    u"procedure arraydelbyindex(var arr:ArrayString;IntArr:ArrayInteger);",
    u"procedure arraygetdulpicate(var arr:ArrayString;ignorecase:boolean=true);",
    u"function  arraysortbyreg(var arr:ArrayString;reg:string):Array of Integer",
    u"procedure arraysortbyindex(var arr:ArrayString;Indexs:array of integer)",
};

const OpMap& GeneralOps() {
  static const OpMap ops = [] {
    OpMap m;
    AddTextOps(m);
    AddEncodingOps(m);
    AddAddressOps(m);
    AddEncodedFileOps(m);
    AddScriptOps(m);
    AddSystemOps(m);
    AddTextFileOps(m);
    AddFileOps(m);
    AddFileNameOps(m);
    AddFolderOps(m);
    AddIniOps(m);
    AddProcessOps(m);
    return m;
  }();
  return ops;
}

const OpMap& ArrayOps() {
  static const OpMap ops = [] {
    OpMap m;
    AddArrayOps(m);
    return m;
  }();
  return ops;
}

}  // namespace

const std::vector<std::u16string_view>& FunctionDeclarations() {
  return kDeclarations;
}

void RegisterFunctionLibrary(Interpreter& unit) {
  unit.SetLanguage(u"js");
  unit.AddConstant(u"SplitStr", u"String", Value(u"||"));
  unit.AddConstant(u"UseRegStr", u"String", Value(u"(reg)"));
  unit.AddConstant(u"MAXINT", u"Integer", Value(int32_t{2147483647}));
  unit.AddType(u"ArrayString", u"array of string");
  unit.AddType(u"ArrayInteger", u"array of integer");
  Interpreter* home = &unit;
  // A name without an operation (selfile, seldir, free) keeps the default result 0.
  auto general = [home](HostCall& call) -> Value {
    const OpMap& ops = GeneralOps();
    auto it = ops.find(call.name);
    return it == ops.end() ? Value(0) : it->second(call, *home);
  };
  auto arrays = [home](HostCall& call) -> Value {
    const OpMap& ops = ArrayOps();
    auto it = ops.find(call.name);
    return it == ops.end() ? Value() : it->second(call, *home);
  };
  for (size_t i = 0; i < kDeclarations.size(); ++i) {
    if (i < kGeneralCount) {
      unit.AddFunction(kDeclarations[i], general);
    } else {
      unit.AddFunction(kDeclarations[i], arrays);
    }
  }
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
