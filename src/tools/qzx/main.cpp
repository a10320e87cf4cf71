// QZX.EXE: the file comparer of the suite.
#include "tools/common/tool_context.hpp"
#include "tools/qzx/qzx.hpp"

int main(int argc, char** argv) {
  return qz::tools::runToolMain(
      argc, argv, qz::tools::qzx::qzxInfo(), [](qz::tools::ToolContext& ctx) {
        return qz::tools::qzx::runQzx(ctx.pc(), ctx.commandTail, ctx.programPath, ctx.interactive);
      });
}
