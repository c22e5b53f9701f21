/*
 * Turns counter answer rows into front answer rows. DealAnswerPack writes the map's column names,
 * then passes each row through the function's filter, if it has one, and writes one value per rule
 * for the rows that remain. The answer's row cursor is shared state: filter and rules read the row
 * it stands on, and the loop moves it on afterwards. The header first carries the incoming row
 * count and is corrected at the end if rows were dropped.
 */
#include "mapping/answer_assembly.h"

#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/inter_public.h"
#include "log/write_log.h"
#include "mapping/mapping_trace.h"

namespace zelk {

namespace {

// The added commas make whole items match: "B" is found in "A,B", "AB" is not. A value with a
// comma of its own matches neighbouring items, as "A,B" does in "A,B,C".
bool ContainsItem(const std::string& list, const std::string& value) {
  return ("," + list + ",").find("," + value + ",") != std::string::npos;
}

}  // namespace

FilterRecParts FilterRecPartsOf(const std::string& filter) {
  FilterRecParts parts;
  const std::string cols = GetSplitField(filter, 0, '|');
  for (int i = 0;; ++i) {
    // An index past the last item gives an empty name as well, which ends the loop for a list
    // without gaps.
    std::string name = GetSplitFieldTrim(cols, i, ',');
    if (name.empty()) break;
    parts.columns.push_back(std::move(name));
  }
  parts.cond = GetSplitField(filter, 1, '|');
  parts.compare = GetSplitField(filter, 2, '|');
  parts.flag = GetSplitField(filter, 3, '|');
  return parts;
}

bool IsFilterCondition(const std::string& cond) {
  return cond == "LIKE" || cond == "=" || cond == "POS" || cond == "NOT";
}

bool IsRowFiltered(TUnpack& request, const std::string& rowValue, const std::string& filter) {
  const std::string cond = GetSplitField(filter, 1, '|');
  std::string fv = GetSplitField(filter, 2, '|');
  // Trim serves this test alone; fv is compared later with its blanks. An unknown condition keeps
  // the row before the request is read.
  if (Trim(fv).empty() || !IsFilterCondition(cond)) return false;

  // With flag "1" fv is a list of request field names and is replaced by their values: stock_code
  // A and bond_code B give "A,B".
  if (GetSplitField(filter, 3, '|') == "1") {
    TUnpackSection& req = request.Section(0);
    std::string collected;
    bool any = false;
    for (int i = 0;; ++i) {
      const std::string name = GetSplitFieldTrim(fv, i, ',');
      if (name.empty()) break;
      if (const TField* f = req.TryFieldByName(name)) {
        if (any) collected += ',';
        collected += f->AsString();
        any = true;
      } else {
        collected.clear();
        // Resetting any as well keeps the next value found from starting with a comma.
        any = false;
      }
    }
    fv = collected;
    // An empty fv must not reach the conditions: LIKE would find it in every row and drop them
    // all.
    if (fv.empty()) return false;
  }

  bool drop = false;
  if (cond == "LIKE") {
    drop = rowValue.find(fv) != std::string::npos;
  } else if (cond == "=") {
    drop = rowValue == fv;
  } else if (cond == "POS") {
    drop = ContainsItem(fv, rowValue);
  } else if (cond == "NOT") {
    drop = !ContainsItem(fv, rowValue);
  }
  if (drop) {
    WriteLog("过滤：Values：" + fv + ",FieldValue:" + rowValue + ",FilterValue:" + fv +
             ",Condition:" + cond);
  }
  return drop;
}

void DealAnswerPack(const MappingTables& t, TUnpack& request, TUnpack& answer, TPack& out,
                    const FieldMap& map, int frontFuncNo) {
  TUnpackSection& rows = answer.Section(0);
  TPackSection& front = out.Section(0);
  const int32_t cols = static_cast<int32_t>(map.Size());
  front.BeginData(cols, rows.Rows());
  for (const TFieldMapRec& rec : map.Entries()) front.AddName(rec.sFieldName);

  // filter and filterCols below refer either to the map's kept filter or to own, so own has to
  // live as long as the row loop.
  AnswerFilter own;
  const AnswerFilter* kept = map.FilterOf(frontFuncNo);
  if (!kept) own = FilterFor(t, frontFuncNo);
  const std::string& filter = kept ? kept->value : own.value;
  const std::vector<std::string>& filterCols = kept ? kept->columns : own.columns;

  const std::vector<AnswerRule>& rules = map.AnswerRules();
  // Every row has the same columns: a rule's own column is looked up once. A plain conversion
  // of a column the answer has is its text, or the default where it is empty, read here.
  // No initialisers: the stack array is not filled on every call, each rule's entry is set below.
  struct RuleColumn {
    int column;
    bool plain;
  };
  // On the stack for the usual answer: this runs once per request.
  constexpr size_t kStackRules = 64;
  RuleColumn stackColumns[kStackRules];
  std::vector<RuleColumn> heapColumns;
  if (rules.size() > kStackRules) heapColumns.resize(rules.size());
  RuleColumn* const columns = rules.size() > kStackRules ? heapColumns.data() : stackColumns;
  for (size_t i = 0; i < rules.size(); ++i) {
    // kColumnUnknown leaves the lookup to the rule itself, -1 means the answer lacks the column,
    // and 0 or more is its index.
    columns[i] = RuleColumn{kColumnUnknown, false};
    if (!ReadsPlainColumn(rules[i])) continue;
    columns[i].column = rows.ColumnOf(rules[i].a1);
    // kUnlessConverted may get a column index too, but it has a second step after the conversion
    // and so cannot take the short path.
    columns[i].plain = rules[i].kind == AnswerRuleKind::kConvert && columns[i].column >= 0;
  }
  int32_t emitted = 0;
  std::string rowValue;
  std::string scratch;
  const bool tracing = Tracing();
  int32_t row = 0;  // counter rows read, for the trace
  if (tracing) TraceAnswerHead(frontFuncNo, rows.Rows(), filter);
  while (!rows.Eof()) {
    ++row;
    if (!filter.empty()) {
      rowValue.clear();
      for (size_t i = 0; i < filterCols.size(); ++i) {
        if (i > 0) rowValue += ',';
        // Outside the try below on purpose of the contract: an absent filter column fails the
        // answer, while an Error during the comparison merely keeps the row.
        const TField& f = rows.FieldByName(filterCols[i]);
        rowValue.append(f.Value, f.Len);
      }
      bool drop = false;
      try {
        drop = IsRowFiltered(request, rowValue, filter);
      } catch (const Error&) {
        drop = false;
      }
      if (drop) {
        if (tracing) TraceRowDropped(row, frontFuncNo, filter, rowValue);
        // The continue skips the Next at the end of the loop, so the cursor has to move here.
        rows.Next();
        continue;
      }
    }
    ++emitted;
    if (tracing) TraceAnswerRow(row);
    for (size_t i = 0; i < rules.size(); ++i) {
      std::string_view v;
      if (columns[i].plain) {
        const TField& f = rows.FieldAt(columns[i].column);
        v = f.Len > 0 ? std::string_view(f.Value, f.Len) : std::string_view(rules[i].a2);
      } else {
        v = RunAnswerRule(t, frontFuncNo, rules[i], request, answer, scratch, columns[i].column);
      }
      // v may point into scratch, which the next rule overwrites, so it is written out at once.
      front.AddValue(v.data(), v.size());
      if (tracing) TraceAnswerColumn(map.Entries()[i], v);
    }
    rows.Next();
  }
  if (tracing) TraceAnswerWritten(emitted, rows.Rows());
  // With 5 rows read and 2 dropped the header changes from 5 to 3. An Error in the loop skips this
  // step and leaves the first count.
  if (emitted != rows.Rows()) front.RewriteHeader(0, cols, emitted);
}

void DealAnswerPack(const MappingTables& t, TUnpack& request, TUnpack& answer, TPack& out,
                    const TFieldMapList& map, int frontFuncNo) {
  DealAnswerPack(t, request, answer, out, FieldMap(map, true), frontFuncNo);
}

}  // namespace zelk
