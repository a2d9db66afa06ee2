// Running the real program (or any command) as a player's shell would, and reading the one
// JSON line of --summary it prints last. The including test target defines QM_GAME_EXE.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace qm::test {

struct ProgramResult {
  int exitCode = -1;  // -1: it did not start or did not exit by itself
  std::string out;    // what it wrote to its standard output
};

// Reads a started command's output to its end and waits for it.
inline ProgramResult ReadAndClose(FILE* pipe) {
  ProgramResult r;
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A shell command as written (its standard error goes where the command says).
inline ProgramResult RunCommand(const std::string& command) {
  return ReadAndClose(::popen(command.c_str(), "r"));
}

// The game with `args`, its standard error dropped.
inline ProgramResult RunGame(const std::string& args) {
  return RunCommand(std::string(QM_GAME_EXE) + " " + args + " 2>/dev/null");
}

inline std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// The text of a top-level field's value in a summary line ("" when absent).
inline std::string Field(const std::string& line, const std::string& key) {
  const std::string quoted = "\"" + key + "\":";
  const size_t at = line.find(quoted);
  if (at == std::string::npos) return "";
  const size_t begin = at + quoted.size();
  size_t end = begin;
  int depth = 0;
  while (end < line.size() && !(depth == 0 && (line[end] == ',' || line[end] == '}'))) {
    if (line[end] == '{') ++depth;
    if (line[end] == '}') --depth;
    ++end;
  }
  return line.substr(begin, end - begin);
}

}  // namespace qm::test
