/*
 * Reads the mapping file in two stages. At start-up LoadMappingFile fills the function, dictionary
 * and name-value tables; later GetFieldMap and GetAnswerFieldList each read a section when it is
 * first asked for and keep the result in the caches. Both stages get their parse from
 * MappingCaches::file and split entry texts with the same small helpers. The two caches treat a
 * missing section differently: the field maps look again on the next call, the answer field lists
 * remember the miss.
 */
#include "mapping/mapping_file.h"

#include <charconv>
#include <memory>
#include <utility>
#include <vector>

#include "common/ini_file.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "log/write_log.h"
#include "platform/platform.h"

namespace zelk {

namespace {

// LoadFunctionNo indexes rec->Items by the same count, so TFuncNoRec must have room for at least
// this many items.
constexpr int kFuncNoItems = 11;

std::string MappingPath(const MappingTables& t) {
  // The folder is joined as it stands, so exeFolder must end with a path separator.
  return t.fileName.empty() ? t.exeFolder + "i_zelk_asyn.KWFront" : t.fileName;
}

std::string Cut(const std::string& s, int width) {
  // One byte more than the width, for the terminating zero.
  std::vector<char> buf(static_cast<size_t>(width) + 1);
  StrToCharBuf(buf.data(), width, s);
  return std::string(buf.data());
}

void LoadFunctionNo(MappingTables& t, const IniFile& ini) {
  for (const IniEntry& e : ini.ReadSection("FunctionNo")) {
    // "a^1|b^2" gives items a/1 and b/2 and LastIndex 1. An empty value gives no items, yet the
    // record is still added, with LastIndex as TFuncNoRec starts it.
    auto rec = std::make_unique<TFuncNoRec>();
    const std::vector<FuncNoItemText> items = FuncNoItems(MappingShortValue(e.value));
    for (size_t i = 0; i < items.size(); ++i) {
      StrToCharBuf(rec->Items[i].Name, sizeof rec->Items[i].Name - 1, items[i].name);
      StrToCharBuf(rec->Items[i].Default, sizeof rec->Items[i].Default - 1, items[i].def);
      rec->LastIndex = static_cast<uint16_t>(i);
    }
    // Carried out of the block so that the list's lock is released before the log is written.
    bool added;
    {
      ListGuard<TStrOrderList<TFuncNoRec>> g(t.lstFuncNo);
      added = t.lstFuncNo.Add(e.key, rec);
    }
    if (!added) WriteLog(" 插入lstFuncNo失败：" + e.key);
  }
}

void LoadDictionary(TStrOrderList<std::string>& dict, const IniFile& ini, const char* section) {
  ListGuard<TStrOrderList<std::string>> g(dict);
  for (const IniEntry& e : ini.ReadSection(section)) {
    auto value = std::make_unique<std::string>(Cut(MappingShortValue(e.value), kDictValueWidth));
    dict.Add(e.key, value);  // a repeated key keeps its first value
  }
}

void LoadNameValues(NameValueList& list, const IniFile& ini, const char* section) {
  // The whole value is kept, unlike in the dictionaries: "FID_BETA|=|0|" would otherwise end at
  // its own "=".
  for (const IniEntry& e : ini.ReadSection(section)) list.Add(e.key + "=" + e.value);
}

std::string CutAnswerField(const std::string& s) { return s.substr(0, kAnswerFieldWidth); }

}  // namespace

// "SZ=ignored" gives "SZ"; a value without "=" comes back whole.
std::string MappingShortValue(const std::string& value) { return GetSplitField(value, 0, '='); }

std::vector<FuncNoItemText> FuncNoItems(const std::string& shortValue) {
  std::vector<FuncNoItemText> items;
  for (int i = 0; i < kFuncNoItems; ++i) {
    const std::string item = GetSplitField(shortValue, i, '|');
    // Ends the scan at a gap as well as at the end of the text: "a^1||b^2" yields a/1 alone. An
    // item such as "^1" is not empty and is kept with an empty name.
    if (item.empty()) break;
    items.push_back({GetSplitField(item, 0, '^'), GetSplitField(item, 1, '^')});
  }
  return items;
}

// Key "FID_A|1|3" with value "a||||" gives name FID_A, code 1, type 3 and rule a, the rest empty.
// Value items after the fifth are ignored.
FieldMapTexts FieldMapEntryTexts(const std::string& key, const std::string& value) {
  FieldMapTexts x;
  x.name = GetSplitFieldTrim(key, 0, '|');
  x.code = GetSplitFieldTrim(key, 1, '|');
  x.type = GetSplitFieldTrim(key, 2, '|');
  x.rule = GetSplitFieldTrim(value, 0, '|');
  x.def = GetSplitFieldTrim(value, 1, '|');
  x.dic = GetSplitFieldTrim(value, 2, '|');
  x.notNull = GetSplitFieldTrim(value, 3, '|');
  x.list = GetSplitFieldTrim(value, 4, '|');
  return x;
}

TFieldMapRec FieldMapRecOf(const FieldMapTexts& x) {
  TFieldMapRec r = MakeFieldMapRec(x.name, x.rule, x.def, x.dic, x.notNull, x.list);
  // A code that is no number, or does not fit 32 bits, becomes 0 and the entry is kept.
  r.iFieldCode = StrToIntDef(x.code, 0);
  StrToCharBuf(r.sType, sizeof r.sType - 1, x.type);
  return r;
}

TAnswerFieldRec AnswerFieldEntryTexts(const IniEntry& e) {
  // Shortened before the split at "|", so an "=" drops all later items too: "3|1=x|y" gives type 3
  // and code 1.
  const std::string value = MappingShortValue(e.value);
  return {Trim(e.key), GetSplitFieldTrim(value, 0, '|'), GetSplitFieldTrim(value, 1, '|')};
}

void LoadMappingTables(MappingTables& t, const IniFile& ini) {
  LoadFunctionNo(t, ini);
  LoadDictionary(t.lstDict2GT, ini, "Dict2GT");
  LoadDictionary(t.lstDict2KW, ini, "Dict2KW");
  LoadNameValues(t.lstFilterRec, ini, "FilterRec");
  LoadNameValues(t.lstSPRule, ini, "SPRule");
  t.lstSPRule.Sort();
  LoadNameValues(t.lstAsynFunc, ini, "AsynFunc");
}

void LoadMappingFile(MappingTables& t, MappingCaches& c) {
  try {
    // Shared ownership keeps this parse alive while the tables are filled, even if the cache
    // replaces its own.
    const std::shared_ptr<const IniFile> parsed = c.file.Get(MappingPath(t));
    LoadMappingTables(t, *parsed);
  } catch (const std::exception& e) {
    // Start-up goes on with whatever was read; routing then refuses what is missing.
    WriteLog(std::string("LoadMappingFile:") + e.what());
  }
}

const FieldMap* GetFieldMap(const MappingTables& t, MappingCaches& c, int frontFuncNo,
                            const std::string& counterFuncId, bool answer) {
  // The name is built in place: this runs twice for every request.
  char number[16];
  // A 32-bit int takes at most 11 characters with its sign, so the buffer suffices and no error is
  // checked. to_chars writes no terminating zero, hence the explicit length below.
  const auto end = std::to_chars(number, number + sizeof number, frontFuncNo).ptr;
  std::string section = answer ? "AnswerFields_" : "RequestFields_";
  section.append(number, static_cast<size_t>(end - number)).append("_").append(counterFuncId);
  {
    platform::MutexLock g(&c.fieldListLock);
    // The pointer is used after the lock is released, which works because a stored map is neither
    // changed nor replaced here.
    if (const FieldMap* cached = c.lstFieldList.Get(section)) return cached;
  }
  // The file is read without the lock: a slow disk must not hold up requests of other
  // functions whose maps are cached already. Edits made since start-up are seen; an
  // unchanged file is not parsed again.
  const std::vector<IniEntry> entries = c.file.Get(MappingPath(t))->ReadSection(section);
  if (entries.empty()) return nullptr;
  TFieldMapList list;
  list.reserve(entries.size());
  for (const IniEntry& e : entries)
    list.push_back(FieldMapRecOf(FieldMapEntryTexts(e.key, e.value)));
  auto map = std::make_unique<FieldMap>(std::move(list), answer, &t, frontFuncNo);

  platform::MutexLock g(&c.fieldListLock);
  // Taken before Add, which takes the map over when it succeeds.
  const FieldMap* mine = map.get();
  if (c.lstFieldList.Add(section, map)) return mine;
  // Another thread stored the same section first; its map is equal and lives as long.
  return c.lstFieldList.Get(section);
}

const TFieldMapList* GetFieldList(const MappingTables& t, MappingCaches& c, int frontFuncNo,
                                  const std::string& counterFuncId, bool answer) {
  const FieldMap* map = GetFieldMap(t, c, frontFuncNo, counterFuncId, answer);
  // Points into the cached map, so it stays valid just as long.
  return map ? &map->Entries() : nullptr;
}

std::string MappingFileVersion(const MappingTables& t, MappingCaches& c) {
  const std::string path = MappingPath(t);
  const std::shared_ptr<const IniFile> ini = c.file.Get(path);
  // Existence is asked separately because the cache hands out an empty parse for a missing file.
  return platform::FileExists(path) ? IniVersionText(*ini) : "无文件";
}

const TAnswerFieldList* GetAnswerFieldList(const MappingTables& t, MappingCaches& c,
                                           const std::string& counterFuncId) {
  platform::MutexLock g(&c.answerFieldListLock);
  // Find comes first because Get alone cannot tell a remembered miss, stored as a null list, from
  // an id not yet looked up.
  if (c.lstAnswerFieldList.Find(counterFuncId)) return c.lstAnswerFieldList.Get(counterFuncId);

  std::unique_ptr<TAnswerFieldList> list;
  const std::vector<IniEntry> entries =
      c.file.Get(MappingPath(t))->ReadSection("AnswerFieldList_" + counterFuncId);
  if (!entries.empty()) {
    list = std::make_unique<TAnswerFieldList>();
    list->reserve(entries.size());
    for (const IniEntry& e : entries) {
      const TAnswerFieldRec x = AnswerFieldEntryTexts(e);
      list->push_back({CutAnswerField(x.sName), CutAnswerField(x.sType), CutAnswerField(x.sCode)});
    }
  }
  // Taken before the list is handed to Add; it is null when the section had no entries.
  const TAnswerFieldList* result = list.get();
  c.lstAnswerFieldList.Add(counterFuncId, list);  // an empty list remembers the miss
  return result;
}

}  // namespace zelk
