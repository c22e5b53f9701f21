// Reading the mapping file i_zelk_asyn.KWFront into the tables, and the field maps and
// answer field lists read on first use into the caches.
// Thread-safety: LoadMappingFile during start-up only. GetFieldList holds the cache lock
// while it looks up and while it inserts, not while it reads the file (two threads missing
// at once both build a list; the first insertion wins, each caller gets a complete list).
// GetAnswerFieldList holds its cache lock for the whole call. Both read the file through
// MappingCaches::file, whose lock comes after theirs and is held while the file is parsed.
#pragma once

#include <string>

#include "mapping/mapping_tables.h"

namespace zelk {

// Fills t from t.fileName, parsed into c.file; a missing file or section leaves its table
// empty. Never raises.
void LoadMappingFile(MappingTables& t, MappingCaches& c);

// "RequestFields_" / "AnswerFields_" + front function + "_" + counter function id. Returns
// the cached list, or reads the section; nullptr (nothing stored) when missing or empty.
// The list stays valid until the tables are freed.
const TFieldMapList* GetFieldList(const MappingTables& t, MappingCaches& c, int frontFuncNo,
                                  const std::string& counterFuncId, bool answer)
    EXCLUDES(c.fieldListLock);
// "AnswerFieldList_" + counter function id; the result, nullptr included, is remembered.
const TAnswerFieldList* GetAnswerFieldList(const MappingTables& t, MappingCaches& c,
                                           const std::string& counterFuncId)
    EXCLUDES(c.answerFieldListLock);

// The version text of the mapping file as GetFileVersionText tells it, from the parse the
// tables were read from.
std::string MappingFileVersion(const MappingTables& t, MappingCaches& c);

}  // namespace zelk
