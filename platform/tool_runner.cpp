#include "platform/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/unique_fd.h"

extern char** environ;

namespace pavek {

namespace {

// What one run may print; a tool that says more is cut, never waited for.
constexpr std::size_t kMostOutput = 1 << 20;

bool plainName(const std::string& name) {
  if (name.empty() || name.size() > 32 || name.front() == '.') return false;
  for (char c : name) {
    const bool fine = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    if (!fine) return false;
  }
  return true;
}

bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The environment of the tool: this process's own, with mtools told to take images of any
// geometry (dumps of odd disks) and to read no configuration that maps drives elsewhere.
std::vector<std::string> toolEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("MTOOLS", 0) == 0) continue;
    out.push_back(entry);
  }
  out.push_back("MTOOLS_SKIP_CHECK=1");
  out.push_back("MTOOLSRC=/dev/null");
  return out;
}

// Both ends of a pipe, each closed when it goes.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.reset(fds[0]);
    write.reset(fds[1]);
    return true;
  }
};

void readBoth(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::string& into = i == 0 ? out : err;
      if (into.size() < kMostOutput) into.append(buffer, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace

std::string ToolRunner::find(const std::string& program) {
  if (!plainName(program)) return {};
  std::string path = "/usr/sbin:/sbin";
  if (const char* env = std::getenv("PATH"); env != nullptr && *env != '\0') {
    path = std::string(env) + ":" + path;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;  // never a tool of the current folder
    if (const std::string candidate = dir + "/" + program; executable(candidate)) return candidate;
  }
  return {};
}

ToolRunner::Result ToolRunner::run(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  Result result;
  const std::string path = find(program);
  if (path.empty()) return result;
  std::vector<std::string> environment = toolEnvironment();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  Pipe outPipe;
  Pipe errPipe;
  if (!outPipe.open() || !errPipe.open()) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child's descriptors go with its image at execve or with it at _exit.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(outPipe.write.get(), 1) < 0 ||
        ::dup2(errPipe.write.get(), 2) < 0)
      ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The child holds the writing ends now: closed here, so that its end is seen.
  outPipe.write.reset();
  errPipe.write.reset();
  if (pid < 0) return result;
  readBoth(outPipe.read.get(), errPipe.read.get(), result.out, result.err);
  outPipe.read.reset();
  errPipe.read.reset();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.started = true;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace pavek
