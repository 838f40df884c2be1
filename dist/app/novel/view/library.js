// The library page: the stored books, adding one by address or by search, downloads, update
// checks, local TXT files and the settings.
'use strict';

var books = [];
var downloads = {};       // book id -> {done, total, speed, call}
var confirmingRemove = 0; // the book whose removal waits for a second click

function $(id) { return document.getElementById(id); }
function setText(id, text) { $(id).textContent = text || ''; }

// ---------------------------------------------------------------- views

function showView(view) {
  if (view === 'txt') { openTxt(); view = 'library'; }
  if (!$('view-' + view)) view = 'library';
  Array.prototype.forEach.call(document.querySelectorAll('.view'), function (section) {
    section.hidden = section.id !== 'view-' + view;
  });
  if (location.hash !== '#' + view) history.replaceState(null, '', '#' + view);
  if (view === 'library') loadBooks();
  if (view === 'settings') fillSettings();
  if (view === 'add') $('add-url').focus();
  if (view === 'search') $('search-word').focus();
  host.call('top', "markView('" + view + "')");
  return view;
}

// ---------------------------------------------------------------- the books

var bookColumns = ['id', 'kind', 'title', 'author', 'site', 'url', 'cover', 'added', 'checked',
  'new_chapters', 'read_chapter', 'read_offset', 'chapters', 'fetched'];

function loadBooks() {
  books = Novel.rows(
    'SELECT b.*, (SELECT count(*) FROM chapter c WHERE c.book = b.id) AS chapters,' +
    ' (SELECT count(*) FROM chapter c WHERE c.book = b.id AND c.body IS NOT NULL) AS fetched' +
    ' FROM book b', bookColumns);
  renderBooks();
  return books.length;
}

function readFraction(book) {
  if (!book.chapters || !book.read_chapter) return 0;
  var done = (book.read_chapter - 1 + Math.min(Math.max(Number(book.read_offset) || 0, 0), 1));
  return Math.min(done / book.chapters, 1);
}

function matchesShow(book, show) {
  switch (show) {
    case 'new': return book.new_chapters > 0;
    case 'unread': return !book.read_chapter;
    case 'reading': return book.read_chapter > 0;
    case 'missing': return book.fetched < book.chapters;
    case 'txt': return book.kind === 'txt';
    default: return true;
  }
}

function compareBooks(order) {
  var text = function (key) {
    return function (a, b) { return String(a[key]).localeCompare(String(b[key]), 'zh'); };
  };
  switch (order) {
    case 'title': return text('title');
    case 'author': return function (a, b) { return text('author')(a, b) || text('title')(a, b); };
    case 'progress': return function (a, b) { return readFraction(b) - readFraction(a); };
    case 'new': return function (a, b) { return b.new_chapters - a.new_chapters || b.added - a.added; };
    default: return function (a, b) { return b.added - a.added || b.id - a.id; };
  }
}

function visibleBooks() {
  var words = $('filter').value.trim().toLowerCase();
  var show = $('show').value;
  return books.filter(function (book) {
    var haystack = (book.title + ' ' + book.author + ' ' + book.site).toLowerCase();
    return matchesShow(book, show) && (!words || haystack.indexOf(words) >= 0);
  }).sort(compareBooks($('sort').value));
}

function renderBooks() {
  var list = $('books');
  list.textContent = '';
  var shown = visibleBooks();
  shown.forEach(function (book) { list.appendChild(bookCard(book)); });
  $('empty').hidden = books.length > 0;
  if (books.length && !shown.length)
    list.appendChild(el('p', { class: 'muted', text: 'No book matches the filter.' }));
}

function bookCard(book) {
  var fraction = readFraction(book);
  var progressText = !book.read_chapter ? 'Not started'
    : 'Chapter ' + book.read_chapter + ' of ' + book.chapters + ' · ' + Math.round(fraction * 100) + '%';
  var where = book.kind === 'txt' ? 'Local TXT' : (book.site || '');
  var title = el('div', { class: 'title', title: book.title, onclick: function () { openReader(book.id); } },
    [book.title, book.new_chapters > 0 ? el('span', { class: 'badge', text: book.new_chapters + ' new' }) : null]);
  var info = el('div', { class: 'info' }, [
    title,
    el('div', { class: 'meta', text: [book.author || 'Unknown author', where].filter(Boolean).join(' · ') }),
    el('div', { class: 'meta', text: book.chapters + ' chapters' +
      (book.kind === 'txt' ? '' : ' · ' + book.fetched + ' downloaded') }),
    el('div', { class: 'progress' }, [el('div', { class: 'bar' }, [el('div', { style: 'width:' + (fraction * 100) + '%' })]),
      el('span', { text: progressText })]),
    downloadLine(book),
    el('div', { class: 'actions' }, bookActions(book))
  ]);
  return el('div', { class: 'book', 'data-id': book.id }, [coverNode(book), info]);
}

function downloadLine(book) {
  var d = downloads[book.id];
  if (!d) return null;
  var part = d.total ? d.done / d.total : 0;
  return el('div', { class: 'progress download' }, [
    el('div', { class: 'bar' }, [el('div', { style: 'width:' + (part * 100) + '%' })]),
    el('span', { class: 'download-text', text: 'Downloading ' + d.done + ' / ' + (d.total || '?') + (d.speed ? ' · ' + d.speed : '') })
  ]);
}

function bookActions(book) {
  if (confirmingRemove === book.id) {
    return [el('span', { class: 'confirm', text: 'Remove this book and its chapters?' }),
      el('button', { class: 'danger', text: 'Yes, remove', onclick: function () { removeBook(book); } }),
      el('button', { text: 'Keep', onclick: function () { confirmingRemove = 0; renderBooks(); } })];
  }
  var actions = [el('button', { class: 'primary', text: book.read_chapter ? 'Continue' : 'Read',
    onclick: function () { openReader(book.id); } })];
  if (book.kind !== 'txt') {
    if (downloads[book.id]) {
      actions.push(el('button', { text: 'Stop', onclick: function () { stopScript(downloads[book.id].call); } }));
    } else if (book.fetched < book.chapters) {
      actions.push(el('button', { text: 'Download ' + (book.chapters - book.fetched),
        onclick: function () { downloadBook(book.id); } }));
    }
  }
  if (book.fetched > 0 || book.kind === 'txt') {
    actions.push(el('button', { text: 'EPUB', title: 'Save the downloaded chapters as an EPUB book',
      onclick: function () { exportBook(book, 'epub'); } }));
    actions.push(el('button', { text: 'TXT', title: 'Save the downloaded chapters as one text file',
      onclick: function () { exportBook(book, 'txt'); } }));
  }
  actions.push(el('button', { class: 'danger', text: 'Remove',
    onclick: function () { confirmingRemove = book.id; renderBooks(); } }));
  return actions;
}

function openReader(id) {
  location.href = 'reader.htm?book=' + Novel.int(id);
}

function showLibraryError(text) { setText('library-error', text); }
function showLibraryNote(text) { setText('library-note', text); }

function removeBook(book) {
  confirmingRemove = 0;
  return runScript('remove', { book: book.id }).then(function (answer) {
    if (answer.error) showLibraryError('Could not remove “' + book.title + '”: ' + answer.error);
    else showLibraryNote('Removed “' + book.title + '”.');
    loadBooks();
    return answer;
  });
}

function exportBook(book, format) {
  showLibraryError('');
  showLibraryNote('Saving “' + book.title + '” as ' + format.toUpperCase() + '…');
  return runScript('export', { book: book.id, format: format }).then(function (answer) {
    showLibraryNote('');
    if (answer.error) showLibraryError('“' + book.title + '” could not be saved: ' + answer.error);
    else showLibraryNote('Saved “' + book.title + '” as ' + answer.path);
    return answer;
  });
}

// ---------------------------------------------------------------- downloads and updates

function downloadBook(id, chapters) {
  id = Novel.int(id);
  if (downloads[id]) return Promise.resolve({ error: 'already downloading' });
  var book = books.find(function (b) { return b.id === id; }) || { title: 'the book' };
  var d = downloads[id] = { done: 0, total: 0, speed: '', call: {} };
  d.call.echo = function (line) {
    var progress = /^PROGRESS\s+(\d+)\s+(\d+)/.exec(line);
    if (!progress) return;
    d.done = Number(progress[1]);
    d.total = Number(progress[2]);
    updateDownloadLine(id);
  };
  d.call.speed = function (speed) { d.speed = speed; updateDownloadLine(id); };
  var vars = { book: id, parallel: Novel.int(Novel.setting('PARALLEL')) || 4 };
  if (chapters) vars.chapters = chapters;
  renderBooks();
  return runScript('download', vars, d.call).then(function (answer) {
    delete downloads[id];
    if (answer.error) {
      showLibraryError('Downloading “' + book.title + '” stopped: ' + answer.error +
        (answer.stopped ? '' : ' What was already downloaded is kept.'));
    } else if (Number(answer.failed) > 0) {
      var why = (answer.errors || []).slice(0, 2).join('; ');
      showLibraryError(answer.failed + ' chapter(s) of “' + book.title + '” could not be downloaded' +
        (why ? ': ' + why : '.') + ' Try again later: finished chapters are kept.');
    } else {
      showLibraryNote('“' + book.title + '”: ' + (answer.done || 0) + ' chapter(s) downloaded.');
    }
    loadBooks();
    return answer;
  });
}

function updateDownloadLine(id) {
  var card = document.querySelector('.book[data-id="' + id + '"]');
  var d = downloads[id];
  if (!card || !d) return;
  var line = card.querySelector('.download');
  var fresh = downloadLine({ id: id });
  if (line) line.replaceWith(fresh);
}

function checkUpdates() {
  $('check').disabled = true;
  showLibraryError('');
  showLibraryNote('Checking every book for new chapters…');
  return runScript('update', {}).then(function (answer) {
    $('check').disabled = false;
    if (answer.error) {
      showLibraryNote('');
      showLibraryError('The check for new chapters failed: ' + answer.error);
    } else {
      var list = Array.isArray(answer) ? answer : [];
      var found = list.filter(function (b) { return Number(b.new) > 0; });
      var total = found.reduce(function (sum, b) { return sum + Number(b.new); }, 0);
      showLibraryNote(found.length ? total + ' new chapter(s) in ' + found.length + ' book(s).'
        : 'No new chapters.');
    }
    loadBooks();
    return answer;
  });
}

// ---------------------------------------------------------------- add a book

var probed = null;

function lookUp(event) {
  if (event) event.preventDefault();
  var url = $('add-url').value.trim();
  setText('add-error', '');
  $('add-preview').textContent = '';
  probed = null;
  if (!/^https?:\/\/[^\s]+$/i.test(url)) {
    setText('add-error', 'Give the address of the book’s contents page, beginning with http:// or https://.');
    return Promise.resolve(null);
  }
  setText('add-status', 'Reading the contents page…');
  return runScript('probe', { url: url }).then(function (answer) {
    setText('add-status', '');
    if (answer.error) { setText('add-error', answer.error); return answer; }
    probed = answer;
    probed.url = url;
    renderPreview(answer);
    return answer;
  });
}

function renderPreview(book) {
  var chapters = Array.isArray(book.chapters) ? book.chapters : [];
  var sample = chapters.length > 8 ? chapters.slice(0, 5).concat([null], chapters.slice(-2)) : chapters;
  var list = el('ol', {}, sample.map(function (c) {
    return c ? el('li', { text: c.title }) : el('li', { class: 'gap', text: '…' });
  }));
  var detail = function (name, value) { return [el('dt', { text: name }), el('dd', { text: value })]; };
  var info = el('div', { class: 'info' }, [
    el('h2', { text: book.title || '(no title found)' }),
    el('dl', {}, [].concat(
      detail('Author', book.author || 'Unknown'),
      detail('Site', book.site || ''),
      detail('Site rule', book.rule || 'automatic'),
      detail('Chapters', chapters.length))),
    list,
    chapters.length ? null : el('p', { class: 'error', text: 'No chapters were found on this page. Is it the book’s contents page?' }),
    el('div', { class: 'row' }, [
      el('button', { class: 'primary', text: 'Add to library', disabled: !chapters.length, onclick: function () { addProbed(false); } }),
      el('button', { text: 'Add and download', disabled: !chapters.length, onclick: function () { addProbed(true); } }),
      el('button', { text: 'Cancel', onclick: function () { $('add-preview').textContent = ''; probed = null; } })])
  ]);
  $('add-preview').textContent = '';
  $('add-preview').appendChild(el('div', { class: 'preview' }, [coverNode(book, 'large'), info]));
}

function addProbed(thenDownload) {
  if (!probed) return Promise.resolve(null);
  var url = probed.url;
  setText('add-status', 'Adding…');
  return addBook(url).then(function (answer) {
    setText('add-status', '');
    if (answer.error) { setText('add-error', answer.error); return answer; }
    $('add-preview').textContent = '';
    $('add-url').value = '';
    showView('library');
    showLibraryNote('Added “' + answer.title + '” (' + answer.chapters + ' chapters).');
    if (thenDownload) downloadBook(answer.id);
    return answer;
  });
}

function addBook(url) {
  return runScript('add', { url: url });
}

// ---------------------------------------------------------------- search

function search(event) {
  if (event) event.preventDefault();
  var word = $('search-word').value.trim();
  setText('search-error', '');
  $('results').textContent = '';
  if (!word) { setText('search-error', 'Type a title or an author to search for.'); return Promise.resolve(null); }
  setText('search-status', 'Searching every site that can be searched…');
  return runScript('search', { keyword: word }).then(function (answer) {
    setText('search-status', '');
    if (answer.error) { setText('search-error', answer.error); return answer; }
    var results = Array.isArray(answer) ? answer : [];
    if (!results.length) setText('search-status', 'Nothing found for “' + word + '”.');
    var stored = {};
    Novel.rows('SELECT id, url FROM book', ['id', 'url']).forEach(function (b) { stored[b.url] = b.id; });
    results.forEach(function (r) { $('results').appendChild(resultRow(r, stored[r.url])); });
    return answer;
  });
}

function resultRow(result, storedId) {
  var button = el('button', { class: storedId ? '' : 'primary', text: storedId ? 'Read' : 'Add' });
  button.addEventListener('click', function () {
    if (storedId) { openReader(storedId); return; }
    button.disabled = true;
    button.textContent = 'Adding…';
    addBook(result.url).then(function (answer) {
      if (answer.error) {
        button.disabled = false;
        button.textContent = 'Add';
        setText('search-error', 'Could not add “' + result.title + '”: ' + answer.error);
        return;
      }
      storedId = Novel.int(answer.id);
      button.disabled = false;
      button.className = '';
      button.textContent = 'Read';
    });
  });
  return el('div', { class: 'result' }, [
    el('div', { class: 'info' }, [
      el('div', { class: 'title', text: result.title }),
      el('div', { class: 'meta', text: [result.author, result.site].filter(Boolean).join(' · ') }),
      el('div', { class: 'meta', text: result.url })]),
    button]);
}

// ---------------------------------------------------------------- local TXT files

function openTxt(path) {
  if (path === undefined) path = host.selectFile('', 'Text files|*.txt;*.TXT|All files|*.*');
  path = String(path || '');
  if (!path) return Promise.resolve(null);
  showLibraryError('');
  if (!/\.txt$/i.test(path)) {
    showLibraryError('Only .txt files can be opened here: ' + path);
    return Promise.resolve(null);
  }
  showLibraryNote('Reading ' + path.split('/').pop() + '…');
  return runScript('opentxt', { path: path }).then(function (answer) {
    showLibraryNote('');
    if (answer.error) { showLibraryError(answer.error); loadBooks(); return answer; }
    openReader(answer.id);
    return answer;
  });
}

function droppedPath(transfer) {
  var uris = (transfer.getData('text/uri-list') || '').split(/\r?\n/).filter(function (line) {
    return line && line[0] !== '#';
  });
  if (!uris.length || !/^file:\/\//i.test(uris[0])) return '';
  try { return decodeURIComponent(uris[0].replace(/^file:\/\/[^\/]*/i, '')); } catch (e) { return ''; }
}

function watchDrops() {
  var depth = 0;
  document.addEventListener('dragenter', function (e) { e.preventDefault(); depth++; $('drop-hint').hidden = false; });
  document.addEventListener('dragleave', function () { if (--depth <= 0) { depth = 0; $('drop-hint').hidden = true; } });
  document.addEventListener('dragover', function (e) { e.preventDefault(); });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    depth = 0;
    $('drop-hint').hidden = true;
    var path = droppedPath(e.dataTransfer);
    if (path) openTxt(path);
    else showLibraryError('Drop a .txt file from your file manager to open it.');
  });
}

// ---------------------------------------------------------------- settings

var settingKeys = Object.keys(Novel.settingDefaults);

function fillSettings() {
  var form = $('settings-form');
  settingKeys.forEach(function (key) {
    var field = form.elements[key];
    if (!field) return;
    var value = Novel.setting(key);
    if (field.type === 'checkbox') field.checked = value === '1';
    else field.value = value;
  });
  setText('settings-note', '');
}

function saveSettings(event) {
  if (event) event.preventDefault();
  var form = $('settings-form');
  var bad = settingKeys.filter(function (key) {
    var field = form.elements[key];
    return field && field.type === 'number' && !field.checkValidity();
  });
  if (bad.length) {
    setText('settings-note', '');
    form.elements[bad[0]].reportValidity();
    return false;
  }
  settingKeys.forEach(function (key) {
    var field = form.elements[key];
    if (!field) return;
    Novel.saveSetting(key, field.type === 'checkbox' ? (field.checked ? '1' : '0') : field.value);
  });
  setText('settings-note', 'Saved.');
  return true;
}

// ---------------------------------------------------------------- start

['filter', 'show', 'sort'].forEach(function (id) {
  $(id).addEventListener(id === 'filter' ? 'input' : 'change', renderBooks);
});
$('check').addEventListener('click', checkUpdates);
$('add-form').addEventListener('submit', lookUp);
$('search-form').addEventListener('submit', search);
$('settings-form').addEventListener('submit', saveSettings);
watchDrops();
showView((location.hash || '#library').slice(1));

// Once per run of the program, when the setting asks for it.
if (Novel.setting('CHECKATSTART') === '1' && !sessionStorage.getItem('novelChecked')) {
  sessionStorage.setItem('novelChecked', '1');
  if (books.length) checkUpdates();
}
