// Drives the built message library stand-in through its import, as the library will, with
// messages from the builder and packs compared with the library's own pack writer.
#include "sim/r9sdk/r9sdk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "pack/return_answer.h"
#include "pack/unpack.h"
#include "sim/r9sdk/message_builder.h"

namespace zelk::r9sdk {
namespace {

// "|" stands for the byte 0x01.
std::string Bytes(std::string text) {
  for (char& c : text) {
    if (c == '|') c = '\x01';
  }
  return text;
}

template <typename T>
struct Releaser {
  // The objects are given back through their own table, since they were allocated on the other
  // side of the interface. unique_ptr skips this call for null, so a failed creation needs no
  // special case.
  void operator()(T* object) const { object->vtbl->Release(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser<T>>;

// Takes over the one reference the object is created with, so no AddRef is needed here.
Ref<R9Message> Message() { return Ref<R9Message>(static_cast<R9Message*>(NewESBMessage(0))); }
Ref<R9Packer> Packer() { return Ref<R9Packer>(static_cast<R9Packer*>(NewPacker(1))); }

int Load(R9Message* m, const std::string& bytes) {
  // The size is passed explicitly because serialised messages contain zero bytes.
  return m->vtbl->LoadFromBytes(m, bytes.data(), static_cast<int>(bytes.size()));
}
int Int(R9Message* m, int tag) {
  R9Item* item = m->vtbl->ItemByTag(m, tag);
  return item->vtbl->IntValue(item, 0);
}
std::string Raw(R9Message* m, int tag, int index = 0) {
  R9Item* item = m->vtbl->ItemByTag(m, tag);
  // Starts at -1 so that a call which leaves the length unset fails the check below.
  int len = -1;
  const void* p = item->vtbl->RawBytes(item, &len, index);
  EXPECT_NE(nullptr, p);
  EXPECT_GE(len, 0);
  EXPECT_EQ(0, static_cast<const char*>(p)[len]) << "bytes not followed by 0x00";
  return std::string(static_cast<const char*>(p), static_cast<size_t>(len));
}

// The finished pack of a packer.
std::string Packed(R9Packer* p) {
  void* bytes = p->vtbl->PackedBytes(p);
  // Tells a missing pack apart from an empty string in a comparison.
  if (!bytes) return "<none>";
  std::string out(static_cast<const char*>(bytes), static_cast<size_t>(p->vtbl->PackedLength(p)));
  EXPECT_EQ(0, static_cast<const char*>(bytes)[out.size()]);
  p->vtbl->ReleasePackedBytes(p, bytes);
  return out;
}

// The library's error answer for the same number and text.
std::string LibraryErrorAnswer(int errNo, const std::string& text) {
  TPack pack(true);
  char* buffer = nullptr;
  int32_t capacity = 0, length = 0;
  ReturnAnswer(pack, errNo, text, &buffer, &capacity, &length);
  // This is the reference side of the comparison, produced by the library's own code instead of a
  // literal, so a change in its format shows up as a difference.
  return std::string(buffer, static_cast<size_t>(length));
}

TEST(R9sdkPacker, ErrorAnswerIsTheLibrarysOwnByteForByte) {
  struct Case {
    int errNo;
    std::string text;
  };
  // The cases cover negative and largest numbers, multi-byte, empty and long texts, and a
  // separator inside a text. That last literal is split because the b would otherwise be read as
  // part of the hex escape.
  const Case cases[] = {
      {-61, "x"},
      {-9990, "应答超时"},
      {-61, ""},
      {-1, "bad"},
      {2147483647,
       "a\x01"
       "b"},  // the library writes a 0x01 inside a text as a blank
      {-61, std::string(5000, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errNo);
    Ref<R9Packer> p = Packer();
    ASSERT_NE(nullptr, p);
    // A new packer has already started a pack, so this call must change nothing; the next test
    // leaves it out.
    p->vtbl->StartPacking(p.get());
    EXPECT_EQ(1, p->vtbl->DeclareColumn(p.get(), "error_no", 'S', 255, 4));
    EXPECT_EQ(1, p->vtbl->DeclareColumn(p.get(), "error_info", 'S', 255, 4));
    EXPECT_EQ(1, p->vtbl->PutInteger(p.get(), c.errNo));
    EXPECT_EQ(1, p->vtbl->PutText(p.get(), c.text.c_str()));
    p->vtbl->FinishPacking(p.get());
    EXPECT_EQ(LibraryErrorAnswer(c.errNo, c.text), Packed(p.get()));
  }
}

// Three columns receive four values, so the second row is one value long and FinishPacking has to
// supply the other two. An empty name and a null text are included because each must still produce
// its terminator.
TEST(R9sdkPacker, WritesAnyColumnsAndRowsAsTheLibrarysWriterDoes) {
  Ref<R9Packer> p = Packer();
  const char* names[] = {"a", "", "中文"};
  for (const char* n : names) EXPECT_EQ(1, p->vtbl->DeclareColumn(p.get(), n, 'I', 10, 0));
  p->vtbl->PutInteger(p.get(), -7);
  p->vtbl->PutText(p.get(), nullptr);
  p->vtbl->PutText(p.get(), "值");
  p->vtbl->PutText(p.get(), "x");  // a second row, filled up with empty values
  p->vtbl->FinishPacking(p.get());
  // The repeated call must neither pad again nor add a second copy of the pack.
  p->vtbl->FinishPacking(p.get());

  // The expected pack spells out all six values, including the two empty ones that the packer
  // fills in by itself.
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(3, 2);
  for (const char* n : names) s.AddName(n);
  s.AddInt(-7);
  for (const char* v : {"", "值", "x", "", ""}) s.AddValue(v);
  const std::string expected(pack.Buffer(), static_cast<size_t>(pack.Position()));
  const std::string got = Packed(p.get());
  EXPECT_EQ(expected, got);

  // Equal bytes could still be wrong on both sides, so the pack is also read back with the
  // library's reader.
  TUnpack reader(true);
  reader.Open(got.data(), static_cast<int32_t>(got.size()));
  TUnpackSection& section = reader.Section(0);
  EXPECT_EQ(2, section.Rows());
  EXPECT_EQ("值", section.FieldByName("中文").AsString());
  section.Next();
  EXPECT_EQ("x", section.FieldByName("a").AsString());

  // Columns without values: no rows. StartPacking begins afresh.
  p->vtbl->StartPacking(p.get());
  p->vtbl->DeclareColumn(p.get(), "only", 'S', 255, 4);
  p->vtbl->FinishPacking(p.get());
  // One column and no values give (0 + 1 - 1) / 1 = 0 rows; the earlier names and values must be
  // gone.
  EXPECT_EQ(Bytes("    1|         0|only|"), Packed(p.get()));
}

// Walks one packer through its stages and tries at each the calls that do not belong there. The
// final pack shows that refused calls left nothing behind.
TEST(R9sdkPacker, RefusesCallsOutOfOrder) {
  Ref<R9Packer> p = Packer();
  EXPECT_EQ("<none>", Packed(p.get()));  // nothing finished yet
  EXPECT_EQ(0, p->vtbl->PackedLength(p.get()));
  // With no column there is no row for a value to belong to.
  EXPECT_EQ(0, p->vtbl->PutText(p.get(), "no column"));
  EXPECT_EQ(0, p->vtbl->DeclareColumn(p.get(), nullptr, 'S', 255, 4));
  EXPECT_EQ(1, p->vtbl->DeclareColumn(p.get(), "c", 'S', 255, 4));
  EXPECT_EQ(1, p->vtbl->PutText(p.get(), "v"));
  // A column added now would move the value already written to a different place in its row.
  EXPECT_EQ(0, p->vtbl->DeclareColumn(p.get(), "late", 'S', 255, 4));
  p->vtbl->FinishPacking(p.get());
  EXPECT_EQ(0, p->vtbl->PutInteger(p.get(), 1));
  EXPECT_EQ(0, p->vtbl->DeclareColumn(p.get(), "after", 'S', 255, 4));
  EXPECT_EQ(Bytes("    1|         1|c|v|"), Packed(p.get()));

  // The packed copy belongs to the caller and outlives the packer; null is ignored.
  void* bytes = p->vtbl->PackedBytes(p.get());
  // Ownership leaves the smart pointer so that the count returned by Release can be checked;
  // otherwise the object would be released twice.
  R9Packer* raw = p.release();
  EXPECT_EQ(0u, raw->vtbl->Release(raw));
  // The text is compared up to its terminating zero, after the packer that made it is gone.
  EXPECT_EQ(Bytes("    1|         1|c|v|"), static_cast<const char*>(bytes));
  Ref<R9Packer> other = Packer();
  // A different packer frees the buffer, which shows that it is not tied to its maker.
  other->vtbl->ReleasePackedBytes(other.get(), bytes);
  other->vtbl->ReleasePackedBytes(other.get(), nullptr);

  // Only version 1 has a packer; other numbers give null rather than a fallback.
  EXPECT_EQ(nullptr, NewPacker(2));
  EXPECT_EQ(nullptr, NewPacker(0));
}

TEST(R9sdkMessage, ReadsTheTagsOfABuiltMessage) {
  Ref<R9Message> m = Message();
  ASSERT_NE(nullptr, m);
  const std::string pack = Bytes("    1|         1|fund_account|100001|");
  // Tags -5 and 2000000000 check that signed tags survive being written as unsigned and still sort
  // correctly. The value with a zero in the middle checks that lengths, not terminators, decide
  // where bytes end.
  ASSERT_EQ(1, Load(m.get(), RequestMessage(pack, 4711)
                                 .SetBytes(kTagSendRecord, SendRecord(-2))
                                 .SetInt(-5, 99)
                                 .SetBytes(2000000000, std::string("a\0b", 3))
                                 .Build()));
  EXPECT_EQ(kKindRequest, Int(m.get(), kTagKind));
  EXPECT_EQ(pack, Raw(m.get(), kTagFrontPack));
  EXPECT_EQ(4711, Int(m.get(), kTagSendId));
  // The number -2 is 0xfffffffe, stored from offset 6 as fe ff ff ff. The literal needs its
  // explicit length because it begins with zeros.
  EXPECT_EQ(std::string("\0\0\0\0\0\0\xfe\xff\xff\xff", 10), Raw(m.get(), kTagSendRecord));
  EXPECT_EQ(99, Int(m.get(), -5));
  EXPECT_EQ(std::string("a\0b", 3), Raw(m.get(), 2000000000));
  EXPECT_EQ(0, Int(m.get(), kTagFrontPack));  // bytes only: the integer half is 0
  EXPECT_EQ("", Raw(m.get(), kTagSendId));

  // Absent tags and other indexes: never null, value 0, no bytes.
  for (int tag : {0, 7, 46, -1}) {
    SCOPED_TRACE(tag);
    R9Item* item = m->vtbl->ItemByTag(m.get(), tag);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(0, item->vtbl->IntValue(item, 0));
    EXPECT_EQ("", Raw(m.get(), tag));
  }
  R9Item* send = m->vtbl->ItemByTag(m.get(), kTagSendId);
  EXPECT_EQ(0, send->vtbl->IntValue(send, 1));
  EXPECT_EQ("", Raw(m.get(), kTagFrontPack, 1));
  // Repeated lookups give the same item, so callers may compare pointers until the next load.
  EXPECT_EQ(send, m->vtbl->ItemByTag(m.get(), kTagSendId));
  EXPECT_NE(nullptr, send->vtbl->RawBytes(send, nullptr, 0));

  // A later load replaces everything.
  ASSERT_EQ(1, Load(m.get(), MessageBuilder().SetInt(kTagKind, kKindAnswer).Build()));
  EXPECT_EQ(kKindAnswer, Int(m.get(), kTagKind));
  EXPECT_EQ(0, Int(m.get(), kTagSendId));
  EXPECT_EQ("", Raw(m.get(), kTagFrontPack));
}

TEST(R9sdkMessage, MalformedBytesLeaveAnEmptyMessage) {
  const std::string good = RequestMessage("pack", 12).Build();
  std::string duplicate = MessageBuilder().SetInt(3, 1).SetInt(4, 2).Build();
  // The header takes 8 bytes and the first item 12, as it has no bytes of its own, so offset 20 is
  // the low byte of the second tag.
  duplicate[20] = 3;  // the second item's tag becomes 3 too
  std::string huge = good;
  huge[4] = huge[5] = huge[6] = huge[7] = '\xff';  // item count 2^32-1
  std::string longItem = good;
  // Offset 16 is 8 for the header plus 8 for the tag and value. The count becomes 127, while only
  // 28 of the 48 bytes remain after that item's head.
  longItem[16] = '\x7f';  // the first item's byte count: more bytes than there are
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"magic only", "R9M1"},
      {"wrong magic", "R9M2" + good.substr(4)},
      {"a V1 pack instead of a message", Bytes("    1|         1|a|b|")},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + "x"},
      {"tag given twice", duplicate},
      {"item count past the end", huge},
      {"item longer than the message", longItem},
  };
  Ref<R9Message> m = Message();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A good message is loaded before every bad one; on an empty object, content wrongly kept from
    // an earlier load would go unnoticed.
    ASSERT_EQ(1, Load(m.get(), good));
    EXPECT_EQ(0, Load(m.get(), c.bytes));
    EXPECT_EQ(0, Int(m.get(), kTagSendId));
    EXPECT_EQ("", Raw(m.get(), kTagFrontPack));
  }
  // A null pointer and a negative length both count as zero bytes, which is too short for a
  // header.
  EXPECT_EQ(0, m->vtbl->LoadFromBytes(m.get(), nullptr, 10));
  EXPECT_EQ(0, m->vtbl->LoadFromBytes(m.get(), good.data(), -1));
  ASSERT_EQ(1, Load(m.get(), MessageBuilder().Build()));  // no items is a message too

  // Every cut and every changed byte of a real message is either read or refused.
  const std::string message = RequestMessage(Bytes("    1|         1|a|b|"), 7)
                                  .SetBytes(kTagSendRecord, SendRecord(7))
                                  .Build();
  // A message must end exactly with its last item, so every shorter prefix has to be refused.
  for (size_t n = 0; n < message.size(); ++n) {
    EXPECT_EQ(0, Load(m.get(), message.substr(0, n))) << n;
  }
  for (size_t i = 0; i < message.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = message;
      changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
      // The result is not checked, since a flipped bit in a value or text gives another valid
      // message. What counts is that the reads afterwards still work, with the checks inside Raw
      // applied each time.
      Load(m.get(), changed);
      Raw(m.get(), kTagFrontPack);
      Int(m.get(), kTagKind);
    }
  }
}

TEST(R9sdkMessage, ItemsCountOnTheirMessage) {
  // A plain pointer is used because the test counts references by hand down to zero.
  R9Message* m = static_cast<R9Message*>(NewESBMessage(0));
  ASSERT_EQ(1, Load(m, RequestMessage("p", 1).Build()));
  R9Item* item = m->vtbl->ItemByTag(m, kTagFrontPack);
  // The count is 2: the creator's reference and this one, both held by the message.
  EXPECT_EQ(2u, item->vtbl->AddRef(item));
  EXPECT_EQ(1u, m->vtbl->Release(m));  // the item's reference keeps the message
  EXPECT_EQ("p", std::string(static_cast<const char*>(item->vtbl->RawBytes(item, nullptr, 0))));

  void* same = nullptr;
  // Adds a reference, bringing the count back to 2; the iid is not looked at, so any pointer will
  // do.
  EXPECT_EQ(0, item->vtbl->QueryInterface(item, "any", &same));
  EXPECT_EQ(item, same);
  // A refused call must add no reference; the counts below would be one too high if it did.
  EXPECT_EQ(R9SDK_E_POINTER, item->vtbl->QueryInterface(item, "any", nullptr));
  EXPECT_EQ(1u, item->vtbl->Release(item));
  EXPECT_EQ(0u, item->vtbl->Release(item));  // the last reference frees the message
}

TEST(R9sdkUnpacker, IsAnObjectWithTheCommonOperations) {
  // The bar stays a plain character here, since Bytes() is not applied: an unpacker stores its
  // input without interpreting it.
  R9Unpacker* u = static_cast<R9Unpacker*>(NewUnPacker("    1|", 6));
  ASSERT_NE(nullptr, u);
  void* same = nullptr;
  EXPECT_EQ(0, u->vtbl->QueryInterface(u, nullptr, &same));
  EXPECT_EQ(u, same);
  EXPECT_EQ(1u, u->vtbl->Release(u));
  EXPECT_EQ(0u, u->vtbl->Release(u));
  // Null input with a negative length still gives an object, one with an empty copy.
  u = static_cast<R9Unpacker*>(NewUnPacker(nullptr, -1));
  ASSERT_NE(nullptr, u);
  EXPECT_EQ(0u, u->vtbl->Release(u));
}

TEST(R9sdkPackVersion, OneForEveryV1HeaderTwoForOtherBytes) {
  TPack written(true);
  written.Section(0).BeginData(2, 1);
  written.Section(0).AddName("a");
  // Copied before RewriteHeader runs, so the text from both sides of that call is tried.
  std::string rewritten(written.Buffer(), static_cast<size_t>(written.Position()));
  written.Section(0).RewriteHeader(0, 2, 0);
  const std::string zeroPadded(written.Buffer(), static_cast<size_t>(written.Position()));
  struct Case {
    std::string bytes;
    int version;
  };
  // The limit of 11 bytes is tested from both sides: "-2147483648" just fits, while after 11 of
  // the 12 digits in "123456789012" the scan finds a digit where 0x01 is required. Blanks count
  // only in front, so "  1 " fails, and so do a text without digits and a missing second
  // separator.
  const Case cases[] = {
      {rewritten, 1},
      {zeroPadded, 1},
      {Bytes("2|1|a|b|"), 1},
      {Bytes("   -1|        +3|"), 1},
      {Bytes("-2147483648|2147483647|"), 1},
      {Bytes("V2|1|a|b|"), 2},
      {"", 2},
      {Bytes("    2|"), 2},
      {Bytes("     |         1|"), 2},
      {Bytes("    2|  1 |"), 2},
      {Bytes("    2 |1|"), 2},
      {Bytes("123456789012|1|"), 2},
      {Bytes("    2|         1"), 2},
      {RequestMessage("x", 1).Build(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // No length is passed, so the terminating zero of c_str() is what stops the scan in short
    // texts.
    EXPECT_EQ(c.version, GetPackVersion(c.bytes.c_str()));
  }
  EXPECT_EQ(0, GetPackVersion(nullptr));
}

}  // namespace
}  // namespace zelk::r9sdk
