// QZB.EXE: the integrity checker of the suite.
#include "tools/common/tool_context.hpp"
#include "tools/qzb/qzb.hpp"

int main(int argc, char** argv) {
  return qz::tools::runToolMain(
      argc, argv, qz::tools::qzb::qzbInfo(), [](qz::tools::ToolContext& ctx) {
        return qz::tools::qzb::runQzb(ctx.pc(), ctx.commandTail, ctx.programPath, ctx.interactive);
      });
}
