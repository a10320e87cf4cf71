#include "host/child_process.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <vector>

namespace qz::host {

std::uint16_t dosErrorForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 2;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
      return 11;
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
      return 8;
    case E2BIG:
      return 10;
    default:
      return 5;  // EACCES, EPERM, ETXTBSY, EISDIR and the rest
  }
}

int exitCodeForStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 255;
}

namespace {

termios childTermios() {
  termios t{};
  t.c_iflag = ICRNL | IUTF8;  // no IXON: Ctrl+S and Ctrl+Q reach the program
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1C;
  t.c_cc[VERASE] = 0x7F;
  t.c_cc[VKILL] = 0x15;
  t.c_cc[VEOF] = 0x04;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;  // nothing of ours could resume a stopped child
  t.c_cc[VSTART] = _POSIX_VDISABLE;
  t.c_cc[VSTOP] = _POSIX_VDISABLE;
  t.c_cc[VWERASE] = 0x17;
  t.c_cc[VLNEXT] = 0x16;
  t.c_cc[VREPRINT] = 0x12;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

}  // namespace

bool ChildProcess::start(const ChildLaunch& launch) {
  // Everything the child needs is prepared before the fork: after it only
  // async-signal-safe calls are made.
  std::vector<char*> argv, envp;
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : launch.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* program = launch.program.c_str();
  const char* workDir = launch.workDir.empty() ? nullptr : launch.workDir.c_str();

  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    error_ = 8;
    return false;
  }
  termios t = childTermios();
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(launch.rows);
  ws.ws_col = static_cast<unsigned short>(launch.cols);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &t, &ws);
  if (pid < 0) {
    close(errPipe[0]);
    close(errPipe[1]);
    error_ = 8;
    return false;
  }
  if (pid == 0) {
    // The child: our descriptors are not its business, signals start at their defaults.
    close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (workDir && chdir(workDir) != 0) {
      // Stays in the folder it inherited; the program is named by its full path anyway.
    }
    execve(program, argv.data(), envp.data());
    int err = errno;
    ssize_t ignored = write(errPipe[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(errPipe[1]);
  int err = 0;
  ssize_t n;
  do n = read(errPipe[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  close(errPipe[0]);
  pid_ = pid;
  master_ = master;
  if (n == static_cast<ssize_t>(sizeof err)) {  // execve failed
    reap(true);
    close(master_);
    master_ = -1;
    error_ = dosErrorForErrno(err);
    return false;
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  return true;
}

bool ChildProcess::reap(bool block) {
  if (ended_ || pid_ < 0) return ended_;
  int status = 0;
  pid_t r;
  do r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == pid_) {
    status_ = status;
    ended_ = true;
  } else if (r < 0) {
    ended_ = true;  // not ours to wait for any more
    status_ = 0;
  }
  return ended_;
}

ChildProcess::~ChildProcess() {
  if (master_ >= 0) close(master_);
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGHUP);
    for (int i = 0; i < 100 && !reap(false); ++i) {
      timespec ts{0, 10'000'000};
      nanosleep(&ts, nullptr);
    }
    if (!ended_) {
      kill(pid_, SIGKILL);
      reap(true);
    }
  }
}

}  // namespace qz::host
