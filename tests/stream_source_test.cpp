// The buffered reader of standard input: bytes in order across refills, one give-back, lines.
#include "console/stream_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/memory_console.h"

namespace {

struct Stream {
  platform::MemoryConsole device = platform::MemoryConsole::stream_only();
  Console console;
  StreamSource& source = console.stream;
  Stream(std::string_view input, std::size_t piece) {
    device.set_stream_input(input);
    device.limit_stream_reads(piece);
    console.device = &device;
  }
  int take() { return take_byte(console); }
  std::optional<std::string> line(std::size_t kept) { return take_line(console, kept); }
};

TEST(StreamSource, GiveBackWorksAcrossARefill) {
  Stream stream("ab", 1);
  EXPECT_EQ(stream.take(), 'a');
  EXPECT_EQ(stream.take(), 'b');  // a second read of the device
  give_back(stream.source);
  EXPECT_EQ(stream.take(), 'b');
  EXPECT_EQ(stream.take(), -1);
}

TEST(StreamSource, NothingToGiveBackAfterTheEnd) {
  for (std::size_t piece : {0, 1}) {
    Stream stream("xy", piece);
    EXPECT_EQ(stream.take(), 'x');
    EXPECT_EQ(stream.take(), 'y');
    EXPECT_EQ(stream.take(), -1);
    give_back(stream.source);  // must not bring back the y
    EXPECT_EQ(stream.take(), -1);
    EXPECT_EQ(stream.take(), -1);
  }
}

// A read that fails ends the data as the end does, but is kept as the console's failure; either
// way the stream is not read again.
TEST(StreamSource, AFailedReadIsKeptAsTheConsolesFailure) {
  const struct {
    int read_error;  // 0: the data simply ends
    FailedStream failed;
  } cases[] = {
      {0, FailedStream::none}, {ECONNRESET, FailedStream::input}, {EIO, FailedStream::input}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read_error);
    Stream stream("ab", 1);
    stream.device.fail_stream_input_at_its_end(c.read_error);
    EXPECT_EQ(stream.take(), 'a');
    EXPECT_EQ(stream.take(), 'b');
    EXPECT_EQ(stream.console.failure.stream, FailedStream::none);
    EXPECT_EQ(stream.take(), -1);
    EXPECT_EQ(stream.console.failure.stream, c.failed);
    EXPECT_EQ(stream.console.failure.error, c.read_error);
    const int reads = stream.device.stream_reads();
    EXPECT_EQ(stream.take(), -1);
    EXPECT_EQ(stream.device.stream_reads(), reads);
  }
}

TEST(StreamSource, BytesAboveSevenBitsArePositive) {
  Stream stream("\xff\x80", 0);
  EXPECT_EQ(stream.take(), 0xff);
  EXPECT_EQ(stream.take(), 0x80);
}

TEST(StreamSource, TakesLinesWithAnyLineEnd) {
  for (std::size_t piece : {0, 1, 2}) {
    Stream stream("one\r\ntwo\rthree\n\nlast", piece);
    EXPECT_EQ(stream.line(10), "one");
    EXPECT_EQ(stream.line(10), "two");
    EXPECT_EQ(stream.line(10), "three");
    EXPECT_EQ(stream.line(10), "");
    EXPECT_EQ(stream.line(10), "last");
    EXPECT_EQ(stream.line(10), std::nullopt);
  }
}

// Only the start of a long line is kept; the rest is read past, line end and all, and the next
// line comes whole.
TEST(StreamSource, KeepsOnlyTheStartOfALongLine) {
  const std::string long_line(10000, 'x');
  for (std::size_t piece : {0, 1, 7}) {
    Stream stream("y" + long_line + "\r\n" + long_line + "\rab\n", piece);
    EXPECT_EQ(stream.line(2), "yx");
    EXPECT_EQ(stream.line(2), "xx");
    EXPECT_EQ(stream.line(2), "ab");
    EXPECT_EQ(stream.line(2), std::nullopt);
  }
}

}  // namespace
