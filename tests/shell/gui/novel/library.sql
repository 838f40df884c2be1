-- Three stored books: a long classical one (read to chapter 3, two new chapters, a picture in
-- chapter 2), one whose title and author are markup, and one with a cover, partly downloaded.
INSERT INTO book(id, url, kind, title, author, site, cover, added, checked, new_chapters, read_chapter, read_offset) VALUES
 (1, 'http://demo.local/xyj/', 'web', '西游记', '吴承恩', 'demo.local', '', 1700000300, 1700000400, 2, 3, 0.4),
 (2, 'http://127.0.0.1:9/odd/', 'web', '<b>Bold</b> & "Quotes"', '<img src=x onerror="window.hacked=1">', 'demo.local', '', 1700000200, 0, 0, 0, 0),
 (3, 'http://other.local/tm/', 'web', 'The Time Machine', 'H. G. Wells', 'other.local', 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAADwAAABQCAIAAADKqIEEAAAAYklEQVR42u3UQQ0AMAzEsMIpnAErpsEZjtHoSZYCwK/UdMdV0NDQ0NDQ0NDQ0NDQ0NDQ0NCL0O+euKChoTegfRoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaOqoPAdCnwGxTI5sAAAAASUVORK5CYII=', 1700000100, 0, 0, 0, 0);
INSERT INTO chapter(book, seq, title, url, body, fetched)
 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12)
 SELECT 1, i, '第' || i || '回' || CASE i WHEN 1 THEN '　灵根育孕源流出　心性修持大道生' WHEN 2 THEN '　悟彻菩提真妙理　断魔归本合元神' WHEN 3 THEN '　四海千山皆拱伏　九幽十类尽除名' ELSE '' END,
  'http://demo.local/xyj/' || i || '.html',
  '第' || i || '回。说话与书。' || char(10) || replace(hex(zeroblob(30)), '00', '盖闻天地之数，有十二万九千六百岁为一元。将一元分为十二会，乃子、丑、寅、卯、辰、巳、午、未、申、酉、戌、亥之十二支也。每会该一万八百岁。且就一日而论：子时得阳气，而丑则鸡鸣；寅不通光，而卯则日出。' || char(10)),
  1700000500 FROM n;
UPDATE chapter SET body = body || '<img src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAHgAAAA8CAIAAAAiz+n/AAAAd0lEQVR42u3WMREAAAgDMeSgCU2IRQIuOIb0XkGmRlbroEAAGrRAgwZNATRogQYNmgJo0AINGrRAgxbop9BjJwMNGrSBBg3a8fKjQQs0aNAUQIMWaNCgKYAGLdCgQQs0aIEGDVqgQQs0aNACDVqgQYMWaNAC/bAFTCedX8OsXXwAAAAASUVORK5CYII=">' || char(10) || '图后的一段文字。' WHERE book = 1 AND seq = 2;
INSERT INTO chapter(book, seq, title, url, body) VALUES
 (2, 1, '<i>One</i>', 'http://127.0.0.1:9/odd/1.html', NULL),
 (2, 2, 'Two', 'http://127.0.0.1:9/odd/2.html', NULL),
 (3, 1, 'I. Introduction', 'http://other.local/tm/1.html', 'The Time Traveller (for so it will be convenient to speak of him) was expounding a recondite matter to us.'),
 (3, 2, 'II. The Machine', 'http://other.local/tm/2.html', 'The thing the Time Traveller held in his hand was a glittering metallic framework.'),
 (3, 3, 'III. The Time Traveller Returns', 'http://other.local/tm/3.html', NULL),
 (3, 4, 'IV. Time Travelling', 'http://other.local/tm/4.html', NULL);
