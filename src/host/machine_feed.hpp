#pragma once
// The virtual PC's host for any front end: the machine's clock, its waits (idle, delay,
// poll), its child programs, and the user's raw input handed to the BIOS keyboard buffer
// and the mouse driver by the same rules whatever supplied it:
//  - input is handed over in order, with at most one mouse button change between two
//    waits of the program (idle or delay; a poll is no wait), so that a program that polls
//    the buttons sees every press before its release;
//  - mouse cells are the driver's pixels (8 x 8 a cell); events outside the screen are
//    ignored (a release there still releases);
//  - a key the full keyboard buffer cannot take makes the machine beep, as the BIOS does;
//  - frames are shown at most every frameIntervalMs, and at once whenever the program waits;
//  - the speaker's events go to the front end.
// While a child program runs, keys and mouse reports go to the child console instead.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "host/front_end.hpp"
#include "host/start_clock.hpp"
#include "input/key_event.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"

namespace qz::host {

class ChildConsole;

// The real clock, started when made.
class RealClock final : public MachineClock {
 public:
  std::uint64_t elapsedMs() const override { return clock_.elapsedMs(); }
  std::uint32_t startTimeOfDayMs() const override { return clock_.startTimeOfDayMs(); }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) const override {
    clock_.startDate(year, month, day);
  }

 private:
  StartClock clock_;
};

class MachineFeed final : public platform::HostPort, public InputSink {
 public:
  // The front end and the clock must outlive the feed.
  MachineFeed(FrontEnd& front, const MachineClock& clock);
  ~MachineFeed() override;
  MachineFeed(const MachineFeed&) = delete;
  MachineFeed& operator=(const MachineFeed&) = delete;

  // The machine this feed serves (made after the feed, as it needs the feed).
  void attach(platform::Machine& pc);
  // The program has ended: nothing more is shown or sounded.
  void finish();
  // Shows video memory now, whatever the frame interval says.
  void presentNow();
  bool inChild() const { return inChild_; }

  // InputSink
  void key(const input::KeyPress& key) override;
  void keyWord(std::uint16_t word) override;
  void mouse(const input::MouseReport& report) override;
  void mouseMove(int x, int y) override;
  void mouseButtons(std::uint16_t held) override;
  void ctrlBreak() override;

  // HostPort
  std::uint64_t elapsedMs() override { return clock_.elapsedMs(); }
  std::uint32_t startTimeOfDayMs() override { return clock_.startTimeOfDayMs(); }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override {
    clock_.startDate(year, month, day);
  }
  void idle() override;
  void delay(std::uint32_t ms) override;
  void poll() override;
  void writeStdout(const std::string& text) override { front_.standardOutput(text); }
  platform::ChildResult runChild(const platform::ChildRequest& request) override;

 private:
  class ChildEvents;
  struct Event {
    enum Type : std::uint8_t { Key, Word, Cells, Move, Buttons } type = Key;
    input::KeyPress key;
    std::uint16_t word = 0;  // the key word, or the buttons held
    input::MouseReport report;
    int x = 0, y = 0;  // pixels
  };
  // What was last shown, to tell whether a frame is due.
  struct Shown {
    std::uint64_t generation = ~std::uint64_t{0};
    int cursorCol = 0, cursorRow = 0;
    bool cursorVisible = false;
    bool customGlyphs = false;
  };

  void enqueue(const Event& e);
  bool buttonChange(const Event& e) const;
  // Hands queued input to the machine up to and including the next button change, if the
  // program has waited (waiting: it waits now) since the last one.
  void deliverQueued(bool waiting);
  void deliver(const Event& e);
  void deliverToMachine(const Event& e);
  void deliverToChild(const Event& e);
  void setButtons(std::uint16_t held);
  void childMouse(input::MouseReport::Kind kind, int button);
  bool insideScreen(int col, int row) const;
  // Waits up to timeoutMs for input (unless some is queued) and hands it over; waiting:
  // the program waits (idle or delay), not a mere poll.
  void service(int timeoutMs, Wait why, bool waiting = true);
  bool frameMaybeDirty() const;
  int msToNextFrame() const;
  void renderIfDue();

  FrontEnd& front_;
  const MachineClock& clock_;
  platform::Machine* pc_ = nullptr;
  bool finished_ = false;
  bool inChild_ = false;
  ChildConsole* console_ = nullptr;
  std::uint16_t childButtons_ = 0;   // buttons held as the child last heard of them
  int childCol_ = 0, childRow_ = 0;  // the cell the child last heard the pointer at
  std::deque<Event> queued_;
  bool changeSinceWait_ = false;  // a button change was handed over since the last wait
  std::uint64_t delivered_ = 0;
  Shown shown_;
  std::uint64_t nextFrameMs_ = 0;
};

}  // namespace qz::host
