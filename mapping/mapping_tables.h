// The mapping file's records and tables: routing entries, dictionaries, filters, selection
// rules and the functions the synchronous entry serves (MappingTables), and what is filled
// on first use: the field maps, the counter answer field lists and the parsed file
// (MappingCaches).
// Thread-safety: LoadMappingFile fills the tables during start-up, before any request;
// afterwards they are only read, without locks, and handed around as const. The caches are
// what request threads change: each under its own lock (see mapping_file.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ini_file_cache.h"
#include "common/name_value_list.h"
#include "common/order_list.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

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

// The process-wide tables, frozen once loaded; one instance, created at start-up, freed at
// shutdown.
struct MappingTables {
  std::string exeFolder;  // ends with the path separator
  std::string fileName;   // exeFolder + "i_zelk_asyn.KWFront"

  TStrOrderList<TFuncNoRec> lstFuncNo;
  TStrOrderList<std::string> lstDict2GT;
  // Its lock is held for one answer-side conversion, so those run one at a time.
  TStrOrderList<std::string> lstDict2KW;
  NameValueList lstFilterRec;
  NameValueList lstSPRule;  // kept sorted
  NameValueList lstAsynFunc;
};

// The field maps and answer field lists, read from the mapping file on first use and kept
// until shutdown; one instance beside the tables.
class FieldMap;  // mapping/field_map.h

struct MappingCaches {
  MappingCaches();
  ~MappingCaches();
  MappingCaches(const MappingCaches&) = delete;
  MappingCaches& operator=(const MappingCaches&) = delete;

  // Section name -> field map, compiled when it was read.
  platform::Mutex fieldListLock;
  TStrOrderList<FieldMap> lstFieldList GUARDED_BY(fieldListLock);
  // Counter function id -> answer field list; a remembered miss is an entry without data.
  platform::Mutex answerFieldListLock;
  TStrOrderList<TAnswerFieldList> lstAnswerFieldList GUARDED_BY(answerFieldListLock);
  // The mapping file as last parsed: start-up and the misses above read their sections from
  // it, and it is parsed again when the file has changed. Its own lock is taken after
  // answerFieldListLock, never before.
  IniFileCache file;
};

// For the start-up log: the mapping file's path and, in parentheses, the entries each table
// read at start-up got, "未找到" for a missing file or "为空" when no table got any. Any
// thread may ask once LoadMappingFile has run: the tables do not change after it.
std::string MappingFileSummary(const MappingTables& t);

// The tables of the loaded library; nullptr before start-up and after shutdown.
const MappingTables* Mapping();
void SetMapping(const MappingTables* tables);

}  // namespace zelk
