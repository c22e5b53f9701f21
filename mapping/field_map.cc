/*
 * Turns the raw records of one section into compiled rules at construction, so that later readers
 * only walk finished vectors. A request map sends each entry through CompileRequestField, which
 * settles the value's source, its type tests and its log prefix; an answer map uses
 * CompileAnswerRule instead and may also take a copy of one filter entry. One of the two rule
 * vectors stays empty, and index i of the other belongs to entry i.
 */
#include "mapping/field_map.h"

#include <cstring>
#include <utility>

#include "common/byte_text.h"
#include "common/number_text.h"
#include "mapping/answer_assembly.h"

namespace zelk {

namespace {

// A value the log must not show: encoded texts, and anything taken from the password.
bool IsSecretField(const TFieldMapRec& rec) {
  // Type and name must match exactly, case included, while the rule text is searched anywhere:
  // "1,password" counts as well as "password".
  return std::strcmp(rec.sType, "4") == 0 || std::strcmp(rec.sFieldName, "FID_JYMM") == 0 ||
         rec.iFieldCode == 598 || std::strstr(rec.sKWField, "password") != nullptr;
}

RequestField CompileRequestField(const TFieldMapRec& rec) {
  RequestField f;
  // The rule is tested before the name, so a FID_BROWINDEX entry whose rule is "<KHH>" takes the
  // customer number.
  if (std::strcmp(rec.sKWField, "<KHH>") == 0)
    f.source = RequestFieldSource::kCustomerNumber;
  else if (std::strcmp(rec.sFieldName, "FID_BROWINDEX") == 0)
    f.source = RequestFieldSource::kPagingIndex;
  f.hasRule = rec.sKWField[0] != '\0';
  const std::string type = FieldText(rec.sType);
  int32_t kind = 3;
  // The returned flag decides, not what the call may have left in kind: type "x" gives 3.
  f.kind = TryStrToInt(type, kind) ? kind : 3;
  f.numberType = type == "1" || type == "2";
  f.transactionNo = std::strcmp(rec.sFieldName, "FID_WTH") == 0;
  f.secret = IsSecretField(rec);
  f.logHead =
      "|" + FieldText(rec.sFieldName) + "(" + std::to_string(rec.iFieldCode) + "_" + type + "):";
  // For the other two sources the rule stays default-built, so check source before using it.
  if (f.source == RequestFieldSource::kRule)
    f.rule =
        CompileRequestRule(FieldText(rec.sKWField), FieldText(rec.sDefaultValue),
                           FieldText(rec.sDic), FieldText(rec.sNotNull), FieldText(rec.sComStr));
  return f;
}

}  // namespace

AnswerFilter FilterFor(const MappingTables& t, int frontFuncNo) {
  AnswerFilter f;
  f.frontFuncNo = frontFuncNo;
  f.value = t.lstFilterRec.Value("<" + std::to_string(frontFuncNo) + ">");
  if (!f.value.empty()) f.columns = FilterRecPartsOf(f.value).columns;
  return f;
}

FieldMap::FieldMap(TFieldMapList entries, bool answer, const MappingTables* t, int frontFuncNo)
    : entries_(std::move(entries)) {
  // From here on read entries_, not the parameter, which has been moved from.
  if (answer) {
    answer_.reserve(entries_.size());
    for (const TFieldMapRec& rec : entries_) answer_.push_back(CompileAnswerRule(rec));
    if (t) {
      filter_ = FilterFor(*t, frontFuncNo);
      hasFilter_ = true;
    }
    return;
  }
  request_.reserve(entries_.size());
  for (const TFieldMapRec& rec : entries_) request_.push_back(CompileRequestField(rec));
}

}  // namespace zelk
