/*
 * Gives a test a virtual PC: a temporary folder holds one folder per drive, DOS paths are mapped
 * onto those folders, a scripted user supplies keys and mouse steps, and the screen and speaker
 * can be read back. A test first describes the machine through config and files. pc() builds the
 * platform machine from config on its first call and attaches the feed. shell() builds the shell
 * on top of that machine. Script steps wait in script_ until waitEvents or pollEvents hands them
 * to the feed's input sink. Those two also move now_ forward, and now_ is the time that elapsedMs
 * and VirtualClock report.
 */
#include "support/test_machine.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "input/bios_keys.hpp"
#include "platform/cp437.hpp"
#include "support/mz_fixture.hpp"

namespace qz::test {

namespace fs = std::filesystem;

// mkdtemp fills in the six X's in place, so the pattern has to be a writable buffer; the filled-in
// name becomes the folder's path.
TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "qz-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Each filesystem call reports through ec instead of throwing, so the destructor cannot throw;
  // remove_all is tried whatever happened before it.
  std::error_code ec;
  // Read-only entries must be writable again before they can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

// Only '\n' needs a rule here, so text with line breaks passed to keys() presses Enter at each
// break.
KeyWord keyFor(char c) {
  if (c == '\n') return 0x1C0D;  // a line end in a script is Enter, as '\r' is
  // The cast to uint8_t stops characters above 7Fh from reaching the tables as negative values.
  return input::keyWordOfChar(static_cast<std::uint8_t>(c));
}

// The word comes from a Char key with the Ctrl modifier run through biosKeyWord, so it follows the
// same tables as the front ends.
KeyWord ctrlKey(char letter) {
  return input::biosKeyWord({input::Key::Char, static_cast<char32_t>(letter), input::kCtrl});
}

KeyWord altKey(char letter) {
  return input::biosKeyWord({input::Key::Char, static_cast<char32_t>(letter), input::kAlt});
}

// Drive A is added as a floppy, so its folder is not created and the drive has no diskette until a
// test creates that folder. The program file gets the MZ fixture's bytes, and the fixture's
// reference values are kept for shell() to inject.
TestMachine::TestMachine() {
  config.file = root() / "machine.toml";
  addDrive('A', true);
  addDrive('C');
  config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS;C:\\QZ"}};
  config.programPath = "C:\\QZ\\QZ.EXE";
  auto mz = makeMzFixture();
  makeDir("C:\\QZ");
  writeFile("C:\\QZ\\QZ.EXE", mz.bytes);
  reference_ = mz.reference;
}

TestMachine::~TestMachine() = default;

// The slot is overwritten whole, so a second call for the same letter replaces that drive; the
// returned reference points into config.drives and can be used to adjust the drive further.
platform::DriveConfig& TestMachine::addDrive(char letter, bool floppy) {
  platform::DriveConfig d;
  d.letter = letter;
  d.hostPath = root() / std::string(1, letter);
  d.floppy = floppy;
  if (!floppy) fs::create_directories(d.hostPath);
  auto& slot = config.drives[letter];
  slot = d;
  return slot;
}

// The drive letter is matched in either case, then each backslash-separated part is appended and
// empty parts are skipped. For example, "c:\DOS\\X.COM" with drive C at root/C gives
// root/C/DOS/X.COM, and a bare "C:" gives the drive folder itself.
fs::path TestMachine::hostPath(std::string_view dosPath) const {
  if (dosPath.size() < 2 || dosPath[1] != ':') throw std::invalid_argument("not a DOS path");
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
  auto it = config.drives.find(letter);
  if (it == config.drives.end()) throw std::invalid_argument("no such drive");
  fs::path p = it->second.hostPath;
  std::string rest(dosPath.substr(2));
  std::stringstream ss(rest);
  std::string part;
  while (std::getline(ss, part, '\\')) {
    if (!part.empty()) p /= part;
  }
  return p;
}

// Missing parent folders are created first; an existing file is truncated and rewritten byte for
// byte.
void TestMachine::writeFile(std::string_view dosPath, std::string_view content) {
  auto p = hostPath(dosPath);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void TestMachine::makeDir(std::string_view dosPath) {
  fs::create_directories(hostPath(dosPath));
}

std::string TestMachine::readFile(std::string_view dosPath) const {
  std::ifstream in(hostPath(dosPath), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TestMachine::exists(std::string_view dosPath) const {
  return fs::exists(hostPath(dosPath));
}

// Argument 0 is the configured program path, or the default path; it is followed by args as they
// stand at this first call.
platform::Machine& TestMachine::pc() {
  if (!machine_) {
    machine_ = std::make_unique<platform::Machine>(config, *this);
    feed_.attach(*machine_);
    std::vector<std::string> all{config.programPath.value_or("C:\\QZ\\QZ.EXE")};
    all.insert(all.end(), args.begin(), args.end());
    machine_->runtime.args = all;
  }
  return *machine_;
}

// Calling this also builds the machine through pc(). The fixture's reference values are injected
// only once, when the shell is created.
Shell& TestMachine::shell() {
  if (!shell_) {
    shell_ = std::make_unique<Shell>(pc());
    shell_->self.injectedReference = reference_;
  }
  return *shell_;
}

// Each catch turns one way the body can stop into the result. A halt runs the exit handlers, then
// reads the runtime's exit code back. Running out of script, or a dialog handing control to the
// main menu, ends the body without a halt. Any other exception passes through.
RunResult TestMachine::run(const std::function<void(Shell&)>& body) {
  RunResult r;
  Shell& sh = shell();
  try {
    body(sh);
  } catch (const platform::Halt& h) {
    pc().runtime.setExitCode(h.code);
    pc().runtime.runExitHandlers();
    r.halted = true;
    r.exitCode = pc().runtime.exitCode();
  } catch (const ScriptExhausted&) {
    r.scriptExhausted = true;
  } catch (const EnterMainMenu& e) {
    r.enteredMainMenu = static_cast<std::uint8_t>(e.startAction);
  }
  return r;
}

// --- Script --------------------------------------------------------------------------------

void TestMachine::push(Step step) {
  // The step takes the timing set by the last at() or untimed(). Steps keep the order in which
  // they were pushed, and deliverDue looks only at the front one.
  step.at = nextAt_;
  script_.push_back(std::move(step));
}

TestMachine& TestMachine::key(KeyWord k) {
  push({Step::Key, k, 0, 0, {}, {}});
  return *this;
}

TestMachine& TestMachine::keys(std::string_view text) {
  for (char c : text) key(keyFor(c));
  return *this;
}

TestMachine& TestMachine::mouseTo(int column, int row) {
  // Converts 1-based text cells to pixels at 8 per cell: column 1, row 1 gives (0,0), and column
  // 10, row 3 gives (72,16).
  push({Step::Move, 0, (column - 1) * 8, (row - 1) * 8, {}, {}});
  return *this;
}

TestMachine& TestMachine::press(std::uint16_t buttons) {
  push({Step::Buttons, buttons, 0, 0, {}, {}});
  return *this;
}

TestMachine& TestMachine::release() {
  return press(0);
}

// A click becomes three steps (move, press, release), and each is handed over on its own.
TestMachine& TestMachine::click(int column, int row, std::uint16_t buttons) {
  return mouseTo(column, row).press(buttons).release();
}

// The action runs when the step is delivered, so it sees the machine as the program has left it at
// that point of the script.
TestMachine& TestMachine::perform(std::function<void()> action) {
  Step s{Step::Action, 0, 0, 0, {}, {}};
  s.action = std::move(action);
  push(std::move(s));
  return *this;
}

// The time is absolute, not relative to the previous step: at(500) followed by two keys gives both
// steps the time 500.
TestMachine& TestMachine::at(std::uint64_t ms) {
  nextAt_ = ms;
  return *this;
}

TestMachine& TestMachine::untimed() {
  nextAt_.reset();
  return *this;
}

void TestMachine::deliver(const Step& step, host::InputSink& sink) {
  switch (step.kind) {
    case Step::Key:
      // Key and button values are narrowed back from the step's 32-bit field to the 16 bits the
      // sink takes.
      sink.keyWord(static_cast<std::uint16_t>(step.value));
      break;
    case Step::Move:
      sink.mouseMove(step.x, step.y);
      break;
    case Step::Buttons:
      sink.mouseButtons(static_cast<std::uint16_t>(step.value));
      break;
    case Step::Action:
      if (step.action) step.action();
      break;
  }
}

// Hands over due timed steps from the front, in order. It stops at the first untimed step, so a
// timed step queued behind it waits until that step is taken on an input wait.
void TestMachine::deliverDue(host::InputSink& sink) {
  while (!script_.empty() && script_.front().at && *script_.front().at <= now_) {
    Step s = script_.front();
    script_.pop_front();
    deliver(s, sink);
  }
}

// The same fixed date is returned on every call.
void TestMachine::VirtualClock::startDate(std::uint16_t& year, std::uint8_t& month,
                                          std::uint8_t& day) const {
  year = 2026;
  month = 12;
  day = 12;
}

// Waiting for input hands over the next step (an untimed one at once, a timed one when
// virtual time has reached it); letting time pass hands over the timed steps it reaches.
void TestMachine::waitEvents(int timeoutMs, host::Wait why, host::InputSink& sink) {
  // Steps that are already due go first, before anything this wait adds.
  deliverDue(sink);
  if (why == host::Wait::ForInput) {
    // With nothing left to give while the program waits for input, the run is ended by throwing
    // into the program; run() and runShell() catch the throw.
    if (script_.empty()) throw ScriptExhausted{};
    Step s = script_.front();
    // A timed front step makes the wait jump virtual time forward to it, never back, and deliver
    // it together with any others due by then. Example: with now_ at 100 and the step at 500, now_
    // becomes 500.
    if (s.at) {
      if (*s.at > now_) now_ = *s.at;
      deliverDue(sink);
      return;
    }
    // Untimed steps go one per input wait, and each one moves virtual time on by one millisecond.
    script_.pop_front();
    deliver(s, sink);
    ++now_;
    return;
  }
  // If the next timed step falls inside the timeout, time stops at that step instead of running
  // the full timeout. Example: now_ 1000, timeout 50 and a step at 1020 give now_ 1020 and deliver
  // the step; with the step at 1100, now_ becomes 1050.
  const std::uint64_t end = now_ + static_cast<std::uint64_t>(timeoutMs);
  if (!script_.empty() && script_.front().at && *script_.front().at <= end) {
    now_ = std::max(now_, *script_.front().at);
    deliverDue(sink);
    return;
  }
  now_ = end;
}

std::optional<platform::ChildResult> TestMachine::childInstead(
    const platform::ChildRequest& request) {
  // Each request is recorded before onChild decides the result; without onChild a
  // default-constructed result is returned.
  children.push_back(request);
  if (onChild) return onChild(request);
  return platform::ChildResult{};
}

// --- Reading ----------------------------------------------------------------------------------

std::string TestMachine::rowBytes(int row) {
  std::string s;
  // Reads the 80 columns of a 1-based row as raw character codes, without attributes.
  for (int c = 1; c <= 80; ++c) s.push_back(static_cast<char>(pc().video.charAt(c, row)));
  return s;
}

std::string TestMachine::rowText(int row) {
  return platform::cp437ToUtf8(rowBytes(row));
}

std::string TestMachine::textAt(int column, int row, int length) {
  // column is 1-based; substr cuts length short at the end of the row.
  return platform::cp437ToUtf8(
      rowBytes(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length)));
}

std::uint8_t TestMachine::attrAt(int column, int row) {
  return pc().video.attrAt(column, row);
}
std::uint8_t TestMachine::charAt(int column, int row) {
  return pc().video.charAt(column, row);
}

std::string TestMachine::screenText() {
  std::string s;
  // The rows are converted one at a time, with no newline after row 25.
  for (int r = 1; r <= 25; ++r) {
    if (r > 1) s += '\n';
    s += rowText(r);
  }
  return s;
}

std::vector<platform::ToneEvent> TestMachine::tones() {
  return pc().speaker.events();
}

int TestMachine::toneCount(std::uint32_t hz) {
  // Counts the recorded tone events whose frequency equals hz exactly.
  int n = 0;
  for (const auto& e : pc().speaker.events())
    if (e.hz == hz) ++n;
  return n;
}

}  // namespace qz::test
