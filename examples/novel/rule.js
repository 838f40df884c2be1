#language js
// A site rule: fetches a book's contents page, finds its chapters, lets child scripts fetch the
// chapters in parallel (chapters.js), and packs the chapter files into a ZIP.
//
//   brivet-run examples/novel/rule.js book=URL out=FOLDER [workers=4] [charset=CHECK]
//
// book: the contents page; out: where chapters/, log.txt and book.zip are written; charset:
// GBK, UTF-8, BIG5 or CHECK (read it from the page). A site that sends its visitors through a
// login redirect first works too: the cookies gathered on the way go with every chapter request.
var book = _Request['book'];
var out = _Request['out'];
var charset = _Request['charset'];
if (charset == '') charset = 'CHECK';
var workers = _Request['workers'];
if (workers == '') workers = 4;
workers = workers * 1;
if (book == '' || out == '') stop('usage: rule.js book=URL out=FOLDER [workers=N] [charset=NAME]');

var log = out + '/log.txt';
function note(text) {
  lg(text);
  savefile(log, text + '\r\n', true);
}

var contents = httpget(book, charset);
if (_Get.ResponseCode != 200 || contents == '') stop('no contents page: ' + book + ' (' + _Get.ResponseCode + ')');
// After redirects _Get.URL is where the page really is: links are relative to it.
var here = _Get.URL;
var cookie = _Get.Cookie;

var urls = [];
var titles = [];
var vips = [];
var count = MatchChapters(urls, titles, vips, contents, here, '');
isdir(out + '/chapters', true);
note('book: ' + MatchTitle(contents) + ', ' + count + ' chapters, ' + workers + ' workers');

// Chapter i goes to worker i mod workers; each worker gets its lists joined by "||".
var finished = 0;
function workerOver(id) {
  finished = finished + 1;
}
var rules = getfiledir(_ScriptPath);
for (var w = 0; w < workers; w++) {
  var jobUrls = '';
  var jobTitles = '';
  var jobNumbers = '';
  for (var i = w; i < count; i = i + workers) {
    var number = (i < 9 ? '00' : (i < 99 ? '0' : '')) + (i + 1);
    var sep = jobUrls == '' ? '' : '||';
    jobUrls = jobUrls + sep + urls[i];
    jobTitles = jobTitles + sep + titles[i];
    jobNumbers = jobNumbers + sep + number;
  }
  if (jobUrls == '') continue;
  var worker = runthread(rules + '/chapters.js', 'worker' + (w + 1), '', 'workerOver', false);
  worker.Vars['jobUrls'] = jobUrls;
  worker.Vars['jobTitles'] = jobTitles;
  worker.Vars['jobNumbers'] = jobNumbers;
  worker.Vars['jobCookie'] = cookie;
  worker.Vars['jobCharset'] = charset;
  worker.Vars['jobFolder'] = out;
  worker.Start();
}
waitthread();

var zip = out + '/book.zip';
deletefile(zip);
zipadddir(zip, out + '/chapters', '*.txt', false, '/', false);
note(finished + ' workers done, ' + count + ' chapters packed into ' + zip);
echo('done: ' + zip);
