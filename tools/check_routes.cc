// FunctionNo and AsynFunc: keys routing can look up, values it can use, and the field-map
// sections every route needs.
#include <map>

#include "common/inter_public.h"
#include "common/number_text.h"
#include "mapping/mapping_file.h"
#include "tools/check_context.h"

namespace zelk::kwcheck {

namespace {

constexpr size_t kMaxFuncNoItems = 11;
// One byte is left for the terminating zero. The messages below spell out 31 and 15, so they have
// to change together with the arrays.
constexpr size_t kNameWidth = sizeof(TFuncNoItem::Name) - 1;
constexpr size_t kDefaultWidth = sizeof(TFuncNoItem::Default) - 1;
const char kSelector[] = "<SP>";

// Routing builds its keys from the decimal number, so only that spelling is ever found.
bool FrontNumber(const std::string& text, int32_t& front) {
  // The round trip rejects spellings that parse but are not what std::to_string builds: "0716"
  // gives 716, which prints as "716" and so differs.
  return TryStrToInt(text, front) && std::to_string(front) == text;
}

// Compares the first four characters, so a field name may follow the tag, while "<SPEX>" is no
// match.
bool IsSelector(const std::string& name) { return name.compare(0, 4, kSelector) == 0; }

bool HasEntries(const CheckContext& c, const std::string& section) {
  const OutlineSection* s = c.outline.Find(section);
  return s && !s->entries.empty();
}

// Checks the value of one FunctionNo entry: items separated by "|", each a name that may have a
// default. onlyFirstItem is set for keys that are looked at as routes but hold no selector, where
// items 2 and later are of no use. An empty value ends the check; the other findings add up.
void CheckFuncNoValue(CheckContext& c, const OutlineEntry& e, bool onlyFirstItem) {
  const std::string value = MappingShortValue(e.value);
  if (value.size() < e.value.size())
    c.findings.Warning(e.line, "the text from the second \"=\" on is not read: " +
                                   Quote(e.value.substr(value.size())));
  const std::vector<FuncNoItemText> items = FuncNoItems(value);
  if (items.empty()) {
    c.findings.Warning(e.line, "the value is empty: the entry acts as if it were missing");
    return;
  }
  if (items.size() == kMaxFuncNoItems) {
    if (!GetSplitField(value, static_cast<int>(kMaxFuncNoItems), '|').empty())
      c.findings.Warning(e.line, "only 11 items are read: the 12th and later ones are not");
  } else {
    // The items end before the first empty one, at index items.size(), and the search starts
    // behind it. For "A||C" one item is read, i = 2 finds "C", and item 2 is reported as empty.
    for (int i = static_cast<int>(items.size()) + 1; i <= static_cast<int>(kMaxFuncNoItems); ++i) {
      if (GetSplitField(value, i, '|').empty()) continue;
      c.findings.Warning(e.line, "item " + std::to_string(items.size() + 1) +
                                     " is empty: the items after it are not read");
      break;
    }
  }
  if (onlyFirstItem && (items.size() > 1 || !items[0].def.empty()))
    c.findings.Warning(e.line,
                       "only the counter function of item 1 is used; the rest has no effect");
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    if (items[i].name.size() > kNameWidth)
      c.findings.Warning(e.line, "item " + n + " " + Quote(items[i].name) + " is " +
                                     std::to_string(items[i].name.size()) +
                                     " bytes: only the first 31 are kept");
    if (items[i].def.size() > kDefaultWidth)
      c.findings.Warning(e.line, "the default of item " + n + " " + Quote(items[i].def) + " is " +
                                     std::to_string(items[i].def.size()) +
                                     " bytes: only the first 15 are kept");
  }
}

// The FunctionNo entries of one front function N, sorted by the form of their key: "N", "N,<ELSE>"
// and "N," with something else. The pointers lead into the outline's entries, which must outlive
// this struct.
struct FrontEntries {
  const OutlineEntry* plain = nullptr;
  const OutlineEntry* fallback = nullptr;
  std::vector<const OutlineEntry*> combinations;
};

// Turns an entry into a route when its first item is a usable counter function. RequireSections
// reads c.routes and CheckAsynFunc reads c.routed, so an entry refused here is not asked for its
// sections and does not make its front function count as routed.
void AddRoute(CheckContext& c, int32_t front, const OutlineEntry& e) {
  const TFuncNoRec* rec = c.tables.lstFuncNo.Get(e.key);
  if (!rec) return;
  const std::string id = rec->Items[0].Name;
  if (Trim(id).empty()) return;  // reported with the value
  int32_t number = 0;
  if (!TryStrToInt(id, number)) {
    c.findings.Error(e.line, "the counter function " + Quote(id) +
                                 " is no whole number: every request of it fails");
    return;
  }
  if (number == 0) {
    c.findings.Error(e.line, "the counter function 0 is refused by the asynchronous path");
    return;
  }
  // The counter is kept as text, because section names are built from it: "0123" asks for sections
  // ending in _0123.
  c.routes.push_back(Route{front, id, e.line});
  c.routed.insert(front);
}

// Needs r.plain and its record to exist, which RouteFront has established by reading the <SP> tag
// from it. The number of items in the selector is the number of parts a combination key should
// have.
void CheckSelector(CheckContext& c, int32_t front, const FrontEntries& r) {
  const TFuncNoRec* rec = c.tables.lstFuncNo.Get(r.plain->key);
  const size_t parts = static_cast<size_t>(rec->LastIndex) + 1;
  for (size_t k = 0; k < parts; ++k) {
    std::string name = rec->Items[k].Name;
    if (IsSelector(name)) name.erase(0, 4);
    if (Trim(name).empty())
      c.findings.Warning(r.plain->line, "selector item " + std::to_string(k + 1) +
                                            " names no request field: its default is always used");
  }
  for (const OutlineEntry* e : r.combinations) {
    // For the key "300,A,B" the rest is "A,B", whose one comma makes n = 2. There is a comma to
    // find, since a key without one is filed as plain.
    const std::string rest = e->key.substr(e->key.find(',') + 1);
    size_t n = 1;
    for (char ch : rest) n += ch == ',';
    if (n != parts)
      c.findings.Warning(
          e->line, "the key has " + std::to_string(n) + (n == 1 ? " part" : " parts") +
                       " but the selector of line " + std::to_string(r.plain->line) + " builds " +
                       std::to_string(parts) + ": only a request value holding \",\" can match it");
    // Added even when the part counts differ: a request value holding "," can still reach it.
    AddRoute(c, front, *e);
  }
  if (r.fallback) AddRoute(c, front, *r.fallback);
  if (r.combinations.empty() && !r.fallback)
    c.findings.Error(r.plain->line, "the selector has no combination entries and no " +
                                        std::to_string(front) +
                                        ",<ELSE>: every request of it is refused");
}

// Decides which entries of a front function take effect. A selector hands over to combinations and
// fallback; a plain counter function takes every request and leaves the others unused; with no
// plain entry, or one whose first item is blank, the fallback alone can route.
void RouteFront(CheckContext& c, int32_t front, const FrontEntries& r) {
  const std::string number = std::to_string(front);
  const TFuncNoRec* plain = r.plain ? c.tables.lstFuncNo.Get(r.plain->key) : nullptr;
  const std::string id = plain ? plain->Items[0].Name : "";
  if (!Trim(id).empty() && IsSelector(id)) {
    CheckSelector(c, front, r);
    return;
  }
  if (!Trim(id).empty()) {
    AddRoute(c, front, *r.plain);
    for (const OutlineEntry* e : r.combinations)
      c.findings.Warning(e->line, "entry " + number + " of line " + std::to_string(r.plain->line) +
                                      " is no <SP> selector: combination keys are never looked up");
    if (r.fallback)
      c.findings.Warning(r.fallback->line, "never used: the entry " + number + " of line " +
                                               std::to_string(r.plain->line) +
                                               " routes every request");
    return;
  }
  for (const OutlineEntry* e : r.combinations)
    c.findings.Warning(e->line, "there is no <SP> selector entry " + number +
                                    ": combination keys are never looked up");
  if (r.fallback) AddRoute(c, front, *r.fallback);
}

// Records the sections the routes lead to and reports those that are missing or empty. Several
// entries can lead to one pair, and several front functions to one counter, so done keeps a pair
// or a list section from being reported again. It holds both kinds of text, such as "300_5" and
// "AnswerFieldList_5", which the prefix keeps apart.
void RequireSections(CheckContext& c) {
  std::set<std::string> done;
  for (const Route& r : c.routes) {
    const std::string pair = std::to_string(r.front) + "_" + r.counter;
    const std::string request = "RequestFields_" + pair;
    const std::string answer = "AnswerFields_" + pair;
    const std::string list = "AnswerFieldList_" + r.counter;
    // Done before the skip below, so that the sections of the login route count as reached too.
    c.reached.insert(UpperCase(request));
    c.reached.insert(UpperCase(answer));
    c.reached.insert(UpperCase(list));
    if (r.front == kCombinedFrontFunction) {
      c.reached.insert(UpperCase("RequestFields_716_" + std::string(kCombined716Second)));
      c.reached.insert(UpperCase("AnswerFieldList_" + std::string(kCombined716Second)));
    }
    if (r.front == kLoginFrontFunction || !done.insert(pair).second) continue;

    const std::string route = "route " + std::to_string(r.front) + " -> " + r.counter;
    if (!HasEntries(c, request))
      c.findings.Error(r.line, route + " needs section [" + request + "]: it is missing or empty");
    if (!HasEntries(c, answer)) {
      c.findings.Error(r.line, route + " needs section [" + answer +
                                   "]: it is missing or empty, so every answer is empty");
    } else if (!HasEntries(c, list) && done.insert(list).second) {
      // HasEntries was true for answer on the way into this branch, so Find cannot return nullptr
      // here.
      c.findings.Error(c.outline.Find(answer)->line,
                       "[" + answer + "] needs section [" + list +
                           "], through which the counter's answer is read: it is missing or empty");
    }
    if (r.front == kCombinedFrontFunction) {
      const std::string second = std::string("RequestFields_716_") + kCombined716Second;
      const std::string secondList = std::string("AnswerFieldList_") + kCombined716Second;
      if (!HasEntries(c, second))
        c.findings.Error(r.line, "716 also sends 631005 and needs section [" + second +
                                     "]: it is missing or empty");
      if (!HasEntries(c, secondList))
        c.findings.Error(r.line, "716 also sends 631005 and needs section [" + secondList +
                                     "]: it is missing or empty");
    }
  }
}

// Has to run after the routes are collected, as c.routed decides whether a key has a route.
void CheckAsynFunc(CheckContext& c) {
  const OutlineSection* s = c.outline.Find("AsynFunc");
  if (!s) {
    c.findings.Warning(0, "there is no [AsynFunc] section: the synchronous entry serves nothing");
    return;
  }
  std::map<std::string, uint32_t> seen;
  for (const OutlineEntry& e : s->entries) {
    if (!FirstOfItsKey(c, seen, e, UpperCase(e.key))) continue;
    int32_t front = 0;
    if (!FrontNumber(e.key, front)) {
      c.findings.Warning(e.line, "the key " + Quote(e.key) +
                                     " is no front function number: it is never looked up");
      continue;
    }
    // An empty value switches the key off, so a missing route is no error then.
    if (e.value.empty())
      c.findings.Warning(e.line,
                         "the value is empty: the synchronous entry does not serve " + e.key);
    else if (!c.routed.count(front))
      c.findings.Error(
          e.line, "[FunctionNo] has no route for " + e.key + ": the synchronous entry refuses it");
    if (front == kCombinedFrontFunction)
      c.findings.Warning(e.line,
                         "716 is the combined request of the asynchronous path; the synchronous "
                         "entry serves it as a plain function of one counter function");
  }
}

}  // namespace

// Groups the FunctionNo entries by front function first and judges them afterwards, because a
// selector, its combinations and its fallback may stand in any order in the file. RouteFront fills
// the routes that RequireSections and CheckAsynFunc then rely on, so these two come last. Without
// entries the function still goes on, and AsynFunc is checked all the same.
void CheckRoutes(CheckContext& c) {
  const OutlineSection* s = c.outline.Find("FunctionNo");
  if (!s || s->entries.empty())
    c.findings.Error(s ? s->line : 0,
                     "[FunctionNo] has no entries: routing refuses every front function");
  std::map<int32_t, FrontEntries> fronts;
  std::map<std::string, uint32_t> seen;
  if (s) {
    for (const OutlineEntry& e : s->entries) {
      if (!FirstOfItsKey(c, seen, e, e.key)) continue;
      const std::string head = GetSplitField(e.key, 0, ',');
      int32_t front = 0;
      if (!FrontNumber(head, front)) {
        CheckFuncNoValue(c, e, false);
        c.findings.Warning(e.line, "the key " + Quote(e.key) +
                                       " does not start with a front function number in "
                                       "decimal: routing never looks it up");
        continue;
      }
      FrontEntries& r = fronts[front];
      const bool plain = e.key.size() == head.size();
      // For "300,A" head is "300", and the rest starts behind the comma, at position 4.
      const std::string rest = plain ? "" : e.key.substr(head.size() + 1);
      if (plain) {
        r.plain = &e;
      } else if (rest == "<ELSE>") {
        r.fallback = &e;
      } else {
        if (UpperCase(rest) == "<ELSE>")
          c.findings.Warning(e.line, "<ELSE> is matched with exact case: " + Quote(e.key) +
                                         " is no fallback entry");
        r.combinations.push_back(&e);
      }
      // A selector has to be in a plain entry; for other keys the items after the first are
      // reported as having no effect.
      const TFuncNoRec* rec = c.tables.lstFuncNo.Get(e.key);
      const bool selector = plain && rec && IsSelector(rec->Items[0].Name);
      CheckFuncNoValue(c, e, !selector);
    }
  }
  for (const auto& [front, entries] : fronts) RouteFront(c, front, entries);
  RequireSections(c);
  CheckAsynFunc(c);
}

}  // namespace zelk::kwcheck
