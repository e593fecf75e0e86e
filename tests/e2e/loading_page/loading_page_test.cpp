// The loading page in WebKitGTK: texts, language rule, the slow-start timer (driven by fake timers
// instead of waiting), the stop function and the colour schemes.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/assets/asset_table.h"
#include "page_view.h"
#include "x_session.h"

namespace vantorelle::testing {
namespace {

// Starts the X server and GTK once per test process.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    session_ = std::make_unique<XSession>(false);
    ::setenv("DISPLAY", session_->display().c_str(), 1);
    // Keep the user's theme and accessibility bus out of the picture.
    ::setenv("GTK_THEME", "Adwaita", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // gtk_init_check reports a missing display as false, where gtk_init would end the process, so
    // this becomes an ordinary test failure.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display " << session_->display();
  }
  // Runs after the last test. The page views are locals of the tests, so they are gone before
  // their display is.
  void TearDown() override { session_.reset(); }

 private:
  std::unique_ptr<XSession> session_;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here does.
const ::testing::Environment* const kDisplay =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Replaces setTimeout and clearTimeout before the page runs, so the test decides when the page's
// timers fire. __fakeTimers.pending() lists the delays waiting; fire(delay) runs those due.
constexpr const char* kFakeTimers = R"js(
(function () {
  var timers = [];
  var nextId = 1;
  window.setTimeout = function (callback, delay) {
    var id = nextId++;
    timers.push({ id: id, callback: callback, delay: Number(delay) || 0 });
    return id;
  };
  window.clearTimeout = function (id) {
    timers = timers.filter(function (t) { return t.id !== id; });
  };
  window.__fakeTimers = {
    pending: function () { return timers.map(function (t) { return t.delay; }); },
    fire: function (delay) {
      var due = timers.filter(function (t) { return t.delay === delay; });
      timers = timers.filter(function (t) { return t.delay !== delay; });
      due.forEach(function (t) { t.callback(); });
      return due.length;
    }
  };
})();
)js";

// Takes the page from the program's asset table, so the tests see the same bytes as that table
// serves. A missing page fails the running test but still gives an empty vector, which avoids
// reading an empty optional.
std::vector<std::uint8_t> loading_page() {
  std::optional<std::vector<std::uint8_t>> page = config::AssetTable().get("/index.html");
  EXPECT_TRUE(page.has_value());
  return page.value_or(std::vector<std::uint8_t>{});
}

// The common starting point of the tests: the real page with the fake timers in place before its
// own script runs. Tests change the returned copy, so no setting carries over from one to the
// next.
PageView::Options page_options() {
  PageView::Options options;
  options.html = loading_page();
  options.document_start_script = kFakeTimers;
  return options;
}

// Writes text in the form in which evaluate answers a string, quotes included. Only the quote and
// the backslash are escaped, so a"b becomes "a\"b"; the text must hold no control characters such
// as line feeds. UTF-8 bytes pass through unchanged.
std::string json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// Evaluated again at each check, so it reads the text as it is at that moment. The expected texts
// below are already in JSON form and compare directly with the answer.
const std::string kStatus = "document.getElementById('status').textContent";
const std::string kStarting = json("Vantorelle\u2026");
const std::string kSlowZh =
    json("启动比平时慢，请稍等。如果一直停在这里，请退出应用后重新打开；笔记不受影响。");
const std::string kSlowEn = json(
    "This is taking longer than usual. If it stays here, quit Vantorelle and open it again; your "
    "notes are safe.");
const std::string kStoppedZh = json(
    "Vantorelle 的本机服务没能启动。请退出应用后重新打开；如果还是不行，请到官网重新下载安装。笔记"
    "不受影响。");
const std::string kStoppedEn = json(
    "Vantorelle could not start its local service. Quit and open it again; if that does not help, "
    "download it again from the website. Your notes are safe.");

// The exact list [15000] proves two things at once: one timer is waiting, and its delay is 15000
// milliseconds.
TEST(LoadingPage, StartsWithTheProductNameAndOneSlowStartTimer) {
  PageView page(page_options());
  EXPECT_EQ(page.evaluate(kStatus), kStarting);
  EXPECT_EQ(page.evaluate("document.title"), json("Vantorelle"));
  EXPECT_EQ(page.evaluate("__fakeTimers.pending()"), "[15000]");
  EXPECT_EQ(page.evaluate("typeof window.vantorelleStopped"), json("function"));
}

// Takes one page per language through its three states in order: starting, slow, stopped. The
// starting text is the same in both languages, so only the later two tell which was chosen.
TEST(LoadingPage, LanguageDecidesTheTexts) {
  struct Case {
    std::vector<std::string> languages;
    bool chinese;
  };
  // Any of these "zh" tags gives Chinese, whatever its region or letter case. Other languages and
  // an empty tag give English.
  const std::vector<Case> cases = {
      {{"zh"}, true},     {{"zh-CN"}, true}, {{"zh-TW"}, true}, {{"ZH-cn"}, true},
      {{"en-US"}, false}, {{"ja"}, false},   {{""}, false},
  };
  for (const Case& c : cases) {
    PageView::Options options = page_options();
    options.languages = c.languages;
    // The languages are fixed when the view is made, so each case needs a page of its own.
    PageView page(options);
    const std::string tag = c.languages.front();
    // WebKitGTK passes the first preferred tag to the page as it is: same letter case, and an
    // empty tag gives an empty navigator.language rather than a default.
    EXPECT_EQ(page.evaluate("navigator.language"), json(tag)) << tag;

    EXPECT_EQ(page.evaluate(kStatus), kStarting) << tag;
    // The answer is the number of callbacks run. A 1 shows that the slow-start timer was waiting
    // and fired, so the next check reads the text it left.
    EXPECT_EQ(page.evaluate("__fakeTimers.fire(15000)"), "1") << tag;
    EXPECT_EQ(page.evaluate(kStatus), c.chinese ? kSlowZh : kSlowEn) << tag;
    // A call without a return value is answered as the bare word undefined, without the quotes a
    // string would have.
    EXPECT_EQ(page.evaluate("vantorelleStopped()"), "undefined") << tag;
    EXPECT_EQ(page.evaluate(kStatus), c.chinese ? kStoppedZh : kStoppedEn) << tag;
  }
}

// The stop arrives while the slow-start timer is still waiting. A timer left running would later
// replace the final text with the slow one.
TEST(LoadingPage, StoppedBeforeTheTimerKeepsTheStopText) {
  PageView::Options options = page_options();
  options.languages = std::vector<std::string>{"en-US"};
  PageView page(options);
  page.evaluate("vantorelleStopped()");
  EXPECT_EQ(page.evaluate(kStatus), kStoppedEn);
  // The timer was cancelled: nothing is left to fire, and firing changes nothing.
  EXPECT_EQ(page.evaluate("__fakeTimers.pending()"), "[]");
  EXPECT_EQ(page.evaluate("__fakeTimers.fire(15000)"), "0");
  EXPECT_EQ(page.evaluate(kStatus), kStoppedEn);
}

// The opposite order: the timer has already fired, so the stop function must overwrite a text that
// is on show.
TEST(LoadingPage, StoppedAfterTheSlowTextReplacesIt) {
  PageView::Options options = page_options();
  options.languages = std::vector<std::string>{"zh-CN"};
  PageView page(options);
  // Asserted rather than expected, because the replacement below means nothing unless the slow
  // text was there first.
  ASSERT_EQ(page.evaluate("__fakeTimers.fire(15000)"), "1");
  ASSERT_EQ(page.evaluate(kStatus), kSlowZh);
  page.evaluate("vantorelleStopped()");
  EXPECT_EQ(page.evaluate(kStatus), kStoppedZh);
  // Stopped is final; a second call sets the same text.
  page.evaluate("vantorelleStopped()");
  EXPECT_EQ(page.evaluate(kStatus), kStoppedZh);
  // The status line holds plain text only.
  EXPECT_EQ(page.evaluate("document.getElementById('status').childNodes.length"), "1");
  // Node type 3 is a text node. Together with the single child, it shows that the text was
  // replaced, not appended, and brought no elements with it.
  EXPECT_EQ(page.evaluate("document.getElementById('status').firstChild.nodeType"), "3");
}

// Finds the page's own globals by difference: the names on a blank page are taken away from those
// on the loading page. What the engine defines itself drops out, so the test needs no list of
// built-in names.
TEST(LoadingPage, ScriptLeavesOnlyTheStopFunctionBehind) {
  const std::string globals =
      "Object.getOwnPropertyNames(window).filter(function (n) { return n !== '__fakeTimers'; })";
  // The blank page keeps the other options, fake timers included, so the two views differ only in
  // their HTML.
  PageView::Options blank_options = page_options();
  const std::string blank_page = "<!doctype html><title>blank</title>";
  blank_options.html.assign(blank_page.begin(), blank_page.end());
  PageView blank(blank_options);
  // The page makes the list a JSON string and evaluate encodes that once more. The result is a
  // quoted literal with its inner quotes escaped, which can be pasted into the next script and
  // unpacked there by JSON.parse.
  const std::string before = blank.evaluate("JSON.stringify(" + globals + ")");

  PageView page(page_options());
  const std::string added =
      page.evaluate("(function () { var before = JSON.parse(" + before + "); return " + globals +
                    ".filter(function (n) { return before.indexOf(n) < 0; "
                    "}); })()");
  // Comparing the whole array also catches any further global that the script might leak.
  EXPECT_EQ(added, "[\"vantorelleStopped\"]");
}

// Checks structure and style on the rendered page. The style rows ask for computed values, so they
// fail when a rule is present but does not apply.
TEST(LoadingPage, DocumentHasTheSplashLayout) {
  PageView page(page_options());
  struct Case {
    std::string expression;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"document.characterSet", json("UTF-8")},
      {"document.styleSheets.length", "1"},
      {"document.scripts.length", "1"},
      {"document.querySelectorAll('.splash').length", "1"},
      {"document.querySelector('.splash > svg.logo').getAttribute('viewBox')", json("0 0 32 32")},
      {"document.querySelector('svg.logo').getAttribute('aria-hidden')", json("true")},
      {"document.querySelectorAll('svg.logo path').length", "3"},
      {"document.querySelector('.splash > #status') !== null", "true"},
      {"getComputedStyle(document.body).display", json("grid")},
      {"getComputedStyle(document.body).fontSize", json("14px")},
      {"getComputedStyle(document.querySelector('.splash')).flexDirection", json("column")},
      {"getComputedStyle(document.querySelector('.splash')).maxWidth", json("420px")},
      {"getComputedStyle(document.querySelector('.logo')).width", json("52px")},
      {"getComputedStyle(document.querySelector('.logo')).animationName", json("pulse")},
      {"getComputedStyle(document.querySelector('.logo')).animationDuration", json("1.8s")},
      {"getComputedStyle(document.getElementById('status')).fontWeight", json("550")},
      {"Array.prototype.some.call(document.body.childNodes, function (n) { return n.nodeType "
       "=== 8 && /[\\u4e00-\\u9fff]/.test(n.data); })",
       "true"},
  };
  // The expression is printed on failure to tell the rows apart, and the remaining rows are still
  // checked.
  for (const Case& c : cases)
    EXPECT_EQ(page.evaluate(c.expression), c.expected) << c.expression;
}

// WebKitGTK answers prefers-color-scheme from the GtkSettings property
// gtk-application-prefer-dark-theme as it is when the web view is made (GTK_THEME is pinned to
// plain Adwaita above, so this setting is the only thing that differs between the cases).
TEST(LoadingPage, ColoursFollowTheColourScheme) {
  struct Case {
    bool dark;
    std::string text;
    std::string background;
  };
  for (const Case& c : {Case{false, "rgb(91, 103, 125)", "rgb(245, 247, 251)"},
                        Case{true, "rgb(148, 163, 184)", "rgb(13, 18, 26)"}}) {
    PageView::Options options = page_options();
    // Has to be set before the page is constructed, since a later change would not count for this
    // view.
    options.prefer_dark = c.dark;
    PageView page(options);
    // Checked ahead of the colours: if this fails, the setting did not reach the page; if only the
    // colours fail, the style sheet is the place to look.
    EXPECT_EQ(page.evaluate("matchMedia('(prefers-color-scheme: dark)').matches"),
              c.dark ? "true" : "false");
    EXPECT_EQ(page.evaluate("getComputedStyle(document.body).color"), json(c.text));
    EXPECT_EQ(page.evaluate("getComputedStyle(document.body).backgroundColor"), json(c.background));
  }
}

}  // namespace
}  // namespace vantorelle::testing
