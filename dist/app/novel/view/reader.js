// The reader: one chapter at a time, its place in the book remembered in the database.
'use strict';

function $(id) { return document.getElementById(id); }

var bookId = Novel.int(new URLSearchParams(location.search).get('book'));
var book = null;
var chapters = [];      // {id, seq, title, fetched}
var current = null;     // the chapter shown
var shownScript = '';   // the character set the shown text was converted to
var restoring = false;  // scrolling to the remembered place, not the reader's own scroll
var settings = {};

// ---------------------------------------------------------------- settings

var limits = { READER_FONT: [10, 48, 1], READER_LINE: [1, 3, 0.1], READER_WIDTH: [360, 1600, 40] };

function loadSettings() {
  Object.keys(Novel.settingDefaults).forEach(function (key) { settings[key] = Novel.setting(key); });
  applySettings();
}

function clamp(key, value) {
  var l = limits[key];
  var n = Number(value);
  if (!isFinite(n)) n = Number(Novel.settingDefaults[key]);
  return Math.round(Math.min(Math.max(n, l[0]), l[1]) * 10) / 10;
}

function applySettings() {
  var root = document.documentElement.style;
  root.setProperty('--font', clamp('READER_FONT', settings.READER_FONT) + 'px');
  root.setProperty('--line', String(clamp('READER_LINE', settings.READER_LINE)));
  root.setProperty('--width', clamp('READER_WIDTH', settings.READER_WIDTH) + 'px');
  var night = settings.READER_THEME === 'night';
  document.documentElement.classList.toggle('night', night);
  $('theme').querySelector('.label').textContent = night ? 'Day' : 'Night';
  $('theme').querySelector('.icon').textContent = night ? '☀' : '☾';
  $('script').value = settings.READER_SCRIPT;
}

function change(key, value) {
  var offset = scrollOffset();
  settings[key] = String(value);
  Novel.saveSetting(key, settings[key]);
  applySettings();
  scrollToOffset(offset);
}

function step(key, direction) {
  change(key, clamp(key, Number(settings[key]) + direction * limits[key][2]));
}

// ---------------------------------------------------------------- the book

function loadBook() {
  var found = Novel.rows('SELECT id, kind, title, author, new_chapters, read_chapter, read_offset' +
    ' FROM book WHERE id = ' + bookId, ['id', 'kind', 'title', 'author', 'new_chapters',
    'read_chapter', 'read_offset']);
  if (!found.length) return false;
  book = found[0];
  chapters = Novel.rows('SELECT id, seq, title, body IS NOT NULL AS fetched FROM chapter WHERE book = ' +
    bookId + ' ORDER BY seq', ['id', 'seq', 'title', 'fetched']);
  $('toc-title').textContent = book.title;
  $('toc-count').textContent = chapters.length + ' chapters';
  return true;
}

function chapterIndex(seq) {
  for (var i = 0; i < chapters.length; i++) if (chapters[i].seq === seq) return i;
  return -1;
}

// ---------------------------------------------------------------- showing a chapter

function showError(text) { $('reader-error').textContent = text || ''; }

function openChapter(seq, offset) {
  var index = chapterIndex(seq);
  if (index < 0) index = 0;
  if (!chapters.length) {
    $('chapter-title').textContent = book.title;
    showError('This book has no chapters yet.');
    return Promise.resolve(false);
  }
  saveNow();
  current = chapters[index];
  document.title = book.title + ' — ' + current.title;
  $('where').textContent = book.title + ' · ' + (index + 1) + ' / ' + chapters.length;
  $('prev').disabled = $('prev-end').disabled = index === 0;
  $('next').disabled = $('next-end').disabled = index === chapters.length - 1;
  markToc();
  showError('');
  var body = Novel.rows('SELECT body FROM chapter WHERE id = ' + Novel.int(current.id), ['body']);
  var text = body.length ? body[0].body : null;
  current.fetched = text !== null ? 1 : 0;
  var shown = current;
  return converted(current.title, text).then(function (parts) {
    if (shown !== current) return false;
    $('chapter-title').textContent = parts.title;
    renderText(parts.text);
    scrollToOffset(offset || 0);
    whenPicturesSettle(function () { if (shown === current && !userScrolled) scrollToOffset(offset || 0); });
    userScrolled = false;
    saveNow();
    return true;
  });
}

// Simplified or traditional display, converted by the host's tables.
function converted(title, text) {
  var wanted = settings.READER_SCRIPT;
  shownScript = wanted;
  if (wanted !== 'traditional' && wanted !== 'simplified')
    return Promise.resolve({ title: title, text: text });
  var separator = '\n\u2063\n';
  return runScript('convert', { to: wanted, text: title + separator + (text === null ? '' : text) })
    .then(function (answer) {
      if (answer.error || typeof answer.text !== 'string') {
        showError('The characters could not be converted: ' + (answer.error || 'no answer') + ' The text is shown as it is.');
        return { title: title, text: text };
      }
      var cut = answer.text.indexOf(separator);
      if (cut < 0) return { title: title, text: text };
      return { title: answer.text.slice(0, cut), text: text === null ? null : answer.text.slice(cut + separator.length) };
    });
}

var pictureLine = /^<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))[^>]*>$/i;

// Chapter bodies are text lines; a line that is only a picture marker shows the picture.
function renderText(text) {
  var box = $('text');
  box.textContent = '';
  if (text === null) {
    box.appendChild(el('p', { class: 'missing', text: book.kind === 'txt'
      ? 'This part of the file could not be read.'
      : 'This chapter has not been downloaded yet.' }));
    if (book.kind !== 'txt')
      box.appendChild(el('p', { class: 'missing' }, [el('button', { class: 'primary', text: 'Download it now', onclick: downloadCurrent })]));
    return;
  }
  String(text).split(/\r?\n/).forEach(function (line) {
    line = line.trim();
    if (!line) return;
    var picture = pictureLine.exec(line);
    if (picture) {
      var url = pictureUrl(picture[1] || picture[2] || picture[3] || '');
      if (url) box.appendChild(el('figure', {}, [el('img', { src: url, alt: '' })]));
      return;
    }
    var plain = /[<&]/.test(line) ? new DOMParser().parseFromString(line, 'text/html').body.textContent : line;
    if (plain.trim()) box.appendChild(el('p', { text: plain.trim() }));
  });
}

function pictureUrl(url) {
  url = url.replace(/&amp;/g, '&');
  if (/^bv:\/[^\s"'<>]*$/i.test(url)) return url;
  return safePictureUrl(url);
}

function whenPicturesSettle(then) {
  var pending = Array.prototype.filter.call($('text').querySelectorAll('img'), function (img) { return !img.complete; });
  if (!pending.length) return;
  var left = pending.length;
  pending.forEach(function (img) {
    var done = function () { if (--left === 0) then(); };
    img.addEventListener('load', done, { once: true });
    img.addEventListener('error', done, { once: true });
  });
}

function downloadCurrent() {
  var chapter = current;
  showError('');
  $('text').textContent = '';
  $('text').appendChild(el('p', { class: 'missing', text: 'Downloading…' }));
  return runScript('download', { book: bookId, chapters: chapter.id, parallel: 1 }).then(function (answer) {
    if (chapter !== current) return answer;
    if (answer.error || Number(answer.failed) > 0) {
      var why = answer.error || (answer.errors || []).join('; ') || 'the site did not answer';
      openChapter(chapter.seq).then(function () { showError('The chapter could not be downloaded: ' + why); });
      return answer;
    }
    openChapter(chapter.seq);
    return answer;
  });
}

// ---------------------------------------------------------------- the place in the book

var userScrolled = false;
var saveTimer = 0;

function maxScroll() {
  return Math.max(0, document.documentElement.scrollHeight - window.innerHeight);
}

function scrollOffset() {
  var max = maxScroll();
  return max > 0 ? Math.min(1, window.scrollY / max) : 0;
}

function scrollToOffset(offset) {
  restoring = true;
  window.scrollTo(0, Math.round(Math.min(Math.max(Number(offset) || 0, 0), 1) * maxScroll()));
  setTimeout(function () { restoring = false; }, 0);
}

function saveNow() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  if (!book || !current) return;
  var offset = Math.round(scrollOffset() * 10000) / 10000;
  var unread = Math.max(0, chapters.length - (chapterIndex(current.seq) + 1));
  Novel.execute('UPDATE book SET read_chapter = ' + Novel.int(current.seq) + ', read_offset = ' + offset +
    ', new_chapters = MIN(new_chapters, ' + unread + ') WHERE id = ' + bookId);
}

window.addEventListener('scroll', function () {
  if (!restoring) userScrolled = true;
  clearTimeout(saveTimer);
  saveTimer = setTimeout(saveNow, 300);
});
window.addEventListener('pagehide', saveNow);

// ---------------------------------------------------------------- moving

function go(delta) {
  if (!current) return Promise.resolve(false);
  var index = chapterIndex(current.seq) + delta;
  if (index < 0 || index >= chapters.length) return Promise.resolve(false);
  // Going back by paging lands at the end of the previous chapter.
  return openChapter(chapters[index].seq, delta < 0 && go.toEnd ? 1 : 0);
}

function pageStep() {
  var line = parseFloat(getComputedStyle($('text')).fontSize) * clamp('READER_LINE', settings.READER_LINE);
  return Math.max(window.innerHeight - $('tools').offsetHeight - line * 1.5, line);
}

function atEnd() { return window.scrollY >= maxScroll() - 2; }
function atTop() { return window.scrollY <= 2; }

function pageDown() {
  if (atEnd()) return go(1);
  window.scrollBy(0, pageStep());
  return Promise.resolve(true);
}

function pageUp() {
  if (atTop()) {
    go.toEnd = true;
    return go(-1).finally(function () { go.toEnd = false; });
  }
  window.scrollBy(0, -pageStep());
  return Promise.resolve(true);
}

function onKey(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.target && /^(INPUT|SELECT|TEXTAREA)$/.test(event.target.tagName)) return;
  var line = parseFloat(getComputedStyle($('text')).fontSize) * clamp('READER_LINE', settings.READER_LINE);
  var handled = true;
  switch (event.key) {
    case 'ArrowDown': window.scrollBy(0, line * 2); break;
    case 'ArrowUp': window.scrollBy(0, -line * 2); break;
    case 'ArrowRight': go(1); break;
    case 'ArrowLeft': go(-1); break;
    case 'PageDown': pageDown(); break;
    case 'PageUp': pageUp(); break;
    case ' ': if (event.shiftKey) pageUp(); else pageDown(); break;
    case 'Home': window.scrollTo(0, 0); break;
    case 'End': window.scrollTo(0, maxScroll()); break;
    case 'c': case 'C': toggleToc(); break;
    case 'n': case 'N': toggleTheme(); break;
    case 'Escape': if (!$('toc').hidden) toggleToc(); else handled = false; break;
    default: handled = false;
  }
  if (handled) event.preventDefault();
}

function toggleTheme() {
  change('READER_THEME', settings.READER_THEME === 'night' ? 'day' : 'night');
}

// ---------------------------------------------------------------- chapter list

function fillToc() {
  var list = $('toc-list');
  list.textContent = '';
  var missing = 0;
  chapters.forEach(function (chapter) {
    var absent = !chapter.fetched && book.kind !== 'txt';
    if (absent) missing++;
    // Chapters not downloaded yet can be picked for a download.
    var pick = absent ? el('input', { type: 'checkbox', 'data-id': chapter.id, title: 'Select for download',
      onclick: function (event) { event.stopPropagation(); countSelected(); } }) : null;
    list.appendChild(el('li', {
      'data-seq': chapter.seq, class: absent ? 'missing' : '', title: chapter.title,
      onclick: function () { toggleToc(); openChapter(chapter.seq, 0); }
    }, [pick, chapter.title]));
  });
  $('toc-download').hidden = missing === 0;
  countSelected();
  markToc();
}

function selectedChapters() {
  return Array.prototype.map.call($('toc-list').querySelectorAll('input:checked'), function (box) {
    return Novel.int(box.dataset.id);
  });
}

function countSelected() {
  var n = selectedChapters().length;
  $('download-selected').disabled = n === 0;
  $('download-selected').textContent = n ? 'Download ' + n + ' selected' : 'Download selected';
}

// Downloads chapters of this book (all missing ones when none are given) and shows the outcome.
function downloadChapters(ids) {
  var status = $('toc-status');
  status.textContent = 'Downloading…';
  var vars = { book: bookId, parallel: Novel.int(settings.PARALLEL) || 4 };
  if (ids && ids.length) vars.chapters = ids.join(',');
  return runScript('download', vars, {
    echo: function (line) {
      var progress = /^PROGRESS\s+(\d+)\s+(\d+)/.exec(line);
      if (progress) status.textContent = 'Downloading ' + progress[1] + ' / ' + progress[2] + '…';
    }
  }).then(function (answer) {
    if (answer.error) status.textContent = 'The download stopped: ' + answer.error;
    else if (Number(answer.failed) > 0)
      status.textContent = answer.failed + ' chapter(s) could not be downloaded: ' +
        ((answer.errors || []).slice(0, 2).join('; ') || 'the site did not answer') + '.';
    else status.textContent = (answer.done || 0) + ' chapter(s) downloaded.';
    var wasMissing = current && !current.fetched;
    loadBook();
    fillToc();
    if (wasMissing) {
      var now = chapters[chapterIndex(current.seq)];
      if (now && now.fetched) openChapter(now.seq, 0);
    }
    return answer;
  });
}

function markToc() {
  Array.prototype.forEach.call($('toc-list').children, function (item) {
    item.classList.toggle('current', current && Number(item.dataset.seq) === current.seq);
  });
}

function toggleToc() {
  var toc = $('toc');
  toc.hidden = !toc.hidden;
  var here = toc.querySelector('.current');
  if (!toc.hidden && here) here.scrollIntoView({ block: 'center' });
}

// ---------------------------------------------------------------- start

// What tests and the window read back: where the reader is.
function readerState() {
  return {
    book: bookId, seq: current ? current.seq : 0, title: $('chapter-title').textContent,
    offset: Math.round(scrollOffset() * 1000) / 1000, scrollY: Math.round(window.scrollY),
    maxScroll: maxScroll(), theme: settings.READER_THEME, font: getComputedStyle($('text')).fontSize,
    paragraphs: $('text').querySelectorAll('p').length, pictures: $('text').querySelectorAll('img').length,
    first: ($('text').querySelector('p') || {}).textContent || '', error: $('reader-error').textContent,
    background: getComputedStyle(document.body).backgroundColor
  };
}

var ready = (function start() {
  loadSettings();
  $('back').addEventListener('click', function () { saveNow(); location.href = 'library.htm'; });
  $('toc-button').addEventListener('click', toggleToc);
  $('prev').addEventListener('click', function () { go(-1); });
  $('next').addEventListener('click', function () { go(1); });
  $('prev-end').addEventListener('click', function () { go(-1); });
  $('next-end').addEventListener('click', function () { go(1); });
  $('font-down').addEventListener('click', function () { step('READER_FONT', -1); });
  $('font-up').addEventListener('click', function () { step('READER_FONT', 1); });
  $('line-down').addEventListener('click', function () { step('READER_LINE', -1); });
  $('line-up').addEventListener('click', function () { step('READER_LINE', 1); });
  $('width-down').addEventListener('click', function () { step('READER_WIDTH', -1); });
  $('width-up').addEventListener('click', function () { step('READER_WIDTH', 1); });
  $('theme').addEventListener('click', toggleTheme);
  $('download-selected').addEventListener('click', function () { downloadChapters(selectedChapters()); });
  $('download-missing').addEventListener('click', function () { downloadChapters([]); });
  $('script').addEventListener('change', function () {
    change('READER_SCRIPT', $('script').value);
    if (current) openChapter(current.seq, scrollOffset());
  });
  document.addEventListener('keydown', onKey);
  host.call('top', "markView('reader')");
  if (!loadBook()) {
    $('chapter-title').textContent = 'Book not found';
    showError('This book is not in the library (it may have been removed).');
    return Promise.resolve(false);
  }
  fillToc();
  return openChapter(book.read_chapter || (chapters.length ? chapters[0].seq : 0),
    book.read_chapter ? book.read_offset : 0);
})();
