// The mapping file's records and tables: routing entries, dictionaries, filters, selection
// rules, the functions the synchronous entry serves, and the lazily filled caches of field
// maps and counter answer field lists.
// Thread-safety: LoadMappingFile runs during start-up, before any request; afterwards the
// global tables are only read, without locks. GetFieldList and GetAnswerFieldList take the
// lock of their cache (see mapping_file.h), and File's lock after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ini_file_cache.h"
#include "common/name_value_list.h"
#include "common/order_list.h"

namespace zelk {

struct TFuncNoItem {
  char Name[32] = {};     // 31 characters
  char Default[16] = {};  // 15 characters
};

struct TFuncNoRec {
  uint16_t LastIndex = 0;
  TFuncNoItem Items[11];
};

// One entry of a RequestFields_ / AnswerFields_ section.
struct TFieldMapRec {
  char sFieldName[64] = {};
  int32_t iFieldCode = 0;
  char sType[8] = {};
  char sKWField[64] = {};
  char sDefaultValue[64] = {};
  char sDic[64] = {};
  char sNotNull[129] = {};
  char sComStr[64] = {};
};
using TFieldMapList = std::vector<TFieldMapRec>;

// An entry from its texts (rule, then its arguments), each cut to its field's width.
TFieldMapRec MakeFieldMapRec(const std::string& name, const std::string& rule,
                             const std::string& def = "", const std::string& dic = "",
                             const std::string& notNull = "", const std::string& list = "");

// One entry of an AnswerFieldList_ section.
struct TAnswerFieldRec {
  std::string sName;  // up to 128 characters each
  std::string sType;
  std::string sCode;
};
using TAnswerFieldList = std::vector<TAnswerFieldRec>;

// The process-wide tables; one instance, created at start-up, freed at shutdown.
struct MappingTables {
  std::string ExeFolder;  // ends with the path separator
  std::string FileName;   // ExeFolder + "i_zelk_asyn.KWFront"

  TStrOrderList<TFuncNoRec> lstFuncNo;
  TStrOrderList<std::string> lstDict2GT;
  TStrOrderList<std::string> lstDict2KW;
  NameValueList lstFilterRec;
  NameValueList lstSPRule;  // kept sorted
  NameValueList lstAsynFunc;

  // Caches: section name -> field map; counter function id -> answer field list, where a
  // remembered miss is stored as an entry without data (nullptr).
  TStrOrderList<TFieldMapList> lstFieldList;
  TStrOrderList<TAnswerFieldList> lstAnswerFieldList;

  // The mapping file as last parsed; cache misses read their sections from it, and it is
  // parsed again when the file has changed (see ini_file_cache.h).
  IniFileCache File;
};

// For the start-up log: the mapping file's path and, in parentheses, the entries each table
// read at start-up got, "未找到" for a missing file or "为空" when no table got any.
// Requires: no loading or request runs meanwhile (start-up).
std::string MappingFileSummary(const MappingTables& t);

// The tables of the loaded library; nullptr before start-up and after shutdown.
MappingTables* Mapping();
void SetMapping(MappingTables* tables);

}  // namespace zelk
