// The novel app in the real program: the library of a stored database (escaped, sorted,
// filtered), the reader driven by real key presses with its place kept across a restart, and
// local TXT files in several encodings.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "browser/jscript_array.h"
#include "desktop_tools.h"
#include "library/installation.h"
#include "program_fixture.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::CaptureTrimmed;

// Wraps a path in single quotes so that std::system hands it to sqlite3 as one shell word, even
// when the test's temporary home holds spaces.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// Reads a named property through a TJScriptArray view and turns it into text. Numbers are compared
// as text too: "markup" is checked against u"0" rather than 0.
UString Item(const PageValue& object, const char16_t* name) {
  return TJScriptArray(object).ReadProperty(name).AsText();
}

// Same lookup as Item, but it keeps the PageValue so that nested objects can be read further, as
// in Number(Value(r, u"picture"), u"pictures").
PageValue Value(const PageValue& object, const char16_t* name) {
  return TJScriptArray(object).ReadProperty(name);
}

// Serializes one property to JSON so that a whole array can be checked against one raw string
// literal. Quotes inside strings come back escaped as \".
std::string Json(const PageValue& object, const char16_t* name) {
  return Value(object, name).ToJson();
}

// Array elements are read as properties named by their decimal index: index 3 reads property "3".
// The UString is built char by char, which holds because digits are ASCII.
PageValue At(const PageValue& array, int index) {
  const std::string name = std::to_string(index);
  return TJScriptArray(array).ReadProperty(UString(name.begin(), name.end()));
}

int Count(const PageValue& array) {
  return TJScriptArray(array).Length();
}

// Each test gets a freshly filled installation with a novel database loaded from the test data.
// Sql and Reader both depend on db_ having been set by SetUp.
class NovelGui : public testing::ProgramFixture {
 protected:
  NovelGui() : ProgramFixture("bv-novel-") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    // A fatal failure in the base SetUp leaves home_ unprepared, so nothing more is built on it.
    if (HasFatalFailure()) return;
    // The installation as the program fills it, so that files changed here count as the user's.
    fs::remove_all(home_);
    // FillHome is run on an emptied home, so the files later copied or edited by a test sit on top
    // of a complete installation.
    ASSERT_TRUE(library::FillHome(home_, BV_DIST_DIR));
    const fs::path data = fs::path(BV_GUI_DATA_DIR) / "novel";
    fs::create_directories(home_ / "app/novel/data");
    db_ = home_ / "app/novel/data/novel.db";
    const fs::path schema = home_ / "app/novel/source/schema.sql";
    // The two sqlite3 runs are joined with &&, so library.sql loads only after the schema
    // succeeded. The exit status is 0 only if both runs succeeded.
    ASSERT_EQ(std::system(("sqlite3 " + Quoted(db_) + " < " + Quoted(schema) + " && sqlite3 " +
                           Quoted(db_) + " < " + Quoted(data / "library.sql"))
                              .c_str()),
              0);
  }
  // The query is placed inside shell double quotes, which is why every query in this file uses
  // single quotes for its SQL strings. The output is trimmed, so a count query compares as plain
  // "0".
  std::string Sql(const std::string& query) const {
    return CaptureTrimmed("sqlite3 " + Quoted(db_) + " \"" + query + "\"");
  }

  // The program with the reader of a book as its only page.
  std::vector<std::string> Reader(int book, const std::string& eval) const {
    // Opens only the reader page for the given book id, with `eval` run once the page has loaded.
    return Brivet({"--page", "bv:/app/novel/view/reader.htm?book=" + std::to_string(book),
                   "--eval-on-load", eval});
  }

  // Set in SetUp and removed by the demo-site test, which starts with no library at all.
  fs::path db_;
};

// ---------------------------------------------------------------- the library

constexpr char kLibraryProbe[] = R"js(
const cards = () => Array.from(document.querySelectorAll('#books .book'));
const titles = () => cards().map(c => c.querySelector('.title').firstChild.textContent);
const pick = (id, value) => {
  const field = document.getElementById(id);
  field.value = value;
  field.dispatchEvent(new Event(id === 'filter' ? 'input' : 'change'));
  return titles();
};
const r = {};
r.cards = cards().map(c => c.innerText.replace(/\s+/g, ' ').trim());
r.covers = cards().map(c => c.querySelector('.cover').tagName);
r.markup = document.querySelectorAll('#books b, #books i, #books img:not(.cover)').length;
r.hacked = String(window.hacked);
r.added = titles();
r.byTitle = pick('sort', 'title');
r.byProgress = pick('sort', 'progress');
r.onlyNew = pick('show', 'new');
r.missing = pick('show', 'missing');
pick('show', 'all');
r.byAuthor = pick('filter', 'wells');
r.bySite = pick('filter', 'DEMO.local');
pick('filter', 'nothing like it');
r.noMatch = document.getElementById('books').innerText;
pick('filter', '');
pick('sort', 'added');
showView('add');
document.getElementById('add-url').value = 'demo.local/book';
lookUp();
r.badAddress = document.getElementById('add-error').textContent;
// The top bar asks this page for a view.
host.call('top', "go('search')");
await new Promise(done => setTimeout(done, 700));
r.fromTopBar = Array.from(document.querySelectorAll('.view')).filter(v => !v.hidden).map(v => v.id);
showView('settings');
const form = document.getElementById('settings-form');
r.settingsShown = [form.elements.PARALLEL.value, form.elements.READER_THEME.value];
form.elements.PARALLEL.value = '0';
r.savedBad = saveSettings();
form.elements.PARALLEL.value = '2';
form.elements.READER_FONT.value = '22';
r.savedGood = saveSettings();
showView('library');
return r;
)js";

TEST_F(NovelGui, LibraryShowsEveryBookEscapedSortedAndFiltered) {
  // No app named: the installation's default window, the novel app.
  testing::RunningProgram program(Brivet({"--eval-on-load", kLibraryProbe}));
  // The probe's returned object, parsed into a PageValue. Every check below reads one of its
  // properties.
  const PageValue r = StartAndEval(program);
  Screenshot("novel_library");

  // The card texts are joined into one JSON string and searched for substrings, so extra cards or
  // their order do not matter here. Order is checked separately below.
  const std::string cards = Json(r, u"cards");
  for (const char* shown :
       {"西游记2 new 吴承恩 · demo.local 12 chapters · 12 downloaded Chapter 3 of 12 · 20%",
        "The Time Machine H. G. Wells · other.local 4 chapters · 2 downloaded Not started",
        "Download 2"})
    EXPECT_NE(cards.find(shown), std::string::npos) << shown << "\n" << cards;
  // Markup in the database is shown as text, never run.
  EXPECT_NE(cards.find(R"(<b>Bold</b> & \"Quotes\")"), std::string::npos) << cards;
  EXPECT_NE(cards.find(R"(<img src=x onerror=\"window.hacked=1\">)"), std::string::npos) << cards;
  // Zero b, i or non-cover img elements inside #books means the titles' markup was never parsed.
  // An undefined window.hacked means the onerror handler never ran.
  EXPECT_EQ(Item(r, u"markup"), u"0");
  EXPECT_EQ(Item(r, u"hacked"), u"undefined");
  // Two books show a DIV placeholder and one shows an IMG cover, in the added order.
  EXPECT_EQ(Json(r, u"covers"), R"(["DIV","DIV","IMG"])");

  // Each entry names a property the probe recorded after one sort or filter change, with the
  // titles expected as JSON, in that order.
  const struct {
    const char16_t* name;
    const char* titles;
  } orders[] = {
      {u"added", R"(["西游记","<b>Bold</b> & \"Quotes\"","The Time Machine"])"},
      // Chinese order: Han characters by their reading, before Latin letters.
      {u"byTitle", R"(["<b>Bold</b> & \"Quotes\"","西游记","The Time Machine"])"},
      {u"byProgress", R"(["西游记","<b>Bold</b> & \"Quotes\"","The Time Machine"])"},
      {u"onlyNew", R"(["西游记"])"},
      {u"missing", R"(["<b>Bold</b> & \"Quotes\"","The Time Machine"])"},
      {u"byAuthor", R"(["The Time Machine"])"},
      {u"bySite", R"(["西游记","<b>Bold</b> & \"Quotes\""])"},
  };
  // The failure message names the order that differed, converted to UTF-8.
  for (const auto& order : orders)
    EXPECT_EQ(Json(r, order.name), order.titles) << TextToUtf8(order.name);
  EXPECT_EQ(Item(r, u"noMatch"), u"No book matches the filter.");

  // An address that is no web address is refused in plain words before any script runs.
  EXPECT_NE(TextToUtf8(Item(r, u"badAddress")).find("beginning with http:// or https://"),
            std::string::npos);
  // After the top bar's call, only the search view is left unhidden.
  EXPECT_EQ(Json(r, u"fromTopBar"), R"(["view-search"])");
  // Settings: the defaults shown, a number out of range refused, good values stored.
  EXPECT_EQ(Json(r, u"settingsShown"), R"(["4","day"])");
  // A PARALLEL of '0' is refused; the probe then stores PARALLEL 2 and READER_FONT 22, which the
  // config file must hold.
  EXPECT_EQ(Item(r, u"savedBad"), u"false");
  EXPECT_EQ(Item(r, u"savedGood"), u"true");
  // The whole config file is read into one string and searched for each key=value line.
  std::ifstream cfg(home_ / "app/novel/data/novel.cfg");
  const std::string stored((std::istreambuf_iterator<char>(cfg)), {});
  EXPECT_NE(stored.find("PARALLEL=2"), std::string::npos) << stored;
  EXPECT_NE(stored.find("READER_FONT=22"), std::string::npos) << stored;
  EXPECT_EQ(program.Stop(), 0);
}

// ---------------------------------------------------------------- the reader

// Records the reader after every key press until `count` keys have come, then answers.
std::string KeyRecorder(int count) {
  // Builds the reader script. It records one state before any key, then one more 250 ms after each
  // keydown, and answers once states.length exceeds count. For 10 keys that is 11 states.
  // host.save writes keys-ready.txt only after the listener is attached, so the test types no key
  // before it can be seen.
  return R"js(
await ready;
const states = [readerState()];
await new Promise(done => {
  window.addEventListener('keydown', () => {
    setTimeout(() => { states.push(readerState()); if (states.length > )js" +
         std::to_string(count) + R"js() done(); }, 250);
  });
  host.save('keys-ready.txt', 'ready');
});
return states;
)js";
}

// Reads a property as an integer, narrowed to int for the comparisons below.
int Number(const PageValue& state, const char16_t* name) {
  return static_cast<int>(TJScriptArray(state).ReadProperty(name).AsInteger());
}

// Reads the property as text and parses it with stod: "0.4" gives 0.4. state(6) is instead
// compared as the text "1".
double Fraction(const PageValue& state, const char16_t* name) {
  return std::stod(TextToUtf8(Item(state, name)));
}

TEST_F(NovelGui, ReaderPagesByKeyboardAndKeepsItsPlaceAcrossARestart) {
  // A real window manager is run so that windowactivate can give the reader the keyboard focus for
  // xdotool's key presses.
  testing::RunningProgram manager({"/usr/bin/openbox", "--sm-disable"});
  ASSERT_TRUE(manager.Started());
  const std::vector<std::string> keys = {"Home",  "Next",  "space", "End", "Next",
                                         "Prior", "Right", "Left",  "n",   "Next"};
  testing::RunningProgram program(Reader(1, KeyRecorder(static_cast<int>(keys.size()))));
  ASSERT_TRUE(program.Started());
  // Polls for up to 60 s (600 × 100 ms) for the file the page writes once its key listener is in
  // place.
  for (int i = 0; i < 600 && !fs::exists(home_ / "keys-ready.txt"); ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(home_ / "keys-ready.txt")) << "the reader never got ready";
  // The reader's window must be found before keys can be sent to it.
  const std::string window = testing::WindowId();
  ASSERT_NE(window, "");
  // --sync waits until the window is active. The extra 300 ms is slack before the first key.
  std::system(("xdotool windowactivate --sync " + window + " 2>/dev/null").c_str());
  std::this_thread::sleep_for(300ms);
  // 600 ms between keys is longer than the 250 ms after which the page records a state, so each
  // state is taken before the next key arrives.
  std::string typed = "xdotool key --delay 600";
  for (const std::string& key : keys)
    typed += " " + key;
  ASSERT_EQ(std::system(typed.c_str()), 0);
  const std::optional<std::string> answer = program.WaitForLine("eval: ", 60s);
  ASSERT_TRUE(answer) << "no answer from the reader";
  Screenshot("novel_reader_night");
  const PageValue states = PageValue::FromJson(*answer);
  // One state per key plus the state taken before any key: 10 keys give 11.
  ASSERT_EQ(Count(states), static_cast<int>(keys.size()) + 1) << *answer;
  // state(i) is the reader after the i-th key, counted from 1. state(0) is the reader as opened.
  auto state = [&](int i) { return At(states, i); };

  // Opened where the database says the reading stopped: chapter 3, 40% in.
  EXPECT_EQ(Number(state(0), u"seq"), 3);
  // The database's stored place is chapter 3 at 0.4. A tolerance of 0.01 allows for rounding to a
  // scroll pixel.
  EXPECT_NEAR(Fraction(state(0), u"offset"), 0.4, 0.01);
  EXPECT_EQ(Item(state(0), u"title"), u"第3回　四海千山皆拱伏　九幽十类尽除名");
  EXPECT_GT(Number(state(0), u"maxScroll"), 1000) << "the chapter is several screens long";
  // Home; a page down; space pages on by as much; End.
  EXPECT_EQ(Number(state(1), u"scrollY"), 0);
  // One "Next" (state 2) sets the page size. space (state 3) must land at twice that, within 2 px,
  // and End (state 4) at maxScroll.
  const int page = Number(state(2), u"scrollY");
  EXPECT_GT(page, 300);
  EXPECT_NEAR(Number(state(3), u"scrollY"), 2 * page, 2);
  EXPECT_EQ(Number(state(4), u"scrollY"), Number(state(4), u"maxScroll"));
  // Paging past the end opens the next chapter at its top, paging back before the top the
  // previous one at its end; the arrows change chapters.
  EXPECT_EQ(Number(state(5), u"seq"), 4);
  EXPECT_EQ(Number(state(5), u"scrollY"), 0);
  EXPECT_EQ(Number(state(6), u"seq"), 3);
  EXPECT_EQ(Item(state(6), u"offset"), u"1");
  EXPECT_EQ(Number(state(7), u"seq"), 4);
  EXPECT_EQ(Number(state(8), u"seq"), 3);
  EXPECT_EQ(Number(state(8), u"scrollY"), 0);
  // N switches to the night theme.
  EXPECT_EQ(Item(state(8), u"theme"), u"day");
  // Key 9 is "n": state(8) is still day and state(9) night, with the night background colour.
  EXPECT_EQ(Item(state(9), u"theme"), u"night");
  EXPECT_EQ(Item(state(9), u"background"), u"rgb(22, 24, 27)");
  // The final Next leaves the reader past 0.05 into the chapter, so a restored place can be told
  // from the chapter's top.
  const double keptOffset = Fraction(state(10), u"offset");
  EXPECT_GT(keptOffset, 0.05);

  // The place is stored as the reader moves, so ending the program loses nothing.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(program.Stop(), 0);
  // The stored offset must match within 0.002. The reopened reader below is allowed 0.01, since it
  // scrolls to that fraction again.
  EXPECT_EQ(Sql("SELECT read_chapter FROM book WHERE id = 1"), "3");
  EXPECT_NEAR(std::stod(Sql("SELECT read_offset FROM book WHERE id = 1")), keptOffset, 0.002);
  EXPECT_NE(testing::ReadText(home_ / "app/novel/data/novel.cfg").find("READER_THEME=night"),
            std::string::npos);

  // A second run reads the place and theme back from the database and config rather than from the
  // first run.
  testing::RunningProgram again(Reader(1, "await ready; return readerState()"));
  const PageValue reopened = StartAndEval(again);
  EXPECT_EQ(Number(reopened, u"seq"), 3);
  EXPECT_NEAR(Fraction(reopened, u"offset"), keptOffset, 0.01);
  EXPECT_EQ(Item(reopened, u"theme"), u"night");
  EXPECT_EQ(again.Stop(), 0);
}

TEST_F(NovelGui, ReaderShowsPicturesMissingChaptersAndConvertedCharacters) {
  testing::RunningProgram program(Reader(1, R"js(
await ready;
const r = {};
await openChapter(2, 0);
r.picture = readerState();
const img = document.querySelector('#text img');
r.pictureLoaded = await new Promise(done => img.complete ? done(img.naturalWidth)
                                          : img.addEventListener('load', () => done(img.naturalWidth)));
change('READER_SCRIPT', 'traditional');
await openChapter(1, 0);
r.traditional = [document.getElementById('chapter-title').textContent, readerState().first];
change('READER_SCRIPT', 'as-is');
await openChapter(1, 0);
r.asIs = readerState().first;
await openChapter(2, 1);
return r;
)js"));
  const PageValue r = StartAndEval(program);
  Screenshot("novel_reader_picture");
  // The chapter shows one picture, and it really loaded: its natural width is 120.
  EXPECT_EQ(Number(Value(r, u"picture"), u"pictures"), 1);
  EXPECT_EQ(Number(r, u"pictureLoaded"), 120);
  // With READER_SCRIPT set to traditional, both the title and the first paragraph are converted.
  // Switching back to as-is gives the stored simplified text.
  EXPECT_EQ(Json(r, u"traditional"),
            R"(["第1回　靈根育孕源流出　心性修持大道生","第1回。說話與書。"])");
  EXPECT_EQ(Item(r, u"asIs"), u"第1回。说话与书。");
  EXPECT_EQ(program.Stop(), 0);

  // A chapter not downloaded says so and offers to fetch it; markup in its title stays text.
  // Chapters picked in the list are downloaded; a site that does not answer is said so.
  testing::RunningProgram missing(Reader(2, R"js(
await ready;
const r = [readerState(), document.querySelector('#text button').textContent];
toggleToc();
document.querySelectorAll('#toc-list input').forEach(box => box.click());
const button = document.getElementById('download-selected');
r.push(button.textContent);
button.click();
const status = document.getElementById('toc-status');
for (let i = 0; i < 300 && /^Downloading/.test(status.textContent); i++)
  await new Promise(done => setTimeout(done, 100));
r.push(status.textContent);
return r;
)js"));
  // The answer is an array: the reader state, the download button's label, the selection button's
  // label, and the final status text.
  const PageValue answer = StartAndEval(missing);
  Screenshot("novel_reader_missing");
  // The title keeps its markup as literal text.
  EXPECT_EQ(Item(At(answer, 0), u"title"), u"<i>One</i>");
  EXPECT_EQ(Item(At(answer, 0), u"first"), u"This chapter has not been downloaded yet.");
  EXPECT_EQ(At(answer, 1).AsText(), u"Download it now");
  EXPECT_EQ(At(answer, 2).AsText(), u"Download 2 selected");
  // rfind at position 0 returning 0 means the status starts with this text. The list of failed
  // chapters after it is left unchecked.
  EXPECT_EQ(TextToUtf8(At(answer, 3).AsText()).rfind("2 chapter(s) could not be downloaded: ", 0),
            0u)
      << At(answer, 3).ToJson();
  // A failed download stores no body for any chapter of book 2.
  EXPECT_EQ(Sql("SELECT count(*) FROM chapter WHERE book = 2 AND body IS NOT NULL"), "0");
  EXPECT_EQ(missing.Stop(), 0);
}

// ---------------------------------------------------------------- local TXT files

TEST_F(NovelGui, TxtFilesInEveryEncodingBecomeBooksOfTheirHeadings) {
  // Five encoded files are copied into root_ and listed as a JavaScript array literal of quoted
  // paths. missing.txt is listed last and never created.
  const fs::path data = fs::path(BV_GUI_DATA_DIR) / "novel";
  const std::string files[] = {"classic-gbk.txt", "classic-utf16.txt", "modern-utf8.txt",
                               "english.txt", "no-headings.txt"};
  std::string list;
  for (const std::string& file : files) {
    // Each path is followed by a comma; the last entry, missing.txt, closes the list without one.
    fs::copy_file(data / file, root_ / file);
    list += "'" + (root_ / file).string() + "',";
  }
  list += "'" + (root_ / "missing.txt").string() + "'";
  const std::string probe = R"js(
const out = [];
for (const path of [)js" + list +
                            R"js(]) {
  const a = await runScript('opentxt', {path});
  out.push(a.error ? a.error : [a.chapters].concat(Novel.rows(
      'SELECT title FROM chapter WHERE book = ' + Novel.int(a.id) + ' ORDER BY seq', ['title'])
      .map(row => row.title)));
}
const again = await runScript('opentxt', {path: ')js" +
                            (root_ / "classic-gbk.txt").string() + R"js('});
out.push(again.id === (await runScript('opentxt', {path: ')js" +
                            (root_ / "classic-gbk.txt").string() + R"js('})).id);
await openTxt('/somewhere/book.pdf');
out.push(document.getElementById('library-error').textContent);
// A file dropped from a file manager opens in the reader.
const drop = new DataTransfer();
drop.setData('text/uri-list', 'file://)js" +
                            (root_ / "english.txt").string() + R"js(');
document.dispatchEvent(new DragEvent('drop', {dataTransfer: drop, cancelable: true}));
return out;
)js";
  testing::RunningProgram program(Brivet({"--eval-on-load", probe}));
  const PageValue out = StartAndEval(program);
  // Each entry is the chapter count as text followed by the titles in seq order. The GBK and
  // UTF-16 copies must give identical books.
  const char* expected[] = {
      R"(["4","Opening","第一回 灵根育孕源流出","第二回 悟彻菩提真妙理","第三回　四海千山皆拱伏"])",
      R"(["4","Opening","第一回 灵根育孕源流出","第二回 悟彻菩提真妙理","第三回　四海千山皆拱伏"])",
      R"(["2","第1章 开始","第２节 继续"])",
      R"(["3","Opening","Chapter 1","Chapter 2 The Storm"])",
      R"(["1","Page 1"])",
  };
  // The 8 entries are the five files, the missing file's error, the reopen check and the .pdf
  // refusal. The drop adds nothing to `out`.
  ASSERT_EQ(Count(out), 8) << out.ToJson();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(At(out, i).ToJson(), expected[i]) << files[i];
  // The entry for missing.txt is an error text instead of an array.
  EXPECT_NE(TextToUtf8(At(out, 5).AsText()).find("does not exist"), std::string::npos);
  // Opening classic-gbk.txt twice must give the same book id both times.
  EXPECT_EQ(At(out, 6).AsText(), u"true") << "a file opened again stays one book";
  EXPECT_EQ(At(out, 7).AsText(), u"Only .txt files can be opened here: /somewhere/book.pdf");
  // Text and the authors named in the file.
  EXPECT_EQ(Sql("SELECT replace(body, char(10), '|') FROM chapter c JOIN book b ON b.id = c.book "
                "WHERE b.url LIKE '%classic-gbk.txt' AND c.seq = 3"),
            "却说美猴王荣归故里。|第二段。|");
  // Both classic files, GBK and UTF-16, yield a book that names the same author.
  EXPECT_EQ(Sql("SELECT group_concat(author, ',') FROM book WHERE kind = 'txt' AND url LIKE "
                "'%classic%'"),
            "吴承恩,吴承恩");

  // The dropped file is read: the reader stores its place in that book.
  std::string read;
  // Polls for up to 10 s for the dropped english.txt to be opened in the reader and its place
  // stored as chapter 1.
  for (int i = 0; i < 100 && read != "1"; ++i) {
    std::this_thread::sleep_for(100ms);
    read = Sql("SELECT read_chapter FROM book WHERE url LIKE '%english.txt'");
  }
  EXPECT_EQ(read, "1");
  std::this_thread::sleep_for(500ms);
  Screenshot("novel_txt_dropped");
  EXPECT_EQ(program.Stop(), 0);
}

// ---------------------------------------------------------------- against the demo site

// scripts/demo-site on a free port, its address read from its first line.
class DemoSite {
 public:
  // Starts the script on port 0 and takes the address printed after "demo site at ". If no such
  // line comes within 20 s, the address stays empty.
  DemoSite() : program_({"/usr/bin/python3", BV_SOURCE_DIR "/scripts/demo-site", "--port", "0"}) {
    if (auto line = program_.WaitForLine("demo site at ", 20s)) address_ = *line;
  }
  const std::string& Address() const { return address_; }
  std::string Port() const { return address_.substr(17, address_.size() - 18); }
  void Stop() { program_.Stop(); }

 private:
  testing::RunningProgram program_;
  std::string address_;
};

// The probe is not complete on its own. The test prepends the declarations of SITE, CLOSED and r
// and wraps it in try/catch, so any thrown error comes back as r.pageError.
constexpr char kSiteProbe[] = R"js(
const wait = ms => new Promise(done => setTimeout(done, ms));
const cards = () => Array.from(document.querySelectorAll('#books .book')).map(
    c => c.innerText.replace(/\s+/g, ' ').trim());
const text = id => document.getElementById(id).textContent;
r.emptyShown = !document.getElementById('empty').hidden;

// Add: the contents page is read and shown for confirmation, then stored.
showView('add');
document.getElementById('add-url').value = SITE + 'book/1/';
await lookUp();
r.preview = document.getElementById('add-preview').innerText.replace(/\s+/g, ' ').trim();
r.previewCover = document.querySelector('#add-preview .cover').tagName;
await addProbed(false);
r.added = [text('library-note'), cards()];

// Download with the progress in the card.
const seen = new Set();
const shownLine = updateDownloadLine;
updateDownloadLine = function (book) {
  shownLine(book);
  const line = document.querySelector('.download-text');
  if (line) seen.add(line.textContent.replace(/ · .*/, ''));
};
const id = books[0].id;
const done = await downloadBook(id);
r.download = [done.done, done.failed, text('library-note'), cards()];
r.progress = Array.from(seen);
const saved = await exportBook(books[0], 'epub');
r.exported = [saved.path, text('library-note')];

// Search: merged results, one click adds.
showView('search');
document.getElementById('search-word').value = '星海';
await search();
r.searchNote = [text('search-status'), text('search-error')];
r.results = Array.from(document.querySelectorAll('.result')).map(
    row => row.innerText.replace(/\s+/g, ' ').trim());
const add = document.querySelector('.result button');
add.click();
for (let i = 0; i < 200 && add.textContent !== 'Read'; i++) await wait(50);
r.addedFromSearch = add.textContent;

// The update check counts chapters the site added since.
showView('library');
await fetch(SITE + '_control/grow?book=2&count=2', {mode: 'no-cors'});
await checkUpdates();
r.update = [text('library-note'), cards()];
await removeBook(books.find(b => b.title === '星海拾遗'));
r.removed = [text('library-note'), books.map(b => b.title)];

// A site that does not answer is said so in plain words.
showView('add');
document.getElementById('add-url').value = 'http://127.0.0.1:' + CLOSED + '/book/1/';
await lookUp();
r.siteDown = text('add-error');
showView('library');
return r;
)js";

TEST_F(NovelGui, AddDownloadSearchAndUpdateAgainstTheDemoSite) {
  DemoSite site;
  ASSERT_FALSE(site.Address().empty()) << "the demo site did not start";
  // The demo site's rule names its port, as a user running it elsewhere would change it.
  const fs::path rule = home_ / "app/novel/source/sites/demo.dst";
  std::string text = testing::ReadText(rule);
  // Every 8330 in the site rule is replaced with the live port, so that the rule points at this
  // run's demo site.
  for (size_t at; (at = text.find("8330")) != std::string::npos;)
    text.replace(at, 4, site.Port());
  testing::WriteText(rule, text);
  // A new user: no library yet.
  fs::remove(db_);

  // A second demo site is started and stopped at once, so that its port is known and has nothing
  // listening on it. The probe uses it as the unreachable site.
  DemoSite closed;
  const std::string closedPort = closed.Port();
  closed.Stop();
  // A page error comes back as the answer.
  const std::string probe = "const SITE = '" + site.Address() + "', CLOSED = '" + closedPort +
                            "';\nconst r = {};\ntry {\n" + kSiteProbe +
                            "\n} catch (e) { r.pageError = String(e); return r; }";
  // The probe is run with no app named, which opens the default window, the novel app.
  testing::RunningProgram program(Brivet({"--eval-on-load", probe}));
  const PageValue r = StartAndEval(program);
  Screenshot("novel_site_library");
  // The catch fills pageError. An empty value means the probe reached its own return, and every
  // later check depends on that.
  ASSERT_EQ(Item(r, u"pageError"), u"") << r.ToJson();

  // The library was removed before the run, so the empty-library notice must be shown.
  EXPECT_EQ(Item(r, u"emptyShown"), u"true");
  const std::string preview = TextToUtf8(Item(r, u"preview"));
  for (const char* part : {"西游记", "Author 吴承恩", "Site 127.0.0.1", "Site rule demo"})
    EXPECT_NE(preview.find(part), std::string::npos) << part << "\n" << preview;
  EXPECT_EQ(Item(r, u"previewCover"), u"IMG");
  const std::string added = Json(r, u"added");
  EXPECT_NE(added.find("Added “西游记”"), std::string::npos) << added;
  EXPECT_NE(added.find("0 downloaded"), std::string::npos) << added;

  const PageValue download = Value(r, u"download");
  // The first download field is the number of chapters fetched, and the second the number that
  // failed. The card must then read "N chapters · N downloaded" for that same N.
  const int chapters = static_cast<int>(At(download, 0).AsInteger());
  EXPECT_GT(chapters, 3);
  EXPECT_EQ(At(download, 1).AsInteger(), 0);
  EXPECT_NE(At(download, 3)
                .ToJson()
                .find(std::to_string(chapters) + " chapters · " + std::to_string(chapters) +
                      " downloaded"),
            std::string::npos)
      << At(download, 3).ToJson();
  // The card followed the download's reports up to the last chapter.
  const std::string progress = Json(r, u"progress");
  // The wrapped updateDownloadLine recorded each progress text. The last chapter's "Downloading N
  // / N" must be among them.
  EXPECT_NE(
      progress.find("Downloading " + std::to_string(chapters) + " / " + std::to_string(chapters)),
      std::string::npos)
      << progress;

  // Saved as an EPUB where the note says.
  const PageValue exported = Value(r, u"exported");
  // The exported file must exist with an .epub ending, and the library note must name that same
  // path.
  const std::string epub = TextToUtf8(At(exported, 0).AsText());
  EXPECT_TRUE(epub.ends_with(".epub") && fs::is_regular_file(epub)) << epub;
  EXPECT_EQ(TextToUtf8(At(exported, 1).AsText()), "Saved “西游记” as " + epub);
  const std::string results = Json(r, u"results");
  EXPECT_NE(results.find("星海拾遗 演示作者 · 127.0.0.1"), std::string::npos) << results;
  EXPECT_EQ(Item(r, u"addedFromSearch"), u"Read");
  const std::string update = Json(r, u"update");
  // The grow request added 2 chapters to book 2, which the update check reports and the card marks
  // as new.
  EXPECT_NE(update.find("2 new chapter(s) in 1 book(s)."), std::string::npos) << update;
  EXPECT_NE(update.find("星海拾遗2 new"), std::string::npos) << update;
  EXPECT_EQ(Json(r, u"removed"), R"(["Removed “星海拾遗”.",["西游记"]])");
  // Removing a book leaves no chapter rows pointing at a missing book.
  EXPECT_EQ(Sql("SELECT count(*) FROM chapter WHERE book NOT IN (SELECT id FROM book)"), "0");
  EXPECT_NE(TextToUtf8(Item(r, u"siteDown")).find("cannot be reached"), std::string::npos)
      << TextToUtf8(Item(r, u"siteDown"));
  EXPECT_EQ(program.Stop(), 0);
  // Called after each run of the program in this test, before the next run starts.
  EndLeftovers();

  // With the setting, every book is checked when the program starts.
  std::ofstream(home_ / "app/novel/data/novel.cfg", std::ios::app) << "CHECKATSTART=1\n";
  // Waits for up to 30 s for the note to mention new chapters. "No new chapters." also matches
  // /new chapter/i, which ends the wait.
  testing::RunningProgram checking(Brivet({"--eval-on-load", R"js(
const note = document.getElementById('library-note');
for (let i = 0; i < 300 && !/new chapter/i.test(note.textContent); i++)
  await new Promise(done => setTimeout(done, 100));
return note.textContent;
)js"}));
  EXPECT_EQ(StartAndEval(checking).AsText(), u"No new chapters.");
  EXPECT_EQ(checking.Stop(), 0);
  EndLeftovers();

  // Offline: the downloaded chapters read without the site.
  site.Stop();
  // The book's id is read back as text from sqlite3 and parsed for Reader.
  const std::string bookId = Sql("SELECT id FROM book WHERE title = '西游记'");
  testing::RunningProgram reader(
      Reader(std::stoi(bookId), "await ready; await openChapter(2, 0); return readerState()"));
  const PageValue state = StartAndEval(reader);
  Screenshot("novel_site_offline");
  EXPECT_EQ(Number(state, u"seq"), 2);
  // With the site stopped, chapter 2 still shows more than 4 paragraphs and no error, so its text
  // came from the database.
  EXPECT_GT(Number(state, u"paragraphs"), 4);
  EXPECT_EQ(Item(state, u"error"), u"");
  EXPECT_EQ(reader.Stop(), 0);
}

}  // namespace
}  // namespace bv
