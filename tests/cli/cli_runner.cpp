#include "cli_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_directory.h"

namespace pavek::test {

std::string readOutput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

namespace {

CliResult run(const std::string& words, const std::string& cwd, const std::string* input) {
  TestDirectory io;
  const std::string in = input != nullptr ? io.writeFile("in", *input) : "/dev/null";
  const std::string out = io.join("out");
  const std::string err = io.join("err");
  const std::string tmp = io.makeDirectory("tmp");
  const std::string command = "cd " + quoted(cwd) + " && TMPDIR=" + quoted(tmp) + " " +
                              quoted(PAVEK_CLI) + " " + words + " <" + quoted(in) + " >" +
                              quoted(out) + " 2>" + quoted(err);
  const int raw = std::system(command.c_str());
  CliResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (WIFSIGNALED(raw)) result.signal = WTERMSIG(raw);
  result.out = readOutput(out);
  result.err = readOutput(err);
  // Work files and scratch folders go with the command, whatever it answered.
  for (const auto& left : std::filesystem::directory_iterator(tmp)) {
    ADD_FAILURE() << "pavek-cli " << words << " left " << left.path();
  }
  return result;
}

}  // namespace

CliResult runCli(const std::string& words, const std::string& cwd) {
  return run(words, cwd, nullptr);
}

CliResult runCliWithInput(const std::string& words, const std::string& cwd,
                          const std::string& input) {
  return run(words, cwd, &input);
}

}  // namespace pavek::test
