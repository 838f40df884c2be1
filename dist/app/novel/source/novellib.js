#language js
// Shared by the novel app's scripts: the database, site rules, fetching with retries, pictures
// as data: URLs and the JSON answer in _return.

var _return = '';
var rule = null;  // the site rule in use: a TInfo its file fills (see docs/site-rules.md)
var TRIES = 3;

// ---------------------------------------------------------------- answers

function jsonText(value) {
  var s = '' + value;
  s = s.replaceAll('\\', '\\\\').replaceAll('"', '\\"');
  s = s.replaceAll('\r', '\\r').replaceAll('\n', '\\n').replaceAll('\t', '\\t');
  return '"' + s + '"';
}

// Ends the script with {"error": text}: the page shows the words as they are.
function fail(words) {
  _return = '{"error":' + jsonText(words) + '}';
  echo('ERROR ' + words);
  sql_close();
  stop();
}

// ---------------------------------------------------------------- database

function openLibrary() {
  isdir(_path('data'), true);
  if (sql_connect(_path('data/novel.db')) < 0) fail('The library database cannot be opened.');
  sql_execute('PRAGMA foreign_keys = ON');
  sql_execute(_path('source/schema.sql'));
  if (!sql_tableexists('chapter')) fail('The library database cannot be set up: ' + sql_last_error);
}

// The first column of the first row of a query, '' when there is none.
function sqlValue(statement) {
  sql_query(statement);
  if (sql_eof()) return '';
  return sql_field(0);
}

function needNumber(name, value) {
  if (!isnumeric(value) || value * 1 <= 0) fail('No ' + name + ' was given (' + name + '=NUMBER).');
  return value * 1;
}

function now() {
  return TIMESTAMP(0);
}

// ---------------------------------------------------------------- site rules

function hostOf(url) {
  var host = getdomain(url, true);
  var colon = host.indexOf(':');
  return colon >= 0 ? host.substring(0, colon) : host;
}

// Fills `rule` from a rule file of sources/sites; false when the file has an error.
function readRule(name) {
  rule = new TInfo();
  var text = readfile(_path('source/sites/' + name + '.dst'));
  if (text == '') return false;
  var problem = eval(text);
  if (problem != '') {
    echo('ERROR the site rule ' + name + ' has an error: ' + problem);
    return false;
  }
  if (name == 'auto') rule['name'] = '';
  else rule['name'] = name;
  return true;
}

// The rule of the site an address belongs to, else the generic rule.
function ruleFor(url) {
  var host = hostOf(url);
  var files = split(getfiles(_path('source/sites'), '*.dst'), '||');
  for (var f of files) {
    var name = f.substring(0, f.length - 4);
    if (name == '' || name == 'auto') continue;
    if (!readRule(name)) continue;
    for (var d of split(rule['domain'], '||')) {
      d = d.trim().toLowerCase();
      if (d != '' && (host == d || host.endsWith('.' + d))) return rule;
    }
  }
  if (!readRule('auto')) fail('The generic site rule (sites/auto.dst) is missing or broken.');
  return rule;
}

// The rule a stored book was added with.
function ruleNamed(name) {
  if (name == '') name = 'auto';
  if (!readRule(name)) fail('The site rule "' + name + '" is missing or has an error.');
  return rule;
}

function charsetOf() {
  return rule['charset'] == '' ? 'CHECK' : rule['charset'];
}

// ---------------------------------------------------------------- fetching

var lastProblem = '';

// A page's text, tried up to TRIES times; '' with lastProblem set when it never came.
function fetch(url, charset) {
  for (var attempt = 1; attempt <= TRIES; attempt++) {
    var page = httpget(url, charset);
    var code = _Get.ResponseCode;
    if (code == 200 && page != '') return page;
    if (code <= 0) lastProblem = 'The site cannot be reached (' + _Get.LastError + '): ' + url;
    else lastProblem = 'The site answered ' + code + ' for ' + url;
    // Pages that do not exist will not appear by asking again.
    if (code == 404 || code == 410) return '';
    if (attempt < TRIES) sleep(300 * attempt);
  }
  return '';
}

// A picture as a data: URL ('' when it cannot be fetched), for offline reading and export.
function pictureData(url) {
  if (url == '') return '';
  var file = _path('data/tmp/' + md5(url + _ThreadName) + '.pic');
  isdir(_path('data/tmp'), true);
  var data = '';
  for (var attempt = 1; attempt <= TRIES && data == ''; attempt++) {
    deletefile(file);
    if (httpdownload(url, file, false) > 0 && _Get.ResponseCode == 200) data = base64encodefile(file);
  }
  deletefile(file);
  if (data == '') return '';
  var kind = 'image/jpeg';
  if (data.startsWith('iVBOR')) kind = 'image/png';
  else if (data.startsWith('R0lG')) kind = 'image/gif';
  else if (data.startsWith('UklG')) kind = 'image/webp';
  return 'data:' + kind + ';base64,' + data;
}

// A regular expression's first group in a page, made absolute; '' when the expression is empty or
// finds nothing.
function linkBy(expression, html, url) {
  if (expression == '') return '';
  var found = regmatch(html, expression, 1);
  return found == '' ? '' : abspath(url, found);
}

// ---------------------------------------------------------------- book pages

var bookTitle = '';
var bookAuthor = '';
var bookCover = '';
var chapterUrls = [];
var chapterTitles = [];

// Reads a contents page (and the pages it continues on) by the rule in `rule`: fills bookTitle,
// bookAuthor, bookCover (the picture's address), chapterUrls and chapterTitles. '' when it
// worked, else what went wrong in plain words.
function readContents(url) {
  chapterUrls = [];
  chapterTitles = [];
  var page = fetch(url, charsetOf());
  if (page == '') return lastProblem;
  bookTitle = MatchTitle(page, rule['title']).trim();
  bookAuthor = MatchAuthor(page, rule['author']).trim();
  bookCover = linkBy(rule['cover'], page, url);
  if (bookCover == '') bookCover = MatchImg(page, url, 'cover||fengmian');
  var seen = [url];
  var here = url;
  for (var pages = 0; pages < 200 && page != ''; pages++) {
    var next = '';
    if (rule['chapters'] == '') {
      var titles = [];
      var urls = FindChapterList(page, here, titles, next);
      for (var i = 0; i < urls.length; i++) addChapter(urls[i], titles[i]);
    } else {
      var a = []; var t = []; var v = [];
      var n = MatchChapters(a, t, v, page, here, rule['chapters']);
      for (var k = 0; k < n; k++) addChapter(a[k], t[k]);
      next = linkBy(rule['listnext'], page, here);
    }
    if (next == '' || seen.includes(next)) break;
    seen.push(next);
    here = next;
    page = fetch(next, charsetOf());
  }
  if (bookTitle == '') bookTitle = analyzetitle(page);
  if (chapterUrls.length == 0)
    return 'No chapters were found on ' + url + '. The page may have changed, or the site rule "' +
           (rule['name'] == '' ? 'auto' : rule['name']) + '" no longer fits it.';
  return '';
}

function addChapter(url, title) {
  if (chapterUrls.includes(url)) return;
  chapterUrls.push(url);
  chapterTitles.push(('' + title).trim());
}

// A chapter's text with its later parts; pictures as <img src="data:..."> lines. '' with
// lastProblem set when a part could not be fetched or held no text.
function readChapter(url) {
  var text = '';
  var here = url;
  var seen = [url];
  for (var part = 0; part < 20; part++) {
    var page = fetch(here, charsetOf());
    if (page == '') return '';
    var next = '';
    var piece = '';
    if (rule['content'] == '') {
      piece = FindChapterText(page, here, next);
    } else {
      piece = MatchChapterContent(page, here, rule['content']);
      next = linkBy(rule['contentnext'], page, here);
    }
    text += piece + '\r\n';
    if (next == '' || seen.includes(next)) break;
    seen.push(next);
    here = next;
  }
  var lines = [];
  for (var line of text.replaceAll('\r\n', '\n').split('\n')) {
    line = line.trim();
    if (line == '') continue;
    if (line.startsWith('[img=')) {
      var address = getmidstr(line, ']', '[/img]');
      var data = pictureData(address);
      line = '<img src="' + (data == '' ? address : data) + '">';
    }
    lines.push(line);
  }
  if (lines.length == 0) {
    lastProblem = 'No chapter text was found on ' + url + '.';
    return '';
  }
  return lines.join('\r\n');
}
