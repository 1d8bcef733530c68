#include "cli/commands.h"
#include "cli/result.h"
#include "cli/session.h"

namespace tavo::cli {

// The reader's version: the search's own query when the search found the
// reader, else one query on the line opened.
int versionCommand(const Job &job, Context &context)
{
    return runOnLine(job, context,
                     {.body =
                          [&job](Session &session, const RunState &) {
                              const Result r = session.version(); // its boxes were told as they opened
                              report(r, job.json);
                              return r.exitCode;
                          },
                      .searchAnswers = true});
}

} // namespace tavo::cli
