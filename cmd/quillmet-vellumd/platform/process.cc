#include "cmd/quillmet-vellumd/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <utility>

#include "cmd/quillmet-vellumd/platform/filepath.h"
#include "cmd/quillmet-vellumd/platform/split.h"
#include "daemon/lang/common/file_descriptor.h"
#include "daemon/lang/common/oserror.h"

extern char** environ;

namespace quillmet::platform {
namespace {

using common::FileDescriptor;

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
};

Result<Pipe> MakePipe() {
  // Close-on-exec keeps the ends out of the child; the copies that posix_spawn
  // dups onto 1 and 2 lose the flag and stay open there.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(common::OsError("create", "pipe", errno));
  return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// While SIGCHLD is ignored, or set not to leave zombies, the kernel reaps
// children itself and waitpid can only fail. A parent process may hand us
// either setting, so for the life of a child the default one stands in.
class ReapableChildren {
 public:
  ReapableChildren() {
    if (sigaction(SIGCHLD, nullptr, &saved_) != 0) return;
    if (saved_.sa_handler != SIG_IGN && (saved_.sa_flags & SA_NOCLDWAIT) == 0) return;
    struct sigaction reapable {};
    reapable.sa_handler = SIG_DFL;
    sigemptyset(&reapable.sa_mask);
    changed_ = sigaction(SIGCHLD, &reapable, nullptr) == 0;
  }
  ~ReapableChildren() {
    if (changed_) sigaction(SIGCHLD, &saved_, nullptr);
  }
  ReapableChildren(const ReapableChildren&) = delete;
  ReapableChildren& operator=(const ReapableChildren&) = delete;

 private:
  struct sigaction saved_ {};
  bool changed_ = false;
};

// A started child and the read ends of its output pipes. However the run
// ends, the pipes are closed before the child is reaped, so a child that is
// still writing gets EPIPE instead of blocking us both.
class Child {
 public:
  Child(pid_t pid, FileDescriptor out, FileDescriptor err) : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) (void)Wait();
  }

  Status ReadAll(std::string& out, std::string& err);
  Result<int> Wait();

 private:
  pid_t pid_;
  FileDescriptor out_;
  FileDescriptor err_;
};

// Reads both streams together: reading one to its end first could leave the
// child blocked on a full pipe of the other.
Status Child::ReadAll(std::string& out, std::string& err) {
  std::array<pollfd, 2> fds = {{{out_.get(), POLLIN, 0}, {err_.get(), POLLIN, 0}}};
  std::array<std::string*, 2> sinks = {&out, &err};
  int open_streams = 2;
  char buffer[65536];
  while (open_streams > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(common::OsError("poll", "output pipes", errno));
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(common::OsError("read", "output pipe", errno));
      if (n == 0) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        --open_streams;
        continue;
      }
      sinks[i]->append(buffer, static_cast<size_t>(n));
    }
  }
  return {};
}

Result<int> Child::Wait() {
  out_.Reset();
  err_.Reset();
  int status = 0;
  pid_t pid = std::exchange(pid_, -1);
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(common::OsError("wait for", "child " + std::to_string(pid), errno));
  }
  return status;
}

std::vector<char*> CStrings(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

Result<pid_t> Spawn(const Command& command, const Pipe& out, const Pipe& err) {
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);
  if (!command.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(actions.get(), command.directory.c_str());
  }
  std::vector<char*> argv = CStrings(command.args);
  std::vector<char*> envp = CStrings(command.environment);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, command.program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
  if (rc != 0) return std::unexpected(common::OsError("start", command.program, rc));
  return pid;
}

}  // namespace

bool Completion::Succeeded() const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

std::string Completion::StatusText() const {
  if (WIFSIGNALED(wait_status)) return "signal " + std::to_string(WTERMSIG(wait_status));
  return "exit status " + std::to_string(WEXITSTATUS(wait_status));
}

Result<Completion> Run(const Command& command) {
  auto out = MakePipe();
  if (!out) return std::unexpected(out.error());
  auto err = MakePipe();
  if (!err) return std::unexpected(err.error());
  // Declared before the child, so that it outlives the wait for it.
  ReapableChildren reapable;
  auto pid = Spawn(command, *out, *err);
  if (!pid) return std::unexpected(pid.error());

  // Our copies of the write ends must go, or the reads below never see the end.
  out->write.Reset();
  err->write.Reset();
  Child child(*pid, std::move(out->read), std::move(err->read));
  Completion done;
  if (Status read = child.ReadAll(done.out, done.err); !read) return std::unexpected(read.error());
  auto status = child.Wait();
  if (!status) return std::unexpected(status.error());
  done.wait_status = *status;
  return done;
}

Result<std::string> CurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    return std::unexpected(common::OsError("get", "current directory", errno));
  }
  return std::string(buffer);
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> copy;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) copy.emplace_back(*entry);
  return copy;
}

std::string_view LookupEnv(const std::vector<std::string>& environment, std::string_view name) {
  for (std::string_view entry : environment) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

Result<std::string> FindExecutable(std::string_view name, std::string_view search_path) {
  for (std::string_view dir : Split(search_path, ':')) {
    if (!dir.starts_with('/')) continue;
    std::string candidate = Join(dir, name);
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0) return candidate;
  }
  return Fail("executable file \"" + std::string(name) + "\" not found in PATH");
}

}  // namespace quillmet::platform
