// The message object and its items.
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "sim/r9sdk/message_format.h"
#include "sim/r9sdk/objects.h"
#include "sim/r9sdk/ref_counted.h"

namespace zelk::r9sdk {
namespace {

// No real index can have this value, so it marks the one item that stands for every tag not found.
constexpr size_t kAbsent = static_cast<size_t>(-1);
const char kNoBytes[1] = {0};

struct Message;

// One tag of the message; it reads its content from the message, whose count it shares.
struct Item : R9Item {
  Item(Message* m, size_t i);
  Message* owner;
  size_t index;  // into owner->content, or kAbsent
};

// Each item points back to its message, so a message has to stay at one address for its whole
// life. Content and items run in parallel: whatever changes one must rebuild the other before the
// next lookup.
struct Message : R9Message {
  Message();
  std::atomic<unsigned> refs{1};
  std::vector<MessageItem> content;  // sorted by tag, tags distinct
  std::vector<Item> items;           // items[i] reads content[i]
  Item absent{this, kAbsent};
};

using MessageCommon = RefCounted<Message, R9Message>;

const MessageItem* Content(R9Item* self) {
  const Item* item = static_cast<Item*>(self);
  return item->index == kAbsent ? nullptr : &item->owner->content[item->index];
}

int R9SDK_CALL ItemQueryInterface(R9Item* self, const void*, void** out) {
  if (!out) return R9SDK_E_POINTER;
  // An item has no count of its own; the reference goes to the message, which keeps the item's
  // memory alive.
  MessageCommon::AddRef(static_cast<Item*>(self)->owner);
  *out = self;
  return 0;
}
unsigned R9SDK_CALL ItemAddRef(R9Item* self) {
  return MessageCommon::AddRef(static_cast<Item*>(self)->owner);
}
unsigned R9SDK_CALL ItemRelease(R9Item* self) {
  return MessageCommon::Release(static_cast<Item*>(self)->owner);
}

int R9SDK_CALL IntValue(R9Item* self, int index) {
  const MessageItem* c = Content(self);
  return c && index == 0 ? c->value : 0;
}

const void* R9SDK_CALL RawBytes(R9Item* self, int* length, int index) {
  const MessageItem* c = Content(self);
  // An index other than 0 joins the path of an absent tag, so both give length 0 and the static
  // zero byte.
  if (!c || index != 0) c = nullptr;
  if (length) *length = c ? static_cast<int>(c->bytes.size()) : 0;
  return c ? c->bytes.c_str() : kNoBytes;
}

const R9ItemVtbl kItemTable = {ItemQueryInterface, ItemAddRef, ItemRelease, IntValue, RawBytes};

Item::Item(Message* m, size_t i) : R9Item{&kItemTable}, owner(m), index(i) {}

R9Item* R9SDK_CALL ItemByTag(R9Message* self, int tag) {
  Message* m = static_cast<Message*>(self);
  // Finds the first tag not below the wanted one. With tags 3, 8, 12 and a search for 9: mid 1
  // holds 8, so lo becomes 2; mid 2 holds 12, so hi becomes 2. Position 2 holds 12, not 9, and the
  // absent item is returned.
  size_t lo = 0, hi = m->content.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (m->content[mid].tag < tag) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < m->content.size() && m->content[lo].tag == tag ? &m->items[lo] : &m->absent;
}

int R9SDK_CALL LoadFromBytes(R9Message* self, const void* bytes, int length) {
  Message* m = static_cast<Message*>(self);
  try {
    const bool ok = DecodeMessage(bytes, length, m->content);
    // Rebuilt after a failed decode too: the content is empty then, so no item is left with an
    // index into it.
    m->items.clear();
    for (size_t i = 0; i < m->content.size(); ++i) m->items.emplace_back(m, i);
    return ok ? 1 : 0;
  } catch (const std::bad_alloc&) {
    // Memory may have run out midway through decoding or while adding items, so both vectors are
    // emptied to agree again.
    m->content.clear();
    m->items.clear();
    return 0;
  }
}

const R9MessageVtbl kMessageTable = {MessageCommon::QueryInterface, MessageCommon::AddRef,
                                     MessageCommon::Release, ItemByTag, LoadFromBytes};

Message::Message() : R9Message{&kMessageTable} {}

}  // namespace

R9Message* CreateMessage() { return new (std::nothrow) Message(); }

}  // namespace zelk::r9sdk
