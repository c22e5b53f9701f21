#include "sync/uni_entry.h"

#include <cstdlib>
#include <new>

#include "common/error.h"
#include "log/write_log.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_file.h"
#include "mapping/routing.h"
#include "pack/return_answer.h"
#include "sync/request_building.h"

namespace zelk {

namespace {
constexpr int32_t kWorkBufferSize = 1048576;
}

SyncObjects::SyncObjects() {
  request.Section(0).CaseSensitive = false;
  workBuffer = static_cast<char*>(std::malloc(kWorkBufferSize));
  if (!workBuffer) throw std::bad_alloc();
  workCapacity = kWorkBufferSize;
}

SyncObjects::~SyncObjects() { std::free(workBuffer); }

int UniEntry(Gateway& g, const MappingTables& t, MappingCaches& c, SyncObjects& so, int frontFuncNo,
             int connNo, void* data, int32_t dataLen, char** ansBuf, int32_t* ansSize,
             int32_t* ansLen) {
  platform::MutexLock serial(&so.entryLock);
  std::string step = "1";
  int result = 0;
  std::string errInfo;
  bool closing = false;  // the closing steps run however the call ends from here on

  // A work buffer that grew during the call serves the next one.
  auto keepWorkBuffer = [&]() REQUIRES(so.entryLock) {
    if (!so.intermediate.Buffer()) return;
    so.workBuffer = so.intermediate.Buffer();
    so.workCapacity = so.intermediate.Capacity();
  };
  auto close = [&]() REQUIRES(so.entryLock) {
    keepWorkBuffer();
    ReturnAnswer(so.answer, result, errInfo, ansBuf, ansSize, ansLen);
  };

  try {
    WriteLog("[UniEntry]FuncNO:" + std::to_string(frontFuncNo));
    so.intermediate.Attach(so.workBuffer, so.workCapacity);
    step = "2";
    // Refused before anything is written: the pack would take the null buffer as room.
    if (*ansBuf == nullptr && *ansSize > 0)
      throw Error("AnsBuf is NULL but AnsSize is " + std::to_string(*ansSize));
    if (!g.ConnectList.IsConnected(connNo)) throw Error("尚未连接成功!");
    closing = true;
    so.answer.Attach(*ansBuf, *ansSize);
    so.request.Open(static_cast<char*>(data), dataLen);

    step = "3";
    if (t.lstAsynFunc.Value(std::to_string(frontFuncNo)).empty()) {
      // The host's text blames the connection; the log names the configuration.
      WriteLog("[" + std::to_string(frontFuncNo) + "]映射文件中[AsynFunc]节没有该功能号");
      errInfo = "请检查柜台是否已断开!";
      result = -61;
    } else {
      const std::string counterFuncId = GetFuncID(t, so.request, frontFuncNo);
      step = "4";
      RequestContext rc{so.request, so.answer, so.intermediate};
      const bool ok = ExcFunction(g, t, c, rc, connNo, frontFuncNo, counterFuncId, errInfo, result);
      if (ok && result == 0) {
        const TFieldMapList* map = GetFieldList(t, c, frontFuncNo, counterFuncId, true);
        if (map && !map->empty()) {
          step = "5";
          result = 0;
          so.intermediateReader.Open(so.intermediate.Buffer(), so.intermediate.Position());
          step = "6";
          DealAnswerPack(t, so.request, so.intermediateReader, so.answer, *map, frontFuncNo);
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
    WriteLog("step:" + step + ",UniEntry:" + message);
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
