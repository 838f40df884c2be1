
/*
 * Handles the page-facing commands for tab pages, layers, the main window and popups, with
 * browsers found by name through the frame. Most sub-commands map directly onto WebKit or GTK
 * calls on the found browser's view or widget, or the layer's widget. Call dispatches "web" to the
 * popup handler and answers "mouseover" itself. Otherwise it activates the target's page, tries
 * the browser sub-commands, and treats any other text as a call text for that page. Answers that
 * can only come after the calling page's call returns use a late bridge answer, filled from a
 * callback.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <regex>

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "browser/external_bridge.h"
#include "shell/command_context.h"
#include "shell/favourites.h"
#include "shell/late_call.h"
#include "shell/main_frm.h"
#include "shell/page_tools.h"
#include "shell/popup_window.h"

namespace bv::shell {

namespace {

UString PageTitle(TBvWB& browser) {
  // WebKit gives null for a page with no title yet, which becomes "".
  const char* title = webkit_web_view_get_title(browser.View());
  return Utf8ToText(title ? title : "");
}

bool IsActive(TBVMainFrm& frame, const TBvWB& browser) {
  TbvMainPage* pages = frame.MainPage();
  TbvTabSheet* active = pages ? pages->ActivePage() : nullptr;
  // Compares by the identity of the browser object, not by name.
  return active && &active->Browser() == &browser;
}

// "name||url||title||active" of a tab page's browser.
UString PageInfo(TBVMainFrm& frame, TBvWB& browser, UStringView activeText) {
  // An active page named "main" at bv:/home.htm titled "Home", with activeText "-1", gives
  // "main||bv:/home.htm||Home||-1". An inactive page ends in "||0".
  return browser.Name() + u"||" + browser.Url() + u"||" + PageTitle(browser) + u"||" +
         (IsActive(frame, browser) ? UString(activeText) : u"0");
}

// The address without schemes and slashes, as "go" compares them.
UString BareAddress(UStringView url) {
  // Each run of word characters and colons that is followed by slashes is removed, and then
  // doubled slashes collapse. "bv:/Pages/Home.htm" loses "bv:/" and "Pages/", and is lower-cased
  // to "home.htm".
  static const std::wregex kSchemes(L"[\\w\\:]+/+");
  // Each UTF-16 unit is copied into one wchar_t so std::wregex can work on the text, then copied
  // back the same way.
  std::wstring wide(url.begin(), url.end());
  wide = std::regex_replace(wide, kSchemes, L"");
  UString out(wide.begin(), wide.end());
  for (size_t at; (at = out.find(u"//")) != UString::npos;)
    out.replace(at, 2, u"/");
  return AsciiLower(out);
}

std::optional<int> NumberArg(const CommandContext& c, size_t i) {
  // After trimming, only digits with an optional leading '-' count. Text like "12px" or "1.5"
  // gives nothing, so callers keep their default or skip the change.
  if (!c.Has(i)) return std::nullopt;
  const UString text = TrimText(c.Text(i));
  if (text.empty()) return std::nullopt;
  for (size_t k = 0; k < text.size(); ++k)
    if (!IsAsciiDigit(text[k]) && !(k == 0 && text[k] == u'-')) return std::nullopt;
  return static_cast<int>(c.args[i].AsInteger());
}

}  // namespace

namespace commands {

void Go(CommandContext& c) {
  // Argument 1 names the tab. When it is absent or unknown, a new page is made under that name,
  // which may be empty, titled "loading..". If that fails, the command does nothing.
  TBvWB* browser = c.Has(1) ? c.frame.FindBrowser(c.Text(1)) : nullptr;
  if (!browser) {
    TbvTabSheet* sheet = c.frame.NewPage(c.Text(1), u"", u"loading..");
    if (!sheet) return;
    browser = &sheet->Browser();
  }
  // The target page is activated before anything loads in it.
  c.frame.ActivatePage(browser->Name());
  UString url = c.Text(0);
  // An empty address loads about:blank, and any call text is ignored.
  if (url.empty()) return browser->Navigate(u"about:blank");
  // An address with no colon is taken as a bv: page, so "home.htm" becomes "bv:home.htm".
  if (url.find(u':') == UString::npos) url = u"bv:" + url;
  // The calling page waits in its call while we run: a load of its own web process can finish
  // only after the answer, so "go" does not wait for the load itself. A call text after the load
  // answers later when it can (a popup's page), else runs once the page has loaded.
  if (AsciiLower(url) != BareAddress(browser->Url())) browser->Navigate(url);
  if (c.Has(2)) AnswerWithCallText(c, *browser, true, c.Text(2), true);
}

void GetPages(CommandContext& c) {
  TbvMainPage* pages = c.frame.MainPage();
  if (!pages) return;
  // With no arguments, there is one "\r\n"-ended line per tab, and the active tab is marked -1.
  if (!c.Has(0)) {
    UString text;
    for (int i = 0; i < pages->PageCount(); ++i)
      text += PageInfo(c.frame, pages->Page(i).Browser(), u"-1") + u"\r\n";
    c.result = PageValue::Text(text);
    return;
  }
  // With a function name, the page is called back only when the tab list changed since the last
  // time. The flag is cleared first. Then the function is called once per tab that has a URL, with
  // name, URL, title, "-1" or "0", and the optional argument 1.
  if (!c.frame.PagesChanged()) return;
  c.frame.SetPagesChanged(false);
  for (int i = 0; i < pages->PageCount(); ++i) {
    TBvWB& browser = pages->Page(i).Browser();
    if (browser.Url().empty()) continue;
    std::vector<UString> callArgs{browser.Name(), browser.Url(), PageTitle(browser),
                                  IsActive(c.frame, browser) ? u"-1" : u"0"};
    if (c.Has(1)) callArgs.push_back(c.Text(1));
    c.sender.CallPageFunction(c.Text(0), callArgs);
  }
}

void ActivePage(CommandContext& c) {
  // Only a name the frame knows is activated. The answer tells whether it was found.
  const bool found = c.frame.FindBrowser(c.Text(0)) != nullptr;
  if (found) c.frame.ActivatePage(c.Text(0));
  c.result = PageValue::Boolean(found);
}

void IsActivePage(CommandContext& c) {
  TbvMainPage* pages = c.frame.MainPage();
  TbvTabSheet* active = pages ? pages->ActivePage() : nullptr;
  // The comparison ignores ASCII case. With no active page the answer is false.
  c.result = PageValue::Boolean(active && EqualsAsciiNoCase(active->Browser().Name(), c.Text(0)));
}

void ActivePageName(CommandContext& c) {
  TbvMainPage* pages = c.frame.MainPage();
  TbvTabSheet* active = pages ? pages->ActivePage() : nullptr;
  // The name is lower-cased, and the answer is "" when no tab is active.
  c.result = PageValue::Text(active ? AsciiLower(active->Browser().Name()) : UString());
}

void ClosePage(CommandContext& c) {
  // Answers whatever text ClosePages gives for the name.
  c.result = PageValue::Text(c.frame.ClosePages(c.Text(0)));
}

void Layer(CommandContext& c) {
  // Arguments are the layer name, the sub-command and a value. An unknown layer or sub-command
  // leaves the result undefined.
  if (c.args.size() < 2) return;
  TBvLayoutPanel* layer = c.frame.FindLayer(c.Text(0));
  if (!layer) return;
  GtkWidget* w = layer->Widget();
  const UString sub = AsciiLower(c.Text(1));
  if (sub == u"height" || sub == u"width") {
    const bool height = sub == u"height";
    if (!c.Has(2)) {
      // Reading answers the allocated size as text, such as "240". Setting passes -1 for the
      // dimension that stays unchanged.
      const int size =
          height ? gtk_widget_get_allocated_height(w) : gtk_widget_get_allocated_width(w);
      c.result = PageValue::Text(Utf8ToText(std::to_string(size)));
    } else if (std::optional<int> value = NumberArg(c, 2)) {
      layer->SetSize(height ? -1 : *value, height ? *value : -1);
    }
  } else if (sub == u"show") {
    gtk_widget_show(w);
  } else if (sub == u"hide") {
    gtk_widget_hide(w);
  } else if (sub == u"toggle") {
    gtk_widget_set_visible(w, !gtk_widget_get_visible(w));
  } else if (sub == u"left" || sub == u"top") {
    // The position lives in the widget's start and top margins. Only the named coordinate changes,
    // and the other goes back to MoveTo as it was.
    int left = gtk_widget_get_margin_start(w), top = gtk_widget_get_margin_top(w);
    if (sub == u"left") {
      if (std::optional<int> value = NumberArg(c, 2)) left = *value;
    } else if (AsciiLower(c.Text(2)) == u"atbottom") {
      // "atbottom" sets top so the layer's bottom meets the window's: a window 600 high and a
      // layer 100 high give top 500.
      top = gtk_widget_get_allocated_height(c.frame.Window()) - gtk_widget_get_allocated_height(w);
    } else if (std::optional<int> value = NumberArg(c, 2)) {
      top = *value;
    }
    layer->MoveTo(left, top);
  }
}

void Window(CommandContext& c) {
  GtkWindow* window = GTK_WINDOW(c.frame.Window());
  if (!window) return;
  const UString sub = AsciiLower(c.Text(0));
  int width = 0, height = 0;
  // The current size is read first, so a resize keeps any dimension whose argument is not a
  // number.
  gtk_window_get_size(window, &width, &height);
  if (sub == u"max") {
    // "max" toggles between maximized and normal.
    if (gtk_window_is_maximized(window))
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
  } else if (sub == u"min") {
    gtk_window_iconify(window);
  } else if (sub == u"ismax") {
    c.result = PageValue::Boolean(gtk_window_is_maximized(window));
  } else if (sub == u"close") {
    c.frame.Close();
  } else if (sub == u"resize") {
    // A resize to "800" with no height keeps the current height.
    gtk_window_resize(window, NumberArg(c, 1).value_or(width), NumberArg(c, 2).value_or(height));
  } else if (sub == u"height") {
    c.result = PageValue::Integer(height);
  } else if (sub == u"width") {
    c.result = PageValue::Integer(width);
  }
}

// call("web", name, sub-command, ...): the popup windows.
static void CallWeb(CommandContext& c) {
  // Argument 1 names the popup. Without a sub-command, the answer is the identity of the browser
  // of that name, or 0 when there is none.
  const UString name = c.Text(1);
  TBvWB* browser = c.frame.FindBrowser(name);
  TExtWB* popup = browser ? c.frame.PopupOf(*browser) : nullptr;
  if (!c.Has(2)) {
    c.result = PageValue::Integer(browser ? TBrowserRegistry::IdentityOf(*browser) : 0);
    return;
  }
  const UString sub = c.Text(2);
  if (sub == u"init") {
    // A name already used by a browser that is not a popup answers 0 and creates nothing.
    // Otherwise "init" creates the popup once and registers its browser under the name. It answers
    // the identity and sets alpha from a numeric argument 4.
    if (browser && !popup) {
      c.result = PageValue::Integer(0);
      return;
    }
    if (!popup) {
      popup = &c.frame.CreatePopup();
      c.frame.RegisterBrowser(name, popup->Browser());
    }
    c.result = PageValue::Integer(TBrowserRegistry::IdentityOf(popup->Browser()));
    if (std::optional<int> alpha = NumberArg(c, 4)) popup->SetAlpha(*alpha);
    return;
  }
  // Every other sub-command needs an existing popup and otherwise does nothing.
  if (!popup) return;
  if (sub == u"pop") {
    popup->Pop(c.Text(3), c.Text(4));
  } else if (sub == u"show") {
    c.result = PageValue::Integer(0);
    const std::optional<int> x = NumberArg(c, 3), y = NumberArg(c, 4);
    // Numeric x and y are relative to the calling browser's window on screen. With that window at
    // 100,50, x=10 and y=20 show the popup at 110,70.
    if (x && y) {
      int originX = 0, originY = 0;
      if (GdkWindow* window = gtk_widget_get_window(c.sender.Widget()))
        gdk_window_get_origin(window, &originX, &originY);
      popup->ShowAt(originX + *x, originY + *y);
    } else if (AsciiLower(c.Text(3)) == u"mouse" && AsciiLower(c.Text(4)) == u"mouse") {
      int mx = 0, my = 0;
      GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
      gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &mx, &my);
      popup->ShowAt(mx, my);
    } else {
      popup->Show();
    }
    // Decoration is removed after showing. A URL in argument 5 then loads, and the answer is the
    // popup browser's identity.
    gtk_window_set_decorated(GTK_WINDOW(popup->Window()), FALSE);
    if (!c.Text(5).empty()) popup->Browser().Navigate(c.Text(5));
    c.result = PageValue::Integer(TBrowserRegistry::IdentityOf(popup->Browser()));
  } else if (sub == u"showmodal") {
    // The page that asked waits in its call until the modal showing ends; nothing else does.
    LateAnswer answer = TakeBridgeAnswer();
    // The lambda keeps the late answer and gives it the modal result when the showing ends. A null
    // answer is skipped.
    popup->ShowModal(c.Text(3), c.Text(4), [answer](int result) {
      if (answer) answer(PageValue::Integer(result));
    });
  } else if (sub == u"top") {
    popup->BringToTop();
  } else if (sub == u"hide") {
    popup->Hide();
  } else if (sub == u"alpha") {
    if (std::optional<int> alpha = NumberArg(c, 3)) popup->SetAlpha(*alpha);
  } else if (sub == u"size") {
    popup->SetSize(NumberArg(c, 3).value_or(0), NumberArg(c, 4).value_or(0));
  } else if (sub == u"free") {
    c.frame.FreePopup(*popup);
  } else {
    // Any other sub-command text is a call text run in the popup's page. It runs directly when
    // argument 3 is absent or undefined; otherwise argument 3, read as a boolean, decides.
    const bool direct = !c.Has(3) || c.args[3].IsUndefined() || c.args[3].AsBoolean();
    AnswerWithCallText(c, popup->Browser(), direct, sub, false);
  }
}

// call(browser, sub-command, ...); false when the text is no sub-command.
static bool CallBrowser(CommandContext& c, TBvWB& target) {
  TBvWB* browser = &target;
  WebKitWebView* view = browser->View();
  // Sub-commands are matched in lower case, so "Reload" and "reload" are the same.
  const UString sub = AsciiLower(c.Text(1));
  if (sub == u"reload") {
    webkit_web_view_reload(view);
  } else if (sub == u"stop") {
    webkit_web_view_stop_loading(view);
  } else if (sub == u"back") {
    webkit_web_view_go_back(view);
  } else if (sub == u"forward") {
    webkit_web_view_go_forward(view);
  } else if (sub == u"focus") {
    gtk_widget_grab_focus(browser->Widget());
  } else if (sub == u"url") {
    c.result = PageValue::Text(browser->Url());
  } else if (sub == u"busy") {
    c.result = PageValue::Boolean(webkit_web_view_is_loading(view));
  } else if (sub == u"info") {
    c.result = PageValue::Text(PageInfo(c.frame, *browser, u"-1"));
  } else if (sub == u"scrolltotop" || sub == u"scrolltobottom") {
    browser->RunJavaScript(sub == u"scrolltotop"
                               ? u"window.scrollTo(0, 0);"
                               : u"window.scrollTo(0, document.body.scrollHeight);",
                           nullptr);
  } else if (sub == u"scrolltoid") {
    // The id is JSON-quoted, so quotes inside it stay part of the string.
    browser->RunJavaScript(u"var e = document.getElementById(" +
                               Utf8ToText(PageValue::Text(c.Text(2)).ToJson()) +
                               u"); if (e) e.scrollIntoView();",
                           nullptr);
  } else if (sub == u"scrolltoposition") {
    // A position that is not a number scrolls to 0.
    browser->RunJavaScript(u"window.scrollTo(" +
                               Utf8ToText(std::to_string(NumberArg(c, 2).value_or(0))) + u", " +
                               Utf8ToText(std::to_string(NumberArg(c, 3).value_or(0))) + u");",
                           nullptr);
  } else if (sub == u"source" || sub == u"cookie") {
    // The page waits for the text in its call; a page of its own web process cannot give it then.
    LateAnswer answer =
        sub == u"source" && browser->SharesProcessWith(c.sender) ? nullptr : TakeBridgeAnswer();
    // With no late answer, including the same-process "source" case, the page gets "" at once.
    // Otherwise the text arrives later through `give`.
    if (!answer) {
      c.result = PageValue::Text(UString());
      return true;
    }
    auto give = [answer](const UString& text) { answer(PageValue::Text(text)); };
    if (sub == u"source")
      ReadPageSource(*browser, give);
    else
      ReadPageCookies(*browser, give);
  } else if (sub == u"charset") {
    c.result = PageValue::Text(PageCharset(*browser));
  } else if (sub == u"viewsource") {
    ShowPageSource(*browser, c.frame.Window());
  } else if (sub == u"properties") {
    ShowPageProperties(*browser, c.frame.Window());
  } else if (sub == u"print" || sub == u"printpreview" || sub == u"printsetup") {
    PrintPage(*browser, c.frame.Window(),
              sub == u"print"          ? PrintStep::kPrint
              : sub == u"printpreview" ? PrintStep::kPreview
                                       : PrintStep::kSetup);
  } else if (sub == u"addtofav") {
    // Title and URL default to the page's own when they are not given.
    const UString title = c.Has(2) ? c.Text(2) : PageTitle(*browser);
    const UString url = c.Has(3) ? c.Text(3) : browser->Url();
    AddFavourite(FavouritesFile(), {title, url});
  } else {
    // Text that is not a sub-command goes back to the caller, which runs it as a call text.
    return false;
  }
  return true;
}

// call(target, sub-command or call text, ...): the target's page becomes the active page first.
void Call(CommandContext& c) {
  // "web" and "mouseover" are matched in any case before any browser lookup. An unknown target
  // name does nothing.
  if (AsciiLower(c.Text(0)) == u"web") return CallWeb(c);
  if (AsciiLower(c.Text(0)) == u"mouseover") {
    c.result = PageValue::Boolean(MouseIsOver(c.frame, c.Text(1)));
    return;
  }
  TBvWB* browser = c.frame.FindBrowser(c.Text(0));
  if (!browser) return;
  c.frame.ActivatePage(browser->Name());
  // Sub-commands are tried first, so a call text equal to a sub-command name, such as "reload",
  // never reaches CallPageText.
  if (!CallBrowser(c, *browser)) CallPageText(c);
}

}  // namespace commands

}  // namespace bv::shell
