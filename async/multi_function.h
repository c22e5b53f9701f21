// The combined front requests that wait for several counter replies (MultiFunctionReuestLst):
// each TKwFunctionReuest holds one TGtFunctionReuest per counter request, is filed the replies
// the reply collection offers (DoGtAnsEnvent), runs its handler once all are in, and is
// dropped when older than 20 seconds.
// Thread-safety: the list's members take its lock; the handler runs inside it and may take
// FrontAnwserQueue's lock (that order only). TKwFunctionReuest is used under the list's lock
// once added.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/async_records.h"
#include "async/clock.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace zelk {

struct TGtFunctionReuest {
  int32_t GTMSGID = 0;
  // Filed and collected under the list's lock only, so it needs no lock of its own.
  std::deque<std::unique_ptr<TAsynAnsMsg>> Replies;
  std::string GtFuc;
  int32_t State = 0;  // 0 waiting, 1 answered, 2 collected by the handler
  int32_t Expected = -1;
};

class TKwFunctionReuest {
 public:
  using Handler = std::function<void(TKwFunctionReuest&)>;

  TKwFunctionReuest(int32_t frontMsgId, double createTime)
      : iFrontMsgID(frontMsgId), CreateTime(createTime) {}

  void AddGtRequest(int32_t gtMsgId, const std::string& gtFuc, int32_t expected);
  // Files one reply under its counter request; false when none has gtMsgId.
  bool AddGtAnswer(int32_t gtMsgId, int32_t rows, int32_t code, const char* data, int32_t dataLen);
  bool AllAnswered() const;

  const int32_t iFrontMsgID;
  std::vector<std::unique_ptr<TGtFunctionReuest>> GtRequests;
  const double CreateTime;
  Handler OnAllAnswered;
};

class TMultiFunctionReuestLst {
 public:
  static constexpr double kExpirySeconds = 20;

  explicit TMultiFunctionReuestLst(const Clock& clock) : clock_(clock) {}

  void Add(std::unique_ptr<TKwFunctionReuest> entry) EXCLUDES(mu_);
  // Offers one reply, newest entry first; true when a combined request took it. Never raises.
  bool DoGtAnsEnvent(int32_t gtMsgId, int32_t rows, int32_t code, const char* data, int32_t dataLen)
      EXCLUDES(mu_);
  int Count() const EXCLUDES(mu_);

 private:
  const Clock& clock_;
  // Taken before FrontAnwserQueue's lock (the handler queues its answer), never after.
  mutable platform::Mutex mu_;
  std::vector<std::unique_ptr<TKwFunctionReuest>> items_ GUARDED_BY(mu_);
};

}  // namespace zelk
