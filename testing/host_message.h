// The host messages a test hands the asynchronous entry: requests in the serialised format of
// the message library's stand-in, through its builder (sim/r9sdk/message_builder.h).
// Thread-safety: pure functions and plain values.
//
//   std::string m = testkit::RequestMessage(testkit::MakeRequest(fields), 4711).Build();
#pragma once

#include "sim/r9sdk/message_builder.h"

namespace zelk::testkit {

using r9sdk::kKindAnswer;
using r9sdk::kTagFrontPack;
using r9sdk::kTagKind;
using r9sdk::kTagSendRecord;
using r9sdk::MessageBuilder;
using r9sdk::RequestMessage;
using r9sdk::SendRecord;

}  // namespace zelk::testkit
