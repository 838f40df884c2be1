CREATE TABLE IF NOT EXISTS book(
  id INTEGER PRIMARY KEY,
  url TEXT NOT NULL UNIQUE,          -- contents page address; a local TXT: its full path
  kind TEXT NOT NULL DEFAULT 'web',  -- 'web' or 'txt'
  title TEXT NOT NULL,
  author TEXT NOT NULL DEFAULT '',
  site TEXT NOT NULL DEFAULT '',     -- host name of url
  rule TEXT NOT NULL DEFAULT '',     -- site rule script used; '' = the generic rule
  cover TEXT NOT NULL DEFAULT '',    -- a data: URL, or ''
  added INTEGER NOT NULL,            -- Unix seconds
  checked INTEGER NOT NULL DEFAULT 0,       -- last update check, Unix seconds
  new_chapters INTEGER NOT NULL DEFAULT 0,  -- found by the last update check, not yet read
  read_chapter INTEGER NOT NULL DEFAULT 0,  -- chapter.seq last read, 0 = not started
  read_offset REAL NOT NULL DEFAULT 0       -- position inside that chapter, 0..1
);
CREATE TABLE IF NOT EXISTS chapter(
  id INTEGER PRIMARY KEY,
  book INTEGER NOT NULL REFERENCES book(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,              -- reading order, from 1
  title TEXT NOT NULL,
  url TEXT NOT NULL,                 -- a local TXT: the page number as text
  body TEXT,                         -- NULL until downloaded; pictures as <img src="..."> lines
  fetched INTEGER NOT NULL DEFAULT 0,
  UNIQUE(book, url)
);
CREATE INDEX IF NOT EXISTS chapter_order ON chapter(book, seq);
