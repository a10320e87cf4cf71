// QZHELP.EXE: the help reader of the suite.
#include "tools/common/tool_context.hpp"
#include "tools/qzhelp/qzhelp.hpp"

int main(int argc, char** argv) {
  return qz::tools::runToolMain(
      argc, argv, qz::tools::qzhelp::qzhelpInfo(), [](qz::tools::ToolContext& ctx) {
        return qz::tools::qzhelp::runQzhelp(ctx.pc(), ctx.commandTail, ctx.programPath);
      });
}
