// The examples of docs/mapping-language.md, run: every ```ini block of the page is either an
// example the library's own routing and rule evaluation must answer as the page says, or a
// whole mapping file kwfront-check must report exactly as the page shows. An ini block of
// neither kind fails the test, so no example can drift from the code unchecked.
//
// An example block is a piece of a mapping file (the directives below are comments to the
// ini reader). Its subject is its one RequestFields_ or AnswerFields_ section, else routing
// through its FunctionNo. Directives, in order, make its cases:
//   ; request: name=value|name=value   the front request (one row); replaces the last one
//   ; answer: name=value|...           one counter answer row (answer subjects), appended
//   ; function: 302                    the front function to route (routing subjects)
//   ; expect: text                     what the subject gives: routing the counter function
//                                      id; request fields "FID_A=v|FID_B=w" in entry order;
//                                      answers one expect line per front answer row, or
//                                      "(no rows)"; "{yyyymmdd}" stands for today so written
//   ; fails: text                      the error the subject raises
// A case ends at the first directive after its expect lines; the answer rows then start
// anew and the request stays.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/error.h"
#include "common/ini_file.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_tables.h"
#include "mapping/request_rules.h"
#include "mapping/routing.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/text_codec.h"
#include "tools/check_findings.h"
#include "tools/mapping_check.h"

namespace zelk {
namespace {

struct Block {
  int line = 0;      // of the opening fence in the page
  std::string info;  // what follows the fence: "ini example"
  std::string text;  // UTF-8, as on the page
};

std::vector<Block> ReadBlocks(const std::string& page) {
  std::vector<Block> blocks;
  std::istringstream in(page);
  std::string line;
  int number = 0;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back(Block{number, Trim(line.substr(3)), ""});
        open = &blocks.back();
      }
      continue;
    }
    if (open) open->text += line + "\n";
  }
  return blocks;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// "a=1|b=2" as GBK name, value pairs.
Fields ParseFields(const std::string& text) {
  Fields fields;
  for (int i = 0;; ++i) {
    const std::string item = GetSplitField(text, i, '|');
    if (item.empty()) break;
    const size_t eq = item.find('=');
    fields.emplace_back(Trim(item.substr(0, eq)),
                        eq == std::string::npos ? "" : item.substr(eq + 1));
  }
  return fields;
}

std::string PackOf(const Fields& names, const std::vector<Fields>& rows) {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  // A pack has at least one column; an unrelated one stands in for "no fields".
  const Fields cols = names.empty() ? Fields{{"_none", ""}} : names;
  s.BeginData(static_cast<int32_t>(cols.size()), static_cast<int32_t>(rows.size()));
  for (const auto& c : cols) s.AddName(c.first);
  for (const Fields& r : rows)
    for (size_t i = 0; i < cols.size(); ++i) s.AddValue(i < r.size() ? r[i].second : "");
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

// "{yyyymmdd}" in an expected text: today, so formatted.
std::string WithToday(std::string text) {
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
    const size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    const std::string now = FormatDateTime(text.substr(open + 1, close - open - 1), Now());
    text.replace(open, close - open + 1, now);
    open += now.size();
  }
  return text;
}

class Example {
 public:
  explicit Example(const Block& b) : block_(b), gbk_(platform::Utf8ToGbk(b.text)) {
    const IniFile ini = IniFile::FromText(gbk_);
    LoadMappingTables(tables_, ini);
    for (const std::string& name : ini.SectionNames()) {
      const bool request = name.rfind("RequestFields_", 0) == 0;
      const bool answer = name.rfind("AnswerFields_", 0) == 0;
      if (!request && !answer) continue;
      EXPECT_TRUE(subject_.empty()) << Where() << "two field-map sections";
      subject_ = name;
      answer_ = answer;
      front_ = StrToIntDef(GetSplitField(name, 1, '_'), 0);
      for (const IniEntry& e : ini.ReadSection(name))
        map_.push_back(FieldMapRecOf(FieldMapEntryTexts(e.key, e.value)));
    }
  }

  void Run() {
    std::istringstream in(gbk_);
    std::string line;
    int offset = 0;
    bool expecting = false;
    while (std::getline(in, line)) {
      ++offset;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("; ", 0) != 0) continue;
      const std::string directive = GetSplitField(line.substr(2), 0, ':');
      const std::string rest = Trim(line.substr(std::min(line.size(), directive.size() + 3)));
      const bool expect = directive == "expect" || directive == "fails";
      if (!expect && directive != "request" && directive != "answer" && directive != "function")
        continue;
      if (expecting && !expect) Evaluate();
      expecting = expect;
      caseLine_ = block_.line + offset;
      if (directive == "request") request_ = ParseFields(rest);
      if (directive == "answer") rows_.push_back(ParseFields(rest));
      if (directive == "function") routed_ = StrToIntDef(rest, 0);
      if (directive == "expect") expected_.push_back(WithToday(rest));
      if (directive == "fails") failure_ = rest;
    }
    if (expecting) Evaluate();
    EXPECT_GT(cases_, 0) << Where() << "an example without an expect or fails line";
  }

 private:
  std::string Where() const {
    return "docs/mapping-language.md:" + std::to_string(caseLine_ ? caseLine_ : block_.line) + ": ";
  }

  void Evaluate() {
    ++cases_;
    std::vector<std::string> got;
    std::string raised = "(no error)";
    try {
      got = Outcome();
    } catch (const Error& e) {
      raised = e.what();
    }
    if (!failure_.empty()) {
      EXPECT_EQ(platform::GbkToUtf8(raised), platform::GbkToUtf8(failure_)) << Where();
    } else {
      EXPECT_EQ(platform::GbkToUtf8(raised), "(no error)") << Where();
      std::string want, have;
      for (const std::string& e : expected_) want += platform::GbkToUtf8(e) + "\n";
      for (const std::string& g : got) have += platform::GbkToUtf8(g) + "\n";
      EXPECT_EQ(have, want) << Where();
    }
    rows_.clear();
    expected_.clear();
    failure_.clear();
  }

  std::vector<std::string> Outcome() {
    const std::string requestPack = PackOf(request_, {request_});
    TUnpack request(true);
    request.Section(0).CaseSensitive = false;  // as UniEntry reads its request
    request.Open(requestPack.data(), static_cast<int32_t>(requestPack.size()));
    if (subject_.empty()) return {GetFuncID(tables_, request, routed_)};
    if (!answer_) {
      std::string values;
      for (const TFieldMapRec& r : map_) {
        values += std::string(values.empty() ? "" : "|") + r.sFieldName + "=" +
                  GetFiledByConfig(tables_, request, r.sKWField, r.sDefaultValue, r.sDic,
                                   r.sNotNull, r.sComStr);
      }
      return {values};
    }
    const std::string answerPack = PackOf(rows_.empty() ? Fields{} : rows_[0], rows_);
    TUnpack answer(true);
    answer.Open(answerPack.data(), static_cast<int32_t>(answerPack.size()));
    TPack out(true);
    DealAnswerPack(tables_, request, answer, out, map_, front_);
    TUnpack front(true);
    front.Open(static_cast<const char*>(out.Buffer()), out.Position());
    TUnpackSection& s = front.Section(0);
    std::vector<std::string> lines;
    for (int32_t at = s.Cols(); at + s.Cols() <= s.FieldCount(); at += s.Cols()) {
      std::string row;
      for (int32_t c = 0; c < s.Cols(); ++c)
        row += std::string(c ? "|" : "") + s.Name(c).AsString() + "=" + s.Name(at + c).AsString();
      lines.push_back(row);
    }
    if (lines.empty()) lines.push_back("(no rows)");
    return lines;
  }

  const Block& block_;
  std::string gbk_;
  MappingTables tables_;
  std::string subject_;
  bool answer_ = false;
  int front_ = 0;
  TFieldMapList map_;

  Fields request_;
  std::vector<Fields> rows_;
  int routed_ = 0;
  std::vector<std::string> expected_;
  std::string failure_;
  int caseLine_ = 0;
  int cases_ = 0;
};

std::string Page() {
  std::ifstream in(ZELK_DOCS_FOLDER "mapping-language.md", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MappingLanguagePage, EveryExampleGivesWhatThePageSays) {
  const std::vector<Block> blocks = ReadBlocks(Page());
  ASSERT_GT(blocks.size(), 10u) << "the page was not found or has no examples";
  int examples = 0, checked = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    if (b.info == "ini example") {
      Example(b).Run();
      ++examples;
    } else if (b.info == "ini checked") {
      // The findings kwfront-check prints, in the text block right after, or none.
      const bool shown = i + 1 < blocks.size() && blocks[i + 1].info == "text findings";
      const std::string want = shown ? blocks[i + 1].text : "";
      const kwcheck::Findings f = kwcheck::CheckMappingText(platform::Utf8ToGbk(b.text));
      EXPECT_EQ(kwcheck::FindingsText("i_zelk_asyn.KWFront", f), want)
          << "docs/mapping-language.md:" << b.line;
      ++checked;
    } else {
      EXPECT_NE(b.info.rfind("ini", 0), 0u)
          << "docs/mapping-language.md:" << b.line << ": an ini block that is not checked";
    }
  }
  EXPECT_GT(examples, 0);
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace zelk
