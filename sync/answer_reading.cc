/*
 * Reads the answer rows of a gateway session field by field, as a field list directs, turns each
 * value into text and packs the rows. Two paths do this. ReadAnswerRows fills an AnswerRows, which
 * PackedDealPack then writes into a TPack, and it keeps per-column data and text buffers in
 * RequestTexts between calls. PackedDealPackAsyn looks the list up by counter function id and
 * builds one delimited string through GetAnsField. On both paths a field that fails to read is
 * logged and replaced by a fallback, so the other fields still go out, and each finished row is
 * logged.
 */
#include "sync/answer_reading.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "log/write_log.h"
#include "mapping/mapping_file.h"

namespace zelk {

namespace {

// Type text that is not a whole number counts as kind 3, text. A number outside 1 to 3 is passed
// on as it is and makes ReadAnsField throw, so "7" gives the field its fallback.
int KindOf(const std::string& type) {
  int32_t k = 3;
  if (!TryStrToInt(type, k)) k = 3;
  return k;
}

// A field that cannot be read becomes "0" for the number kinds and "" otherwise.
std::string FallbackValue(const std::string& type) { return type == "1" || type == "2" ? "0" : ""; }

}  // namespace

namespace {

// GetAnsField once the field code is known to be a whole number.
std::string ReadAnsField(const FixApi& api, int32_t code, const std::string& fieldCode,
                         uint32_t session, int row, const std::string& fieldName, int kind) {
  // The unsupported-kind error is thrown inside the try as well, so it gets the same field name
  // and code prefix as a gateway failure.
  try {
    switch (kind) {
      case 1:
        return std::to_string(api.Fix_GetLong(session, code, row));
      case 2:
        return FloatToStr(api.Fix_GetDouble(session, code, row));
      case 3:
        return GatewayItemText(api, session, code, 1024, row);
      default:
        throw Error("返回不支持的设置类型!字段名[" + fieldName + "]iType:" + std::to_string(kind));
    }
  } catch (const std::exception& e) {
    throw Error("FieldName:" + fieldName + "(" + fieldCode + ")" + e.what());
  }
}

// A kind-1 or kind-3 value of one row, read in place: the text lives in buf (at least
// kGatewayItemBuffer bytes) or in the gateway's buffer until the next read. Failures raise as
// ReadAnsField's do; kind 2 goes through ReadAnsField.
std::string_view ReadAnsFieldInPlace(const FixApi& api, const AnswerColumn& c,
                                     const TAnswerFieldRec& f, uint32_t session, int row,
                                     char* buf) {
  try {
    if (c.kind == 1) {
      // to_chars writes no terminating zero, so the length comes from the end pointer: 42 gives a
      // view of 2 characters.
      const auto r = std::to_chars(buf, buf + 16, api.Fix_GetLong(session, c.code, row));
      return std::string_view(buf, static_cast<size_t>(r.ptr - buf));
    }
    return GatewayItemView(api, session, c.code, 1024, row, buf);
  } catch (const std::exception& e) {
    throw Error("FieldName:" + f.sName + "(" + f.sCode + ")" + e.what());
  }
}

}  // namespace

// Throws for a blank or non-numeric code before the gateway is called. Both packing paths rely on
// these exceptions to choose the fallback.
std::string GetAnsField(const FixApi& api, const std::string& fieldCode, uint32_t session, int row,
                        const std::string& fieldName, int kind) {
  if (Trim(fieldCode).empty())
    throw Error("前置机配置错误，字段:" + fieldName + ",取不到相应的FIX字段值");
  int32_t code = 0;
  if (!TryStrToInt(fieldCode, code))
    throw Error("FieldName:" + fieldName + "(" + fieldCode + ")'" + fieldCode +
                "' is not a valid integer value");
  return ReadAnsField(api, code, fieldCode, session, row, fieldName, kind);
}

void ReadAnswerRows(const FixApi& api, const TAnswerFieldList& list, uint32_t session,
                    int frontFuncNo, const std::string& counterFuncId, int rows, AnswerRows& out,
                    RequestTexts* texts) {
  std::optional<RequestTexts> own;  // made only for a caller that keeps none
  RequestTexts& x = texts ? *texts : own.emplace();
  out.Start(list, rows);
  std::vector<AnswerColumn>& columns = x.columns;
  // Column data is reused while the list has the same address and size, so a list's contents must
  // not change between calls that share one RequestTexts.
  if (x.columnsOf != &list || columns.size() != list.size()) {
    columns.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      AnswerColumn& c = columns[i];
      c.kind = KindOf(list[i].sType);
      // The code is parsed once per column here instead of once per row. Columns left unready go
      // to GetAnsField, which raises the fitting error for each row.
      c.codeReady = !Trim(list[i].sCode).empty() && TryStrToInt(list[i].sCode, c.code);
      c.numberFallback = list[i].sType == "1" || list[i].sType == "2";
      c.logHead.assign("|").append(list[i].sName).append("(").append(list[i].sCode).append("):");
    }
    // Only lists of the caches come with buffers kept from call to call.
    x.columnsOf = texts ? &list : nullptr;
  }
  std::string& prefix = x.head;
  // A caller that keeps texts has tagged its call already.
  if (texts)
    prefix.assign(texts->tag);
  else
    FuncTagInto(frontFuncNo, counterFuncId, prefix);
  prefix.append(" :");
  LineBuilder rowLog(x.line);
  std::string& owned = x.value;
  char buf[kGatewayItemBuffer];
  for (int row = 0; row < rows; ++row) {
    rowLog.Start(prefix);
    for (size_t i = 0; i < list.size(); ++i) {
      const TAnswerFieldRec& f = list[i];
      const AnswerColumn& c = columns[i];
      std::string_view value;
      try {
        // Kinds 1 and 3 avoid a string per value. Kind 2, unsupported kinds and unready codes need
        // an owned string or an exception.
        if (c.codeReady && (c.kind == 1 || c.kind == 3)) {
          value = ReadAnsFieldInPlace(api, c, f, session, row, buf);
        } else {
          owned = c.codeReady ? ReadAnsField(api, c.code, f.sCode, session, row, f.sName, c.kind)
                              : GetAnsField(api, f.sCode, session, row, f.sName, c.kind);
          // value may view buf, the gateway's buffer or owned, and the next field's read can
          // overwrite these, so it is passed to out and rowLog within the same pass.
          value = owned;
        }
      } catch (const std::exception& e) {
        WriteLog(e.what());
        // A failed field still adds one value, which keeps later values under their own columns: 3
        // fields and 2 rows give 6 Add calls whatever fails.
        value = c.numberFallback ? "0" : "";
      }
      out.Add(value);
      rowLog.Put(c.logHead);
      rowLog.Put(value);
    }
    WriteLog(rowLog.Done());
  }
}

void PackedDealPack(const FixApi& api, const TAnswerFieldList& list, uint32_t session,
                    int frontFuncNo, const std::string& counterFuncId, int rows, TPack& pack,
                    RequestTexts* texts) {
  AnswerRows read;
  // The rows are read in full first, so an exception that leaves ReadAnswerRows reaches the caller
  // before pack is written.
  ReadAnswerRows(api, list, session, frontFuncNo, counterFuncId, rows, read, texts);
  read.WritePack(pack);
}

void PackedDealPackAsyn(const FixApi& api, const MappingTables& t, MappingCaches& c,
                        uint32_t session, int frontFuncNo, const std::string& counterFuncId,
                        int rows, std::string& packText, const std::string& logPrefix, int& result,
                        std::string& errInfo) {
  std::string step = "0";
  result = 0;
  try {
    // A null list means no answer fields are configured for this function: result becomes -61,
    // errInfo is set and packText is left as it was.
    const TAnswerFieldList* list = GetAnswerFieldList(t, c, counterFuncId);
    if (!list) {
      result = -61;
      errInfo = "柜台的应答字段未配置";
      WriteLog(logPrefix + " 柜台的应答字段未配置");
      return;
    }
    step = "1";
    // Layout is field count, row count, names, then values row by row, each ended by \x01. With |
    // for that byte, fields A and B and one row of 5 and x give 2|1|A|B|5|x|.
    packText = std::to_string(list->size()) + '\x01' + std::to_string(rows) + '\x01';
    for (const TAnswerFieldRec& f : *list) packText += f.sName + '\x01';
    step = "4";
    for (int row = 0; row < rows; ++row) {
      std::string rowLog;
      for (const TAnswerFieldRec& f : *list) {
        step = "8";
        std::string value;
        try {
          value = GetAnsField(api, f.sCode, session, row, f.sName, KindOf(f.sType));
          step = "9";
        } catch (const std::exception& e) {
          step = "10";
          WriteLog(std::string("PackedDealPackAsyn[A]:") + e.what());
          value = FallbackValue(f.sType);
        }
        // Only the packed value is trimmed; the log line keeps the text as read.
        packText += Trim(value) + '\x01';
        rowLog += "|" + f.sName + "(" + f.sCode + "):" + value;
      }
      step = "13";
      WriteLog(logPrefix + "[" + std::to_string(frontFuncNo) + "]_" + counterFuncId + " :" +
               rowLog);
    }
  } catch (const std::exception& e) {
    WriteLog(logPrefix + "PackedDealPackAsyn[B]执行异常,step=" + step + "异常信息:" + e.what());
  }
}

}  // namespace zelk
