// MORVELAN.EXE: boot-area backup and recovery of the suite.
#include "tools/common/tool_context.hpp"
#include "tools/morvelan/morvelan.hpp"

int main(int argc, char** argv) {
  return qz::tools::runToolMain(
      argc, argv, qz::tools::morvelan::morvelanInfo(), [](qz::tools::ToolContext& ctx) {
        return qz::tools::morvelan::runMorvelan(ctx.pc(), ctx.programPath, ctx.interactive);
      });
}
