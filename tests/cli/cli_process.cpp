/*
 * Starts pavek-cli in a child process and follows it with waitpid until its end. The constructor
 * forks and sends the child's output to files in io_, which wait() reads back. The methods share
 * pid_, raw_ and ended_: a child can be reaped only once, so running(), waitStopped() and wait()
 * keep its status in raw_ and set ended_ when they reap it, and later calls then leave the pid
 * alone.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace pavek::test {

CliProcess::CliProcess(const std::string& words, const std::string& cwd, Stdout out) {
  const std::string tmp = io_.makeDirectory("tmp");
  const std::string outPath = io_.join("out");
  const std::string errPath = io_.join("err");
  // exec makes the shell turn into the program, so pid_ is pavek-cli itself and a signal reaches
  // it, not a shell around it. The shell splits words, so paths in it must come quoted.
  const std::string command = "exec " + quoted(PAVEK_CLI) + " " + words;
  int pipeEnds[2] = {-1, -1};
  if (out == Stdout::ClosedPipe) {
    if (::pipe(pipeEnds) != 0) return;
    // Closed before the child exists: its first write meets a pipe nobody can read, however
    // late this process runs again after the fork.
    ::close(pipeEnds[0]);
    pipeEnds[0] = -1;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int stdoutFd = out == Stdout::File
                             ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                             : pipeEnds[1];
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit leaves without running the exit handlers or flushing the stdio buffers that fork
    // copied from the test.
    if (in < 0 || stdoutFd < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(stdoutFd, 1);
    ::dup2(err, 2);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
}

CliProcess::~CliProcess() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &raw_, 0);
  }
}

void CliProcess::signal(int number) const {
  if (pid_ > 0 && !ended_) ::kill(pid_, number);
}

bool CliProcess::running() {
  if (pid_ <= 0 || ended_) return false;
  if (::waitpid(pid_, &raw_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

bool CliProcess::waitStopped(int timeoutSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (pid_ > 0 && !ended_ && std::chrono::steady_clock::now() < until) {
    int status = 0;
    // WUNTRACED reports a stop as well as an end. The status goes into a local first, because raw_
    // must hold only an end status for wait() to decode.
    const pid_t got = ::waitpid(pid_, &status, WUNTRACED | WNOHANG);
    if (got == pid_ && WIFSTOPPED(status)) return true;
    if (got == pid_) {
      raw_ = status;
      ended_ = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ended_) ADD_FAILURE() << "pavek-cli did not stop in " << timeoutSeconds << " s";
  return false;
}

CliResult CliProcess::wait(int timeoutSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked again, since the child may have ended between the last look and the deadline.
  if (running()) {
    ADD_FAILURE() << "pavek-cli did not end in " << timeoutSeconds << " s";
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &raw_, 0);
    ended_ = true;
  }
  CliResult result;
  if (WIFEXITED(raw_)) result.status = WEXITSTATUS(raw_);
  if (WIFSIGNALED(raw_)) result.signal = WTERMSIG(raw_);
  result.out = readOutput(io_.join("out"));
  result.err = readOutput(io_.join("err"));
  return result;
}

bool CliProcess::temporaryFilesGone(int timeoutMilliseconds) const {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    // Looked at before the clock, so even a timeout of 0 checks once.
    if (std::filesystem::is_empty(io_.join("tmp"))) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace pavek::test
