// What every page of the novel app shares: the host, the library database, the app's scripts
// and its settings. Values from the database are shown through text nodes or esc(), never as
// markup.
'use strict';

var host = window.external;

var Novel = {
  dbPath: function () { return host.path('app/novel/data/novel.db'); },
  cfgPath: function () { return host.path('app/novel/data/novel.cfg'); },

  settingDefaults: {
    PARALLEL: '4', CHECKATSTART: '0', READER_FONT: '18', READER_LINE: '1.8',
    READER_WIDTH: '760', READER_THEME: 'day', READER_SCRIPT: 'as-is'
  },
  setting: function (key) {
    return String(host.cfg(Novel.cfgPath(), key, Novel.settingDefaults[key] || ''));
  },
  saveSetting: function (key, value) {
    host.cfg(Novel.cfgPath(), key, String(value), true);
  },

  _db: null,
  db: function () {
    if (Novel._db === null || Novel._db < 0) {
      Novel._db = host.connectdb(Novel.dbPath());
      // The tables exist before the first script has stored anything.
      var schema = host.path('app/novel/source/schema.sql');
      if (Novel._db >= 0 && host.fileexists(schema) && !host.tableexists(Novel._db, 'book'))
        host.executedb(Novel._db, schema);
    }
    return Novel._db;
  },

  // Rows of a SELECT as objects. SQLite builds the JSON, so no value can break the answer.
  rows: function (select, columns) {
    var pairs = columns.map(function (c) { return "'" + c + "', " + c; }).join(', ');
    var sql = 'SELECT json_group_array(json_object(' + pairs + ')) AS rows_json FROM (' +
              select + ')';
    var text = host.querydb(Novel.db(), sql, '#rows_json#');
    if (!text) return [];
    try { return JSON.parse(text); } catch (e) { return []; }
  },
  execute: function (statement) { return host.executedb(Novel.db(), statement); },

  int: function (value) {
    var n = parseInt(value, 10);
    return isFinite(n) ? n : 0;
  }
};

// Runs an app script; the promise gives its JSON answer, or {error} in plain words.
// on.echo(line) gets every line it writes, on.speed(text, progress) its download speed.
var scriptCalls = 0;
function runScript(name, vars, on) {
  on = on || {};
  return new Promise(function (resolve) {
    var id = 'novelScript' + (++scriptCalls);
    var lastLines = [];
    function finish(answer) {
      delete window[id + 'Echo'];
      delete window[id + 'Speed'];
      delete window[id + 'Over'];
      resolve(answer);
    }
    window[id + 'Echo'] = function (thread, line) {
      lastLines.push(String(line));
      if (lastLines.length > 3) lastLines.shift();
      if (on.echo) on.echo(String(line));
    };
    window[id + 'Speed'] = function (thread, speed, progress) {
      if (on.speed) on.speed(String(speed), String(progress));
    };
    window[id + 'Over'] = function (thread, ended, answer) {
      on.thread = null;
      // A script that gives up stops itself after writing its {error} answer.
      var parsed = null;
      try { parsed = JSON.parse(answer); } catch (e) { parsed = null; }
      if (parsed === null && ended !== 'true') return finish({ error: 'Stopped.', stopped: true });
      if (parsed === null || typeof parsed !== 'object') {
        var said = lastLines.length ? ' It said: ' + lastLines.join(' / ') : '';
        return finish({ error: 'The ' + name + ' step gave no usable answer.' + said });
      }
      finish(parsed);
    };
    // Values may hold "||": the variables are joined with a separator no value holds.
    var sep = '\u241E';
    var parts = [];
    Object.keys(vars || {}).forEach(function (key) {
      parts.push(key, String(vars[key]).split(sep).join(' '));
    });
    parts.push('_echo', id + 'Echo', '_speed', id + 'Speed', '_runover', id + 'Over');
    var thread = host.run('novel/' + name, '|-' + sep + '-|' + parts.join(sep));
    if (!thread) return finish({ error: 'The ' + name + ' step could not be started.' });
    on.thread = thread;
  });
}

function stopScript(on) {
  if (on && on.thread) host.stop(Number(on.thread));
}

function esc(value) {
  return String(value === undefined || value === null ? '' : value).replace(/[&<>"']/g,
    function (c) { return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]; });
}

// An element with attributes and children (texts become text nodes).
function el(tag, attrs, children) {
  var node = document.createElement(tag);
  Object.keys(attrs || {}).forEach(function (key) {
    var value = attrs[key];
    if (value === undefined || value === null || value === false) return;
    if (key === 'text') node.textContent = String(value);
    else if (key.slice(0, 2) === 'on') node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value === true ? '' : String(value));
  });
  (children || []).forEach(function (child) {
    if (child === null || child === undefined || child === false) return;
    node.appendChild(typeof child === 'object' ? child : document.createTextNode(String(child)));
  });
  return node;
}

// Only pictures the page can show safely: data: pictures and web addresses.
function safePictureUrl(url) {
  url = String(url || '').trim();
  if (/^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+\/=\s]+$/i.test(url)) return url;
  if (/^https?:\/\/[^\s"'<>]+$/i.test(url)) return url;
  return '';
}

// A cover: the picture, or the title's first character on a coloured card.
function coverNode(book, size) {
  var url = safePictureUrl(book.cover);
  if (url) return el('img', { class: 'cover ' + (size || ''), src: url, alt: '' });
  var title = String(book.title || '?');
  var hue = 0;
  for (var i = 0; i < title.length; i++) hue = (hue * 31 + title.charCodeAt(i)) % 360;
  return el('div', { class: 'cover blank ' + (size || ''), style: 'background: hsl(' + hue + ', 35%, 45%)' },
    [(title.match(/[\p{L}\p{N}]/u) || ['?'])[0]]);
}

// Navigation shared by the top bar and the pages: the library page shows its views by hash.
function novelNav(view) {
  var library = 'library.htm';
  if (/library\.htm$/.test(location.pathname) && typeof showView === 'function') showView(view);
  else location.href = library + '#' + view;
}
