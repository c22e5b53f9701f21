// A field map as requests use it: the entries of a RequestFields_ or AnswerFields_ section
// with each one's rule compiled when the section is first read, so that a request neither
// reads a rule text again nor copies one.
// Thread-safety: immutable once built; read from any thread at once.
#pragma once

#include <string>
#include <vector>

#include "mapping/answer_rules.h"
#include "mapping/mapping_tables.h"
#include "mapping/request_rules.h"

namespace zelk {

// Where a request field's value comes from.
enum class RequestFieldSource {
  kRule,            // the request rules (GetFiledByConfig)
  kCustomerNumber,  // "<KHH>": the customer number of the request's account
  kPagingIndex,     // "FID_BROWINDEX": the request's paging position, one on
};

// One request field-map entry compiled.
struct RequestField {
  RequestFieldSource source = RequestFieldSource::kRule;
  bool hasRule = false;        // sKWField not empty
  int kind = 3;                // sType as a whole number; 3 when empty or not one
  bool numberType = false;     // sType exactly "1" or "2"
  bool transactionNo = false;  // "FID_WTH": an empty number is sent as "0"
  bool secret = false;         // its value is logged as "***"
  std::string logHead;         // "|" + sFieldName + "(" + iFieldCode + "_" + sType + "):"
  RequestRule rule;            // source kRule: the entry's rule, compiled
};

// The FilterRec entry of a front function, looked up once: its value and its columns.
struct AnswerFilter {
  int frontFuncNo = 0;
  std::string value;  // "" when the function has none
  std::vector<std::string> columns;
};

class FieldMap {
 public:
  // answer: an AnswerFields_ section (its entries are answer columns), else RequestFields_.
  // With t, an answer map also keeps the FilterRec entry of frontFuncNo (the table does not
  // change once loaded).
  FieldMap(TFieldMapList entries, bool answer, const MappingTables* t = nullptr,
           int frontFuncNo = 0);

  const TFieldMapList& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  // Request side only: one per entry, in entry order.
  const std::vector<RequestField>& RequestFields() const { return request_; }
  // Answer side only: one per entry (one per answer column), in entry order.
  const std::vector<AnswerRule>& AnswerRules() const { return answer_; }
  // The filter of frontFuncNo when the map keeps it, else nullptr.
  const AnswerFilter* FilterOf(int frontFuncNo) const {
    return hasFilter_ && filter_.frontFuncNo == frontFuncNo ? &filter_ : nullptr;
  }

 private:
  TFieldMapList entries_;
  std::vector<RequestField> request_;
  std::vector<AnswerRule> answer_;
  bool hasFilter_ = false;
  AnswerFilter filter_;
};

// The FilterRec entry of frontFuncNo in t.
AnswerFilter FilterFor(const MappingTables& t, int frontFuncNo);

}  // namespace zelk
