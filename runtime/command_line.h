// Hands the kit a command line: the process-wide flags defined with gflags
// are parsed from it and removed, and the positional arguments are returned.
//
//   // --pano_quality=2 left.jpg right.jpg
//   std::vector<std::string> files =
//       ParseCommandLine("--pano_quality=2 left.jpg right.jpg");
//   // FLAGS_pano_quality == 2; files == {"left.jpg", "right.jpg"}
//
// Flag errors and help flags are handled by gflags by its own rules (they may
// print and end the process).
// Thread safety: flags are process-wide; parse from one thread at a time, not
// while other threads read flags.
#ifndef RUNTIME_COMMAND_LINE_H_
#define RUNTIME_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace lumo {

// Parses the flags out of `argv` (entry 0 the program name) and returns the
// remaining arguments, without the program name, in order. gflags works in
// place on the array of pointers and may reorder its entries. Returns an
// empty vector without parsing iff `argc` < 1 or `argv` is null.
std::vector<std::string> ParseCommandLine(int argc, char** argv);

// Splits `command_line` at white space (blanks, tabs, line breaks; quotes and
// backslashes are ordinary characters), puts the program name
// "UnusedVrAppPath" in front, and parses it like the form above.
std::vector<std::string> ParseCommandLine(std::string command_line);

}  // namespace lumo

#endif  // RUNTIME_COMMAND_LINE_H_
