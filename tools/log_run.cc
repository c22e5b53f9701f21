/*
 * Turns parsed options into printed output and an exit status. RunZelkLog chooses between one pass
 * over files and folders and a watch on a single path, and both push their lines through a
 * Pipeline. There a line gets its time, is matched to a request and goes to the printer or the
 * summary, followed by the requests it closed. Both ways end in Finish, which closes what is still
 * open before the last output, so it has to come after the final line.
 */
#include "tools/log_run.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/log_entries.h"
#include "tools/log_files.h"
#include "tools/log_follower.h"
#include "tools/log_printer.h"
#include "tools/log_reader.h"
#include "tools/log_requests.h"
#include "tools/log_summary.h"

namespace zelk::log_tool {

namespace {

// Lines in, through entries and requests, to the printer or the summary.
class Pipeline : public LineSink {
 public:
  // One of printer_ and summary_ is set here and the other stays null, which is why later code
  // tests the pointers and not the options. Both are given tracker_, so it must stay declared
  // before them.
  Pipeline(const LogOptions& o, std::ostream& out, std::ostream& err, bool headers) : err_(err) {
    if (o.summary)
      summary_ = std::make_unique<LogSummary>(o.filter, tracker_, static_cast<size_t>(o.slowest));
    else
      printer_ = std::make_unique<LogPrinter>(o.filter, tracker_, out, headers);
  }

  // The consumer gets the line before the closings it caused. LogSummary depends on this: text
  // found in a request's last line must be noted before OnClosed decides whether the request
  // matches.
  void Line(const LogLine& line) override {
    ++lines_;
    const EntryLine e = clock_.Place(line);
    const std::shared_ptr<LogRequest> r = tracker_.Place(e);
    if (printer_) printer_->OnLine(e, r);
    if (summary_) summary_->OnLine(e, r);
    Closed();
  }
  // Flushing first keeps the message behind the lines that preceded it. The count makes Finish
  // return kLogInputProblem; Note prints the same way but leaves the status alone.
  void Problem(const std::string& text) override {
    if (printer_) printer_->Flush();
    err_ << "zelk-log: " << text << "\n";
    ++problems_;
  }
  void Note(const std::string& text) override {
    if (printer_) printer_->Flush();
    err_ << "zelk-log: " << text << "\n";
  }

  // Requests still open when the input ends would otherwise miss the summary.
  void End() {
    tracker_.CloseAll();
    Closed();
  }
  void Closed() {
    for (const std::shared_ptr<LogRequest>& r : tracker_.TakeClosed()) {
      if (printer_) printer_->OnClosed(r);
      if (summary_) summary_->OnClosed(r);
    }
  }

  LogPrinter* printer() { return printer_.get(); }
  LogSummary* summary() { return summary_.get(); }
  int64_t lines() const { return lines_; }
  int problems() const { return problems_; }

 private:
  std::ostream& err_;
  EntryClock clock_;
  RequestTracker tracker_;
  std::unique_ptr<LogPrinter> printer_;
  std::unique_ptr<LogSummary> summary_;
  int64_t lines_ = 0;
  int problems_ = 0;
};

// A folder under the working directory wins over the one beside the program. The fallback is
// returned unchecked, and the callers report it if it does not exist.
std::string DefaultFolder() {
  if (platform::DirExists("frontlogs")) return "frontlogs";
  return platform::ExeFolder() + "frontlogs";
}

// End() precedes Release() so that the last closings reach the printer while it still holds lines.
int Finish(Pipeline& p, std::ostream& out, std::ostream& err, bool failed) {
  p.End();
  if (LogPrinter* printer = p.printer()) {
    printer->Release();
    printer->Flush();
    if (printer->Dropped() > 0)
      err << "zelk-log: " << printer->Dropped()
          << " lines of requests not yet known to match were left out (too many waited)\n";
  }
  if (LogSummary* summary = p.summary()) summary->Print(out);
  out.flush();
  return failed || p.problems() > 0 ? kLogInputProblem : kLogRead;
}

int ReadOnce(const LogOptions& o, const std::vector<std::string>& paths, std::ostream& out,
             std::ostream& err) {
  std::vector<FileToRead> files;
  bool failed = false;
  bool folder = false;
  for (const std::string& path : paths) {
    if (platform::DirExists(path)) {
      folder = true;
      std::string name = o.name;
      std::vector<LogFile> found;
      std::string why = FindLogFiles(path, name, found);
      if (!why.empty()) {
        err << "zelk-log: " << why << "\n";
        failed = true;
        continue;
      }
      // The flag marks the last file of the folder: three files give false, false, true. A file
      // named by itself gets true.
      for (size_t i = 0; i < found.size(); ++i)
        files.push_back({MakeSource(found[i].path), i + 1 == found.size()});
    } else if (platform::FileExists(path)) {
      files.push_back({MakeSource(path), true});
    } else {
      err << "zelk-log: cannot open " << path << ": no such file or folder\n";
      failed = true;
    }
  }
  if (files.empty()) return kLogInputProblem;
  Pipeline p(o, out, err, folder || files.size() > 1);
  // A negative tail means no limit, so nothing is asked of the printer then.
  if (p.printer() && o.tail >= 0) p.printer()->Hold(static_cast<size_t>(o.tail));
  if (!ReadLogFiles(files, static_cast<size_t>(o.maxLine), p)) failed = true;
  return Finish(p, out, err, failed);
}

int Follow(const LogOptions& o, const std::string& path, std::ostream& out, std::ostream& err,
           const FollowHooks& hooks) {
  const size_t maxLine = static_cast<size_t>(o.maxLine);
  std::unique_ptr<LogFollower> follower;
  bool headers = true;
  if (platform::DirExists(path)) {
    std::string name = o.name;
    std::vector<LogFile> found;
    const std::string why = FindLogFiles(path, name, found);
    // A folder without the log yet is fine: the first file that appears is followed.
    if (!why.empty() && why.rfind("no ", 0) != 0) {
      err << "zelk-log: " << why << "\n";
      return kLogInputProblem;
    }
    follower = std::make_unique<LogFollower>(LogFollower::ForFolder(path, name, maxLine));
  } else if (platform::FileExists(path)) {
    headers = MakeSource(path)->named;
    follower = std::make_unique<LogFollower>(LogFollower::ForFile(path, maxLine));
  } else {
    err << "zelk-log: cannot open " << path << ": no such file or folder\n";
    return kLogInputProblem;
  }

  Pipeline p(o, out, err, headers);
  p.printer()->Hold(static_cast<size_t>(o.tail >= 0 ? o.tail : 10));
  // The first look reads what is already there into the held tail, ten lines by default. After
  // Release() the loop below prints new lines as they come.
  follower->Poll(p);
  p.printer()->Release();
  p.printer()->Flush();
  if (hooks.afterLook) hooks.afterLook();
  int64_t idle = 0;
  while (o.idleExitMs < 0 || idle < o.idleExitMs) {
    if (hooks.sleep)
      hooks.sleep(o.pollMs);
    else
      platform::SleepMs(static_cast<uint32_t>(o.pollMs));
    const int64_t before = p.lines();
    follower->Poll(p);
    p.Closed();
    p.printer()->Flush();
    // Idle time is counted in poll intervals, not by a clock. With pollMs 5 and idleExitMs 15,
    // three looks in a row without a line end the loop, and one line sets the count back to 0.
    idle = p.lines() == before ? idle + o.pollMs : 0;
    if (hooks.afterLook) hooks.afterLook();
  }
  return Finish(p, out, err, false);
}

}  // namespace

int RunZelkLog(const LogOptions& o, std::ostream& out, std::ostream& err,
               const FollowHooks& hooks) {
  std::vector<std::string> paths = o.paths;
  if (paths.empty()) paths.push_back(DefaultFolder());
  // Following takes the first path and ignores the rest.
  if (o.follow) return Follow(o, paths.front(), out, err, hooks);
  return ReadOnce(o, paths, out, err);
}

}  // namespace zelk::log_tool
