/*
 * Starts a program on a pseudo-terminal so a test can type to it and read its screen output. The
 * constructor opens the master side, sets an 80 x 25 window and forks a child that makes the slave
 * its controlling terminal and its three standard streams before execve. send writes keystrokes to
 * the master, and readSome appends what the child printed to output_. waitFor searches output_
 * from mark_, so each match consumes the text up to it. finish polls waitpid while draining
 * output, and the destructor kills and reaps a child whose exit finish has not seen.
 */
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace qz::tools::test {

PtySession::PtySession(const std::filesystem::path& exe, const std::filesystem::path& dir,
                       const std::vector<std::pair<std::string, std::string>>& env) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // Any failure here returns with pid_ still -1, so started() is false and finish returns -1.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* slaveName = ptsname(master_);
  if (!slaveName) return;
  const std::string slave = slaveName;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master_, TIOCSWINSZ, &size);

  // Everything the child needs is prepared before the fork.
  std::vector<std::string> vars;
  // Inherited variables whose names start with QZ_ are dropped; TERM and then the caller's pairs
  // are appended, so a name given in env that already exists appears twice rather than replacing
  // the first.
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "QZ_", 3) != 0) vars.emplace_back(*e);
  }
  vars.emplace_back("TERM=xterm-256color");
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings of vars, which must stay alive until execve has copied them.
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = exe.string();
  char* argv[] = {program.data(), nullptr};
  const std::string cwd = dir.string();

  pid_ = fork();
  // setsid gives the child a new session with no controlling terminal, which lets TIOCSCTTY make
  // the freshly opened slave its terminal.
  if (pid_ == 0) {
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    // Setup failures exit with 126 and a failed execve with 127; the test sees them only as the
    // status from finish.
    if (fd < 0) _exit(126);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    // If open returned 0, 1 or 2, that descriptor is now a standard stream and must stay open.
    if (fd > 2) close(fd);
    close(master_);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  // A child that finish already reaped is not signalled; otherwise SIGKILL and a blocking waitpid
  // leave no zombie.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::send(std::string_view bytes) {
  std::size_t done = 0;
  // A terminal write may take fewer bytes than offered, so it loops; an error or a zero write
  // silently drops the rest.
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

bool PtySession::readSome(int timeoutMs) {
  pollfd pfd{master_, POLLIN, 0};
  // A timeout of 0 only checks for waiting output; each call reads at most 4096 bytes, so callers
  // loop.
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return false;  // the program has ended and the terminal closed
  output_.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool PtySession::waitFor(std::string_view text, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Starting at mark_ keeps earlier text from matching again: for output "ab ab", two waits for
    // "ab" match at 0 and then at 3.
    const std::size_t at = output_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // The remaining time is recomputed each round, so the whole wait stays within timeoutMs.
    if (left <= 0 || !readSome(static_cast<int>(left))) return false;
  }
}

int PtySession::finish(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited_) {
    int status = 0;
    // WNOHANG keeps the loop reading; a child ended by a signal gets status -1, the same value as
    // a timeout.
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    // On timeout the child keeps running until the destructor kills it.
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    readSome(50);  // keep the terminal drained so that the program can finish writing
  }
  // Output still buffered after the exit is collected without waiting; a later call returns the
  // same status again.
  while (readSome(0)) {
  }
  return status_;
}

}  // namespace qz::tools::test
