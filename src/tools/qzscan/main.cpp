// QZSCAN.EXE: the scanner of the suite.
#include "tools/common/tool_context.hpp"
#include "tools/qzscan/qzscan.hpp"

int main(int argc, char** argv) {
  return qz::tools::runToolMain(argc, argv, qz::tools::qzscan::scanInfo(),
                                [](qz::tools::ToolContext& ctx) {
                                  // Passes the tool context's machine, command tail, program path
                                  // and interactive flag to runQzscan; main returns whatever
                                  // runToolMain returns.
                                  return qz::tools::qzscan::runQzscan(
                                      ctx.pc(), ctx.commandTail, ctx.programPath, ctx.interactive);
                                });
}
