// The y4m clip format the command reads and writes: headers as other
// programs write them, frames written back unchanged, and each damaged clip
// refused with its place.
#include "host_layer/y4m.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host_layer/errors.h"

namespace erasefx::hosting {
namespace {

// A stream holding `bytes`, read from its start.
struct Stream {
  // Owns the temporary file: the deleter closes it when the Stream goes, so a reader or writer
  // given get() must not use that pointer afterwards.
  explicit Stream(const std::string& bytes) : file(std::tmpfile(), &std::fclose) {
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Goes back to the first byte; C also requires a reposition or a flush between writing an
    // update stream and reading it.
    std::rewind(file.get());
  }
  std::FILE* get() { return file.get(); }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file;
};

// What reading `bytes` to its end refuses, or "" when it reads.
std::string Refusal(const std::string& bytes) {
  // The reader is built inside the try because its constructor already parses the header, so
  // header and frame refusals both end up here. An exception of another type passes through and
  // fails the test.
  try {
    Stream stream(bytes);
    Y4mReader reader(stream.get(), "a.y4m");
    Yuv420 frame;
    // Next gives false only at a clean end; damage inside a frame throws, which ends the loop
    // through the catch.
    while (reader.Next(frame)) {
    }
  } catch (const Failure& error) {
    return error.what();
  }
  return "";
}

// The marker line takes 6 bytes; 8 luma and two planes of 2 chroma samples follow, 12 in all, so
// the whole frame is 18 bytes.
const std::string kFrame4x2 = "FRAME\n" + std::string(4 * 2 + 2 * 2, 'x');

TEST(Y4mReader, ReadsTheHeaderAsWritten) {
  Stream stream(
      "YUV4MPEG2 W4 H2 F30000:1001 Ip A16:15 C420mpeg2 XYSCSS=420MPEG2 "
      "XCOLORRANGE=FULL\n" +
      kFrame4x2);
  Y4mReader reader(stream.get(), "a.y4m");
  const Y4mStream& header = reader.stream();
  EXPECT_EQ(header.width, 4);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.rate, "30000:1001");
  EXPECT_EQ(header.aspect, "16:15");
  EXPECT_EQ(header.interlace, "p");
  EXPECT_EQ(header.chroma, "420mpeg2");
  EXPECT_TRUE(header.IsFullRange());
  Yuv420 frame;
  ASSERT_TRUE(reader.Next(frame));
  EXPECT_EQ(frame.width, 4);
  EXPECT_EQ(frame.bytes, std::vector<uint8_t>(12, 'x'));
  EXPECT_FALSE(reader.Next(frame));
  EXPECT_EQ(reader.framesRead(), 1);
}

TEST(Y4mReader, WritesWhatItReadsByteForByte) {
  Y4mStream header;
  header.width = 3;  // odd: the chroma planes round up
  header.height = 3;
  header.rate = "24:1";
  header.range = "LIMITED";
  Yuv420 frame = Yuv420::Blank(3, 3);
  // A 3 x 3 frame holds 9 + 2 * 4 = 17 bytes. The cast wraps modulo 256 (byte 7 is 259, stored as
  // 3), yet all 17 values differ, so a shifted or swapped byte shows.
  for (size_t i = 0; i < frame.bytes.size(); ++i) frame.bytes[i] = uint8_t(i * 37);
  Stream stream("");
  Y4mWriter writer(stream.get(), header, "out.y4m");
  writer.Write(frame);
  writer.Write(frame);
  // Writer and reader share one file, so the position must return to the header first.
  std::rewind(stream.get());
  Y4mReader reader(stream.get(), "out.y4m");
  EXPECT_EQ(reader.stream().rate, "24:1");
  EXPECT_EQ(reader.stream().range, "LIMITED");
  for (int i = 0; i < 2; ++i) {
    Yuv420 back;
    ASSERT_TRUE(reader.Next(back));
    EXPECT_EQ(back.bytes, frame.bytes);
  }
  Yuv420 none;
  EXPECT_FALSE(reader.Next(none));
  // The header fixed the size at 3 x 3; a frame of another size is refused.
  EXPECT_THROW(writer.Write(Yuv420::Blank(4, 4)), Failure);
}

TEST(Y4mReader, OtherLayoutsHaveAHeaderButNoFrames) {
  Stream stream("YUV4MPEG2 W4 H2 C444p10\n");
  EXPECT_EQ(Y4mReader::ReadHeader(stream.get(), "a.y4m").chroma, "444p10");
  for (const char* plain : {"420", "420jpeg", "420paldv", "420mpeg2"})
    EXPECT_TRUE(Y4mReader::IsPlain420(plain)) << plain;
  EXPECT_FALSE(Y4mReader::IsPlain420("444"));
  EXPECT_FALSE(Y4mReader::IsPlain420("mono"));
}

TEST(Y4mReader, RefusesADamagedClipWithItsPlace) {
  // Frames count from 0: a bad marker after one good frame is in frame 1. Cutting a frame to 10
  // bytes leaves 6 of marker and 4 of its 12 samples. The last row is a sound clip, refused
  // nothing.
  const struct {
    std::string bytes;
    std::string refusal;
  } cases[] = {
      {"", "a.y4m: not a y4m clip (no YUV4MPEG2 header)"},
      {"RIFF....WAVE\n", "a.y4m: not a y4m clip (no YUV4MPEG2 header)"},
      {"YUV4MPEG2 " + std::string(5000, 'X'),
       "a.y4m: not a y4m clip (header line too long)"},
      {"YUV4MPEG2 W4 H2", "a.y4m: truncated clip (line without its end)"},
      {"YUV4MPEG2 W4\n", "a.y4m: the y4m header gives no frame size"},
      {"YUV4MPEG2 W-4 H2\n", "a.y4m: bad frame size \"-4\" in the y4m header"},
      {"YUV4MPEG2 W4x H2\n", "a.y4m: bad frame size \"4x\" in the y4m header"},
      {"YUV4MPEG2 W100000 H100000\n",
       "a.y4m: bad frame size \"100000\" in the y4m header"},
      {"YUV4MPEG2 W4 H2 C444\n",
       "a.y4m: chroma layout \"444\" is not supported (8-bit 4:2:0 only)"},
      {"YUV4MPEG2 W4 H2\n" + kFrame4x2 + "FRAMX\n",
       "a.y4m: malformed frame 1 (no FRAME marker)"},
      {"YUV4MPEG2 W4 H2\n" + kFrame4x2.substr(0, 10),
       "a.y4m: truncated frame 0 (4 of 12 bytes)"},
      {"YUV4MPEG2 W4 H2\n" + kFrame4x2 + kFrame4x2, ""},
  };
  // The label is cut to 40 characters so the 5000-byte header doesn't flood a failure message.
  for (const auto& c : cases)
    EXPECT_EQ(Refusal(c.bytes), c.refusal) << c.bytes.substr(0, 40);
}

}  // namespace
}  // namespace erasefx::hosting
