/*
 * Turns routing entries, field-map entries and translation results into lines of the trace. The
 * two ...EntryText functions return text; the Trace... functions put it behind an indent that
 * grows from answer to row to column and hand the finished line to Trace. None of them tests
 * whether tracing is on, so each call pays for its formatting.
 */
#include "mapping/mapping_trace.h"

#include "common/byte_text.h"
#include "common/inter_public.h"

namespace zelk {

std::string FuncNoEntryText(const TFuncNoRec& rec) {
  std::string text;
  // LastIndex is the index of the last item, not a count: 0 gives one item, 2 gives three. Items
  // has 11 places, so 11 or more is held to 10 to keep the loop inside the array.
  const int last = rec.LastIndex < 11 ? rec.LastIndex : 10;
  for (int k = 0; k <= last; ++k) {
    if (k > 0) text += '|';
    text += FieldText(rec.Items[k].Name);
    const std::string def = FieldText(rec.Items[k].Default);
    if (!def.empty()) text += "^" + def;
  }
  return text;
}

std::string FieldMapEntryText(const TFieldMapRec& rec, bool answer, bool secret) {
  std::string text = FieldText(rec.sFieldName);
  if (!answer) text += "|" + std::to_string(rec.iFieldCode) + "|" + FieldText(rec.sType);
  // An empty default stays empty even when secret, so the line still shows whether one is
  // configured.
  const std::string def = secret && rec.sDefaultValue[0] ? "***" : FieldText(rec.sDefaultValue);
  return text + "=" + FieldText(rec.sKWField) + "|" + def + "|" + FieldText(rec.sDic) + "|" +
         FieldText(rec.sNotNull) + "|" + FieldText(rec.sComStr);
}

void TraceRequestHead(int frontFuncNo, const std::string& counterFuncId) {
  Trace("request " + counterFuncId + " [RequestFields_" + std::to_string(frontFuncNo) + "_" +
        counterFuncId + "]");
}

void TraceRequestField(const TFieldMapRec& rec, bool secret, const std::string& value) {
  Trace("  " + FieldMapEntryText(rec, false, secret) + " -> " +
        (secret ? "***" : TraceQuoted(value)));
}

void TraceRequestFieldFailed(const TFieldMapRec& rec, bool secret, const std::string& error) {
  // A failure text may quote the value.
  Trace("  " + FieldMapEntryText(rec, false, secret) + " failed: " + (secret ? "***" : error));
}

void TraceAnswerMap(int frontFuncNo, const std::string& counterFuncId, bool present) {
  const std::string section =
      "[AnswerFields_" + std::to_string(frontFuncNo) + "_" + counterFuncId + "]";
  Trace(present ? "answer " + section : "answer: " + section + " is missing or empty: no rows");
}

void TraceAnswerHead(int frontFuncNo, int32_t rows, const std::string& filter) {
  std::string line = "  " + std::to_string(rows) + (rows == 1 ? " counter row" : " counter rows");
  if (!filter.empty()) line += ", FilterRec <" + std::to_string(frontFuncNo) + ">=" + filter;
  Trace(line);
}

void TraceAnswerRow(int32_t row) { Trace("  row " + std::to_string(row)); }

void TraceAnswerColumn(const TFieldMapRec& rec, std::string_view value) {
  Trace("    " + FieldMapEntryText(rec, true) + " -> " + TraceQuoted(std::string(value)));
}

void TraceRowDropped(int32_t row, int frontFuncNo, const std::string& filter,
                     const std::string& rowValue) {
  // The first '|' piece of the filter labels the row's value: with a filter "a|b" the line ends in
  // "a = " and the quoted value.
  Trace("  row " + std::to_string(row) + " dropped by FilterRec <" + std::to_string(frontFuncNo) +
        ">=" + filter + ": " + GetSplitField(filter, 0, '|') + " = " + TraceQuoted(rowValue));
}

void TraceAnswerWritten(int32_t written, int32_t rows) {
  // The noun follows rows, not written: "0 of 1 row written", "1 of 3 rows written".
  Trace("  " + std::to_string(written) + " of " + std::to_string(rows) +
        (rows == 1 ? " row written" : " rows written"));
}

void TraceDictionary(const char* table, const std::string& dic, const std::string& value,
                     const std::string& result, const std::string& how) {
  std::string line = std::string("      ") + table + " " + dic + " " + TraceQuoted(value);
  // An empty how, not an empty result, means that nothing translated the value, so a translation
  // to empty text still shows with its source.
  if (how.empty())
    line += ": no translation";
  else
    line += " -> " + TraceQuoted(result) + " by " + how;
  Trace(line);
}

}  // namespace zelk
