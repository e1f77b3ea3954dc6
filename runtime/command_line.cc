#include "runtime/command_line.h"

#include <gflags/gflags.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

namespace lumo {

std::vector<std::string> ParseCommandLine(int argc, char** argv) {
  if (argc < 1 || argv == nullptr) return {};
  gflags::ParseCommandLineFlags(&argc, &argv, /*remove_flags=*/true);
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::vector<std::string> ParseCommandLine(std::string command_line) {
  command_line.insert(0, "UnusedVrAppPath ");
  std::istringstream in(command_line);
  std::vector<std::unique_ptr<char[]>> tokens;
  std::string token;
  while (in >> token) {
    auto copy = std::make_unique<char[]>(token.size() + 1);
    std::memcpy(copy.get(), token.c_str(), token.size() + 1);
    tokens.push_back(std::move(copy));
  }
  std::vector<char*> argv;
  argv.reserve(tokens.size() + 1);
  for (const std::unique_ptr<char[]>& t : tokens) argv.push_back(t.get());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(tokens.size()), argv.data());
}

}  // namespace lumo
