// Process helpers for the kvr tests: fork, a new session or a pseudo-terminal, exec, collect output.
#include "kvr_process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvr::test {
namespace {

// Builds a null-terminated argv whose first entry is the program path, sets TZ and any NAME=value
// entries, changes into folder and execs; any failure ends the child with status 127, and _exit
// keeps it from running the parent's exit handlers or flushing copied stdio buffers.
[[noreturn]] void ExecProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder, const std::vector<std::string>& environment = {}) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::setenv("TZ", kTestTimeZone, 1);
  for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
  if (::chdir(folder.c_str()) == 0) ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

[[noreturn]] void ExecKvr(const std::vector<std::string>& args, const std::string& folder) {
  ExecProgram(KVR_TOOL_PATH, args, folder);
}

// A child killed by a signal, such as the SIGKILL after the deadline, yields -1.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string ReadAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path.c_str());
  return text;
}

}  // namespace

KvrRun RunKvr(const std::vector<std::string>& args, const std::string& folder) {
  return RunDetached(KVR_TOOL_PATH, args, folder);
}

KvrRun RunDetached(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                   const std::vector<std::string>& environment) {
  // Outside `folder`, so that a command adding "." does not see them.
  const std::string temp = std::filesystem::temp_directory_path().string();
  // mkstemp replaces the six X's in place, which is why these strings are mutable and are used
  // again afterwards to read and unlink the files.
  std::string outPath = temp + "/kvr-out-XXXXXX";
  std::string errPath = temp + "/kvr-err-XXXXXX";
  const int outFd = ::mkstemp(outPath.data());
  const int errFd = ::mkstemp(errPath.data());
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: /dev/tty cannot be opened
    // Standard input reads as end of file, so a question for a password gets no answer.
    const int nullFd = ::open("/dev/null", O_RDONLY);
    ::dup2(nullFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ExecProgram(program, args, folder, environment);
  }
  ::close(outFd);
  ::close(errFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  KvrRun run;
  run.exitCode = ExitCodeOf(status);
  // Read only after waitpid, so everything the child wrote to the files is there.
  run.out = ReadAndRemove(outPath);
  run.err = ReadAndRemove(errPath);
  return run;
}

KvrRun RunKvrOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                        const std::string& promptEnd, std::vector<std::string> answers) {
  int master = -1;
  // The child gets the pseudo-terminal as its controlling terminal and as stdin, stdout and
  // stderr, so run.out holds both output streams and err stays empty; the parent talks through
  // master.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) ExecKvr(args, folder);
  KvrRun run;
  size_t answered = 0;
  size_t searchFrom = 0;
  // A bound on a hung child only; no test measures time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
    // Waiting at most 100 ms keeps the deadline checked while the child is silent.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    run.out.append(buffer, size_t(n));
    // The whole output is searched, so a prompt split over two reads is still found; searching
    // only past the last answered prompt keeps one prompt from getting two answers.
    const size_t at = run.out.find(promptEnd, searchFrom);
    if (at != std::string::npos && answered < answers.size()) {
      const std::string line = answers[answered++] + "\n";
      if (::write(master, line.data(), line.size()) < 0) break;
      searchFrom = at + promptEnd.size();
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = ExitCodeOf(status);
  return run;
}

}  // namespace kvr::test
