/*
 * Builds one shell command per run, sends its streams to files in a scratch directory and reads
 * them back into a CliResult. The three public runners all end in run() and differ only in the
 * input and the user they hand it.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "test_directory.h"

namespace pavek::test {

std::string readOutput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A file that did not open inserts nothing and only sets the fail bit of s, so the result is
  // still an empty string.
  s << in.rdbuf();
  return s.str();
}

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so close them, add an escaped quote and open
      // them again: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

namespace {

// uid, when given, runs the command as that user, who gets the folders it writes in.
CliResult run(const std::string& words, const std::string& cwd, const std::string* input,
              std::optional<unsigned> uid = std::nullopt) {
  TestDirectory io;
  const std::string in = input != nullptr ? io.writeFile("in", *input) : "/dev/null";
  const std::string out = io.join("out");
  const std::string err = io.join("err");
  const std::string tmp = io.makeDirectory("tmp");
  std::string as;
  if (uid) {
    ::chmod(io.path().c_str(), 0777);
    ::chmod(tmp.c_str(), 0777);
    const std::string id = std::to_string(*uid);
    as = "setpriv --reuid " + id + " --regid " + id + " --clear-groups ";
  }
  // The shell opens the redirections before setpriv changes the user, so uid needs no rights on
  // in, out or err. When cd fails the command does not run and out is never created.
  const std::string command = "cd " + quoted(cwd) + " && TMPDIR=" + quoted(tmp) + " " + as +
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

CliResult runCliAs(unsigned uid, const std::string& words, const std::string& cwd) {
  return run(words, cwd, nullptr, uid);
}

CliResult runCliWithInput(const std::string& words, const std::string& cwd,
                          const std::string& input) {
  return run(words, cwd, &input);
}

}  // namespace pavek::test
