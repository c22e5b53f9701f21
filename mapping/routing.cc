/*
 * Turns a front function number into the id of the counter function that serves it. GetFuncID
 * reads the number's own entry: an ordinary name there is the id, while a selector makes
 * CombinationKey build a second key from request fields. If the id is still blank, the <ELSE>
 * entry is tried, and a blank result after that raises. FixedFuncID must keep the same tests as
 * GetFuncID, because it promises an id without seeing a request.
 */
#include "mapping/routing.h"

#include <exception>

#include "common/byte_text.h"
#include "common/error.h"
#include "common/inter_public.h"
#include "mapping/mapping_trace.h"

namespace zelk {

namespace {

const char kSelector[] = "<SP>";
// sizeof counts the closing null character, so one is taken off.
constexpr size_t kSelectorLen = sizeof kSelector - 1;

bool IsSelector(const std::string& name) { return StartsWith(name, kSelector); }

// Items[0].Name of the entry under key, or "".
std::string CounterId(const MappingTables& t, const std::string& key) {
  const TFuncNoRec* rec = t.lstFuncNo.Get(key);
  return rec ? std::string(rec->Items[0].Name) : std::string();
}

// Appends one comma-led part per item to the number: 302 with the values 2 and 1 gives "302,2,1".
std::string CombinationKey(const TFuncNoRec& rec, TUnpack& request, int frontFuncNo) {
  std::string key = std::to_string(frontFuncNo);
  // Holds the index to 10, so at most eleven items are read.
  const int last = rec.LastIndex < 11 ? rec.LastIndex : 10;
  for (int k = 0; k <= last; ++k) {
    std::string name = rec.Items[k].Name;
    if (IsSelector(name)) name.erase(0, kSelectorLen);
    std::string part;
    try {
      part = Trim(request.Section(0).FindField(name).AsString());
    } catch (const std::exception&) {
      // A request without a row cannot be read; the item's default stands in.
    }
    // A blank field and an unreadable one both leave part empty here.
    const bool byDefault = part.empty();
    if (byDefault) part = rec.Items[k].Default;
    if (Tracing())
      Trace("  selector item " + name + (byDefault ? " empty: default " : " = ") +
            TraceQuoted(part));
    key += "," + part;
  }
  return key;
}

}  // namespace

bool FixedFuncID(const MappingTables& t, int frontFuncNo, std::string& id) {
  const TFuncNoRec* plain = t.lstFuncNo.Get(std::to_string(frontFuncNo));
  if (!plain) return false;
  const std::string name = plain->Items[0].Name;
  // A selector needs the request and a blank name needs the fallback, so neither has a fixed id.
  if (IsSelector(name) || Trim(name).empty()) return false;
  id = name;
  return true;
}

std::string GetFuncID(const MappingTables& t, TUnpack& request, int frontFuncNo) {
  const std::string number = std::to_string(frontFuncNo);
  std::string id;
  const bool tracing = Tracing();
  if (const TFuncNoRec* plain = t.lstFuncNo.Get(number)) {
    id = plain->Items[0].Name;
    if (tracing) Trace("route " + number + "=" + FuncNoEntryText(*plain));
    if (IsSelector(id)) {
      std::string key;
      try {
        key = CombinationKey(*plain, request, frontFuncNo);
      } catch (const std::exception& e) {
        throw Error(std::string("GetFuncID.error:") + e.what());
      }
      id = CounterId(t, key);
      if (tracing) Trace("  key " + key + (Trim(id).empty() ? ": no entry" : "=" + id));
    }
  } else if (tracing) {
    Trace("route " + number + ": no entry");
  }
  if (Trim(id).empty()) {
    id = CounterId(t, number + ",<ELSE>");
    if (tracing)
      Trace("  fallback " + number + ",<ELSE>" + (Trim(id).empty() ? ": no entry" : "=" + id));
  }
  if (Trim(id).empty()) throw Error("前置接口不支持该功能号! 功能号=" + number);
  return id;
}

}  // namespace zelk
