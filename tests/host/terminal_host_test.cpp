// The terminal host in a real pseudo-terminal: the program runs in a forked process whose
// controlling terminal is a pty; the test plays the user and the terminal on the other
// side.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/terminal_host.hpp"
#include "platform/machine.hpp"
#include "support/test_machine.hpp"

namespace qz::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each test forks a child whose controlling terminal is the slave side of a new pty, and reads and
// writes the master side itself. The child writes its findings to the report file, which finish()
// loads into report_ once the child has ended. output_ keeps every byte read from the master until
// a test clears it.
class TerminalHostTest : public ::testing::Test {
 protected:
  // config() maps drive C to this folder, so it must exist before any machine is built.
  void SetUp() override { fs::create_directories(dir_.path() / "C"); }
  // WNOHANG returning 0 means the child still runs; it is killed and reaped so that no process
  // outlives the test.
  void TearDown() override {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // On failure the child's report is printed, because its own output only went to the pty.
    if (HasFailure()) {
      std::ifstream in(dir_.path() / "report");
      std::stringstream ss;
      ss << in.rdbuf();
      std::printf("report:\n%s\n", ss.str().c_str());
    }
  }

  // Uses one drive, C, backed by the folder made in SetUp; machine.toml is only a path in the
  // temporary folder.
  platform::MachineConfig config() {
    platform::MachineConfig c;
    c.file = dir_.path() / "machine.toml";
    platform::DriveConfig drive;
    drive.letter = 'C';
    drive.hostPath = dir_.path() / "C";
    c.drives['C'] = drive;
    return c;
  }

  // Runs program(pc, host, report) in a child process on a new 80 x 25 pty. The program's
  // report lines are read back after it ended.
  void start(const std::function<void(platform::Machine&, TerminalHost&, std::ostream&)>& program,
             bool jobControl = false) {
    // 80 x 25 is the size the host draws at without a notice; the small-terminal test shrinks it
    // to 60 x 20 to get one.
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    fs::path reportFile = dir_.path() / "report";
    fs::path innerFile = dir_.path() / "inner";
    auto cfg = config();
    // Runs only in a child and never returns. _exit skips the destructors and exit handlers of the
    // forked copy of the test process.
    auto runProgram = [&] {
      std::ofstream report(reportFile);
      // Flushes after every insertion, so lines written before the child is killed are already in
      // the file.
      report << std::unitbuf;
      {
        TerminalHostOptions options;
        options.colours = ColourDepth::Sixteen;
        // The host comes first, because the machine is built on host.port(); attach then links the
        // two.
        TerminalHost host(options);
        platform::Machine pc(cfg, host.port());
        host.attach(pc);
        program(pc, host, report);
        // finish() runs while host and machine still exist; the closing brace then destroys both
        // before the terminal modes are checked.
        host.finish();
      }
      // Fd 0 is the pty slave. Canonical mode and echo both set here means the host handed back a
      // cooked terminal.
      termios t;
      tcgetattr(0, &t);
      report << "canonical " << ((t.c_lflag & ICANON) != 0) << " echo " << ((t.c_lflag & ECHO) != 0)
             << "\n";
      report.close();
      _exit(0);
    };
    // The parent gets the master in master_. The child gets the slave as its standard streams and
    // controlling terminal, at size ws.
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    ASSERT_GE(pid_, 0);
    // Without job control the child runs the program at once.
    if (pid_ == 0 && !jobControl) runProgram();
    if (pid_ == 0) {
      // A minimal job-control shell: the program runs in its own foreground process group,
      // so a stop signal really stops it (an orphaned group would ignore it).
      signal(SIGTTOU, SIG_IGN);
      // Both sides call setpgid and tcsetpgrp, so the inner process is in its own foreground group
      // whichever of the two runs first. The shell ignores SIGTTOU so that it can still call
      // tcsetpgrp once it is in the background, and the inner process restores the default for the
      // program.
      pid_t inner = fork();
      if (inner == 0) {
        setpgid(0, 0);
        tcsetpgrp(0, getpid());
        signal(SIGTTOU, SIG_DFL);
        runProgram();
      }
      setpgid(inner, inner);
      tcsetpgrp(0, inner);
      // The test reads this pid so that it can signal the program itself rather than the shell.
      std::ofstream(innerFile) << inner;
      int st = 0;
      for (;;) {
        // WUNTRACED also reports stops. A stop writes the .stopped marker the stop test polls for,
        // and the loop then keeps waiting for the continued program.
        if (waitpid(inner, &st, WUNTRACED) != inner) _exit(1);
        if (WIFSTOPPED(st)) {
          std::ofstream(innerFile.string() + ".stopped") << 1;
          continue;
        }
        // The program's exit status becomes the shell's, so finish() sees it.
        _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 1);
      }
    }
    // The master is non-blocking so that pump's read loop ends once no bytes are left instead of
    // blocking.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  // Reads the terminal's output until `text` has appeared (after `from`) or time runs out.
  bool waitFor(const std::string& text, std::size_t from = 0) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    // Searching from `from` lets a test demand text printed after a mark, such as a repaint,
    // rather than the earlier copy.
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      pump(50);
    }
    return true;
  }
  void pump(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    // A timeout or error returns with nothing read. Otherwise all bytes available are drained.
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buf[8192];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0)
      output_.append(buf, static_cast<std::size_t>(n));
  }
  void type(const std::string& bytes) {
    // Bytes written to the master arrive as the program's typed input.
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // Waits for the program to end; returns its wait status.
  int finish() {
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    // Output is drained while waiting, because a child writing to a full pty buffer would block
    // and never end.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        ADD_FAILURE() << "the program did not end";
        break;
      }
      pump(20);
    }
    // Picks up output still buffered after the child ended.
    pump(0);
    close(master_);
    std::ifstream in(dir_.path() / "report");
    std::stringstream ss;
    ss << in.rdbuf();
    report_ = ss.str();
    return status;
  }

  qz::test::TempDir dir_;
  // -1 means no child has been started, so TearDown kills nothing.
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::string report_;
};

TEST_F(TerminalHostTest, ARefusalBeforeDrawingLeavesTheTerminalAlone) {
  start([](platform::Machine&, TerminalHost& host, std::ostream&) {
    // Only plain stdout text is written before any screen is drawn.
    host.port().writeStdout("DOS 3.00 or higher is required.\r\n");
  });
  int status = finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(output_.find("DOS 3.00 or higher is required."), std::string::npos) << output_;
  // Not even one control sequence may appear, because the host never took over the screen.
  EXPECT_EQ(output_.find("\x1b["), std::string::npos) << "no escape sequence at all: " << output_;
  EXPECT_NE(report_.find("canonical 1 echo 1"), std::string::npos) << report_;
}

// A press and its release read together: the program, waiting in a loop that also polls the
// keyboard, sees the button down before it sees it up, so the click is not lost.
TEST_F(TerminalHostTest, APressReadWithItsReleaseIsSeenFirst) {
  start([](platform::Machine& pc, TerminalHost&, std::ostream& report) {
    pc.mouse.reset();
    // Afterwards the prompt below tells the test that the program is waiting.
    pc.delay(20);
    // Shown only once the program waits, so the click cannot arrive during the delay.
    for (int c = 0; c < 6; ++c)
      pc.video.put(1 + c, 1, static_cast<std::uint8_t>("CLICK?"[c]), 0x07);
    while (pc.mouse.buttons() == 0) pc.idle();
    pc.keyPressed();  // a poll hands over no further button change
    report << "down after poll " << pc.mouse.buttons() << "\n";
    while (pc.mouse.buttons() != 0) pc.idle();
    report << "up\n";
  });
  ASSERT_TRUE(waitFor("CLICK?")) << output_;
  // Press and release go out in one write, so the host reads them together; 10;5 is column 10, row
  // 5 counting from 1.
  type("\x1b[<0;10;5M\x1b[<0;10;5m");
  int status = finish();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  // 1 is the left button still down after the poll; the release is seen only in the next loop.
  EXPECT_NE(report_.find("down after poll 1\nup\n"), std::string::npos) << report_;
}

TEST_F(TerminalHostTest, KeysMouseBreakBellAndTheEnd) {
  start([](platform::Machine& pc, TerminalHost&, std::ostream& report) {
    for (int c = 1; c <= 5; ++c)
      pc.video.put(c, 1, static_cast<std::uint8_t>("HELLO"[c - 1]), 0x1F);
    pc.video.put(1, 2, 'x', 0x07);
    pc.delay(20);  // the screen comes up and shows the cells
    report << std::hex;
    // The three words come from "q", Ctrl+Right and Alt+X typed below: 1071, 7400 and 2d00 in hex.
    report << "key " << pc.readKeyWord() << "\n";
    report << "key " << pc.readKeyWord() << "\n";
    report << "key " << pc.readKeyWord() << "\n";
    pc.mouse.reset();
    std::uint16_t pressed = 0, released = 0;
    int px = -1, py = -1;
    std::string moves;  // "col,row:buttons " for each move, in cells
    int buttonEvents = 0;
    // The handler gets positions eight units per cell. The click at 10;5 is cell 9,4, which is why
    // 72 32 is expected.
    pc.mouse.setEventHandler(0x7F, [&](std::uint16_t events, std::uint16_t buttons, int x, int y) {
      if (events & platform::MouseDriver::kMoved)
        moves += std::to_string(x / 8) + "," + std::to_string(y / 8) + ":" +
                 std::to_string(buttons) + " ";
      // Every event other than a move counts, so one press and one release make 2.
      if (events & ~platform::MouseDriver::kMoved) ++buttonEvents;
      if (events & platform::MouseDriver::kLeftDown) {
        pressed = buttons;
        px = x;
        py = y;
      }
      if (events & platform::MouseDriver::kLeftUp) released = 1;
    });
    for (int c = 0; c < 6; ++c)
      pc.video.put(1 + c, 4, static_cast<std::uint8_t>("MOUSE?"[c]), 0x07);
    while (!released) pc.idle();
    report << "down " << std::dec << pressed << " " << px << " " << py << "\nup\n";
    report << "moves " << moves << "\nbutton events " << buttonEvents << "\n";
    int breaks = 0;
    pc.ctrlBreakHandler = [&] { ++breaks; };
    for (int c = 0; c < 6; ++c)
      pc.video.put(1 + c, 3, static_cast<std::uint8_t>("BREAK?"[c]), 0x07);
    while (breaks == 0) pc.idle();
    report << "breaks " << breaks << "\n";
    // The two-tone beep rings the bell once; a chirp through 600 Hz stays silent.
    pc.sound(600);
    pc.delay(5);
    pc.sound(400);
    pc.delay(5);
    pc.noSound();
    // Runs 400 to 2000 Hz in steps of 2; with the 600/400 beep above, exactly one bell is expected
    // in all the output.
    for (std::uint32_t hz = 400; hz <= 2000; hz += 2) pc.sound(hz);
    pc.noSound();
    pc.delay(30);
    pc.video.cursorCol = 1;
    pc.video.cursorRow = 3;  // the rows above stay on the normal screen
  });
  ASSERT_TRUE(waitFor("HELLO")) << output_;
  // The alternate screen must be entered before the first cell is drawn.
  std::size_t enter = output_.find("\x1b[?1049h");
  ASSERT_NE(enter, std::string::npos);
  EXPECT_LT(enter, output_.find("HELLO"));
  for (const char* mode : {"\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h", "\x1b[?1006h"})
    EXPECT_LT(output_.find(mode), output_.find("HELLO")) << "mouse mode requested: " << mode + 1;
  type("q");
  type("\x1b[1;5C");
  type("\x1bx");
  ASSERT_TRUE(waitFor("MOUSE?"));
  // Pointer motion with no button down moves the mouse; the wheel neither moves nor presses.
  type("\x1b[<35;3;3M\x1b[<35;21;9M");
  type("\x1b[<64;30;10M\x1b[<65;30;10M");
  // Cell 9,4 in the program's terms; the move reported there is the "9,4:0" expected below.
  type("\x1b[<0;10;5M");
  type("\x1b[<0;10;5m");
  ASSERT_TRUE(waitFor("BREAK?"));
  // The child's SIGINT is expected to reach ctrlBreakHandler once and not end the program.
  kill(pid_, SIGINT);
  int status = finish();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(report_.find("key 1071\nkey 7400\nkey 2d00\n"), std::string::npos) << report_;
  EXPECT_NE(report_.find("down 1 72 32\nup\n"), std::string::npos) << report_;
  // The first two motion reports may come in one read, and then only the last one counts.
  EXPECT_NE(report_.find("20,8:0 9,4:0 \nbutton events 2\n"), std::string::npos) << report_;
  // The wheel at 30;10 would be cell 29,9 if it counted as motion.
  EXPECT_EQ(report_.find("29,9"), std::string::npos) << "the wheel moved the mouse: " << report_;
  EXPECT_NE(report_.find("breaks 1"), std::string::npos) << report_;
  EXPECT_NE(report_.find("canonical 1 echo 1"), std::string::npos) << report_;
  EXPECT_EQ(std::count(output_.begin(), output_.end(), '\a'), 1);

  // Leaving: protocols off, normal screen, then the two rows above the cursor in colour.
  std::size_t leave = output_.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  std::string after = output_.substr(leave);
  for (const char* mode : {"\x1b[?1000l", "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1006l"})
    EXPECT_NE(output_.find(mode), std::string::npos) << "mouse mode reset: " << mode + 1;
  // The kitty keyboard protocol mode is popped on leaving.
  EXPECT_NE(output_.find("\x1b[<u"), std::string::npos);
  // Attribute 0x1F comes out as bright white on blue; rows 1 and 2 are printed because the cursor
  // was left on row 3.
  EXPECT_NE(after.find("\x1b[0;97;44mHELLO\x1b[0m\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\x1b[0;37;40mx\x1b[0m\r\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("BREAK?"), std::string::npos) << "row 3 is the cursor's row: " << after;
}

// stderr text written while the screen is up must appear only after the host leaves the alternate
// screen.
TEST_F(TerminalHostTest, StrayStandardErrorWaitsUntilTheScreenIsGone) {
  start([](platform::Machine& pc, TerminalHost&, std::ostream&) {
    pc.video.put(1, 1, 'S', 0x07);
    pc.delay(20);
    std::fputs("stray message\n", stderr);
    std::fflush(stderr);
    pc.video.put(2, 1, 'T', 0x07);
    pc.delay(20);
  });
  int status = finish();
  EXPECT_TRUE(WIFEXITED(status));
  std::size_t leave = output_.rfind("\x1b[?1049l");
  std::size_t stray = output_.find("stray message");
  ASSERT_NE(stray, std::string::npos) << output_;
  EXPECT_GT(stray, leave) << "printed after the screen was put away";
}

TEST_F(TerminalHostTest, TerminationRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    // Each signal gets a fresh child, so output from the previous round must not satisfy the
    // checks.
    output_.clear();
    start([](platform::Machine& pc, TerminalHost&, std::ostream&) {
      pc.video.put(1, 1, 'W', 0x07);
      pc.video.put(2, 1, 'T', 0x07);
      for (;;) pc.idle();
    });
    ASSERT_TRUE(waitFor("WT")) << output_;
    termios during;
    tcgetattr(master_, &during);
    // Canonical mode is off while the program runs.
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pump(100);
    // The terminal must be restored, and the child must still die of that same signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    termios after;
    tcgetattr(master_, &after);
    EXPECT_NE(after.c_lflag & ICANON, 0u) << sig;
    EXPECT_NE(after.c_lflag & ECHO, 0u) << sig;
    EXPECT_GT(output_.rfind("\x1b[?1049l"), output_.find("WT")) << sig;
    EXPECT_GT(output_.rfind("\x1b[?1003l"), output_.find("WT")) << sig;
    close(master_);
  }
}

}  // namespace
}  // namespace qz::host

namespace qz::host {
namespace {

TEST_F(TerminalHostTest, ASmallTerminalShowsANoticeUntilItIsLargeEnough) {
  start([](platform::Machine& pc, TerminalHost&, std::ostream&) {
    for (int c = 0; c < 6; ++c)
      pc.video.put(1 + c, 1, static_cast<std::uint8_t>("SCREEN"[c]), 0x1F);
    pc.readKeyWord();
  });
  ASSERT_TRUE(waitFor("SCREEN")) << output_;
  winsize small{};
  small.ws_row = 20;
  small.ws_col = 60;
  // Resizing the pty from the master side sends SIGWINCH to the foreground group, and 60 x 20 is
  // below the 80 x 25 needed.
  ioctl(master_, TIOCSWINSZ, &small);
  std::size_t mark = output_.size();
  ASSERT_TRUE(waitFor("QZ needs 80 x 25", mark)) << output_.substr(mark);
  EXPECT_NE(output_.find("60 x 20", mark), std::string::npos);
  winsize large{};
  large.ws_row = 30;
  large.ws_col = 100;
  ioctl(master_, TIOCSWINSZ, &large);
  mark = output_.size();
  // After growing to 100 x 30, the whole screen must be drawn again, starting with a clear.
  ASSERT_TRUE(waitFor("SCREEN", mark)) << "repainted whole after the resize";
  EXPECT_NE(output_.find("\x1b[2J", mark), std::string::npos);
  // The key ends readKeyWord, so the program returns.
  type("x");
  EXPECT_TRUE(WIFEXITED(finish()));
}

TEST_F(TerminalHostTest, AStopPutsTheTerminalBackAndContinuingTakesItAgain) {
  start(
      [](platform::Machine& pc, TerminalHost&, std::ostream&) {
        for (int c = 0; c < 6; ++c)
          pc.video.put(1 + c, 1, static_cast<std::uint8_t>("PAUSED"[c]), 0x1F);
        pc.readKeyWord();
      },
      true);
  ASSERT_TRUE(waitFor("PAUSED")) << output_;
  int inner = 0;
  std::ifstream(dir_.path() / "inner") >> inner;
  ASSERT_GT(inner, 0);
  kill(inner, SIGTSTP);
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!fs::exists(dir_.path() / "inner.stopped") && Clock::now() < deadline) pump(20);
  ASSERT_TRUE(fs::exists(dir_.path() / "inner.stopped"));
  // Collects restore output that may arrive after the marker appears.
  pump(50);
  termios t;
  tcgetattr(master_, &t);
  EXPECT_NE(t.c_lflag & ICANON, 0u) << "cooked mode while stopped";
  EXPECT_GT(output_.rfind("\x1b[?1049l"), output_.find("PAUSED"));
  EXPECT_GT(output_.rfind("\x1b[?1003l"), output_.find("PAUSED")) << "pointer motion off";
  std::size_t mark = output_.size();
  kill(inner, SIGCONT);
  ASSERT_TRUE(waitFor("PAUSED", mark)) << "repainted after continuing";
  EXPECT_NE(output_.find("\x1b[?1049h", mark), std::string::npos);
  EXPECT_NE(output_.find("\x1b[?1003h", mark), std::string::npos) << "pointer motion on again";
  tcgetattr(master_, &t);
  // Continuing must put the terminal back into raw mode.
  EXPECT_EQ(t.c_lflag & ICANON, 0u) << "raw mode again";
  type("x");
  EXPECT_TRUE(WIFEXITED(finish()));
}

TEST(ColourDepth, FromTheTerminalsName) {
  EXPECT_EQ(colourDepthFor("xterm-256color", nullptr), ColourDepth::Sixteen);
  EXPECT_EQ(colourDepthFor("screen", nullptr), ColourDepth::Sixteen);
  EXPECT_EQ(colourDepthFor("linux", nullptr), ColourDepth::Eight);
  EXPECT_EQ(colourDepthFor("vt100", nullptr), ColourDepth::Eight);
  EXPECT_EQ(colourDepthFor("rxvt-8color", nullptr), ColourDepth::Eight);
  // A second argument of "truecolor" raises even "linux" to sixteen colours.
  EXPECT_EQ(colourDepthFor("linux", "truecolor"), ColourDepth::Sixteen);
}

}  // namespace
}  // namespace qz::host
