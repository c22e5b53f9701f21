/*
 * Gathers the counter replies of combined front requests. DoGtAnsEnvent walks the list under its
 * lock, AddGtAnswer files the reply and updates State, and AllAnswered decides whether the handler
 * runs. Expired entries are removed only during such a walk, so an entry can outlive its limit
 * while no reply is offered.
 */
#include "async/multi_function.h"

#include "log/write_log.h"

namespace zelk {

void TKwFunctionReuest::AddGtRequest(int32_t gtMsgId, const std::string& gtFuc, int32_t expected) {
  auto gt = std::make_unique<TGtFunctionReuest>();
  gt->GTMSGID = gtMsgId;
  gt->GtFuc = gtFuc;
  gt->Expected = expected;
  GtRequests.push_back(std::move(gt));
}

bool TKwFunctionReuest::AddGtAnswer(int32_t gtMsgId, int32_t rows, int32_t code, const char* data,
                                    int32_t dataLen) {
  for (auto& gt : GtRequests) {
    if (gt->GTMSGID != gtMsgId) continue;
    if (code != 0) gt->State = 1;
    auto reply = std::make_unique<TAsynAnsMsg>();
    reply->Code = code;
    reply->DataLen = dataLen;
    if (data && dataLen > 0) reply->Data.assign(data, static_cast<size_t>(dataLen));
    // Expected -1 is complete with its first reply. Otherwise fewer rows than expected mark the
    // end: with 100 expected, 40 rows finish it, while 100 rows leave it waiting for another
    // reply.
    if (gt->Expected == -1 || gt->Expected > rows) gt->State = 1;
    gt->Replies.push_back(std::move(reply));
    return true;
  }
  return false;
}

// State 2 does not count as answered, and an entry without counter requests does.
bool TKwFunctionReuest::AllAnswered() const {
  for (const auto& gt : GtRequests)
    if (gt->State != 1) return false;
  return true;
}

void TMultiFunctionReuestLst::Add(std::unique_ptr<TKwFunctionReuest> entry) {
  platform::MutexLock hold(&mu_);
  items_.push_back(std::move(entry));
}

int TMultiFunctionReuestLst::Count() const {
  platform::MutexLock hold(&mu_);
  return static_cast<int>(items_.size());
}

bool TMultiFunctionReuestLst::DoGtAnsEnvent(int32_t gtMsgId, int32_t rows, int32_t code,
                                            const char* data, int32_t dataLen) {
  bool found = false;
  std::string step;
  platform::MutexLock hold(&mu_);
  try {
    for (size_t i = items_.size(); i-- > 0;) {
      step = "1";
      TKwFunctionReuest& entry = *items_[i];
      step = "2";
      found = entry.AddGtAnswer(gtMsgId, rows, code, data, dataLen);
      step = "3";
      // The handler runs before the erase because it needs the entry; if it throws, the entry
      // stays listed and found keeps its value.
      if (entry.AllAnswered() && entry.OnAllAnswered) {
        step = "4";
        entry.OnAllAnswered(entry);
        step = "5";
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
      if (ElapsedSeconds(entry.CreateTime, clock_.Now()) > kExpirySeconds) {
        WriteLog("TMultiFunctionReuestLst超时，删除相应的内容MsgID[" +
                 std::to_string(entry.iFrontMsgID) + "]");
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
      if (found) break;
    }
  } catch (const std::exception& e) {
    WriteLog("DoGtAnsEnvent -step[" + step + "]" + e.what());
  }
  return found;
}

}  // namespace zelk
