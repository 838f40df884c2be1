// The handlers of the general function table (library/function_library.cpp), one group per
// file. The table keeps the functions' registration order, which mixes the groups, so its rows
// name handlers from all of these files.
#pragma once

#include "engine/host.h"
#include "engine/interpreter.h"

namespace bv::library {

using script::HostCall;
using script::Interpreter;
using script::Value;

// Each handler receives the global unit the library was registered on (where app variables
// live).

// address_ops.cpp
Value GetDomain(HostCall& call, Interpreter& unit);
Value IsUrl(HostCall& call, Interpreter& unit);
Value AbsPath(HostCall& call, Interpreter& unit);
// Url2CReg, Url2Reg, CReg2Reg and Reg2CReg convert among an address, its url2creg pattern and the
// regular-expression form. Reg2CReg turns a url2reg expression back into the url2creg form.
Value Url2CReg(HostCall& call, Interpreter& unit);
Value Url2Reg(HostCall& call, Interpreter& unit);
Value CReg2Reg(HostCall& call, Interpreter& unit);
Value Reg2CReg(HostCall& call, Interpreter& unit);

// encoded_file_ops.cpp
Value Base64DecodeToFile(HostCall& call, Interpreter& unit);
// Per the table, false means compression failed and the plain text was written instead, so a false
// result still leaves a file behind.
Value GzSaveFile(HostCall& call, Interpreter& unit);
Value GzReadFile(HostCall& call, Interpreter& unit);
Value GzBase64DecodeToFile(HostCall& call, Interpreter& unit);
Value Base64EncodeFile(HostCall& call, Interpreter& unit);
// Answers the number of bytes written, or -1 on failure. Base64DecodeToFile, which does the same
// job, answers true or false instead.
Value Base64DecodeFile(HostCall& call, Interpreter& unit);
Value Md5File(HostCall& call, Interpreter& unit);
Value GetImageType(HostCall& call, Interpreter& unit);

// encoding_ops.cpp
Value UrlEncode(HostCall& call, Interpreter& unit);
Value UrlDecode(HostCall& call, Interpreter& unit);
Value Base64Encode(HostCall& call, Interpreter& unit);
Value Base64Decode(HostCall& call, Interpreter& unit);
// Encrypt XORs the text with the key and then applies Base64; Decrypt reverses this only when
// given the same key.
Value Encrypt(HostCall& call, Interpreter& unit);
Value Decrypt(HostCall& call, Interpreter& unit);
Value Escape(HostCall& call, Interpreter& unit);
Value Unescape(HostCall& call, Interpreter& unit);
Value GzDecode(HostCall& call, Interpreter& unit);
Value GzEncode(HostCall& call, Interpreter& unit);
Value GzBase64Encode(HostCall& call, Interpreter& unit);
Value GzBase64Decode(HostCall& call, Interpreter& unit);
Value Md5(HostCall& call, Interpreter& unit);
Value Utf8Decode(HostCall& call, Interpreter& unit);
Value Utf8Encode(HostCall& call, Interpreter& unit);

// file_name_ops.cpp
Value GetFileDir(HostCall& call, Interpreter& unit);
Value GetFileExt(HostCall& call, Interpreter& unit);
Value GetFileName(HostCall& call, Interpreter& unit);
Value ExpandFileNameOp(HostCall& call, Interpreter& unit);
Value ReplaceFileNameChars(HostCall& call, Interpreter& unit);

// file_ops.cpp
Value IsFile(HostCall& call, Interpreter& unit);
// The result is -1 when there is no file, so a result of 0 means an empty file.
Value GetFileSize(HostCall& call, Interpreter& unit);
Value CopyFile(HostCall& call, Interpreter& unit);
Value DeleteFile(HostCall& call, Interpreter& unit);
Value RenameFile(HostCall& call, Interpreter& unit);
// TimeType picks creation (0), change (1) or access (2) time and defaults to 1. The timezone
// argument defaults to -8, as Timestamp's does.
Value GetFileTime(HostCall& call, Interpreter& unit);

// folder_ops.cpp
Value GetDirs(HostCall& call, Interpreter& unit);
Value GetFiles(HostCall& call, Interpreter& unit);
Value IsDir(HostCall& call, Interpreter& unit);
// Moves the folder to the user's trash, and deletes it outright only where there is no trash.
Value DeleteDir(HostCall& call, Interpreter& unit);
// Serves both renamedir and movedir.
Value MoveDir(HostCall& call, Interpreter& unit);

// ini_ops.cpp
Value ReadIni(HostCall& call, Interpreter& unit);
Value SaveIni(HostCall& call, Interpreter& unit);

// process_ops.cpp
Value Run(HostCall& call, Interpreter& unit);

// script_ops.cpp
Value Eval(HostCall& call, Interpreter& unit);
Value FunExists(HostCall& call, Interpreter& unit);
// Serves funcall and call. It passes up to seven var arguments and writes each back to the
// caller's variable.
Value FunCall(HostCall& call, Interpreter& unit);
Value IsSet(HostCall& call, Interpreter& unit);
Value IsNull(HostCall& call, Interpreter& unit);
Value CreateObject(HostCall& call, Interpreter& unit);
// SetAppVar and GetAppVar work on the unit argument, the global unit shared by every script.
Value SetAppVar(HostCall& call, Interpreter& unit);
Value GetAppVar(HostCall& call, Interpreter& unit);

// system_ops.cpp
Value GetLastError(HostCall& call, Interpreter& unit);
// rand(n) gives 0..n-1, and rand(low, high) gives low..low+high-1, so high is a count: rand(5, 3)
// gives 5, 6 or 7. A one-argument call passes the declared default -1 as high.
Value Rand(HostCall& call, Interpreter& unit);
Value GetTickCount(HostCall& call, Interpreter& unit);
Value GetGuid(HostCall& call, Interpreter& unit);
Value Timestamp(HostCall& call, Interpreter& unit);
Value GetCookie(HostCall& call, Interpreter& unit);
Value CheckOnline(HostCall& call, Interpreter& unit);

// text_file_ops.cpp
Value ReadFile(HostCall& call, Interpreter& unit);
// Serves savefile and save. Code 0 is UTF-8, 1 is the system code page (the default), and 2 is
// UTF-16.
Value SaveFile(HostCall& call, Interpreter& unit);

// text_ops.cpp
Value Split(HostCall& call, Interpreter& unit);
Value Explode(HostCall& call, Interpreter& unit);
// Serves implode and join.
Value Implode(HostCall& call, Interpreter& unit);
Value Replace(HostCall& call, Interpreter& unit);
// Serves posex and instr; positions are 1-based, and the result is 0 when the substring is absent.
Value PosEx(HostCall& call, Interpreter& unit);
Value SqlQuot(HostCall& call, Interpreter& unit);
Value ByteLength(HostCall& call, Interpreter& unit);
// The result is the length minus 1, so an empty array gives -1 while Low gives 0.
Value High(HostCall& call, Interpreter& unit);
Value Low(HostCall& call, Interpreter& unit);
Value GetPyOp(HostCall& call, Interpreter& unit);
Value StrToIntDef(HostCall& call, Interpreter& unit);
Value IsNumeric(HostCall& call, Interpreter& unit);
Value AnsiStringOp(HostCall& call, Interpreter& unit);
Value GetMidStr(HostCall& call, Interpreter& unit);
Value CutStr(HostCall& call, Interpreter& unit);
Value Match(HostCall& call, Interpreter& unit);
Value MatchContent(HostCall& call, Interpreter& unit);
// Serves replacecontent and matchreplace.
Value ReplaceContent(HostCall& call, Interpreter& unit);
Value Gb2Big(HostCall& call, Interpreter& unit);
Value Big2Gb(HostCall& call, Interpreter& unit);
Value Full2Half(HostCall& call, Interpreter& unit);
Value Num2Char(HostCall& call, Interpreter& unit);
Value Char2Num(HostCall& call, Interpreter& unit);
Value AnalyzeTitle(HostCall& call, Interpreter& unit);
Value AnalyzeContent(HostCall& call, Interpreter& unit);

}  // namespace bv::library
