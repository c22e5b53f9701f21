/*
 * Pins down the exact bytes of the text pack writer, its buffer growth and its errors. Most tests
 * fill a TPack through Section(0), starting with BeginData because that resets the position, and
 * compare the bytes up to Position. The 0x00 behind the last byte lies outside Position and is
 * checked separately. Capacities are asserted as exact sums, so a change to the initial size or
 * the growth step in the writer shows up here.
 */
#include "pack/pack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "common/error.h"
#include "testing/request_pack.h"

namespace zelk {
namespace {

// "|" stands for the separator byte 0x01 in expected texts.
using testkit::Separated;

// Takes the length from Position instead of stopping at a zero byte, so values that contain 0x00
// compare in full.
std::string Written(const TPack& pack) { return std::string(pack.Buffer(), pack.Position()); }

// Yields 44 bytes: 17 for the header, 9 for error_no, 11 for error_info, 3 for -1 and 4 for bad,
// each with its 0x01.
void WriteWorkedExample(TPack& pack) {
  TPackSection& s = pack.Section(0);
  s.BeginData(2, 1);
  s.AddName("error_no");
  s.AddName("error_info");
  s.AddInt(-1);
  s.AddValue("bad");
}

TEST(TPack, WritesTheErrorAnswerByteForByte) {
  TPack pack(true);
  WriteWorkedExample(pack);
  const unsigned char expected[] = {
      0x20, 0x20, 0x20, 0x20, 0x32, 0x01,                                // "    2"
      0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x31, 0x01,  // "         1"
      0x65, 0x72, 0x72, 0x6f, 0x72, 0x5f, 0x6e, 0x6f, 0x01,              // error_no
      0x65, 0x72, 0x72, 0x6f, 0x72, 0x5f, 0x69, 0x6e, 0x66, 0x6f, 0x01,  // error_info
      0x2d, 0x31, 0x01,                                                  // -1
      0x62, 0x61, 0x64, 0x01,                                            // bad
  };
  // An ASSERT, so the comparisons after it run only when the length is right.
  ASSERT_EQ(pack.Position(), 44);
  EXPECT_EQ(Written(pack), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  EXPECT_EQ(pack.Buffer()[44], '\0');
  EXPECT_EQ(pack.Section(0).Cols(), 2);
  EXPECT_EQ(pack.Section(0).Rows(), 1);
}

TEST(TPack, OwningPackStartsWithOneKilobyteAndIgnoresAttach) {
  TPack pack(true);
  EXPECT_TRUE(pack.OwnsBuffer());
  EXPECT_EQ(pack.Capacity(), 1024);
  EXPECT_EQ(pack.Position(), 0);
  EXPECT_EQ(pack.Buffer()[0], '\0');
  char* own = pack.Buffer();
  char other[8];
  // An owning pack returns from Attach at once, so the array on the stack is neither written nor
  // later passed to realloc or free.
  pack.Attach(other, sizeof other);
  EXPECT_EQ(pack.Buffer(), own);
  EXPECT_EQ(pack.Capacity(), 1024);
}

TEST(TPack, BeginDataRestartsThePackAtOffsetZero) {
  TPack pack(true);
  WriteWorkedExample(pack);
  // Only the position goes back to 0; the buffer is kept. The new pack of 19 bytes is shorter than
  // the old 44, so the 0x00 after it is what separates it from the leftover bytes.
  pack.Section(0).BeginData(1, 0);
  pack.Section(0).AddName("a");
  EXPECT_EQ(Written(pack), Separated("    1|         0|a|"));
  EXPECT_EQ(pack.Buffer()[pack.Position()], '\0');
}

TEST(TPackSection, WritesEachKindOfItemWithItsTerminator) {
  using Write = std::function<void(TPackSection&)>;
  // The two zero-byte rows go through both overloads of AddValue, since the string form forwards
  // to the pointer form. Only a text of exactly one 0x00 is emptied; two of them are kept.
  const struct {
    const char* what;
    Write write;
    std::string bytes;
  } cases[] = {
      {"empty name", [](TPackSection& s) { s.AddName(""); }, "|"},
      {"empty value", [](TPackSection& s) { s.AddValue(""); }, "|"},
      {"one zero byte", [](TPackSection& s) { s.AddValue(std::string(1, '\0')); }, "|"},
      {"zero byte, pointer form", [](TPackSection& s) { s.AddValue("\0", 1); }, "|"},
      {"two zero bytes stay", [](TPackSection& s) { s.AddValue(std::string(2, '\0')); },
       std::string(2, '\0') + "|"},
      {"text", [](TPackSection& s) { s.AddValue("abc"); }, "abc|"},
      {"negative int", [](TPackSection& s) { s.AddInt(-61); }, "-61|"},
      {"int minimum", [](TPackSection& s) { s.AddInt(-2147483647 - 1); }, "-2147483648|"},
      {"float 3 digits", [](TPackSection& s) { s.AddFloat(3, 2.5); }, "2.500|"},
      {"float 0 digits", [](TPackSection& s) { s.AddFloat(0, 7); }, "7|"},
  };
  for (const auto& c : cases) {
    TPack pack(true);
    pack.Section(0).BeginData(1, 1);
    c.write(pack.Section(0));
    // The header for counts 1 and 1 takes 5 + 1 + 10 + 1 = 17 bytes, so the item starts at offset
    // 17.
    EXPECT_EQ(Written(pack).substr(17), Separated(c.bytes)) << c.what;
    EXPECT_EQ(pack.Buffer()[pack.Position()], '\0') << c.what;
  }
}

TEST(TPackSection, BeginDataWritesBlankPaddedCounts) {
  TPack pack(true);
  pack.Section(0).BeginData(2, 1);
  EXPECT_EQ(Written(pack), Separated("    2|         1|"));
  EXPECT_EQ(pack.Position(), 17);
  // The widths are minimums here: six digits are written in full and the header grows to 18 bytes.
  // RewriteHeader, by contrast, keeps to 17.
  pack.Section(0).BeginData(123456, 2147483647);
  EXPECT_EQ(Written(pack), Separated("123456|2147483647|"));
}

TEST(TPack, GrowsByThePiecePlusOneKilobyteWhenTheTerminatorWouldNotFit) {
  TPack pack(true);
  pack.Section(0).BeginData(1, 1);
  // 1024 less the 17 header bytes. An item fits in place only while its text plus 0x01 is shorter
  // than this room.
  const int32_t room = pack.Capacity() - pack.Position();  // 1007
  // A piece of room - 1 bytes leaves exactly one byte for the 0x00.
  pack.Section(0).AddValue(std::string(static_cast<size_t>(room - 2), 'v'));
  EXPECT_EQ(pack.Capacity(), 1024);
  // 17 header bytes, 1005 of text and one 0x01 make 1023, which leaves index 1023, the last of the
  // buffer, for the 0x00.
  EXPECT_EQ(pack.Position(), 1023);

  TPack again(true);
  again.Section(0).BeginData(1, 1);
  // Value plus 0x01 is L = room bytes: L >= Capacity - Position, so it grows by L + 1024.
  again.Section(0).AddValue(std::string(static_cast<size_t>(room - 1), 'v'));
  // One more byte makes the item 1007 long, equal to the room, so the capacity becomes 1024 + 1007
  // + 1024 = 3055.
  EXPECT_EQ(again.Capacity(), 1024 + room + 1024);
  EXPECT_EQ(again.Position(), 1024);
  EXPECT_EQ(again.Buffer()[1024], '\0');
  EXPECT_EQ(again.Buffer()[1023], '\x01');
}

TEST(TPack, AttachedBufferIsReallocatedAndHandedBack) {
  TPack pack(false);
  EXPECT_FALSE(pack.OwnsBuffer());
  // Has to come from malloc, because the pack outgrows 20 bytes and hands this pointer to realloc.
  // After that host may be stale, and only pack.Buffer() may be used and freed.
  char* host = static_cast<char*>(std::malloc(20));
  pack.Attach(host, 20);
  EXPECT_EQ(pack.Position(), 0);
  EXPECT_EQ(pack.Buffer()[0], '\0');
  WriteWorkedExample(pack);
  // The 17 header bytes leave 3 of the 20, and the 9 bytes of error_no with its 0x01 trigger the
  // single growth to 1053.
  EXPECT_EQ(pack.Capacity(), 20 + 9 + 1024);  // the header fit; "error_no" and 0x01 did not
  EXPECT_EQ(pack.Position(), 44);
  EXPECT_EQ(pack.Buffer()[44], '\0');
  std::free(pack.Buffer());  // the pack never frees what was attached
}

TEST(TPack, NonOwningPackWithoutBufferAllocatesOnFirstWrite) {
  TPack pack(false);
  pack.Attach(nullptr, 0);
  pack.Section(0).BeginData(1, 0);
  pack.Section(0).AddName("a");
  EXPECT_EQ(Written(pack), Separated("    1|         0|a|"));
  // With no room at all the 17-byte header already forces the growth, and realloc on a null
  // pointer allocates like malloc.
  EXPECT_EQ(pack.Capacity(), 17 + 1024);
  std::free(pack.Buffer());
}

TEST(TPack, AttachRefusesANullBufferWithRoomAndDropsThePreviousOne) {
  TPack pack(false);
  // Stack memory is fine only because nothing is packed into it: Attach just sets its first byte
  // to 0x00, and a growing write would pass it to realloc.
  char before[32];
  pack.Attach(before, sizeof before);
  try {
    pack.Attach(nullptr, 16);
    FAIL() << "nothing raised";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "TPack.Attach: no buffer for a capacity of 16 bytes");
  }
  EXPECT_EQ(pack.Buffer(), nullptr);
  EXPECT_EQ(pack.Capacity(), 0);
  // The failed Attach left null and capacity 0, so this write allocates anew.
  pack.Section(0).BeginData(1, 0);  // into a new buffer, not into before
  EXPECT_NE(pack.Buffer(), before);
  EXPECT_EQ(Written(pack), Separated("    1|         0|"));
  std::free(pack.Buffer());
}

TEST(TPackSection, RewriteHeaderZeroPadsTheCountsInPlace) {
  TPack pack(true);
  WriteWorkedExample(pack);
  // Names and values behind the header, kept to show that the rewrite leaves them alone.
  const std::string rest = Written(pack).substr(17);
  pack.Section(0).RewriteHeader(0, 2, 0);
  EXPECT_EQ(pack.Position(), 44);
  EXPECT_EQ(Written(pack), Separated("00002|0000000000|") + rest);
  EXPECT_EQ(pack.Section(0).Rows(), 0);
  EXPECT_EQ(pack.Buffer()[44], '\0');
}

TEST(TPackSection, RewriteHeaderNeverWritesMoreThanSeventeenBytes) {
  TPack pack(true);
  pack.Section(0).BeginData(1, 1);
  pack.Section(0).AddName("a");
  pack.Section(0).AddValue("x");
  pack.Section(0).RewriteHeader(0, 123456, 1);
  // Six digits push the text one place to the right, so the cut after 16 bytes drops the final 1
  // of the row count and the names stay at offset 17.
  EXPECT_EQ(Written(pack), Separated("123456|000000000|a|x|"));
}

TEST(TPackSection, RewriteHeaderOutsideTheWrittenBytesRaises) {
  TPack pack(true);
  pack.Section(0).BeginData(1, 1);
  // Only 17 bytes are written. From offset 1 the first 16 header bytes still end at 17, and it is
  // the closing 0x01 at offset 17 that raises.
  EXPECT_THROW(pack.Section(0).RewriteHeader(1, 1, 1), Error);
  EXPECT_THROW(pack.Section(0).RewriteHeader(-1, 1, 1), Error);
  TPack empty(true);
  // The limit is Position, not Capacity: 1024 bytes are allocated, but none are written yet.
  EXPECT_THROW(empty.Section(0).RewriteHeader(0, 1, 1), Error);
  EXPECT_EQ(empty.Buffer()[0], '\0');
}

TEST(TPack, GrowBeyondTwoGigabytesRaisesOutOfMemory) {
  TPack pack(true);
  // 1024 + 2147483647 exceeds the int32_t range, and the sum is checked before realloc is called,
  // so the test requests no memory and the old buffer stays in place.
  EXPECT_THROW(pack.Grow(2147483647), std::bad_alloc);
  EXPECT_EQ(pack.Capacity(), 1024);
}

}  // namespace
}  // namespace zelk
