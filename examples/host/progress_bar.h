// A text progress bar for tiles arriving:
//
//   tiles [##########..........]  16/32
//
// On a terminal the bar is redrawn in place; elsewhere (a log, a pipe) each
// change is a line of its own.
// Thread safety: one thread at a time.
#ifndef EXAMPLES_HOST_PROGRESS_BAR_H_
#define EXAMPLES_HOST_PROGRESS_BAR_H_

#include <ostream>

namespace host {

class ProgressBar {
 public:
  // Draws on `out`, in place iff `in_place`.
  ProgressBar(std::ostream* out, bool in_place);

  // Shows `done` of `total`; draws only when the count changed.
  void Show(int done, int total);
  // Ends the bar's line, if one is open.
  void Finish();

 private:
  static constexpr int kWidth = 32;

  std::ostream* const out_;
  const bool in_place_;
  int shown_ = -1;
  bool line_open_ = false;
};

}  // namespace host

#endif  // EXAMPLES_HOST_PROGRESS_BAR_H_
