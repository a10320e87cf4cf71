#pragma once
// A help topic laid out for the page: lines wrapped to the page's width, the window of
// lines shown, and the link that Enter follows.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/qzhelp/help_file.hpp"

namespace qz::tools::qzhelp {

// Wraps each line longer than width at its last blank that fits and lies outside a link
// (cut hard when there is none); continued lines keep the line's indent.
std::vector<HelpLine> wrapLines(const std::vector<HelpLine>& lines, std::size_t width);

struct LinkPlace {
  std::size_t row = 0;  // line of the laid-out topic
  std::size_t column = 0;
  std::size_t length = 0;
  std::string target;
};

class PageView {
 public:
  PageView(std::vector<HelpLine> lines, std::size_t rows);

  const std::vector<HelpLine>& lines() const { return lines_; }
  const std::vector<LinkPlace>& links() const { return links_; }
  std::size_t rows() const { return rows_; }
  std::size_t top() const { return top_; }
  // The selected link, or nullptr.
  const LinkPlace* selected() const;
  int selectedIndex() const { return selected_; }

  // Scrolling; pages overlap by one line. A selected link that scrolls out of sight gives
  // way to the first link in sight.
  void home();
  void end();
  void pageDown();
  void pageUp();
  void lineDown();
  void lineUp();
  // Tab and Shift+Tab: the next or previous link (around the end), scrolled into sight.
  void nextLink();
  void previousLink();
  // Back to a position kept from before (a page returned to).
  void restore(std::size_t top, int selected);

 private:
  std::size_t lastTop() const;
  void scrollTo(std::size_t top);
  bool visible(const LinkPlace& l) const;
  void selectFirstVisible();
  void showSelected();

  std::vector<HelpLine> lines_;
  std::vector<LinkPlace> links_;
  std::size_t rows_;
  std::size_t top_ = 0;
  int selected_ = -1;
};

}  // namespace qz::tools::qzhelp
