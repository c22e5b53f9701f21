// Reading the mapping file i_zelk_asyn.KWFront into the tables, and the field maps and
// answer field lists read on first use into the caches.
// Thread-safety: LoadMappingFile during start-up only. GetFieldList holds the cache lock
// while it looks up and while it inserts, not while it reads the file (two threads missing
// at once both build a list; the first insertion wins, each caller gets a complete list).
// GetAnswerFieldList holds its cache lock for the whole call. Both read the file through
// MappingCaches::file, whose lock comes after theirs and is held while the file is parsed.
#pragma once

#include <string>
#include <vector>

#include "mapping/field_map.h"
#include "mapping/mapping_tables.h"

namespace zelk {

class IniFile;
struct IniEntry;

// Fills t from t.fileName, parsed into c.file; a missing file or section leaves its table
// empty. Never raises.
void LoadMappingFile(MappingTables& t, MappingCaches& c);

// "RequestFields_" / "AnswerFields_" + front function + "_" + counter function id. Returns
// the cached map, or reads and compiles the section; nullptr (nothing stored) when missing or
// empty. The map stays valid until the caches are freed.
const FieldMap* GetFieldMap(const MappingTables& t, MappingCaches& c, int frontFuncNo,
                            const std::string& counterFuncId, bool answer)
    EXCLUDES(c.fieldListLock);
// The entries of that map.
const TFieldMapList* GetFieldList(const MappingTables& t, MappingCaches& c, int frontFuncNo,
                                  const std::string& counterFuncId, bool answer)
    EXCLUDES(c.fieldListLock);
// "AnswerFieldList_" + counter function id; the result, nullptr included, is remembered.
const TAnswerFieldList* GetAnswerFieldList(const MappingTables& t, MappingCaches& c,
                                           const std::string& counterFuncId)
    EXCLUDES(c.answerFieldListLock);

// The parse step of the loader, shared with the mapping file checker so that both read an
// entry alike. LoadMappingTables is LoadMappingFile on a file already parsed.
void LoadMappingTables(MappingTables& t, const IniFile& ini);

// The value of an entry up to its own first "=": how FunctionNo, Dict2GT, Dict2KW and the
// AnswerFieldList_ sections read their values.
std::string MappingShortValue(const std::string& value);

// The items of a FunctionNo value as TFuncNoRec takes them: at most 11, up to the first
// empty one, each split at "^", untrimmed and not yet cut to width.
struct FuncNoItemText {
  std::string name;
  std::string def;
};
std::vector<FuncNoItemText> FuncNoItems(const std::string& shortValue);

// A field-map entry's texts, trimmed and not yet cut to the widths of TFieldMapRec;
// FieldMapRecOf cuts them as GetFieldList stores them.
struct FieldMapTexts {
  std::string name, code, type;               // the key: K0|K1|K2
  std::string rule, def, dic, notNull, list;  // the value: V0|V1|V2|V3|V4
};
FieldMapTexts FieldMapEntryTexts(const std::string& key, const std::string& value);
TFieldMapRec FieldMapRecOf(const FieldMapTexts& texts);

// Dictionary values and AnswerFieldList_ items are cut to these widths.
constexpr int kDictValueWidth = 63;
constexpr size_t kAnswerFieldWidth = 128;
// An AnswerFieldList_ entry's name, type and code, trimmed and not yet cut.
TAnswerFieldRec AnswerFieldEntryTexts(const IniEntry& e);

// The version text of the mapping file as GetFileVersionText tells it, from the parse the
// tables were read from.
std::string MappingFileVersion(const MappingTables& t, MappingCaches& c);

}  // namespace zelk
