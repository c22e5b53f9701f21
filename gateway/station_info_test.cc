/*
 * Checks the station text for each kind of StationType and the template expansion on its own.
 * Request wraps a one-row request with case-insensitive columns, and Station makes settings that
 * differ from the defaults only in type and template. The tests feed both to BuildStationInfo, or
 * call ExpandStationTemplate directly where the limit matters.
 */
#include "gateway/station_info.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/request_pack.h"

namespace zelk {
namespace {

using testkit::Fields;

// A one-row request whose first section finds columns without regard to case, as the
// request reader of UniEntry does.
class Request {
 public:
  explicit Request(const Fields& fields) : request_(fields) {
    request_->Section(0).CaseSensitive = false;
  }
  TUnpack& reader() { return *request_; }

 private:
  testkit::OneRowRequest request_;
};

Settings Station(const std::string& type, const std::string& tmpl = "[%IP%]_[%MAC%]_[%HD%]") {
  Settings s;
  s.StationType = type;
  s.sSetMac = tmpl;
  return s;
}

const Fields kTerminal = {{"vc_entrust_ip", "10.0.0.5"},
                          {"vc_entrust_station", "00-1A-2B-3C-4D-5E"},
                          {"vc_entrust_dkid", "WD123"}};

TEST(StationInfo, FormsChosenByStationType) {
  Request r(kTerminal);
  EXPECT_EQ(BuildStationInfo(Station("1"), r.reader()), "IP:10.0.0.5,MAC:00-1A-2B-3C-4D-5E");
  EXPECT_EQ(BuildStationInfo(Station("2"), r.reader()), "[10.0.0.5]_[00-1A-2B-3C-4D-5E]_[WD123]");
  // "0" and "3" are numbers below 20 without a form, and "abc" does not parse; all three end in
  // the empty text.
  for (const char* type : {"0", "3", "abc"})
    EXPECT_EQ(BuildStationInfo(Station(type), r.reader()), "") << type;
}

TEST(StationInfo, SimpleFormIsEmptyWithoutTheMacField) {
  Request r(Fields{{"vc_entrust_ip", "10.0.0.5"}});
  EXPECT_EQ(BuildStationInfo(Station("1"), r.reader()), "");
}

// The flag is switched on the same request between two calls, so the second result shows that
// columns are looked up anew in each call.
TEST(StationInfo, ColumnNamesFollowTheReadersCaseRule) {
  Request r(Fields{{"VC_Entrust_IP", "10.0.0.5"}, {"vc_entrust_STATION", "AA"}});
  EXPECT_EQ(BuildStationInfo(Station("1"), r.reader()), "IP:10.0.0.5,MAC:AA");
  r.reader().Section(0).CaseSensitive = true;
  EXPECT_EQ(BuildStationInfo(Station("1"), r.reader()), "");
}

TEST(StationInfo, ExtendedFormFillsTheTemplateAndTurnsBarsIntoCommas) {
  Fields f = kTerminal;
  f.push_back({"vc_entrust_site_ext", "CPU1|a|b|c|d|PART1"});
  Request r(f);
  EXPECT_EQ(BuildStationInfo(Station("20", "%IP%|%CPU%|%HDPT%"), r.reader()),
            "10.0.0.5,CPU1,PART1");

  // The 300-character processor value pushes the predicted length past 255, so "PART1" turns into
  // "NA" along with it.
  Fields big = kTerminal;
  big.push_back({"vc_entrust_site_ext", std::string(300, 'C') + "|a|b|c|d|PART1"});
  Request rb(big);
  EXPECT_EQ(BuildStationInfo(Station("20", "%IP%|%CPU%|%HDPT%"), rb.reader()), "10.0.0.5,NA,NA");
}

TEST(StationInfo, NumberedPlaceholdersStartAtFifteen) {
  std::string ext;
  // Builds "f0|f1|...|f20", where each part names its own index.
  for (int i = 0; i <= 20; ++i) ext += (i ? "|" : "") + std::string("f") + std::to_string(i);
  Request r(Fields{{"vc_entrust_site_ext", ext}});
  EXPECT_EQ(ExpandStationTemplate(r.reader(), "%INDEX20%/%INDEX7%", 255), "f20/%INDEX7%");
  // Only the first spelling is filled, from part 0.
  EXPECT_EQ(ExpandStationTemplate(r.reader(), "%CPU%-%CPUID%", 255), "f0-%CPUID%");
}

TEST(StationInfo, ResultIsCutToMaxLen) {
  Request r(Fields{{"vc_entrust_co", std::string(400, 'x')}});
  EXPECT_EQ(ExpandStationTemplate(r.reader(), "%COMPANY%", 255).size(), 255u);
  // A limit of 0 means no cut, so all 400 characters remain.
  EXPECT_EQ(ExpandStationTemplate(r.reader(), "%COMPANY%", 0).size(), 400u);
}

}  // namespace
}  // namespace zelk
