// Detached start with exec-failure detection: a double fork puts the program into a session of its
// own (so it outlives us and a closing terminal), and a close-on-exec pipe tells the parent whether
// the exec succeeded: it reaches end-of-file on success and an errno value on failure.
#include "platform/program_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/fs_paths.h"

namespace kvr {
namespace {

constexpr const char* kDocumentOpener = "xdg-open";
constexpr const char* kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";
constexpr int kSignalStatusBase = 128;

bool StartsLikeProgram(const std::string& path) {
  ScopedFile file(OpenFile(path.c_str(), "rb"));
  char magic[4] = {};
  if (!file.IsOpen() || ReadBytes(magic, sizeof magic, file.Get()) < 2) return false;
  return std::memcmp(magic,
                     "\x7f"
                     "ELF",
                     4) == 0 ||
         (magic[0] == '#' && magic[1] == '!');
}

std::string FindOnSearchPath(const std::string& name) {
  std::string list = EnvironmentText("PATH");
  if (list.empty()) list = kDefaultSearchPath;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // An empty element means the current folder.
    std::string candidate = end > start ? list.substr(start, end - start) : std::string(".");
    start = end + 1;
    candidate += '/';
    candidate += name;
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// The path to open: as given with a "/", else from the current folder, else from $PATH.
std::string ResolveTarget(const std::string& target) {
  if (target.empty() || target.find('/') != std::string::npos) return target;
  if (FileExists(target.c_str()) || IsFolder(target.c_str())) return "./" + target;
  return FindOnSearchPath(target);
}

void ReportErrno(int pipe) {
  int error = errno;
  ssize_t ignored = ::write(pipe, &error, sizeof error);
  (void)ignored;
}

// Runs in the grandchild: a clean signal state, then the exec; returns only on failure.
[[noreturn]] void ExecProgram(const char* file, char* const argv[], bool searchPath, int pipe) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGHUP}) ::signal(signal, SIG_DFL);
  if (searchPath) {
    ::execvp(file, argv);
  } else {
    ::execv(file, argv);
  }
  ReportErrno(pipe);
  ::_exit(127);
}

// Reads the exec report pipe to its end and closes it: end-of-file at once means the exec succeeded,
// an errno value that it failed.
bool ExecFailed(int pipe) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(pipe, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(pipe);
  return got != 0;
}

// The argument vector exec wants: pointers into `arguments`, then a null pointer.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool SpawnDetached(const char* file, const std::vector<std::string>& arguments, bool searchPath) {
  std::vector<char*> argv = ArgumentPointers(arguments);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) ReportErrno(fds[1]);
    if (grandchild != 0) ::_exit(0);
    ExecProgram(file, argv.data(), searchPath, fds[1]);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool execFailed = ExecFailed(fds[0]);
  return !execFailed;
}

// Keeps the terminal's interrupt keys for the program in the foreground while it runs: they reach
// it (same process group) and leave us waiting, as a shell does.
class TerminalKeysIgnored {
 public:
  TerminalKeysIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &savedInterrupt_);
    ::sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~TerminalKeysIgnored() {
    ::sigaction(SIGINT, &savedInterrupt_, nullptr);
    ::sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  TerminalKeysIgnored(const TerminalKeysIgnored&) = delete;
  TerminalKeysIgnored& operator=(const TerminalKeysIgnored&) = delete;

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

// The exit status of `file` run in our session with our standard streams, or -1 when it could not be
// started. A program ended by a signal gives 128 plus the signal's number, as shells report it.
int SpawnAndWait(const char* file, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = ArgumentPointers(arguments);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const TerminalKeysIgnored keys;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (child == 0) {
    ::close(fds[0]);
    ExecProgram(file, argv.data(), false, fds[1]);
  }
  ::close(fds[1]);
  const bool execFailed = ExecFailed(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (execFailed) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return -1;
}

}  // namespace

int AddExecuteBits(const char* path) {
  struct stat info;
  if (::stat(path, &info) != 0) return errno;
  const mode_t mode = info.st_mode & 07777;
  return ::chmod(path, mode | ((mode & 0444) >> 2)) == 0 ? 0 : errno;
}

bool OpenDetached(const std::string& target, const std::vector<std::string>& arguments) {
  return OpenOrRun(target, arguments, false) == 0;
}

int OpenOrRun(const std::string& target, const std::vector<std::string>& arguments, bool waitForPrograms) {
  const std::string path = ResolveTarget(target);
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return -1;
  if (S_ISREG(info.st_mode) && ((info.st_mode & 0111) != 0 || StartsLikeProgram(path))) {
    if ((info.st_mode & 0111) == 0 && AddExecuteBits(path.c_str()) != 0) return -1;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (waitForPrograms) return SpawnAndWait(path.c_str(), argv);
    return SpawnDetached(path.c_str(), argv, false) ? 0 : -1;
  }
  return SpawnDetached(kDocumentOpener, {kDocumentOpener, path}, true) ? 0 : -1;
}

}  // namespace kvr
