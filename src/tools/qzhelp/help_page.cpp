/*
 * Lays a topic's lines out for a window of rows and keeps the scrolling and link selection of one
 * page. wrapLines splits long lines, and head and tail carry the link spans along with the text.
 * PageView then flattens every link into a list of rows and columns in reading order. All movement
 * changes top_ and selected_. After any move the selection is either -1 or a link in sight, and it
 * is -1 only when no link is in sight.
 */
#include "tools/qzhelp/help_page.hpp"

#include <algorithm>

namespace qz::tools::qzhelp {

namespace {

bool insideLink(const HelpLine& line, std::size_t pos) {
  for (const HelpLink& l : line.links) {
    // Strictly inside, so a blank at a link's first column or just past its end does not count,
    // and a line may break right before or after a link.
    if (pos > l.column && pos < l.column + l.length) return true;
  }
  return false;
}

// The part of a line from start on, after an indent.
HelpLine tail(const HelpLine& line, std::size_t start, std::size_t indent) {
  HelpLine out;
  // The continued part gets the indent, and its links shift by the indent minus start. A link that
  // began before start keeps only its remaining length.
  out.text = std::string(indent, ' ') + line.text.substr(start);
  for (const HelpLink& l : line.links) {
    if (l.column + l.length <= start) continue;
    const std::size_t from = std::max(l.column, start);
    out.links.push_back({indent + from - start, l.column + l.length - from, l.target});
  }
  return out;
}

// The part of a line before end.
HelpLine head(const HelpLine& line, std::size_t end) {
  HelpLine out;
  // Blanks before the cut are dropped and links are clipped to the trimmed text; a link starting
  // at or past its end is left out.
  out.text = line.text.substr(0, end);
  while (!out.text.empty() && out.text.back() == ' ') out.text.pop_back();
  for (const HelpLink& l : line.links) {
    if (l.column >= out.text.size()) continue;
    out.links.push_back({l.column, std::min(l.length, out.text.size() - l.column), l.target});
  }
  return out;
}

}  // namespace

std::vector<HelpLine> wrapLines(const std::vector<HelpLine>& lines, std::size_t width) {
  std::vector<HelpLine> out;
  if (width == 0) return out;
  for (const HelpLine& line : lines) {
    const std::size_t lead = line.text.find_first_not_of(' ');
    // Continued lines keep the line's leading blanks, but at most half the width: with width 60
    // and 40 leading blanks the indent is 30. An all-blank line counts as no indent.
    const std::size_t indent = std::min(lead == std::string::npos ? 0 : lead, width / 2);
    HelpLine rest = line;
    bool wrapped = false;
    while (rest.text.size() > width) {
      wrapped = true;
      std::size_t cut = 0;
      // Searches from index width down to just after the indent. A blank exactly at width is
      // allowed because the head then ends before it. Blanks within the indent are never chosen,
      // so a continuation always has text after its indent.
      for (std::size_t b = width; b > indent; --b) {
        if (rest.text[b] == ' ' && !insideLink(rest, b)) {
          cut = b;
          break;
        }
      }
      std::size_t next = cut;
      if (cut == 0) {
        cut = next = width;  // no blank to break at: the word is cut
      } else {
        while (next < rest.text.size() && rest.text[next] == ' ') ++next;
      }
      out.push_back(head(rest, cut));
      // When only blanks remain after the cut, the line ends without an empty continuation.
      if (next >= rest.text.size()) {
        rest = HelpLine{};
        break;
      }
      rest = tail(rest, next, indent);
    }
    // A line that never needed wrapping is kept even when empty, so blank lines survive; a wrapped
    // line adds its last part unless nothing remained.
    if (!wrapped || !rest.text.empty()) out.push_back(rest);
  }
  return out;
}

PageView::PageView(std::vector<HelpLine> lines, std::size_t rows)
    : lines_(std::move(lines)), rows_(std::max<std::size_t>(rows, 1)) {
  for (std::size_t r = 0; r < lines_.size(); ++r) {
    // Links are listed row by row and, within a row, in the line's order; this is the order that
    // Tab walks.
    for (const HelpLink& l : lines_[r].links) links_.push_back({r, l.column, l.length, l.target});
  }
  selectFirstVisible();
}

const LinkPlace* PageView::selected() const {
  return selected_ < 0 ? nullptr : &links_[static_cast<std::size_t>(selected_)];
}

std::size_t PageView::lastTop() const {
  // The highest top that still fills the window; with no more lines than rows it is 0.
  return lines_.size() > rows_ ? lines_.size() - rows_ : 0;
}

bool PageView::visible(const LinkPlace& l) const {
  return l.row >= top_ && l.row < top_ + rows_;
}

void PageView::selectFirstVisible() {
  selected_ = -1;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    if (visible(links_[i])) {
      selected_ = static_cast<int>(i);
      return;
    }
  }
}

void PageView::scrollTo(std::size_t top) {
  top_ = std::min(top, lastTop());
  // Keeps the selection if it stays in sight, otherwise takes the first visible link, or none.
  if (!selected() || !visible(*selected())) selectFirstVisible();
}

void PageView::showSelected() {
  const LinkPlace* l = selected();
  if (!l) return;
  if (l->row < top_) top_ = l->row;
  // A link below the window is brought to the bottom row: with 20 rows and a link on row 30, top
  // becomes 11.
  if (l->row >= top_ + rows_) top_ = std::min(l->row + 1 - rows_, lastTop());
}

void PageView::home() {
  scrollTo(0);
}

void PageView::end() {
  scrollTo(lastTop());
}

void PageView::pageDown() {
  // A one-row window steps by one line; scrollTo clamps a step past the end.
  scrollTo(top_ + (rows_ > 1 ? rows_ - 1 : 1));
}

void PageView::pageUp() {
  const std::size_t step = rows_ > 1 ? rows_ - 1 : 1;
  scrollTo(top_ > step ? top_ - step : 0);
}

void PageView::lineDown() {
  scrollTo(top_ + 1);
}

void PageView::lineUp() {
  scrollTo(top_ > 0 ? top_ - 1 : 0);
}

void PageView::nextLink() {
  if (links_.empty()) return;
  // From -1, Tab goes to the first link; past the last link it wraps to the first.
  selected_ = (selected_ + 1) % static_cast<int>(links_.size());
  showSelected();
}

void PageView::previousLink() {
  if (links_.empty()) return;
  const int n = static_cast<int>(links_.size());
  // From -1 or the first link, it wraps to the last.
  selected_ = selected_ <= 0 ? n - 1 : selected_ - 1;
  showSelected();
}

void PageView::restore(std::size_t top, int selected) {
  top_ = std::min(top, lastTop());
  // The kept top is clamped, and a selection out of range becomes none, so a position kept from a
  // page of another length cannot point past this one.
  selected_ = selected >= 0 && selected < static_cast<int>(links_.size()) ? selected : -1;
  if (!this->selected() || !visible(*this->selected())) selectFirstVisible();
}

}  // namespace qz::tools::qzhelp
