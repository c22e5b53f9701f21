/*
 * Carries a front request to the counter and brings its rows back. ExcFunction drives the order:
 * login, session, header, fields, run, then rows into rc.rows. SetReqFields walks the map's
 * entries, gets each value from its rule or straight from the request, and passes it to
 * SetReqField, which picks the gateway setter by kind. The steps share the buffers in
 * RequestTexts, so a text there lasts only until the next step reuses it. Field failures travel as
 * exceptions until ExcFunction makes a result code of them.
 */
#include "sync/request_building.h"

#include <cstring>
#include <optional>

#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "gateway/customer_login.h"
#include "gateway/station_info.h"
#include "log/write_log.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_trace.h"
#include "mapping/request_rules.h"
#include "sync/answer_reading.h"

namespace zelk {

namespace {

std::string FuncTag(int frontFuncNo, const std::string& counterFuncId) {
  std::string tag;
  FuncTagInto(frontFuncNo, counterFuncId, tag);
  return tag;
}

// Both header texts are built before the first session call, so a missing branch_no or a failure
// while building them leaves no half-set header. The function borrows the wtfs, value and line
// buffers of texts; SetReqFields later overwrites value and line, which is fine because the log
// line has been written by then.
void SetReqBeforeImpl(Gateway& g, uint32_t session, int connNo, TUnpack& request, const char* label,
                      RequestTexts* texts) {
  try {
    static const std::string kBranchNo = "branch_no";
    // The field's text is zero-terminated in the parsed request: no copy.
    const TField& branchField = request.Section(0).FieldByName(kBranchNo);
    const std::string_view branch(branchField.Value, branchField.Len);
    std::optional<RequestTexts> own;  // made only for a caller that keeps none
    RequestTexts& x = texts ? *texts : own.emplace();
    std::string& wtfs = x.wtfs;
    g.ConnectList.SetBranchNoReadWtfs(connNo, branch, wtfs);
    std::string& station = x.value;
    BuildStationInfo(g.settings, request, station);
    g.api.Fix_SetWTFS(session, wtfs.c_str());
    g.api.Fix_SetFBDM(session, branchField.Value);
    g.api.Fix_SetDestFBDM(session, branchField.Value);
    g.api.Fix_SetNode(session, station.c_str());
    std::string& line = x.line;
    line.assign(label).append(wtfs).append(",branchno=").append(branch);
    line.append(",sStationInfo=").append(station);
    WriteLog(line);
  } catch (const std::exception&) {
    // A request without "branch_no" simply leaves the header unset.
  }
}

// A field whose value the list form of the rules gives: its names are request columns.
bool HasListRule(const RequestField& f) {
  return f.source == RequestFieldSource::kRule && f.rule.form == RequestRuleForm::kList;
}

// The columns of the list rules' names of fields in request, one after the other, kept in
// texts while the map and the request's names stay: nullptr when there are none to keep.
const int32_t* ListRuleColumns(const std::vector<RequestField>& fields, const void* map,
                               TUnpack& request, RequestTexts& texts) {
  // The columns are found by name once and reused while three things hold: the same map, the same
  // section object and the same names stamp. A stamp of 0 cannot be compared, so nothing is kept
  // and the rules look their names up themselves.
  const TUnpackSection& s = request.Section(0);
  const uint64_t stamp = s.NamesStamp();
  if (stamp == 0) return nullptr;
  std::vector<int32_t>& columns = texts.requestColumns;
  if (texts.requestColumnsOf != map || texts.requestColumnsIn != &s ||
      texts.requestColumnsStamp != stamp) {
    columns.clear();
    // The result is one flat run in field order. Two list rules with names {a, b} and {c} give the
    // columns of a, b, c, and the reader must step by 2 and then by 1 to stay in line.
    for (const RequestField& f : fields)
      if (HasListRule(f))
        for (const std::string& name : f.rule.names) columns.push_back(s.ColumnOf(name));
    texts.requestColumnsOf = map;
    texts.requestColumnsIn = &s;
    texts.requestColumnsStamp = stamp;
  }
  return columns.data();
}

// The request's own text for a list rule of one name that needs nothing more: no dictionary,
// and a value there, followed by its 0x00 (no blank cut off its end). Empty otherwise: then
// the rule runs as it always does.
std::string_view SentAsItStands(const RequestField& f, TUnpack& request, int32_t column) {
  if (f.rule.names.size() != 1 || f.rule.translate) return {};
  const std::string_view field = OptionalAt(request, column);
  const std::string_view v = TrimmedView(field);
  // The end must match because a string setter gets just a pointer and reads on to the zero byte.
  // " 600000" passes, as only its start moves; "600000 " does not, since its blank would be sent
  // along.
  if (v.empty() || v.data() + v.size() != field.data() + field.size()) return {};
  return v;
}

// The value of one field into value. Raises the rule's failure. columns, when not nullptr,
// are the field's list rule's columns.
void FieldValue(Gateway& g, const MappingTables& t, const RequestField& f, TUnpack& request,
                const int32_t* columns, std::string& value) {
  TUnpackSection& s = request.Section(0);
  switch (f.source) {
    case RequestFieldSource::kCustomerNumber: {
      std::string account;
      // A missing fund_account counts as an empty one and leads to account_content. If that is
      // missing too, the lookup's exception goes on to the caller and fails the field.
      try {
        account = s.FindField("fund_account").AsString();
      } catch (const std::exception&) {
      }
      if (account.empty()) account = s.FindField("account_content").AsString();
      value = g.slAccoToKhh.GetItemValue(account);
      return;
    }
    case RequestFieldSource::kPagingIndex: {
      value.clear();
      if (!f.hasRule) return;
      try {
        const TField& p = s.FindField("position_str");
        const std::string_view v(p.Value, p.Len);
        int32_t n = 0;
        // "20" becomes "21". Text that is no number, zero, negatives and 2147483647 are passed on
        // unchanged, the last because adding 1 would overflow.
        if (TryStrToInt(v, n) && n > 0 && n < INT32_MAX)
          value = std::to_string(n + 1);
        else
          value.assign(v.data(), v.size());
      } catch (const std::exception&) {
        value.clear();
      }
      return;
    }
    case RequestFieldSource::kRule:
      // Known columns let a list rule skip the search by name; the other forms, and calls without
      // kept columns, take the general way.
      if (columns && f.rule.form == RequestRuleForm::kList)
        RunListRule(t, f.rule, request, columns, value);
      else
        RunRequestRule(t, f.rule, request, value);
      return;
  }
}

}  // namespace

void SetReqBefore(Gateway& g, uint32_t session, int connNo, TUnpack& request, RequestTexts* texts) {
  SetReqBeforeImpl(g, session, connNo, request, "SetReqBefore：wtfs=", texts);
}

// Passes no texts, so this call works in buffers of its own that end with it.
void SetReqBeforeAsyn(Gateway& g, uint32_t session, int connNo, TUnpack& request) {
  SetReqBeforeImpl(g, session, connNo, request, "SetReqBeforeAsyn：wtfs=", nullptr);
}

// The value must be followed by a zero byte, since kind 3 hands over its pointer without a length.
// Kinds 1 and 2 raise on text that does not parse rather than send a number of their own, and a
// kind outside 1 to 4 raises as well.
void SetReqField(const FixApi& api, int fieldCode, const char* fieldName, std::string_view value,
                 int kind, uint32_t session) {
  switch (kind) {
    case 1: {
      int32_t v = 0;
      if (!TryStrToInt(value, v))
        throw Error("'" + std::string(value) + "' is not a valid integer value");
      api.Fix_SetLong(session, fieldCode, v);
      return;
    }
    case 2: {
      double v = 0;
      if (!TryStrToFloat(value, v))
        throw Error("'" + std::string(value) + "' is not a valid floating point value");
      api.Fix_SetDouble(session, fieldCode, v);
      return;
    }
    case 3:
      api.Fix_SetString(session, fieldCode, value.data());
      return;
    case 4: {
      // Fix_Encode rewrites the buffer it is given, so it works on a local copy. The caller's
      // value stays readable, which SetReqFields needs to mask it in an error text.
      char buf[64];
      StrToCharBuf(buf, 63, std::string(value));
      api.Fix_Encode(buf);
      api.Fix_SetString(session, fieldCode, buf);
      std::memset(buf, 0, sizeof buf);
      return;
    }
    default:
      throw Error("请求不支持的设置类型!字段名[" + std::string(fieldName) +
                  "]设置类型iType:" + std::to_string(kind));
  }
}

// Sets the fields in map order and stops at the first that fails, so fields before it are already
// in the session when the exception leaves. A null or empty map raises before any field is set.
void SetReqFields(Gateway& g, const MappingTables& t, int frontFuncNo,
                  const std::string& counterFuncId, uint32_t session, const FieldMap* map,
                  TUnpack& request, int /*connNo*/, const std::string& logPrefix,
                  RequestTexts* texts) {
  if (!map || map->Empty()) {
    const std::string section =
        "RequestFields_" + std::to_string(frontFuncNo) + "_" + counterFuncId;
    WriteLog(logPrefix + FuncTag(frontFuncNo, counterFuncId) + ",映射文件中[" + section +
             "]节不存在或为空");
    throw Error("[" + std::to_string(frontFuncNo) + "]不支持该业务或配置错误:" + section +
                "未配置");
  }
  std::optional<RequestTexts> own;  // made only for a caller that keeps none
  RequestTexts& x = texts ? *texts : own.emplace();
  // The log line is built in place, its head first: the field part is long.
  LineBuilder fieldLog(x.line);
  // The head and field parts are appended to x.line while x.value holds the current value, so the
  // two buffers must stay separate.
  fieldLog.Start(logPrefix);
  // A caller that keeps texts has tagged its call already.
  if (texts)
    fieldLog.Put(texts->tag);
  else
    fieldLog.Put(FuncTag(frontFuncNo, counterFuncId));
  fieldLog.Put(" :", 2);
  std::string& value = x.value;
  const TFieldMapList& entries = map->Entries();
  const std::vector<RequestField>& fields = map->RequestFields();
  const bool tracing = Tracing();
  if (tracing) TraceRequestHead(frontFuncNo, counterFuncId);
  // Only maps of the caches come with texts kept from call to call.
  const int32_t* columns = texts ? ListRuleColumns(fields, map, request, *texts) : nullptr;
  // entries and fields run in parallel: index i supplies the field code and name from one and the
  // rule, kind and secrecy from the other.
  for (size_t i = 0; i < fields.size(); ++i) {
    const RequestField& f = fields[i];
    // The buffer is shared by all fields, so without this a field that fails early would be
    // reported with its predecessor's value.
    value.clear();
    std::string_view sent;  // the value, when it is the request's own text
    try {
      const int32_t* ruleColumns = nullptr;  // this field's, when its rule is a list
      if (columns && HasListRule(f)) {
        ruleColumns = columns;
        // The step is taken for a list rule whether or not the short way below succeeds. With
        // rules of two names and one, the second field starts at index 2; a skipped step would
        // give it the first field's columns.
        columns += f.rule.names.size();
        sent = SentAsItStands(f, request, *ruleColumns);
      }
      // An empty sent means the short way did not apply, and the rule decides, defaults included.
      // On this path sent is a view of value, so value must not change before SetReqField has used
      // it.
      if (sent.empty()) {
        FieldValue(g, t, f, request, ruleColumns, value);
        // Blank text would otherwise reach the number parser of a numeric kind. Only number fields
        // with transactionNo set get this "0"; for the rest, blank text goes on as it is.
        if (f.numberType && f.transactionNo && TrimmedView(value).empty()) value = "0";
        sent = value;
      }
      SetReqField(g.api, entries[i].iFieldCode, entries[i].sFieldName, sent, f.kind, session);
      // Logged after the setter returns, so the line lists just the fields that went in.
      fieldLog.Put(f.logHead);
      fieldLog.Put(f.secret ? std::string_view("***") : sent);
      if (tracing) TraceRequestField(entries[i], f.secret, std::string(sent));
    } catch (const std::exception& e) {
      // On the short way value is still empty, so the request's text is copied in for the report
      // and for the masking below.
      if (value.empty()) value.assign(sent.data(), sent.size());
      const TFieldMapRec& rec = entries[i];
      if (tracing) TraceRequestFieldFailed(rec, f.secret, e.what());
      const std::string func = "[" + std::to_string(frontFuncNo) + "]";
      const std::string shown = f.secret ? "***" : value;
      // A password field's default may be a password, and the failure may quote the value.
      const std::string shownDefault =
          f.secret && rec.sDefaultValue[0] != '\0' ? "***" : std::string(rec.sDefaultValue);
      // If a secret field of kind 1 held "12x", the parser's "'12x' is not a valid integer value"
      // would come out as "'***' is not a valid integer value". An empty value is left out because
      // there is nothing to search for.
      const std::string why =
          f.secret && !value.empty() ? ReplaceAll(e.what(), value, "***") : std::string(e.what());
      WriteLog(func + "异常 ,sType:" + rec.sType + ",sFieldName:" + rec.sFieldName +
               ",sKWField:" + rec.sKWField + ",sDefaultValue:" + shownDefault +
               ",sDic:" + rec.sDic + ",sNotNull:" + rec.sNotNull + ",sComStr:" + rec.sComStr +
               ",sFieldValue:" + shown + ",iFieldCode:" + std::to_string(rec.iFieldCode));
      throw Error(func + "不支持该业务或配置错误:" + rec.sFieldName + ":" + shown +
                  ",sType:" + rec.sType + "," + why);
    }
  }
  WriteLog(fieldLog.Done());
}

// True means rc.rows holds the rows and the caller still has to make the answer. False means there
// are none to convert, and result and errInfo tell why; for function 200 the login itself has
// filled rc.answer. A login failure keeps its own code, a call without rows gives -60, and the
// other failures handled here give -61.
bool ExcFunction(Gateway& g, const MappingTables& t, MappingCaches& c, RequestContext& rc,
                 int connNo, int frontFuncNo, const std::string& counterFuncId,
                 std::string& errInfo, int& result) {
  if (frontFuncNo == 200) {
    ExplicitLogin(g, rc.request, connNo, rc.answer, result, errInfo);
    return false;
  }
  std::string& token = rc.texts.token;
  result = CustomerLogin(g, rc.request, connNo, frontFuncNo, token, errInfo);
  if (result != 0) return false;

  uint32_t session = 0;
  if (!GetSafeSession(g, g.ConnectList.Handle(connNo), session, errInfo)) {
    result = -61;
    return false;
  }
  // Created once there is a session to hold, so its destructor runs on each return below and also
  // when an exception passes through.
  SessionGuard release(g.api, session);
  std::string& tag = rc.texts.tag;
  // Has to come before SetReqFields, which takes the tag from texts as it finds it instead of
  // building one.
  FuncTagInto(frontFuncNo, counterFuncId, tag);
  // A missing map is not checked here: SetReqFields raises for it, and the handler below turns
  // that into -61 with its message.
  const FieldMap* map = rc.memo.FieldMapOf(t, c, frontFuncNo, counterFuncId, false);
  SetReqBefore(g, session, connNo, rc.request, &rc.texts);

  int32_t counterFunc = 0;
  if (!TryStrToInt(counterFuncId, counterFunc))
    throw Error("'" + counterFuncId + "' is not a valid integer value");
  if (!g.api.Fix_CreateReq(session, counterFunc))
    WriteLog(tag + ",Create " + std::to_string(frontFuncNo) + ":" + counterFuncId + "失败");

  try {
    SetReqFields(g, t, frontFuncNo, counterFuncId, session, map, rc.request, connNo, "", &rc.texts);
  } catch (const std::exception& e) {
    result = -61;
    errInfo = e.what();
    return false;
  }
  // The token came from CustomerLogin above and goes in before Fix_Run sends the request; the
  // trace shows that it was set but not its text.
  if (g.settings.VersionId == 1) {
    g.api.Fix_SetToken(session, token.c_str());
    if (Tracing()) Trace("  token ***");
  }

  if (!g.api.Fix_Run(session)) {
    result = -61;
    const int32_t code = g.api.Fix_GetCode(session);
    errInfo = GatewayErrMsg(g.api, session, 1024);
    WriteLog(tag + ",Fix_Run失败!lRetCode[" + std::to_string(code) + "]errMsg[" + errInfo + "]");
    if (Tracing()) Trace("counter " + counterFuncId + ": Fix_Run failed, " + errInfo);
    return false;
  }
  const int32_t code = g.api.Fix_GetCode(session);
  // A run that succeeds can still carry a refusal: a negative code ends the call here, while zero
  // or a positive one goes on to the row count.
  if (code < 0) {
    result = -61;
    errInfo = GatewayErrMsg(g.api, session, 1024);
    WriteLog(tag + ",通信或业务失败!lRetCode[" + std::to_string(code) + "]ErrMsg[" + errInfo + "]");
    if (Tracing())
      Trace("counter " + counterFuncId + ": code " + std::to_string(code) + ", " + errInfo);
    return false;
  }
  const int rows = g.api.Fix_GetCount(session);
  rc.texts.line.assign(tag).append(",返回结果数:").append(std::to_string(rows));
  WriteLog(rc.texts.line);
  if (Tracing())
    Trace("counter " + counterFuncId + ": " + std::to_string(rows) +
          (rows == 1 ? " row" : " rows"));
  if (rows <= 0) {
    result = -60;
    errInfo = "无查询结果";
    return false;
  }
  // Asked for only when there are rows, so a missing answer list goes unreported for a call that
  // found nothing, which ends as -60 above.
  const TAnswerFieldList* list = rc.memo.AnswerFieldListOf(t, c, counterFuncId);
  if (!list) {
    WriteLog(tag + ",映射文件中[AnswerFieldList_" + counterFuncId + "]节不存在或为空");
    result = -61;
    errInfo = "柜台的应答字段未配置";
    return false;
  }
  // The values have to be copied into rc.rows while release still holds the session; afterwards
  // the caller works from the copies alone.
  ReadAnswerRows(g.api, *list, session, frontFuncNo, counterFuncId, rows, rc.rows, &rc.texts);
  result = 0;
  return true;
}

}  // namespace zelk
