#include "mapping/dictionary.h"

#include <exception>

#include "common/error.h"
#include "common/inter_public.h"
#include "log/write_log.h"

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
  std::string r = Lookup(d, dic + "," + value);
  if (r.empty()) {
    try {
      const std::string f = Lookup(d, dic + ",FieldValue");
      if (!f.empty()) r = request.Section(0).FindField(f).AsString();
    } catch (const std::exception& e) {
      WriteLog(std::string("DictConvert2Gt 异常:") + e.what());
      return std::string();
    }
  }
  if (r.empty()) {
    try {
      const std::string a = Lookup(d, dic + ",AddDicField");
      if (!a.empty()) {
        const std::string x = request.Section(0).FindField(a).AsString();
        r = Lookup(d, dic + "," + value + "," + x);
      }
    } catch (const std::exception& e) {
      WriteLog(std::string("DictConvert2Gt,AddDicField异常:") + e.what());
      r.clear();
    }
  }
  if (r.empty()) {
    r = Lookup(d, dic + ",default");
    if (r.empty()) throw Error("未经转化的数据字典:" + dic + "," + value);
  }
  if (r == "NULL" || r == "NIL") return std::string();
  return r;
}

std::string DictConvert2KW(const MappingTables& t, TUnpack& answer, const std::string& dic,
                           const std::string& value, TUnpack* request) {
  const TStrOrderList<std::string>& d = t.lstDict2KW;
  ListGuard<const TStrOrderList<std::string>> g(d);
  std::string r = Lookup(d, dic + "," + value);
  if (r.empty()) {
    const std::string f = Lookup(d, dic + ",FieldValue");
    if (!f.empty()) {
      try {
        r = answer.Section(0).FieldByName(f).AsString();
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
        WriteLog("DictConvert2KW,AddDicField:" + dic + "," + value + "," + x + "=" + r);
      } catch (const std::exception& e) {
        WriteLog(std::string("DictConvert2KW,AddDicField异常:") + e.what());
        r.clear();
      }
    }
  }
  if (r.empty()) r = Lookup(d, dic + ",default");
  return r;
}

}  // namespace zelk
