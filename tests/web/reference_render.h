// The browser page's drawing rules, rebuilt natively: the machine's cells,
// graphics memory, mode and cursor as the 640x400 RGBA picture the page's
// canvas must show. The browser tests compare the canvas with it.
#pragma once

#include <cstdint>
#include <vector>

namespace webref {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int kFontBytes = 4096;  // 256 glyphs, 16 scan lines of 8 pixels

// What the adapter shows: its memory and registers as they stand.
struct Screen {
  const std::uint8_t* text;      // 4000 bytes: character, attribute
  const std::uint8_t* graphics;  // 16384 bytes, mode-4 layout
  int mode;                      // 3, 4 or 7
  int cursor_row;
  int cursor_col;
  int cursor_start;
  int cursor_end;
};

// The blink and cursor phases (true = shown).
struct Phases {
  bool blink = true;
  bool cursor = true;
};

// The picture: kWidth * kHeight pixels, 4 bytes each (R, G, B, 255), rows
// top first.
std::vector<std::uint8_t> render(const Screen& screen, const std::uint8_t* font, Phases phases);

}  // namespace webref
