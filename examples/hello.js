#language js
// Cuts a title and the chapter links out of a page with the pattern language.
var page = '<html><title>My Book-Site</title><ul><li><a href="1.html">Chapter 1</a></li>' +
    '<li><a href="2.html">Chapter 2</a></li></ul></html>';
echo('title: ' + match(page, '<title>(*)-'));
var links = match(page, 'href="(*)">(*)</a>[*]href="(*)">(*)</a>', ' | ');
echo('links: ' + links);
echo('hello, ' + who);
