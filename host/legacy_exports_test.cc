/*
 * Checks both fixed texts and the path message, where 304 stands for the nine codes that share it.
 */
#include "host/legacy_exports.h"

#include <gtest/gtest.h>

namespace zelk::host {
namespace {

TEST(LegacyMessage, NamesTheCodeAndTheMappingFileFolder) {
  EXPECT_EQ(LegacyMessage(201, "C:\\Front\\"), "不支持201功能");
  EXPECT_EQ(LegacyMessage(302, "C:\\Front\\"), "302请确认FunctionNo.KWFront是用于配置Kw08柜台的");
  EXPECT_EQ(LegacyMessage(304, "C:\\Front\\"),
            "304请确认[C:\\Front\\]路径下包含[i_zelk_asyn.KWFront]文件");
}

}  // namespace
}  // namespace zelk::host
