#include "sync/uni_entry.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <utility>

#include "common/error.h"
#include "log/write_log.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_trace.h"
#include "pack/return_answer.h"
#include "sync/request_building.h"

namespace zelk {

namespace {
constexpr int32_t kWorkBufferSize = 1048576;
}

SyncWork::SyncWork() {
  request.Section(0).CaseSensitive = false;
  workBuffer = static_cast<char*>(std::malloc(kWorkBufferSize));
  if (!workBuffer) throw std::bad_alloc();
  workCapacity = kWorkBufferSize;
}

SyncWork::~SyncWork() { std::free(workBuffer); }

SyncObjects::SyncObjects() { idle_.push_back(std::make_unique<SyncWork>()); }

std::unique_ptr<SyncWork> SyncObjects::Take() {
  {
    platform::MutexLock hold(&mu_);
    if (!idle_.empty()) {
      std::unique_ptr<SyncWork> w = std::move(idle_.back());
      idle_.pop_back();
      return w;
    }
  }
  return std::make_unique<SyncWork>();  // outside the lock: it allocates the work buffer
}

void SyncObjects::Give(std::unique_ptr<SyncWork> work) {
  if (!work) return;
  platform::MutexLock hold(&mu_);
  if (idle_.size() < kKeptIdle) idle_.push_back(std::move(work));
  // else it is freed here; a burst of host threads leaves no more than kKeptIdle behind
}

size_t SyncObjects::Idle() const {
  platform::MutexLock hold(&mu_);
  return idle_.size();
}

namespace {

// A work object for the length of one call.
class WorkLease {
 public:
  explicit WorkLease(SyncObjects& pool) : pool_(pool), work_(pool.Take()) {}
  ~WorkLease() { pool_.Give(std::move(work_)); }
  WorkLease(const WorkLease&) = delete;
  WorkLease& operator=(const WorkLease&) = delete;
  SyncWork& operator*() const { return *work_; }

 private:
  SyncObjects& pool_;
  std::unique_ptr<SyncWork> work_;
};

}  // namespace

int UniEntry(Gateway& g, const MappingTables& t, MappingCaches& c, SyncObjects& so, int frontFuncNo,
             int connNo, void* data, int32_t dataLen, char** ansBuf, int32_t* ansSize,
             int32_t* ansLen) {
  const char* step = "1";  // where a failure left off, for the log
  int result = 0;
  std::string errInfo;
  bool closing = false;  // the closing steps run however the call ends from here on

  std::optional<WorkLease> lease;  // held until the closing steps have run
  SyncWork* w = nullptr;

  // A work buffer that grew during the call serves the next one.
  auto keepWorkBuffer = [&]() {
    if (!w || !w->intermediate.Buffer()) return;
    w->workBuffer = w->intermediate.Buffer();
    w->workCapacity = w->intermediate.Capacity();
  };
  auto close = [&]() {
    keepWorkBuffer();
    ReturnAnswer(w->answer, result, errInfo, ansBuf, ansSize, ansLen);
  };

  try {
    w = &*lease.emplace(so);
    w->texts.line.assign("[UniEntry]FuncNO:").append(std::to_string(frontFuncNo));
    WriteLog(w->texts.line);
    w->intermediate.Attach(w->workBuffer, w->workCapacity);
    step = "2";
    // Refused before anything is written: the pack would take the null buffer as room.
    if (*ansBuf == nullptr && *ansSize > 0)
      throw Error("AnsBuf is NULL but AnsSize is " + std::to_string(*ansSize));
    if (!g.ConnectList.IsConnected(connNo)) throw Error("尚未连接成功!");
    closing = true;
    w->answer.Attach(*ansBuf, *ansSize);
    w->request.Open(static_cast<char*>(data), dataLen);

    step = "3";
    if (!w->memo.Served(t, frontFuncNo)) {
      // The host's text blames the connection; the log names the configuration.
      WriteLog("[" + std::to_string(frontFuncNo) + "]映射文件中[AsynFunc]节没有该功能号");
      errInfo = "请检查柜台是否已断开!";
      result = -61;
    } else {
      const std::string counterFuncId = w->memo.FuncID(t, w->request, frontFuncNo);
      step = "4";
      RequestContext rc{w->request, w->answer, w->rows, w->texts, w->memo};
      const bool ok = ExcFunction(g, t, c, rc, connNo, frontFuncNo, counterFuncId, errInfo, result);
      if (ok && result == 0) {
        const FieldMap* map = w->memo.FieldMapOf(t, c, frontFuncNo, counterFuncId, true);
        if (Tracing()) TraceAnswerMap(frontFuncNo, counterFuncId, map && !map->Empty());
        if (map && !map->Empty()) {
          step = "5";
          result = 0;
          // The intermediate pack only for the maps and rows that need it, and for the trace.
          if (Tracing() || !WriteAnswerDirect(t, w->request, w->rows, w->answer, *map, frontFuncNo,
                                              w->directPlan)) {
            w->rows.WritePack(w->intermediate);
            w->intermediateReader.Open(w->intermediate.Buffer(), w->intermediate.Position());
            step = "6";
            DealAnswerPack(t, w->request, w->intermediateReader, w->answer, *map, frontFuncNo);
          }
        } else {
          const std::string func = std::to_string(frontFuncNo);
          WriteLog("[" + func + "]_" + counterFuncId + ",映射文件中[AnswerFields_" + func + "_" +
                   counterFuncId + "]节不存在或为空,应答为空");
        }
      }
    }
    step = "7";
    close();
    return result;
  } catch (const std::exception& e) {
    const std::string message = e.what();
    WriteLog(std::string("step:") + step + ",UniEntry:" + message);
    if (closing) {
      try {
        close();
      } catch (const std::exception&) {
      }
    } else {
      keepWorkBuffer();
    }
    throw Error("UniEntry:" + message);
  }
}

}  // namespace zelk
