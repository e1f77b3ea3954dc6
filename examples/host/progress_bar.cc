/*
 * Draws a line only when the count changes, and remembers whether an in-place bar still lacks its
 * newline.
 */
#include "examples/host/progress_bar.h"

#include <algorithm>
#include <iomanip>
#include <string>

namespace host {

ProgressBar::ProgressBar(std::ostream* out, bool in_place)
    : out_(out), in_place_(in_place) {}

void ProgressBar::Show(int done, int total) {
  if (done == shown_ || total <= 0) return;
  shown_ = done;
  // Integer division rounds down: 5 of 12 fills 13 of 32 cells. The min keeps the dot count from
  // going negative.
  const int filled = kWidth * std::min(done, total) / total;
  *out_ << (in_place_ ? "\r" : "") << "tiles [" << std::string(filled, '#')
        << std::string(kWidth - filled, '.') << "] " << std::setw(4) << done
        << "/" << total;
  if (in_place_) {
    *out_ << std::flush;
    line_open_ = true;
  } else {
    *out_ << "\n";
  }
}

void ProgressBar::Finish() {
  if (!line_open_) return;
  *out_ << "\n";
  line_open_ = false;
}

}  // namespace host
