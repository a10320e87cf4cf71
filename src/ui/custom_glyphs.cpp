#include "ui/draw.hpp"

namespace qz {

// Rows 1 to 16, most significant bit leftmost.
const std::uint8_t kCustomGlyphs[2][16] = {
    // 11h: a key, ring at the top
    {0x00, 0x7E, 0xC3, 0xC3, 0xC3, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x1F, 0x1F, 0x1F, 0x18,
     0x18},
    // 12h: a check mark (also the mouse cursor's picture)
    {0x00, 0x00, 0x01, 0x01, 0x03, 0x03, 0x02, 0x06, 0x84, 0x84, 0xCC, 0xC8, 0x78, 0x78, 0x30,
     0x30},
};

void setCustomGlyphs(Shell& sh, bool load) {
  auto& video = sh.pc.video;
  const bool egaOrVga =
      video.adapter() == platform::Adapter::Ega || video.adapter() == platform::Adapter::Vga;
  // Only on a 25-row EGA or VGA colour screen, and only when a mouse shows the check mark.
  if (!egaOrVga || video.rows() != 25 || video.mode() == 7 || !sh.tk.mousePresent) return;
  // Loading puts the two glyphs of kCustomGlyphs into font block 0 at codes 11h and 12h;
  // removing reloads the adapter's own 8 x 16 font, which brings both original shapes back.
  video.customGlyphsLoaded = load;
  video.touch();
}

}  // namespace qz
