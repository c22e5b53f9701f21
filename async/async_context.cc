#include "async/async_context.h"

namespace zelk {

AsyncExecution::AsyncExecution(Gateway& g, const MappingTables& t, MappingCaches& caches,
                               const Clock& clock, MsgIdSequence& ids, AsyncPath& path)
    : MultiFunctionReuestLst(clock),
      context_{g, t, caches, clock, ids, path, ReqFixSessList, MultiFunctionReuestLst, [this] {
                 replyThread_.Wake();
               }} {}

AsyncExecution::~AsyncExecution() {
  replyThread_.Stop();
  // The sessions of requests still waiting go back to the gateway before it is unloaded.
  ListGuard<TReqFixSessList> g(ReqFixSessList);
  for (int i = 0; i < ReqFixSessList.Count(); ++i)
    context_.g.api.Fix_ReleaseSession(ReqFixSessList.Items(i)->Data->Session);
  ReqFixSessList.Clear();
}

void AsyncExecution::StartReplyThread() { replyThread_.Start(context_); }

}  // namespace zelk
