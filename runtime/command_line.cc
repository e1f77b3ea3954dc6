/*
 * Sets the process-wide flags through gflags and returns what is left; the string form builds its
 * own argument array and passes it to the array form.
 */
#include "runtime/command_line.h"

#include <gflags/gflags.h>

#include <sstream>

namespace lumo {

std::vector<std::string> ParseCommandLine(int argc, char** argv) {
  if (argc < 1 || argv == nullptr) return {};
  gflags::ParseCommandLineFlags(&argc, &argv, /*remove_flags=*/true);
  // gflags has lowered argc and moved argv past the flags, leaving the program name first, so the
  // arguments start at 1.
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::vector<std::string> ParseCommandLine(std::string command_line) {
  command_line.insert(0, "UnusedVrAppPath ");
  std::istringstream in(command_line);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  // gflags reorders these pointers in place; the strings stay where they are.
  std::vector<char*> argv;
  argv.reserve(tokens.size() + 1);
  for (std::string& t : tokens) argv.push_back(t.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(tokens.size()), argv.data());
}

}  // namespace lumo
