// The machine as a whole: parts built from the description, keyboard reads through the
// host, clock and calendar.

#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "scripted_host.hpp"

namespace qz::platform {
namespace {

using testing::OutOfKeys;
using testing::ScriptedHost;

// The config must be changed before pc(), because the machine is built on that first call and
// reads the description only then. MDA gives text mode 7 at segment 0xB000. With the mouse absent,
// reset answers 0 and not 0xFFFF. The keyboard part answers offset 0x13 with the base memory and
// offset 0x49 with the video mode.
TEST(Machine, PartsFollowTheDescription) {
  ScriptedHost host;
  host.config.video = Adapter::Mda;
  host.config.mouse = false;
  host.config.baseMemoryKb = 512;
  Machine& pc = host.pc();
  EXPECT_EQ(pc.video.mode(), 7);
  EXPECT_EQ(pc.video.segment(), 0xB000);
  EXPECT_EQ(pc.video.rows(), 25);
  EXPECT_FALSE(pc.mouse.installed());
  EXPECT_EQ(pc.mouse.reset(), 0);
  EXPECT_EQ(pc.bios.baseMemoryKb(), 512);
  EXPECT_EQ(pc.keyboard.readWord(0x13), 512);
  EXPECT_EQ(pc.keyboard.readByte(0x49), 7);
}

// Rows from the description are honoured only where the adapter offers them. VGA takes 25, 43 or
// 50, EGA takes 43 but falls back to 25 for 50, and CGA always has 25. The kit's window and the
// mouse's lowest pixel follow the rows actually chosen: 50 rows gives 50 * 8 - 1 = 399.
TEST(Machine, RowsFromTheDescriptionWhereTheAdapterHasThem) {
  struct Case {
    Adapter adapter;
    int rows, expected;
  };
  const Case cases[] = {{Adapter::Vga, 50, 50}, {Adapter::Vga, 43, 43}, {Adapter::Ega, 43, 43},
                        {Adapter::Ega, 50, 25}, {Adapter::Cga, 43, 25}, {Adapter::Vga, 25, 25}};
  for (const auto& c : cases) {
    ScriptedHost host;
    host.config.video = c.adapter;
    host.config.rows = c.rows;
    Machine& pc = host.pc();
    EXPECT_EQ(pc.video.rows(), c.expected);
    EXPECT_EQ(pc.kit.currentWindow().bottom, c.expected);
    EXPECT_TRUE(pc.mouse.installed());
    pc.mouse.reset();
    pc.mouse.setPosition(0, 10000);
    EXPECT_EQ(pc.mouse.pixelY(), c.expected * 8 - 1);
  }
}

// With nothing buffered, readKeyWord calls the host's idle, which pushes the next scripted key. A
// key pushed directly is returned without idling. Once the script is empty, idle's OutOfKeys
// passes straight out of readKeyWord.
TEST(Machine, ReadKeyWordIdlesUntilAKeyArrives) {
  ScriptedHost host;
  Machine& pc = host.pc();
  EXPECT_FALSE(pc.keyPressed());
  host.keys = {0x011B};
  EXPECT_EQ(pc.readKeyWord(), 0x011B);  // handed over by the idle call
  EXPECT_FALSE(pc.keyPressed());
  pc.keyboard.push(0x1C0D);
  EXPECT_TRUE(pc.keyPressed());
  EXPECT_EQ(pc.readKeyWord(), 0x1C0D);
  EXPECT_THROW(pc.readKeyWord(), OutOfKeys);
}

// The start is 86398120 ms, which is 23:59:58.12. Adding 1885 ms gives 58.120 + 1.885 = 60.005 s,
// which wraps to 00:00:00.005. That shows as 0 hundredths. nowMs counts from the machine's start,
// not from midnight.
TEST(Machine, TimeOfDayRunsFromTheStartAndWrapsAtMidnight) {
  ScriptedHost host;
  host.startMs = 23 * 3600 * 1000 + 59 * 60 * 1000 + 58 * 1000 + 120;  // 23:59:58.12
  Machine& pc = host.pc();
  TimeOfDay t = pc.timeOfDay();
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.minutes, 59);
  EXPECT_EQ(t.seconds, 58);
  EXPECT_EQ(t.hundredths, 12);
  pc.delay(1885);
  t = pc.timeOfDay();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 0);
  EXPECT_EQ(pc.nowMs(), 1885u);
}

// Crossing midnight advances the calendar. Starting at 23:00, one hour lands on Feb 29 because
// 2024 is a leap year, and 24 more hours lands on Mar 1. The second host keeps the default date of
// 2026-12-31, so the rollover moves the year.
TEST(Machine, DateRollsOverAtMidnight) {
  ScriptedHost host;
  host.startMs = 23 * 3600 * 1000;
  host.year = 2024;
  host.month = 2;
  host.day = 28;
  Machine& pc = host.pc();
  std::uint16_t y;
  std::uint8_t m, d;
  pc.date(y, m, d);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 28);
  pc.delay(3600 * 1000);
  pc.date(y, m, d);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);  // a leap year
  pc.delay(24 * 3600 * 1000);
  pc.date(y, m, d);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 1);

  ScriptedHost newYear;
  newYear.startMs = 23 * 3600 * 1000;
  newYear.pc().delay(3600 * 1000);
  newYear.pc().date(y, m, d);
  EXPECT_EQ(y, 2027);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
}

// Each change of pitch is stamped with the machine time: 600 Hz at 0, 400 Hz at 50 and silence at
// 50 + 120 = 170. The repeated noSound changes nothing, so neither the event list nor the listener
// grows.
TEST(Machine, SoundGoesToTheSpeakerWithTheMachineTime) {
  ScriptedHost host;
  Machine& pc = host.pc();
  std::vector<ToneEvent> heard;
  pc.speaker.listener = [&](const ToneEvent& e) { heard.push_back(e); };
  pc.sound(600);
  pc.delay(50);
  pc.sound(400);
  pc.delay(120);
  pc.noSound();
  pc.noSound();  // no change, nothing recorded
  ASSERT_EQ(pc.speaker.events().size(), 3u);
  EXPECT_EQ(pc.speaker.events()[1].hz, 400u);
  EXPECT_EQ(pc.speaker.events()[1].atMs, 50u);
  EXPECT_EQ(pc.speaker.events()[2].atMs, 170u);
  EXPECT_EQ(pc.speaker.current(), 0u);
  EXPECT_EQ(heard.size(), 3u);
}

}  // namespace
}  // namespace qz::platform
