/*
 * Filters log lines and writes the chosen ones to a stream as UTF-8. OnLine applies the text and
 * time filters and asks for the request's decision: accepted lines go on to Emit, undecided ones
 * wait under the request's id until Decide settles them. Emit either writes at once or, after
 * Hold, keeps the newest lines for Release. Write collects GBK bytes in pending_, and a caller has
 * to Flush to get the last of them out.
 */
#include "tools/log_printer.h"

#include <cstdio>
#include <utility>

#include "platform/text_codec.h"
#include "tools/log_accounts.h"

namespace zelk::log_tool {

namespace {
constexpr size_t kWaitingLimit = 16 << 20;  // bytes held for undecided requests
constexpr size_t kConvertAt = 64 << 10;
}  // namespace

std::string ShownLine(const std::string& gbk) {
  std::string masked = MaskAccounts(gbk);
  std::string out;
  out.reserve(masked.size());
  // Control bytes are never part of a GBK double-byte character (trail bytes are >= 0x40).
  for (char c : masked) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned value matters: as a signed char, GBK bytes from 0x80 up would be negative and
    // count as below 0x20. Byte 0x1B comes out as the four characters \x1B.
    if ((u < 0x20 && u != '\t') || u == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out;
}

LogPrinter::LogPrinter(const LogFilter& filter, const RequestTracker& tracker, std::ostream& out,
                       bool headers)
    : filter_(filter), tracker_(tracker), out_(out), headers_(headers) {}

void LogPrinter::Hold(size_t lines) {
  holding_ = true;
  holdLines_ = lines;
}

void LogPrinter::Release() {
  holding_ = false;
  std::deque<Held> held;
  // The held lines are written oldest first; requests still undecided keep their lines in
  // waiting_.
  held.swap(held_);
  for (const Held& h : held) Write(h);
}

void LogPrinter::OnLine(const EntryLine& e, const std::shared_ptr<LogRequest>& r) {
  const std::string& bytes = e.line->bytes;
  bool text;
  if (e.head) {
    // When an entry's first line matches, its continuation lines pass as well; otherwise each
    // continuation line is tested by itself.
    text = headText_ = filter_.TextMatches(bytes.substr(e.textAt));
  } else {
    text = headText_ || filter_.TextMatches(bytes);
  }
  const LogFilter::Decision d = filter_.RequestMatches(r.get(), tracker_);
  // Settled before this line's own filters, so that earlier waiting lines come out ahead of it,
  // even when this line itself is left out.
  if (r) Decide(*r, d);
  if (!text || !filter_.TimeMatches(e.time, e.date != 0)) return;
  if (d == LogFilter::Decision::kYes) {
    Emit({e.line->source, ShownLine(bytes)});
  } else if (d == LogFilter::Decision::kOpen) {
    Held h{e.line->source, ShownLine(bytes)};
    if (waitingBytes_ + h.gbk.size() > kWaitingLimit) {
      ++dropped_;
      return;
    }
    waitingBytes_ += h.gbk.size();
    waiting_[r->id].push_back(std::move(h));
  }
}

void LogPrinter::OnClosed(const std::shared_ptr<LogRequest>& r) {
  Decide(*r, filter_.RequestMatches(r.get(), tracker_));
}

void LogPrinter::Decide(const LogRequest& r, LogFilter::Decision d) {
  if (d == LogFilter::Decision::kOpen) return;
  auto it = waiting_.find(r.id);
  if (it == waiting_.end()) return;
  std::vector<Held> lines = std::move(it->second);
  waiting_.erase(it);
  for (Held& h : lines) {
    // The size is taken off before the move, which may empty the string.
    waitingBytes_ -= h.gbk.size();
    if (d == LogFilter::Decision::kYes) Emit(std::move(h));
  }
}

void LogPrinter::Emit(Held line) {
  if (!holding_) {
    Write(line);
    return;
  }
  // Hold(0) discards what comes until Release.
  if (holdLines_ == 0) return;
  held_.push_back(std::move(line));
  if (held_.size() > holdLines_) held_.pop_front();
}

void LogPrinter::Write(const Held& line) {
  if (headers_ && line.source != lastSource_) {
    // The heading goes straight to out_, so the previous file's collected lines must leave first
    // or they would appear under the wrong heading.
    Flush();
    // The path as the system gave it, not as GBK.
    out_ << (lastSource_ ? "\n" : "") << "==> " << line.source->path << " <==\n";
  }
  lastSource_ = line.source;
  pending_ += line.gbk;
  pending_ += '\n';
  // Conversion happens after a whole line, so no double-byte character is split between two calls.
  if (pending_.size() >= kConvertAt) Flush();
}

void LogPrinter::Flush() {
  if (!pending_.empty()) {
    out_ << platform::GbkToUtf8(pending_);
    pending_.clear();
  }
  out_.flush();
}

}  // namespace zelk::log_tool
