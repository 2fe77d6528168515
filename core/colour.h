#pragma once
// An 8-bit RGBA colour with an "unset" state, for the object records. The core
// library links no GUI toolkit, so it cannot hold a wxColour; the accessors
// have wxColour's names so the views convert with wxColour(c.Red(), c.Green(),
// c.Blue(), c.Alpha()).

struct colour_t {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  unsigned char a = 255;
  bool ok = false;

  constexpr colour_t() = default;
  constexpr colour_t(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha = 255)
      : r(red), g(green), b(blue), a(alpha), ok(true) {}

  constexpr unsigned char Red() const { return r; }
  constexpr unsigned char Green() const { return g; }
  constexpr unsigned char Blue() const { return b; }
  constexpr unsigned char Alpha() const { return a; }
  constexpr bool IsOk() const { return ok; }
  constexpr bool operator==(const colour_t &o) const = default;
};
