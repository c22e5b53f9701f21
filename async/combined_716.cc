/*
 * Sends one front request as two counter requests and merges their replies into a single answer of
 * 16 columns. ExcFunctionAsyn716 files an entry that knows both message numbers, then sends both
 * requests; DoEventAsyn716 runs as the entry's handler when the replies are in. The rows come from
 * the 631007 reply, and 631005 only adds figures to rows already there. The result is posted under
 * the front request's number, so it is delivered like an ordinary counter answer.
 */
#include "async/combined_716.h"

#include <vector>

#include "async/async_send.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "log/write_log.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace zelk {

const char* const kCombined716Columns[16] = {
    "FID_JYS",  "FID_ZQDM", "FID_ZQMC",  "FID_RZJEBL",    "FID_RQJEBL", "FID_JYZT",
    "FID_LX",   "FID_ZT",   "FID_XTZT",  "FID_ZQSL",      "FID_WTSL",   "FID_DJSL",
    "FID_CJSL", "FID_XQBL", "FID_KMCSL", "FID_JYZT631005"};
const char kCombined716Second[] = "631005";

namespace {

// Each text field is one char longer than the width given to StrToCharBuf, which leaves room for
// the end mark. The zeros remain for a security that 631005 does not mention.
struct Row716 {
  char exchange[4] = {};
  char code[9] = {};
  char name[13] = {};
  double financingRatio = 0;
  double shortRatio = 0;
  int32_t tradingState = 0;
  int32_t kind = 0;
  int32_t state = 0;
  int32_t systemState = 0;
  double quantity = 0;
  double entrusted = 0;
  double frozen = 0;
  double traded = 0;
  double xqbl = 0;
  double available = 0;
  int32_t tradingState631005 = 0;
};

std::string Text(TUnpackSection& s, const char* name) { return s.FindField(name).AsString(); }

void Read631007(TUnpackSection& s, std::vector<Row716>& rows) {
  for (int32_t i = 0; i < s.Rows() && !s.Eof(); ++i, s.Next()) {
    Row716 r;
    StrToCharBuf(r.exchange, 3, Text(s, "FID_JYS"));
    StrToCharBuf(r.code, 8, Text(s, "FID_ZQDM"));
    StrToCharBuf(r.name, 12, Text(s, "FID_ZQMC"));
    r.financingRatio = s.FindField("FID_RZJEBL").AsFloat();
    r.shortRatio = s.FindField("FID_RQJEBL").AsFloat();
    r.tradingState = s.FindField("FID_JYZT").AsInteger();
    r.kind = s.FindField("FID_LX").AsInteger();
    r.state = s.FindField("FID_ZT").AsInteger();
    r.systemState = s.FindField("FID_XTZT").AsInteger();
    rows.push_back(r);
  }
}

// Adds to existing rows and never creates one: a 631005 row whose exchange and code are not both
// found is dropped.
void Read631005(TUnpackSection& s, std::vector<Row716>& rows) {
  for (int32_t i = 0; i < s.Rows() && !s.Eof(); ++i, s.Next()) {
    const std::string exchange = Text(s, "FID_JYS");
    const std::string code = Text(s, "FID_ZQDM");
    for (size_t k = 0; k < rows.size(); ++k) {
      Row716& r = rows[k];
      if (exchange != r.exchange || code != r.code) continue;
      // Quantity and available add up over several rows of one security, while the other fields
      // keep the last row's value. Quantities 100 and 50 give 150, but entrusted 1 and then 5
      // gives 5.
      r.quantity += s.FindField("FID_ZQSL").AsFloat();
      r.entrusted = s.FindField("FID_WTSL").AsFloat();
      r.frozen = s.FindField("FID_DJSL").AsFloat();
      r.traded = s.FindField("FID_CJSL").AsFloat();
      r.xqbl = s.FindField("FID_XQBL").AsFloat();
      r.available += s.FindField("FID_KMCSL").AsFloat();
      r.tradingState631005 = s.FindField("FID_JYZT").AsInteger();
      WriteLog("当前intdex[" + std::to_string(k) + "]市场[" + r.exchange + "] 证券代码：" + r.code +
               ",可融券数量：" + FloatToStr(r.available));
      // Only the first matching row receives the figures, so a security listed twice by 631007 is
      // not counted twice.
      break;
    }
  }
}

}  // namespace

bool ExcFunctionAsyn716(AsyncContext& c, int connNo, std::unique_ptr<TAsynPackMsg>& rec) {
  TAsynPackMsg& r = *rec;
  const std::string func = r.CounterFuncId;
  auto entry = std::make_unique<TKwFunctionReuest>(r.MsgID, c.clock.Now());
  TFrontAnwserQueue& queue = c.path.FrontAnwserQueue;
  // The handler holds the queue by reference, so the queue must outlive the filed entry.
  entry->OnAllAnswered = [&queue](TKwFunctionReuest& e) { DoEventAsyn716(queue, e); };
  // Both counter requests are known before either is sent, and the entry is filed before a
  // reply can reach it: a quick first reply must neither be lost nor complete it alone.
  const int32_t id1 = c.ids.NextMsgID();
  const int32_t id2 = c.ids.NextMsgID();
  // The handler walks the requests in this order, not in the order of arrival. The routed request
  // must stay first, because its rows have to exist before 631005 is added to them.
  entry->AddGtRequest(id1, func, -1);
  entry->AddGtRequest(id2, kCombined716Second, -1);
  c.MultiFunctionReuestLst.Add(std::move(entry));

  // Null keeps rec with the caller: the second send still needs it, and the front request may
  // become pending only once.
  if (!ExcFunctionPub(c, connNo, id1, r, func, nullptr)) {
    WriteLog("ExcFunctionAsyn716 执行失败:[" + func + "]");
    // Send has already put the reason into r. The filed entry is not taken back here; it stays in
    // its list until it expires.
    return false;
  }
  // r belongs to the pending list once the second request is sent.
  if (!ExcFunctionPub(c, connNo, id2, r, kCombined716Second, &rec)) {
    WriteLog("ExcFunctionAsyn716 执行失败:[631005]");
    return false;
  }
  return true;
}

// A missing or failed reply does not fail the merge. It contributes nothing, and an answer with
// code 0 is posted in any case, if need be with column names and no rows.
void DoEventAsyn716(TFrontAnwserQueue& queue, TKwFunctionReuest& entry) {
  WriteLog("收到柜台的多功能号应答iFrontMsgID：" + std::to_string(entry.iFrontMsgID));
  std::vector<Row716> rows;
  for (size_t k = 0; k < entry.GtRequests.size(); ++k) {
    TGtFunctionReuest& gt = *entry.GtRequests[k];
    gt.State = 2;
    std::unique_ptr<TAsynAnsMsg> reply;
    if (!gt.Replies.empty()) {
      reply = std::move(gt.Replies.front());
      gt.Replies.pop_front();
    }
    if (!reply) {
      WriteLog("DoEventAsyn716返回的是空内容 [" + std::to_string(k) + "]GtFuc[" + gt.GtFuc +
               "]GTMSGID:[" + std::to_string(gt.GTMSGID) + "]");
      continue;
    }
    if (reply->Code != 0) continue;
    // The replies are in the intermediate form with plain counts, hence false here and true for
    // the front pack written below.
    TUnpack reader(false);
    reader.Open(&reply->Data[0], reply->DataLen);
    TUnpackSection& s = reader.Section(0);
    // The function id decides how a reply is read. A routed function other than 631007 yields no
    // rows.
    if (gt.GtFuc == "631007")
      Read631007(s, rows);
    else if (gt.GtFuc == kCombined716Second)
      Read631005(s, rows);
  }

  TPack pack(true);
  TPackSection& s = pack.Section(0);
  // Values are placed by position: this count, kCombined716Columns and the sequence of Add calls
  // below must change together.
  s.BeginData(16, static_cast<int32_t>(rows.size()));
  for (const char* name : kCombined716Columns) s.AddName(name);
  for (const Row716& r : rows) {
    s.AddValue(r.exchange);
    s.AddValue(r.code);
    s.AddValue(r.name);
    s.AddValue(FloatToStr(r.financingRatio));
    s.AddValue(FloatToStr(r.shortRatio));
    // AddFloat writes three decimals even for whole numbers: trading state 2 goes out as 2.000,
    // whereas AddInt leaves state 5 as 5.
    s.AddFloat(3, r.tradingState);
    s.AddFloat(3, r.kind);
    s.AddInt(r.state);
    s.AddInt(r.systemState);
    s.AddFloat(3, r.quantity);
    s.AddFloat(3, r.entrusted);
    s.AddFloat(3, r.frozen);
    s.AddFloat(3, r.traded);
    s.AddFloat(3, r.xqbl);
    s.AddValue(FloatToStr(r.available));
    s.AddInt(r.tradingState631005);
  }
  const std::string text(pack.Buffer(), static_cast<size_t>(pack.Position()));
  WriteLog("DoEvent716：" + text);
  PostAsynAnswer(queue, entry.iFrontMsgID, 0, text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace zelk
