// Kept apart so that tests which never start the whole shell do not link all of it.

#include "startup/startup.hpp"
#include "support/test_machine.hpp"

namespace qz::test {

RunResult TestMachine::runShell() {
  RunResult r;
  Shell& sh = shell();
  pc().runtime.args.resize(1);
  pc().runtime.args.insert(pc().runtime.args.end(), args.begin(), args.end());
  try {
    r.exitCode = startShell(sh);
    r.halted = true;
  } catch (const ScriptExhausted&) {
    r.scriptExhausted = true;
  }
  return r;
}

}  // namespace qz::test
