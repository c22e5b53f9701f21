/*
 * Checks what the host gets back from ReturnAnswer: a failure replaces the pack with a one-row
 * error answer, a success leaves it as written. The tests pass the fields of an Answer as the
 * three outputs, then compare them with the pack, with expected bytes or through TUnpack. An
 * Answer only borrows its buffer.
 */
#include "pack/return_answer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pack/unpack.h"
#include "testing/request_pack.h"

namespace zelk {
namespace {

using testkit::Separated;

struct Answer {
  char* buffer = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;
  std::string Text() const { return std::string(buffer, static_cast<size_t>(length)); }
};

TEST(ReturnAnswer, FailureBecomesTheTwoColumnErrorAnswer) {
  TPack pack(true);
  Answer a;
  ReturnAnswer(pack, -61, "x", &a.buffer, &a.capacity, &a.length);
  const std::string expected = Separated("    2|         1|error_no|error_info|-61|x|");
  EXPECT_EQ(a.Text(), expected);
  EXPECT_EQ(a.length, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(a.buffer, pack.Buffer());
  EXPECT_EQ(a.capacity, 1024);
}

TEST(ReturnAnswer, FailureReplacesWhateverThePackHeld) {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(1, 3);
  s.AddName("v");
  for (int i = 0; i < 3; ++i) s.AddValue(std::string(100, 'v'));
  Answer a;
  ReturnAnswer(pack, -1, "bad", &a.buffer, &a.capacity, &a.length);
  EXPECT_EQ(a.Text(), Separated("    2|         1|error_no|error_info|-1|bad|"));
  // Terminators included: 17 bytes of header, 9 and 11 of names, 3 for "-1" and 4 for "bad". The
  // 322 bytes written before no longer count.
  EXPECT_EQ(a.length, 44);
  EXPECT_EQ(a.buffer[44], '\0');
}

TEST(ReturnAnswer, SuccessLeavesTheAnswerAndReportsItsLength) {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(2, 2);
  s.AddName("a");
  s.AddName("b");
  for (const char* v : {"1", "2", "3", "4"}) s.AddValue(v);
  const std::string before(pack.Buffer(), static_cast<size_t>(pack.Position()));
  Answer a;
  ReturnAnswer(pack, 0, "ignored", &a.buffer, &a.capacity, &a.length);
  EXPECT_EQ(a.Text(), before);
  EXPECT_EQ(a.length, pack.Position());
}

TEST(ReturnAnswer, HandsBackTheEnlargedHostBuffer) {
  TPack pack(false);
  // Allocated with malloc because growing may replace the block, and 8 bytes cannot hold even the
  // 17-byte header. For the same reason a.buffer is freed below, not host.
  char* host = static_cast<char*>(std::malloc(8));
  pack.Attach(host, 8);
  Answer a;
  ReturnAnswer(pack, -61, std::string(3000, 'e'), &a.buffer, &a.capacity, &a.length);
  EXPECT_GT(a.capacity, 8);
  EXPECT_EQ(a.capacity, pack.Capacity());
  EXPECT_EQ(a.length, 17 + 9 + 11 + 4 + 3001);
  EXPECT_EQ(a.buffer, pack.Buffer());
  std::free(a.buffer);  // the host frees the answer with the shared runtime
}

TEST(ReturnAnswer, ErrorTextNeverBreaksThePackLayout) {
  TPack pack(true);
  Answer a;
  // Left in place, the first 0x01 would end the value at "counter", and Open would fail on "said"
  // as the next section's column count.
  ReturnAnswer(pack, -61, "counter\x01said\x01no", &a.buffer, &a.capacity, &a.length);
  TUnpack u(true);
  u.Open(static_cast<const char*>(a.buffer), a.length);
  ASSERT_EQ(u.SectionCount(), 1);
  EXPECT_EQ(u.Section(0).FieldByName("error_no").AsInteger(), -61);
  EXPECT_EQ(u.Section(0).FieldByName("error_info").AsString(), "counter said no");
}

}  // namespace
}  // namespace zelk
