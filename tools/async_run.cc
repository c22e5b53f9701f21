/*
 * Measures and shows asynchronous requests while several threads submit them and the calling
 * thread collects the answers. SubmitOne files a request in inFlight_ under the address of its
 * message and then calls the library; Poll receives that address back and Deliver uses it to find
 * the request, its send time and its text. A request leaves the map when it ends, so an empty map
 * after the last submission means the run is complete. One mutex guards the map, the counters and
 * both streams, which also keeps the lines of different threads from mixing.
 */
#include "tools/async_run.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/text_codec.h"
#include "tools/answer_table.h"
#include "tools/export_call.h"
#include "tools/host_session.h"
#include "tools/latency.h"

namespace zelk::host_tool {

namespace {

using Clock = std::chrono::steady_clock;

// Between two calls of ExecThreadFuncEx that delivered nothing.
constexpr auto kIdlePause = std::chrono::microseconds(100);
// Raises of ExecThreadFuncEx shown before the rest are only counted.
constexpr int kRaisesShown = 10;
// Deliveries a run needs for its rate to be shown.
constexpr size_t kRateAtLeast = 100;
// Requests named when some never ended.
constexpr size_t kNeverEndedShown = 10;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string Fixed(double v, int decimals = 2) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One request on its way. Its message stays where it is until the request ends: the address
// is what ExecThreadFuncEx hands back with the answer.
struct InFlight {
  int64_t number = 0;  // from 1, in the order of the requests, repeats included
  const FrontRequest* request = nullptr;
  // Moving an InFlight into or out of the map moves this pointer but not the bytes it owns, so the
  // address given to the library stays the same.
  std::unique_ptr<char[]> message;
  int length = 0;
  Clock::time_point sent;
};

// One object serves one run: the counters, the exit code and the latencies start fresh and are not
// reset. Run calls Poll on its own thread and Summary after the submitters are joined.
class AsyncRun {
 public:
  AsyncRun(const HostOptions& o, const FrontLibrary& lib, int connNo,
           const std::vector<FrontRequest>& requests, std::ostream& out, std::ostream& err)
      : o_(o), lib_(lib), connNo_(connNo), requests_(requests), out_(out), err_(err) {
    total_ = static_cast<int64_t>(requests.size()) * o.repeat;
    // There are no more threads than requests, so 8 threads for 3 requests become 3. One thread
    // remains even for no requests, because Poll ends only once threadsDone_ has reached threads_.
    threads_ = static_cast<int>(std::min<int64_t>(o.threads, std::max<int64_t>(total_, 1)));
  }

  int Run() {
    // Request numbers are narrowed to int32_t in SubmitOne, so the total has to fit before a
    // thread starts.
    if (total_ > INT_MAX) {
      err_ << "at most " << INT_MAX << " requests in one run, not " << total_ << "\n";
      return kBroken;
    }
    if (!buffer_.Bytes()) {
      err_ << "out of memory for the answer buffer\n";
      return kBroken;
    }
    // Built before the submitters start and only read afterwards, so the threads share packs_
    // without the lock.
    for (const FrontRequest& r : requests_) packs_.push_back(BuildRequestPack(r));
    if (!o_.quiet) {
      out_ << "submitting " << Plural(total_, "request", "requests") << " with UnAsynEntryEx from "
           << Plural(threads_, "thread", "threads") << ", collecting with ExecThreadFuncEx\n";
    }
    start_ = Clock::now();
    std::vector<std::thread> submitters;
    for (int t = 0; t < threads_; ++t) submitters.emplace_back([this, t] { SubmitShare(t); });
    // Polling starts while the submitters are still running, so answers are timed as they come.
    // Poll returns only after each submitter has reported itself done, so the joins have little
    // left to wait for.
    Poll();
    for (std::thread& t : submitters) t.join();
    Summary();
    return code_;
  }

 private:
  // Relies on the exit codes growing with severity, so a later success cannot lower an earlier
  // failure. Requires mu_ once the submitters run.
  void Worse(int code) { code_ = std::max(code_, code); }

  std::string Header(const InFlight& f, const char* kind, Clock::time_point now) const {
    return "< #" + std::to_string(f.number) + " " + kind + " after " +
           Fixed(MsBetween(f.sent, now)) + " ms: " + f.request->text;
  }

  // Writes a request's end: its header line and what came back, on the same line (brief)
  // or below it. Requires mu_.
  void ShowEnd(const std::string& header, const std::string& brief, const std::string& full) {
    if (o_.brief) {
      out_ << header << (brief.empty() ? "" : " => " + brief) << "\n";
    } else {
      out_ << "\n" << header << "\n" << full;
    }
  }

  // Each thread takes every threads_-th index starting at its own, so the shares are disjoint
  // without a common counter. With 3 threads and 8 requests, thread 0 sends 0, 3 and 6, thread 1
  // sends 1, 4 and 7, and thread 2 sends 2 and 5.
  void SubmitShare(int thread) {
    for (int64_t k = thread; k < total_; k += threads_) SubmitOne(k);
    std::lock_guard<std::mutex> lock(mu_);
    // The last thread to finish stamps the time from which the wait for missing answers runs.
    if (++threadsDone_ == threads_) lastSubmission_ = Clock::now();
  }

  void SubmitOne(int64_t k) {
    // Repeats go through the whole list again instead of sending one request several times in a
    // row. With 3 requests, k = 4 is the second request of the second round and has number 5.
    size_t which = static_cast<size_t>(k % static_cast<int64_t>(requests_.size()));
    const FrontRequest& request = requests_[which];
    InFlight f;
    f.number = k + 1;
    f.request = &request;
    std::string message = BuildRequestMessage(packs_[which], static_cast<int32_t>(f.number));
    f.length = static_cast<int>(message.size());
    f.message = std::make_unique<char[]>(message.size());
    std::memcpy(f.message.get(), message.data(), message.size());
    // Taken before f is moved into the map. From the filing on, Deliver may erase the entry and
    // free the message, so after the library call this pointer serves only as a key.
    void* data = f.message.get();
    {
      // Filed before the call: the answer may come before UnAsynEntryEx returns.
      std::lock_guard<std::mutex> lock(mu_);
      // Stamped before the call, so the latency includes the time spent inside UnAsynEntryEx.
      f.sent = Clock::now();
      inFlight_.emplace(data, std::move(f));
      ++sent_;
    }
    char errText[256] = {};
    char* errBuf = errText;
    int result = 0;
    std::string raised = RaisedBy([&] {
      result = lib_.UnAsynEntryEx(connNo_, request.function, data, static_cast<int>(message.size()),
                                  &errBuf);
    });
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mu_);
    // The request stays in inFlight_ here; Deliver removes it when its answer comes.
    if (raised.empty() && result == 0) {
      ++submitted_;
      return;
    }
    auto it = inFlight_.find(data);
    if (it == inFlight_.end()) return;  // answered although not taken: counted there
    const InFlight& mine = it->second;
    if (!raised.empty()) {
      ++raised_;
      Worse(kBroken);
      ShowEnd(Header(mine, "raised", now), "", "");
      err_ << "#" << mine.number << " raised: " << raised << "\n";
    } else {
      ++refused_;
      // A negative result counts as a failed request, a positive one as a broken run.
      Worse(result < 0 ? kResultFailed : kBroken);
      std::string line =
          "result " + std::to_string(result) + ": " +
          platform::GbkToUtf8(std::string(errText, strnlen(errText, sizeof errText)));
      ShowEnd(Header(mine, "refused", now), line, line + "\n");
    }
    // Comes last because mine refers into this entry; erasing it also frees the message.
    inFlight_.erase(it);
  }

  // Runs on the calling thread until each request has ended or the wait is over. Each round makes
  // one library call, handles what it brought, shows progress if due and then tests for the end.
  void Poll() {
    AnswerBuffer& buf = buffer_;
    int capacity = buf.Capacity();
    Clock::time_point nextProgress = start_ + ProgressInterval();
    int raisesShown = 0;
    while (true) {
      void* reqData = nullptr;
      // These are set anew for each call. The value -1 in pending marks a count the library did
      // not write, and ansSize tells it the current capacity.
      int reqDataLen = -1, errNo = 0, ansSize = capacity, pending = -1;
      int result = 1;
      std::string raised = RaisedBy([&] {
        result =
            lib_.ExecThreadFuncEx(&reqData, buf.Data(), &reqDataLen, &errNo, &ansSize, &pending);
      });
      Clock::time_point now = Clock::now();
      if (!raised.empty()) {
        std::lock_guard<std::mutex> lock(mu_);
        ++pollRaises_;
        Worse(kBroken);
        if (raisesShown < kRaisesShown) err_ << "ExecThreadFuncEx raised: " << raised << "\n";
        // The counter keeps growing past the limit, so this equality holds once and the note
        // appears a single time.
        if (++raisesShown == kRaisesShown)
          err_ << "(further raises of ExecThreadFuncEx are counted, not shown)\n";
        // Makes a raising call count as one that delivered nothing, so the loop pauses before it
        // tries again.
        result = 1;
      } else if (result == 0) {
        capacity = std::max(capacity, ansSize);  // the library grows the buffer to the answer
        Deliver(reqData, reqDataLen, errNo, buf.Bytes(), ansSize, now);
      } else if (pending >= 0) {
        std::lock_guard<std::mutex> lock(mu_);
        pendingCount_ = pending;  // written only when no reply was queued
      }
      // An interval of zero turns progress lines off.
      if (ProgressInterval() > Clock::duration::zero() && now >= nextProgress) {
        Progress(now);
        nextProgress = now + ProgressInterval();
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        // An empty map alone is no sign of the end, since it can also be empty between two
        // submissions.
        if (threadsDone_ == threads_) {
          if (inFlight_.empty()) break;
          // The wait runs from the last submission, so answers arriving meanwhile do not extend
          // it. If the last submission came after now was taken, the difference is negative and
          // the wait goes on.
          if (now - lastSubmission_ > WaitInterval()) {
            NeverEnded();
            break;
          }
        }
      }
      // After a delivery the loop calls again at once, so waiting answers are fetched without a
      // pause that would add to their latency.
      if (result != 0) std::this_thread::sleep_for(kIdlePause);
    }
    end_ = Clock::now();
  }

  // Ends the request whose message address came back. The address is only looked up and printed,
  // not read through, so an unknown one can be reported.
  void Deliver(void* reqData, int reqDataLen, int errNo, const char* bytes, int len,
               Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = inFlight_.find(reqData);
    if (it == inFlight_.end()) {
      ++unmatched_;
      Worse(kBroken);
      char address[32];
      std::snprintf(address, sizeof address, "%p", reqData);
      err_ << "ExecThreadFuncEx delivered an answer for no request on its way (ReqData " << address
           << ", ReqDataLen " << reqDataLen << ", ErrNo " << errNo << ")\n";
      return;
    }
    // Taken out of the map at once, so a second delivery of the same address finds nothing and
    // counts as unmatched. The local f keeps the message and the request's data until the report
    // is written.
    InFlight f = std::move(it->second);
    inFlight_.erase(it);
    lastDelivery_ = now;
    latencies_.push_back(MsBetween(f.sent, now));
    // A wrong length makes the run broken, but the answer is still counted and shown.
    if (reqDataLen != f.length) {
      Worse(kBroken);
      err_ << "#" << f.number << ": ReqDataLen " << reqDataLen << ", but its message was "
           << f.length << " bytes\n";
    }
    AnswerView view;
    // A negative length, or a positive one without a buffer, is reported as unreadable and not
    // passed to the unpacker.
    if (len < 0 || (len > 0 && !bytes)) {
      view.unreadable = "length " + std::to_string(len);
    } else {
      view = ViewAnswer(bytes, len);
    }
    const char* kind = "answer";
    if (errNo == 0) {
      // Counted by ErrNo alone: an unreadable answer with ErrNo 0 adds to answered_, though the
      // check further down makes the exit code kBroken.
      ++answered_;
    } else if (view.ErrorNo() == "-9990") {
      kind = "time-out";
      ++timeOuts_;
    } else {
      kind = "error";
      ++errors_;
    }
    Worse(errNo == 0 ? kAllAnswered : kResultFailed);
    ShowEnd(Header(f, kind, now), BriefAnswer("ErrNo", errNo, view),
            FormatAnswer("ErrNo", errNo, view));
    if (!view.unreadable.empty()) {
      Worse(kBroken);
      err_ << "#" << f.number << ": answer of " << len << " bytes is no pack: " << view.unreadable
           << "\n";
    }
  }

  // Requires mu_.
  int64_t Ended() const { return answered_ + errors_ + timeOuts_ + refused_ + raised_; }

  void Progress(Clock::time_point now) {
    if (o_.quiet) return;
    std::lock_guard<std::mutex> lock(mu_);
    out_ << "... " << Fixed(MsBetween(start_, now) / 1000) << " s: " << sent_ << " of " << total_
         << " sent, " << Ended() << " ended (" << answered_ << " answered, "
         << Plural(errors_, "error", "errors") << ", " << Plural(timeOuts_, "time-out", "time-outs")
         << ", " << refused_ << " refused), " << inFlight_.size() << " on their way";
    if (pendingCount_ >= 0) out_ << ", PendingCount " << pendingCount_;
    out_ << "\n";
  }

  // Requires mu_.
  void NeverEnded() {
    std::vector<const InFlight*> left;
    for (const auto& entry : inFlight_) left.push_back(&entry.second);
    // The hash map has no useful order, so the requests are sorted to name the earliest ones. With
    // 12 left, ten are named and the last line says "and 2 more".
    std::sort(left.begin(), left.end(),
              [](const InFlight* a, const InFlight* b) { return a->number < b->number; });
    neverEnded_ = static_cast<int64_t>(left.size());
    Worse(kBroken);
    err_ << Plural(neverEnded_, "request has", "requests have") << " not ended "
         << Fixed(o_.waitSeconds) << " s after the last submission (no answer, error or "
         << "time-out from ExecThreadFuncEx):\n";
    for (size_t i = 0; i < left.size() && i < kNeverEndedShown; ++i) {
      err_ << "  #" << left[i]->number;
      if (left[i]->request->line > 0) err_ << " (line " << left[i]->request->line << ")";
      err_ << ": " << left[i]->request->text << "\n";
    }
    if (left.size() > kNeverEndedShown)
      err_ << "  and " << left.size() - kNeverEndedShown << " more\n";
  }

  void Summary() {
    std::lock_guard<std::mutex> lock(mu_);
    double seconds = MsBetween(start_, end_) / 1000;
    out_ << "\nsummary: " << sent_ << " sent from " << Plural(threads_, "thread", "threads")
         << " in " << Fixed(seconds, 3) << " s: " << submitted_ << " submitted, " << refused_
         << " refused, " << raised_ << " raised; " << answered_ << " answered, "
         << Plural(errors_, "error", "errors") << ", " << Plural(timeOuts_, "time-out", "time-outs")
         << ", " << neverEnded_ << " never ended";
    if (unmatched_ > 0)
      out_ << ", " << Plural(unmatched_, "answer", "answers") << " for no request";
    if (pollRaises_ > 0) out_ << ", ExecThreadFuncEx raised " << pollRaises_ << " times";
    out_ << "\n";
    if (latencies_.empty()) {
      out_ << "latency: nothing delivered\n";
      return;
    }
    // The rate is taken up to the last delivery and not to end_, so a final wait for missing
    // answers does not lower it: 120 deliveries in 0.5 s give 240 per second.
    double span = MsBetween(start_, lastDelivery_) / 1000;
    out_ << "latency ms from UnAsynEntryEx to ExecThreadFuncEx (" << latencies_.size()
         << " delivered): " << FormatLatencies(SummarizeLatencies(latencies_)) << "\n";
    if (span > 0 && latencies_.size() >= kRateAtLeast) {
      out_ << "throughput: " << static_cast<int64_t>(static_cast<double>(latencies_.size()) / span)
           << " deliveries/s\n";
    }
  }

  Clock::duration ProgressInterval() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(o_.progressSeconds));
  }
  Clock::duration WaitInterval() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(o_.waitSeconds));
  }

  const HostOptions& o_;
  const FrontLibrary& lib_;
  const int connNo_;
  const std::vector<FrontRequest>& requests_;
  std::vector<std::string> packs_;  // one per request, built once
  int64_t total_ = 0;
  int threads_ = 1;
  AnswerBuffer buffer_;  // the polling thread's
  // Both are set and read by the calling thread alone, which is why they need no lock.
  Clock::time_point start_, end_;

  // Everything below, and the two streams, is guarded by mu_.
  std::mutex mu_;
  std::ostream& out_;
  std::ostream& err_;
  std::unordered_map<const void*, InFlight> inFlight_;
  std::vector<double> latencies_;  // ms, of every request that ExecThreadFuncEx ended
  int threadsDone_ = 0;
  Clock::time_point lastSubmission_, lastDelivery_;
  // A request that is answered although its submission failed is counted by its answer alone, so
  // submitted_, refused_ and raised_ can add up to less than sent_.
  int64_t sent_ = 0, submitted_ = 0, refused_ = 0, raised_ = 0;
  int64_t answered_ = 0, errors_ = 0, timeOuts_ = 0, neverEnded_ = 0, unmatched_ = 0;
  int64_t pollRaises_ = 0;
  int pendingCount_ = -1;  // the last PendingCount written; -1 none yet
  int code_ = kAllAnswered;
};

}  // namespace

int RunAsync(const HostOptions& options, const FrontLibrary& lib, int connNo,
             const std::vector<FrontRequest>& requests, std::ostream& out, std::ostream& err) {
  AsyncRun run(options, lib, connNo, requests, out, err);
  return run.Run();
}

}  // namespace zelk::host_tool
