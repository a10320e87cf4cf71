/*
 * Runs the help reader: loads help files, then either pages through a topic on the full screen or
 * prints it, and sets the exit status by whether the asked-for topic was found. The pager keeps
 * the current Page, a history of earlier pages for Backspace, and a Shown with the wrapped view,
 * which open() rebuilds whenever the page changes. Each turn of its loop draws the page, presents
 * it, reads one key and acts on it.
 */
#include <optional>
#include <vector>

#include "tools/common/console_io.hpp"
#include "tools/qzhelp/help_screen.hpp"
#include "tools/qzhelp/qzhelp.hpp"

namespace qz::tools::qzhelp {

namespace {

constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kTab = 0x0F09, kShiftTab = 0x0F00,
                        kBackspace = 0x0E08, kF1 = 0x3B00, kHome = 0x4700, kEnd = 0x4F00,
                        kPgUp = 0x4900, kPgDn = 0x5100, kUp = 0x4800, kDown = 0x5000,
                        kSpace = 0x3920;

// A page of the reader: a topic, or the index (with the name that was not found).
struct Page {
  const HelpTopic* topic = nullptr;
  // Name handed to indexTopic; empty when the index was asked for, or was reached by Esc or F1.
  std::string missing;
  std::size_t top = 0;
  int selected = -1;
};

struct Shown {
  HelpTopic index;  // kept while the index is shown
  std::optional<PageView> view;
};

// Each call builds a fresh view of 22 rows from lines wrapped to 76 columns. restore() runs only
// when the page has a saved place other than top 0 and selected -1. For an index page the index
// topic is first rebuilt into shown.index.
void open(Shown& shown, const HelpLibrary& library, const Page& page) {
  const HelpTopic* t = page.topic;
  if (!t) {
    shown.index = indexTopic(library, page.missing);
    t = &shown.index;
  }
  shown.view.emplace(wrapLines(t->lines, kTextWidth), kTextRows);
  if (page.top || page.selected >= 0) shown.view->restore(page.top, page.selected);
}

std::string titleOf(const Page& page) {
  return page.topic ? page.topic->title : std::string(kIndexTitle);
}

}  // namespace

void runPager(platform::Machine& pc, const HelpLibrary& library, std::string_view topic,
              bool quitOnEsc) {
  ConsolePresenter presenter;
  Page page;
  page.topic = library.find(topic);
  // A name that is not a topic, and is neither empty nor INDEX, is carried to the index page.
  if (!page.topic && !topic.empty() && topicKey(topic) != "INDEX") page.missing = topic;
  std::vector<Page> history;
  Shown shown;
  open(shown, library, page);

  // Stores the current scroll and selection in page before pushing it, so Backspace returns to the
  // same place.
  auto go = [&](Page next) {
    page.top = shown.view->top();
    page.selected = shown.view->selectedIndex();
    history.push_back(page);
    page = std::move(next);
    open(shown, library, page);
  };

  for (;;) {
    drawHelpPage(pc, titleOf(page), *shown.view, quitOnEsc || !page.topic);
    presenter.present(pc);
    const std::uint16_t key = readKey(pc);
    PageView& v = *shown.view;
    if (key == kEsc) {
      if (quitOnEsc || !page.topic) break;
      // Esc on a topic opens the plain index and pushes the topic onto history.
      go(Page{});
    } else if (key == kPgDn || key == kSpace) {
      v.pageDown();
    } else if (key == kPgUp) {
      v.pageUp();
    } else if (key == kHome) {
      v.home();
    } else if (key == kEnd) {
      v.end();
    } else if (key == kDown) {
      v.lineDown();
    } else if (key == kUp) {
      v.lineUp();
    } else if (key == kTab) {
      v.nextLink();
    } else if (key == kShiftTab) {
      v.previousLink();
    } else if (key == kEnter) {
      if (const LinkPlace* link = v.selected()) {
        Page next;
        next.topic = library.find(link->target);
        // A link to an unknown topic opens the index naming it; a link to INDEX opens the plain
        // index.
        if (!next.topic && topicKey(link->target) != "INDEX") next.missing = link->target;
        go(std::move(next));
      }
    } else if (key == kBackspace) {
      // Backspace brings back the saved page with its scroll and selection, without pushing
      // anything; with an empty history the key does nothing.
      if (!history.empty()) {
        page = history.back();
        history.pop_back();
        open(shown, library, page);
      }
    } else if (key == kF1) {
      // F1 opens the plain index from a topic, or from an index naming a missing topic, but does
      // nothing on the plain index itself.
      if (page.topic || !page.missing.empty()) go(Page{});
    }
  }
  presenter.leave(pc);
}

void printTopic(platform::Machine& pc, const HelpLibrary& library, std::string_view topic) {
  const HelpTopic* t = library.find(topic);
  HelpTopic index;
  if (!t) {
    // An unknown topic prints the index naming it; INDEX prints the index with no name.
    index = indexTopic(library, topicKey(topic) == "INDEX" ? std::string_view() : topic);
    t = &index;
  }
  printLine(pc, t->title);
  printLine(pc, std::string(std::min<std::size_t>(t->title.size(), 79), '='));
  for (const HelpLine& line : wrapLines(t->lines, 79)) printLine(pc, line.text);
}

bool acceptsHelpTail(std::string_view commandTail) {
  const HelpArgs args = parseHelpArgs(commandTail);
  return args.unknown.empty() && (args.topic.empty() || args.topic[0] != '-');
}

const ToolInfo& qzhelpInfo() {
  static const ToolInfo info{
      "QZHELP.EXE",
      "help reader",
      kUsage,
      {"  topic          the topic to show (no topic, or INDEX: the list of topics)",
       "  /P             page through it on the screen (else it is printed)",
       "  /Q             Esc leaves from any page (else it leads to the index)",
       "  /M=helpfile    a help file to read (repeatable; default QZHELP.H! and",
       "                 GRPHELP.H! beside the program)"},
      acceptsHelpTail};
  return info;
}

int runQzhelp(platform::Machine& pc, std::string_view commandTail, std::string_view programPath) {
  if (!acceptsHelpTail(commandTail)) {
    printLine(pc, kUsage);
    return kExitUsage;
  }
  const HelpArgs args = parseHelpArgs(commandTail);
  const std::vector<std::string> files =
      args.files.empty() ? defaultHelpFiles(pc.dos, programPath) : args.files;
  HelpLibrary library = loadHelpFiles(pc.dos, files);
  pc.runtime.ioResult();
  // Taken before the pager runs, so the status reflects the command-line topic and not the pages
  // visited later.
  const bool found = library.find(args.topic) != nullptr;
  if (args.page) {
    runPager(pc, library, args.topic, args.quitOnEsc);
  } else {
    printTopic(pc, library, args.topic);
  }
  if (library.topics.empty()) return kExitNoHelp;
  const bool askedForIndex = args.topic.empty() || topicKey(args.topic) == "INDEX";
  // For example, a topic COPY that is not found gives kExitUnknownTopic, while no topic or INDEX
  // gives kExitShown.
  return found || askedForIndex ? kExitShown : kExitUnknownTopic;
}

}  // namespace qz::tools::qzhelp
