/*
 * Records calls in two independent ways: a count per name, and text lines kept in memory and in a
 * file. Count tries the name's address first, then a hash table of known names, and only for other
 * names a map under the mutex; CallCount looks up by name alone. Secrets have a separate
 * reader-writer lock. Append writes a line as it gets it, so callers must mask values with Shown
 * or IsSecret while building the line.
 */
#include "sim/journal.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "sim/entry_points.h"

namespace zelk::sim {
namespace {

// Long runs (benchmarks) would otherwise grow the journal without bound.
constexpr size_t kMaxText = 64u * 1024u * 1024u;

// The stand-in's own controls that count their calls beside the client library's entry points.
constexpr const char* kCountedControls[] = {"FixSim_LoadScenario", "FixSim_LoadScenarioText",
                                            "FixSim_SetManualClock", "FixSim_AdvanceClock"};

// The entry points whose calls are counted without a lock, each at its index; any other name is
// counted too.
constexpr size_t kKnownCalls = std::size(kFixApiEntryPoints) + std::size(kCountedControls);
// The two lists form one index range: with 40 entry points, index 40 is "FixSim_LoadScenario".
const char* KnownCall(size_t i) {
  return i < std::size(kFixApiEntryPoints) ? kFixApiEntryPoints[i]
                                           : kCountedControls[i - std::size(kFixApiEntryPoints)];
}

}  // namespace

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

Journal::Journal() {
  constexpr size_t n = kKnownCalls;
  // Free slots are also what ends a search in KnownIndex; in a full table an unknown name would
  // loop forever.
  static_assert(n < kSlots / 2, "the table of entry points stays sparse");
  // Count stores the index plus one in 8 bits, so that 0 can mean an empty slot.
  static_assert(n < 255, "an index fits in the byte beside an address");
  knownCount_ = n;
  slots_ = std::make_unique<KnownSlot[]>(kSlots);
  knownCounts_ = std::make_unique<std::atomic<int>[]>(n);
  byAddress_ = std::make_unique<std::atomic<uint64_t>[]>(kAddressSlots);
  for (size_t i = 0; i < kAddressSlots; ++i) byAddress_[i].store(0, std::memory_order_relaxed);
  for (size_t i = 0; i < n; ++i) {
    // On a collision the name goes to the next free slot, the same walk KnownIndex makes.
    size_t s = SlotOf(KnownCall(i));
    while (!slots_[s].name.empty()) s = (s + 1) % kSlots;
    slots_[s] = {KnownCall(i), i};
    knownCounts_[i].store(0, std::memory_order_relaxed);
  }
}

size_t Journal::SlotOf(std::string_view name) {
  // The bytes after "Fix_" tell most names apart; the length, the rest.
  const size_t from = name.size() > 4 ? 4 : 0;
  uint64_t w = 0;
  // The copy stops at the name's end: "Fix_Run" gives the three bytes "Run" and the rest of w
  // stays 0. Names that still share a slot are told apart by the full comparison in KnownIndex.
  if (!name.empty()) std::memcpy(&w, name.data() + from, std::min<size_t>(8, name.size() - from));
  w ^= name.size();
  return static_cast<size_t>((w * 0x9E3779B97F4A7C15u) >> 56) % kSlots;
}

long Journal::KnownIndex(std::string_view name) const {
  for (size_t s = SlotOf(name);; s = (s + 1) % kSlots) {
    const KnownSlot& k = slots_[s];
    if (k.name.empty()) return -1;
    if (k.name == name) return static_cast<long>(k.index);
  }
}

void Journal::Count(std::string_view function) {
  const uint64_t address = reinterpret_cast<uintptr_t>(function.data());
  // Address and length as one key, when both fit beside an index of 8 bits.
  const bool keyed = address < (uint64_t{1} << 48) && function.size() < 256;
  // 48 bits of address and 8 of length leave 8 for the index, so an entry fits one atomic word.
  // Readers see an old or a new entry, never a mix, which is why relaxed order is enough. The
  // length keeps apart two names that start at the same address.
  const uint64_t key = address << 8 | function.size();
  // Names that share a slot merely overwrite each other; the loser is found through KnownIndex
  // again.
  std::atomic<uint64_t>& slot = byAddress_[(address >> 3) % kAddressSlots];
  const uint64_t held = slot.load(std::memory_order_relaxed);
  long k;
  if (keyed && held != 0 && held >> 8 == key) {
    k = static_cast<long>(held & 0xFF) - 1;
  } else {
    k = KnownIndex(function);
    if (keyed && k >= 0)
      slot.store(key << 8 | static_cast<uint64_t>(k + 1), std::memory_order_relaxed);
  }
  if (k >= 0) {
    knownCounts_[static_cast<size_t>(k)].fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  auto it = otherCounts_.find(function);
  if (it == otherCounts_.end()) it = otherCounts_.emplace(std::string(function), 0).first;
  ++it->second;
}

void Journal::Append(const std::string& line) {
  std::lock_guard<std::mutex> lock(mu_);
  if (keep_) {
    // The >= leaves room for the line's newline. The cut falls after the first newline past the
    // middle, so about half the text goes and what remains starts with a whole line.
    if (text_.size() + line.size() >= kMaxText) {
      size_t cut = text_.find('\n', text_.size() / 2);
      text_.erase(0, cut == std::string::npos ? text_.size() : cut + 1);
      text_.insert(0, "# older lines dropped\n");
    }
    text_ += line;
    text_ += '\n';
  }
  // The file gets the line even when memory keeping is off, and the flush hands it to the system
  // at once, so it outlives a crash of the process.
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fputc('\n', file_.get());
    std::fflush(file_.get());
  }
}

void Journal::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  text_.clear();
  otherCounts_.clear();
  // Count does not take mu_ for these, so a call counted meanwhile may fall on either side of the
  // reset.
  for (size_t i = 0; i < knownCount_; ++i) knownCounts_[i].store(0, std::memory_order_relaxed);
}

std::string Journal::Text() const {
  std::lock_guard<std::mutex> lock(mu_);
  return text_;
}

int Journal::CallCount(std::string_view function) const {
  const long k = KnownIndex(function);
  if (k >= 0) return knownCounts_[static_cast<size_t>(k)].load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mu_);
  auto it = otherCounts_.find(function);
  return it == otherCounts_.end() ? 0 : it->second;
}

void Journal::KeepInMemory(bool keep) {
  std::lock_guard<std::mutex> lock(mu_);
  keep_ = keep;
  // Must follow each change of keep_ or file_, since Keeping reads only this flag.
  keeping_.store(keep_ || file_ != nullptr, std::memory_order_relaxed);
}

void Journal::SetFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  // The same path is left alone only while its file is open; after a failed open, setting it again
  // retries.
  if (path == filePath_ && (file_ || path.empty())) return;
  file_.reset();
  filePath_ = path;
  if (!path.empty()) file_.reset(std::fopen(path.c_str(), "ab"));
  keeping_.store(keep_ || file_ != nullptr, std::memory_order_relaxed);
}

void Journal::AddSecret(const std::string& secret) {
  // An empty secret would mask every empty value. Known secrets return under the shared lock; if
  // two threads add one at once, the set keeps a single copy.
  if (secret.empty() || IsSecret(secret)) return;
  std::unique_lock<std::shared_mutex> lock(secretsMu_);
  secrets_.insert(secret);
}

bool Journal::IsSecret(const std::string& value) const {
  std::shared_lock<std::shared_mutex> lock(secretsMu_);
  return secrets_.count(value) != 0;
}

std::string Journal::Shown(const std::string& value) const {
  return IsSecret(value) ? kMasked : Quoted(value);
}

}  // namespace zelk::sim
