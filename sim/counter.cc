#include "sim/counter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "sim/c_text.h"
#include "sim/module_folder.h"
#include "sim/password_code.h"

namespace zelk::sim {
namespace {

std::string Env(const char* name) { return Text(std::getenv(name)); }

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  out = all.str();
  return true;
}

}  // namespace

Counter& TheCounter() {
  static Counter counter;
  return counter;
}

Counter::Counter() {
  std::lock_guard<std::mutex> lock(mu_);
  std::string note;
  bool ok = Load(Source::kDefault, "", note);
  Note("", std::string("# scenario ") + (ok ? "" : "rejected: ") + note);
}

bool Counter::Load(Source source, const std::string& value, std::string& note) {
  journal_.SetFile(Env("ZELK_SIM_JOURNAL"));
  std::string text;
  std::string where = "text";
  if (source != Source::kText) {
    std::string path = value;
    if (source == Source::kDefault) {
      path = Env("ZELK_SIM_SCENARIO");
      if (path.empty()) path = ModuleFolder() + "FixApi.scenario";
    }
    where = path;
    if (!ReadFile(path, text)) {
      if (source == Source::kFile) {
        note = "cannot read " + path;
        return false;
      }
      where = "none (" + path + " missing): empty counter";
    }
  } else {
    text = value;
  }
  Scenario parsed;
  std::string error;
  if (!ParseScenario(text, parsed, error)) {
    note = where + ": " + error;
    return false;
  }
  scenario_ = std::move(parsed);
  tokens_.clear();
  journal_.KeepInMemory(scenario_.journal);
  source_ = source;
  sourceValue_ = value;
  note = where;
  return true;
}

Counter::Session* Counter::Find(uint32_t sess) {
  auto it = sessions_.find(sess);
  return it == sessions_.end() ? nullptr : &it->second;
}

void Counter::SetLastError(int32_t code, const std::string& message) {
  lastCode_ = code;
  lastMessage_ = message;
}

std::string Counter::ShownField(int field, const std::string& value) const {
  return field == kFieldJymm ? kMasked : journal_.Shown(value);
}

std::string Counter::RequestText(const Session& s) const {
  std::string out = "[" + Num(s.request.function);
  for (const auto& [field, value] : s.request.fields)
    out += " " + Num(field) + "=" + ShownField(field, value);
  if (!s.header.token.empty()) out += " token=***";
  return out + "]";
}

int Counter::Initialize() {
  std::lock_guard<std::mutex> lock(mu_);
  std::string note;
  bool loaded = Load(source_, sourceValue_, note);
  int r = loaded && scenario_.initialize ? 1 : 0;
  if (!r) SetLastError(kRunFailed, loaded ? "initialize switched off" : "scenario rejected");
  Note("Fix_Initialize",
       "Fix_Initialize() -> " + Num(r) + " [scenario " + (loaded ? "" : "rejected: ") + note + "]");
  return r;
}

int Counter::WriteLog(int enable) {
  std::lock_guard<std::mutex> lock(mu_);
  Note("Fix_WriteLog", "Fix_WriteLog(" + Num(enable) + ") -> 1");
  return 1;
}

int Counter::SetAppInfo(const char* name, const char* version) {
  std::lock_guard<std::mutex> lock(mu_);
  Note("Fix_SetAppInfo",
       "Fix_SetAppInfo(" + Quoted(Text(name)) + ", " + Quoted(Text(version)) + ") -> 1");
  return 1;
}

int Counter::SetDefaultInfo(const char* name, const char* wtfs, const char* fbdm,
                            const char* destFbdm) {
  std::lock_guard<std::mutex> lock(mu_);
  Note("Fix_SetDefaultInfo", "Fix_SetDefaultInfo(" + Quoted(Text(name)) + ", " +
                                 Quoted(Text(wtfs)) + ", " + Quoted(Text(fbdm)) + ", " +
                                 Quoted(Text(destFbdm)) + ") -> 1");
  return 1;
}

uint32_t Counter::Connect(const char* address, const char* user, const char*, int timeoutSec) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string a = Text(address);
  uint32_t h = 0;
  if (scenario_.connect && scenario_.refused.count(a) == 0) {
    h = nextConn_++;
    connections_[h] = Connection{a, true};
  } else {
    SetLastError(kRefused, "connection refused: " + a);
  }
  Note("Fix_Connect", "Fix_Connect(" + Quoted(a) + ", " + Quoted(Text(user)) + ", " + kMasked +
                          ", " + Num(timeoutSec) + ") -> " + Num(h));
  return h;
}

int Counter::SetAutoReconnect(uint32_t conn, int enable) {
  std::lock_guard<std::mutex> lock(mu_);
  int r = connections_.count(conn) ? 1 : 0;
  Note("Fix_SetAutoReconnect",
       "Fix_SetAutoReconnect(" + Num(conn) + ", " + Num(enable) + ") -> " + Num(r));
  return r;
}

int Counter::Close(uint32_t conn) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = connections_.find(conn);
  int r = it != connections_.end() && it->second.open ? 1 : 0;
  if (r) it->second.open = false;
  Note("Fix_Close", "Fix_Close(" + Num(conn) + ") -> " + Num(r));
  return r;
}

uint32_t Counter::AllocateSession(uint32_t conn) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = connections_.find(conn);
  uint32_t s = 0;
  if (it == connections_.end() || !it->second.open) {
    SetLastError(kNoSession, "no open connection " + Num(conn));
  } else if (!scenario_.allocate) {
    SetLastError(kNoSession, "no session available");
  } else {
    s = nextSession_++;
    sessions_[s].conn = conn;
    ++allocated_;
  }
  Note("Fix_AllocateSession", "Fix_AllocateSession(" + Num(conn) + ") -> " + Num(s));
  return s;
}

int Counter::ReleaseSession(uint32_t sess) {
  std::lock_guard<std::mutex> lock(mu_);
  int r = sessions_.erase(sess) ? 1 : 0;
  released_ += r;
  Note("Fix_ReleaseSession", "Fix_ReleaseSession(" + Num(sess) + ") -> " + Num(r));
  return r;
}

int Counter::CreateReq(uint32_t sess, int function) {
  std::lock_guard<std::mutex> lock(mu_);
  int r = 0;
  if (Session* s = Find(sess)) {
    auto entry = scenario_.functions.find(function);
    s->request = Request{};
    s->request.function = function;
    s->request.created = entry == scenario_.functions.end() || entry->second.create;
    s->answer = Answer{};
    s->ran = s->pending = false;
    r = s->request.created ? 1 : 0;
  }
  Note("Fix_CreateReq", "Fix_CreateReq(" + Num(sess) + ", " + Num(function) + ") -> " + Num(r));
  return r;
}

int Counter::SetHeader(const char* name, HeaderField which, uint32_t sess, const char* value) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string v = Text(value);
  int r = 0;
  if (Session* s = Find(sess)) {
    Header& h = s->header;
    switch (which) {
      case HeaderField::kWtfs:
        h.wtfs = v;
        break;
      case HeaderField::kFbdm:
        h.fbdm = v;
        break;
      case HeaderField::kDestFbdm:
        h.destFbdm = v;
        break;
      case HeaderField::kNode:
        h.node = v;
        break;
      case HeaderField::kToken:
        h.token = v;
        break;
    }
    r = 1;
  }
  const std::string shown =
      which == HeaderField::kToken && !v.empty() ? kMasked : journal_.Shown(v);
  Note(name, std::string(name) + "(" + Num(sess) + ", " + shown + ") -> " + Num(r));
  return r;
}

int Counter::SetField(const char* name, uint32_t sess, int field, const std::string& text,
                      bool quoted) {
  std::lock_guard<std::mutex> lock(mu_);
  int r = 0;
  if (Session* s = Find(sess)) {
    s->request.fields[field] = text;
    r = 1;
  }
  Note(name, std::string(name) + "(" + Num(sess) + ", " + Num(field) + ", " +
                 (quoted ? ShownField(field, text) : text) + ") -> " + Num(r));
  return r;
}

int Counter::Encode(char* buf64) {
  std::lock_guard<std::mutex> lock(mu_);
  const bool terminated = buf64 && std::memchr(buf64, 0, kEncodeBufferSize);
  const std::string clear = terminated ? std::string(buf64) : std::string();
  int r = EncodeInPlace(buf64) ? 1 : 0;
  if (r) {
    journal_.AddSecret(clear);
    journal_.AddSecret(buf64);
  }
  Note("Fix_Encode", std::string("Fix_Encode(") + kMasked + ") -> " + Num(r));
  return r;
}

int Counter::Run(uint32_t sess, bool async) {
  const char* name = async ? "Fix_AsyncRun" : "Fix_Run";
  int r = 0;
  int latency = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    std::string line = std::string(name) + "(" + Num(sess) + ") -> ";
    Session* s = Find(sess);
    if (!s) {
      SetLastError(kInvalidSession, "invalid session");
      Note(name, line + "0 invalid session");
      return 0;
    }
    auto conn = connections_.find(s->conn);
    Outcome out;
    if (conn == connections_.end() || !conn->second.open) {
      out.ran = false;
      out.answer.code = kConnectionClosed;
      out.answer.message = "connection closed";
    } else if (!s->request.created) {
      out.ran = false;
      out.answer.code = kNoRequest;
      out.answer.message = "no request created";
    } else {
      out = AnswerRequest(scenario_, s->request, s->header, tokens_, tokenSerial_);
    }
    journal_.AddSecret(out.answer.token);
    if (out.answer.code < 0) SetLastError(out.answer.code, out.answer.message);
    r = out.ran ? 1 : 0;
    latency = async ? 0 : out.latencyMs;
    line += Num(r) + " " + RequestText(*s) + " code=" + Num(out.answer.code) +
            " rows=" + Num(static_cast<long long>(out.answer.rows.size()));
    if (!out.answer.message.empty()) line += " " + Quoted(out.answer.message);
    if (async && r) {
      line += out.replyDelayMs < 0 ? " reply=never" : " reply=" + Num(out.replyDelayMs) + "ms";
    }
    s->answer = std::move(out.answer);
    s->ran = true;
    s->pending = async && r;
    s->never = out.replyDelayMs < 0;
    s->readyAt = Clock::now() + std::chrono::milliseconds(std::max(0, out.replyDelayMs));
    Note(name, line);
  }
  if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
  return r;
}

int Counter::Unused(const char* name) {
  std::lock_guard<std::mutex> lock(mu_);
  Note(name, std::string(name) + "(...) -> 0");
  return 0;
}

int Counter::LoadScenarioFile(const char* path) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string p = Text(path);
  std::string note;
  int r = Load(p.empty() ? Source::kDefault : Source::kFile, p, note) ? 1 : 0;
  Note("FixSim_LoadScenario",
       "FixSim_LoadScenario(" + Quoted(p) + ") -> " + Num(r) + " [" + note + "]");
  return r;
}

int Counter::LoadScenarioText(const char* text) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string t = Text(text);
  std::string note;
  int r = Load(Source::kText, t, note) ? 1 : 0;
  Note("FixSim_LoadScenarioText",
       "FixSim_LoadScenarioText(" + Num(t.size()) + " bytes) -> " + Num(r) + " [" + note + "]");
  return r;
}

int Counter::CopyJournal(char* buf, int size) {
  std::lock_guard<std::mutex> lock(mu_);
  CopyOut(journal_.Text(), buf, size);
  return static_cast<int>(std::min<size_t>(journal_.Text().size(), INT_MAX));
}

void Counter::ClearJournal() {
  std::lock_guard<std::mutex> lock(mu_);
  journal_.Clear();
}

int Counter::OpenSessions() {
  std::lock_guard<std::mutex> lock(mu_);
  return allocated_ - released_;
}

int Counter::CallCount(const char* name) {
  std::lock_guard<std::mutex> lock(mu_);
  return journal_.CallCount(Text(name));
}

}  // namespace zelk::sim
