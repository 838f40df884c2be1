#language js
// One worker of rule.js: fetches the chapters it was given, cleans their text and writes one
// file per chapter. rule.js sets jobUrls, jobTitles and jobNumbers (lists joined by "||"),
// jobCookie, jobCharset and jobFolder before it starts the worker.
var urls = split(jobUrls, '||');
var titles = split(jobTitles, '||');
var numbers = split(jobNumbers, '||');
if (jobCookie != '') _Get.Cookie = jobCookie;
for (var i = 0; i < urls.length; i++) {
  var page = httpget(urls[i], jobCharset);
  if (_Get.ResponseCode != 200) {
    lg(_ThreadName + ': ' + numbers[i] + ' failed (' + _Get.ResponseCode + ')');
    continue;
  }
  var text = html2txt(getmidstr(page, '<div id="content">', '</div>'));
  savefile(jobFolder + '/chapters/' + numbers[i] + '.txt', titles[i] + '\r\n\r\n' + text, false, 3);
  savefile(jobFolder + '/log.txt', _ThreadName + ' ' + numbers[i] + ' ' + urls[i] + '\r\n', true);
  lg(_ThreadName + ': ' + numbers[i] + ' ' + titles[i]);
}
