#pragma once
// The test machine: a virtual PC on temporary folders with a scripted user. A script is a
// list of key presses and mouse actions. Untimed steps are handed over one at a time, each
// when the program next waits for input; timed steps arrive when virtual time reaches them.
// A run ends when the program halts or when it waits for input and the script is used up.
// The script is a front end of the same machine feed as the terminal's, on a virtual clock:
// its keys and mouse steps reach the machine by the feed's rules.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell.hpp"
#include "host/front_end.hpp"
#include "host/machine_feed.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"
#include "platform/machine_config.hpp"

namespace qz::test {

// Thrown into the program when it waits for input and the script has nothing more.
struct ScriptExhausted {};

// A temporary folder removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The key word a typed character gives on a US keyboard (scan code and character; '\r',
// '\n', Esc, Tab and Backspace as those keys), from the same key tables as every front end.
KeyWord keyFor(char c);
// Ctrl+letter (Ctrl+C = 0x2E03).
KeyWord ctrlKey(char letter);
// Alt+key (Alt+Q = 0x1000, Alt+1 = 0x7800).
KeyWord altKey(char letter);

struct RunResult {
  bool halted = false;  // the program ended (exit handlers ran)
  int exitCode = 0;     // when halted
  bool scriptExhausted = false;
  std::optional<std::uint8_t> enteredMainMenu;  // a dialog handed control to the main menu
};

class TestMachine : public platform::HostPort, private host::FrontEnd {
 public:
  // A colour VGA machine with DOS 6.22, 640 KB, a mouse, drive C (folder "C") and a floppy
  // drive A without diskette; the shell's program file is C:\QZ\QZ.EXE.
  TestMachine();
  ~TestMachine() override;

  // --- Description (change before the machine is first used) ---------------------------
  platform::MachineConfig config;
  const std::filesystem::path& root() const { return dir_.path(); }
  // Adds or replaces a drive whose folder is root/<letter> (created unless floppy).
  platform::DriveConfig& addDrive(char letter, bool floppy = false);
  // Host path of a DOS path on a configured drive ("C:\DOS\X.COM").
  std::filesystem::path hostPath(std::string_view dosPath) const;
  void writeFile(std::string_view dosPath, std::string_view content);
  void makeDir(std::string_view dosPath);
  std::string readFile(std::string_view dosPath) const;
  bool exists(std::string_view dosPath) const;

  // --- The machine and the shell ---------------------------------------------------------
  platform::Machine& pc();
  Shell& shell();
  // DOS arguments of the shell (argument 0, the program path, is set from the config).
  std::vector<std::string> args;

  // Runs the whole program (start-up to halt) until it halts or the script is used up.
  RunResult runShell();
  // Runs one operation on the shell; a halt or the end of the script ends it.
  RunResult run(const std::function<void(Shell&)>& body);

  // --- Script ----------------------------------------------------------------------------
  TestMachine& key(KeyWord k);
  TestMachine& keys(std::string_view text);  // each character as its key word
  TestMachine& mouseTo(int column, int row);
  TestMachine& press(std::uint16_t buttons);  // bit 0 left, 1 right, 2 centre
  TestMachine& release();
  TestMachine& click(int column, int row, std::uint16_t buttons = 1);
  // Runs an action of the test (insert a diskette, change a file) when its turn comes.
  TestMachine& perform(std::function<void()> action);
  // Makes the following steps timed: they arrive when virtual time reaches ms (absolute,
  // from machine start); untimed() returns to idle delivery.
  TestMachine& at(std::uint64_t ms);
  TestMachine& untimed();
  bool scriptDone() const { return script_.empty(); }

  // --- Reading the result ----------------------------------------------------------------
  std::string rowText(int row);                         // UTF-8, 80 columns
  std::string rowBytes(int row);                        // CP437 bytes
  std::string textAt(int column, int row, int length);  // UTF-8
  std::uint8_t attrAt(int column, int row);
  std::uint8_t charAt(int column, int row);
  std::string screenText();  // 25 rows joined by '\n'
  std::vector<platform::ToneEvent> tones();
  // Starts of tones at a frequency (how often it sounded).
  int toneCount(std::uint32_t hz);

  // --- Child programs ----------------------------------------------------------------------
  std::vector<platform::ChildRequest> children;
  // Called for every child run; may change files and the screen. Default: exit code 0.
  std::function<platform::ChildResult(const platform::ChildRequest&)> onChild;

  // --- Host port: the machine feed over the script ------------------------------------------
  std::uint64_t elapsedMs() override { return now_; }
  std::uint32_t startTimeOfDayMs() override { return startTimeOfDayMs_; }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override {
    clock_.startDate(year, month, day);
  }
  void idle() override { feed_.idle(); }
  void delay(std::uint32_t ms) override { feed_.delay(ms); }
  void poll() override { feed_.poll(); }
  platform::ChildResult runChild(const platform::ChildRequest& request) override {
    return feed_.runChild(request);
  }
  void writeStdout(const std::string& text) override { feed_.writeStdout(text); }
  std::string stdoutText;  // what the program wrote to DOS standard output
  int beeps = 0;           // beeps of the machine (a key the full keyboard buffer refused)

  std::uint32_t startTimeOfDayMs_ = 10 * 3600 * 1000;  // 10:00:00
  // Idle calls allowed in a row with nothing to hand over before the run is ended.
  int idleLimit = 1;

 private:
  struct Step {
    enum Kind { Key, Move, Buttons, Action } kind;
    std::uint32_t value = 0;  // key word or buttons
    int x = 0, y = 0;         // pixels for Move
    std::optional<std::uint64_t> at;
    std::function<void()> action;
  };
  class VirtualClock final : public host::MachineClock {
   public:
    explicit VirtualClock(const TestMachine& tm) : tm_(tm) {}
    std::uint64_t elapsedMs() const override { return tm_.now_; }
    std::uint32_t startTimeOfDayMs() const override { return tm_.startTimeOfDayMs_; }
    void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) const override;

   private:
    const TestMachine& tm_;
  };

  // FrontEnd: the script supplies the input; nothing is shown or sounded (tests read video
  // memory and the speaker's record).
  bool present(const platform::VideoMemory&) override { return false; }
  int frameIntervalMs() const override { return 0; }
  void sound(const platform::ToneEvent&) override {}
  void beep() override { ++beeps; }
  void pollEvents(host::InputSink& sink) override { deliverDue(sink); }
  void waitEvents(int timeoutMs, host::Wait why, host::InputSink& sink) override;
  std::optional<platform::ChildResult> childInstead(const platform::ChildRequest& request) override;
  void standardOutput(const std::string& text) override { stdoutText += text; }

  void deliver(const Step& step, host::InputSink& sink);
  void deliverDue(host::InputSink& sink);
  void push(Step step);

  TempDir dir_;
  VirtualClock clock_{*this};
  host::MachineFeed feed_{*this, clock_};
  std::array<std::uint16_t, 15> reference_{};
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<Shell> shell_;
  std::deque<Step> script_;
  std::optional<std::uint64_t> nextAt_;
  std::uint64_t now_ = 0;
  int idleStreak_ = 0;
};

}  // namespace qz::test
