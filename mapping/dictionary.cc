/*
 * Translates a code value by looking up flat text keys of the form dictionary,value in one of two
 * tables. While the result is still empty, each conversion tries the same fallbacks in order: the
 * column named by FieldValue supplies the result itself, the column named by AddDicField extends
 * the key, and default comes last. Empty text means "not translated yet", so an entry with an
 * empty value falls through like an absent one. The directions differ at the end: the request side
 * raises when nothing fits and turns NULL or NIL into empty text, while the answer side returns
 * what it has.
 */
#include "mapping/dictionary.h"

#include <exception>
#include <string_view>

#include "common/error.h"
#include "common/inter_public.h"
#include "log/write_log.h"
#include "mapping/mapping_trace.h"

namespace zelk {

namespace {

std::string Lookup(const TStrOrderList<std::string>& dict, const std::string& key) {
  const std::string* v = dict.Get(key);
  return v ? *v : std::string();
}

}  // namespace

std::string DictConvert2Gt(const MappingTables& t, TUnpack& request, const std::string& dic,
                           const std::string& value) {
  const TStrOrderList<std::string>& d = t.lstDict2GT;
  const bool tracing = Tracing();
  std::string how;  // for the trace: which entry translated the value
  std::string r = Lookup(d, dic + "," + value);
  if (tracing && !r.empty()) how = dic + "," + value;
  if (r.empty()) {
    try {
      const std::string f = Lookup(d, dic + ",FieldValue");
      if (!f.empty()) r = request.Section(0).FindField(f).AsString();
      if (tracing && !r.empty()) how = "FieldValue " + f;
    } catch (const std::exception& e) {
      // A failed read ends the conversion here: AddDicField and default are not tried, and the
      // caller gets the same empty text as for a NULL entry.
      WriteLog(std::string("DictConvert2Gt 异常:") + e.what());
      if (tracing) TraceDictionary("Dict2GT", dic, value, "", "FieldValue (failed)");
      return std::string();
    }
  }
  if (r.empty()) {
    try {
      const std::string a = Lookup(d, dic + ",AddDicField");
      if (!a.empty()) {
        const std::string x = request.Section(0).FindField(a).AsString();
        // The column's text enters the key untrimmed, unlike in DictConvert2KW. Value 5 of bs with
        // 1 in the column looks up "bs,5,1".
        r = Lookup(d, dic + "," + value + "," + x);
        if (tracing && !r.empty()) how = "AddDicField " + a + ": " + dic + "," + value + "," + x;
      }
    } catch (const std::exception& e) {
      WriteLog(std::string("DictConvert2Gt,AddDicField异常:") + e.what());
      r.clear();
    }
  }
  if (r.empty()) {
    r = Lookup(d, dic + ",default");
    if (r.empty()) {
      if (tracing) TraceDictionary("Dict2GT", dic, value, "", "");
      throw Error("未经转化的数据字典:" + dic + "," + value);
    }
    if (tracing) how = dic + ",default";
  }
  // By views: a compare with a text literal is a call per literal, at every field.
  if (std::string_view(r) == "NULL" || std::string_view(r) == "NIL") {
    // The text may come from whichever step succeeded, a request column included.
    if (tracing) TraceDictionary("Dict2GT", dic, value, "", how + " (" + r + ")");
    return std::string();
  }
  if (tracing) TraceDictionary("Dict2GT", dic, value, r, how);
  return r;
}

std::string DictConvert2KW(const MappingTables& t, TUnpack& answer, const std::string& dic,
                           const std::string& value, TUnpack* request) {
  const TStrOrderList<std::string>& d = t.lstDict2KW;
  ListGuard<const TStrOrderList<std::string>> g(d);
  const bool tracing = Tracing();
  std::string how;  // for the trace: which entry translated the value
  std::string r = Lookup(d, dic + "," + value);
  if (tracing && !r.empty()) how = dic + "," + value;
  if (r.empty()) {
    const std::string f = Lookup(d, dic + ",FieldValue");
    if (!f.empty()) {
      try {
        // FieldByName raises on an absent column; the catch logs that and clears r, so the
        // conversion goes on to AddDicField.
        r = answer.Section(0).FieldByName(f).AsString();
        if (tracing && !r.empty()) how = "FieldValue " + f;
      } catch (const std::exception& e) {
        WriteLog(std::string("DictConvert2KW:") + e.what());
        r.clear();
      }
    }
  }
  if (r.empty()) {
    const std::string a = Lookup(d, dic + ",AddDicField");
    if (!a.empty()) {
      try {
        std::string x;
        // The entry may carry a source before "#": 2 reads the front request, any other source the
        // answer row. Without a request x stays empty and the key ends in a comma.
        if (a.find('#') != std::string::npos) {
          const std::string source = GetSplitFieldTrim(a, 0, '#');
          const std::string name = GetSplitFieldTrim(a, 1, '#');
          if (source == "2") {
            if (request) x = Trim(request->Section(0).FieldByName(name).AsString());
          } else {
            x = Trim(answer.Section(0).FieldByName(name).AsString());
          }
        } else {
          x = Trim(answer.Section(0).FieldByName(a).AsString());
        }
        r = Lookup(d, dic + "," + value + "," + x);
        if (tracing && !r.empty()) how = "AddDicField " + a + ": " + dic + "," + value + "," + x;
        // Written even when the extended key has no entry; the text then ends in "=".
        WriteLog("DictConvert2KW,AddDicField:" + dic + "," + value + "," + x + "=" + r);
      } catch (const std::exception& e) {
        WriteLog(std::string("DictConvert2KW,AddDicField异常:") + e.what());
        r.clear();
      }
    }
  }
  if (r.empty()) {
    r = Lookup(d, dic + ",default");
    if (tracing && !r.empty()) how = dic + ",default";
  }
  if (tracing) TraceDictionary("Dict2KW", dic, value, r, how);
  return r;
}

}  // namespace zelk
