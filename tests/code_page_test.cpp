// Code page 437 glyphs and their way back from typed characters.
#include "platform/posix/code_page.h"

#include <gtest/gtest.h>

namespace {

using platform::byte_of;
using platform::glyph_of;

// Byte 0 is left out of the loop; its glyph, a space, is checked in KnownGlyphs.
TEST(CodePage, EveryByteRoundTripsThroughItsGlyph) {
  for (int byte = 1; byte < 256; ++byte) {
    const auto back = byte_of(glyph_of(static_cast<unsigned char>(byte)));
    ASSERT_TRUE(back.has_value()) << byte;
    EXPECT_EQ(*back, byte);
  }
}

TEST(CodePage, KnownGlyphs) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  };
  // Samples the control range, plain ASCII, byte 127 and the upper half.
  const Case cases[] = {{0, U' '},         {1, U'\u263A'},    {7, U'\u2022'},    {27, U'\u2190'},
                        {'A', U'A'},       {127, U'\u2302'},  {0x82, U'\u00E9'}, {0xB0, U'\u2591'},
                        {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases)
    EXPECT_EQ(glyph_of(c.byte), c.glyph) << int{c.byte};
}

TEST(CodePage, CharactersWithoutAGlyphHaveNoByte) {
  // None of these has a place in the table, so each must give no byte rather than a substitute.
  const char32_t characters[] = {
      U'\u20AC',      // euro sign
      U'\u4E2D',      // a CJK ideograph
      U'\U0001F3B5',  // beyond the basic plane
  };
  for (const char32_t character : characters)
    EXPECT_FALSE(byte_of(character).has_value()) << static_cast<unsigned long>(character);
}

TEST(CodePage, Utf8Encoding) {
  std::string text;
  // The four characters take 1, 2, 3 and 4 bytes in UTF-8, ten bytes in all.
  for (char32_t c : {U'A', U'\u00E9', U'\u2591', U'\U0001F3B5'})
    platform::append_utf8(text, c);
  EXPECT_EQ(text, "A\xC3\xA9\xE2\x96\x91\xF0\x9F\x8E\xB5");
}

}  // namespace
