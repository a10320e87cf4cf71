/*
 * Starts a suite tool. openToolMachine finds and loads the machine description, builds the console
 * host and the virtual PC, and sets the DOS current directory, the command tail and the DOS
 * argument list. runToolMain wraps that with the help, version and usage answers, and turns the
 * body's result or a halt into the exit status. Each path through it releases the context and
 * calls restoreTerminal before printing its final text.
 */
#include "tools/common/tool_context.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/cp437.hpp"

namespace qz::tools {

namespace fs = std::filesystem;

namespace {

const char* envOrNull(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset.
  return v && *v ? v : nullptr;
}

std::string toolName(const char* argv0) {
  std::string name = argv0 ? fs::path(argv0).filename().string() : std::string("TOOL");
  return name.empty() ? std::string("TOOL") : name;
}

// The nearest machine.toml in the executable's folder or one of its ancestors.
fs::path findMachineFile() {
  std::error_code ec;
  // The executable's own path on the host; when it cannot be read, no description is found.
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return {};
  for (;;) {
    fs::path candidate = dir / "machine.toml";
    if (fs::is_regular_file(candidate, ec)) return candidate;
    // Stops at the root, whose parent is itself.
    if (!dir.has_parent_path() || dir.parent_path() == dir) return {};
    dir = dir.parent_path();
  }
}

[[noreturn]] void configFailure(const std::string& tool, const std::string& message) {
  std::cerr << tool << ": " << message << '\n';
  std::exit(platform::kConfigErrorExit);
}

}  // namespace

std::unique_ptr<ToolContext> openToolMachine(int argc, char** argv) {
  const std::string tool = toolName(argc > 0 ? argv[0] : nullptr);
  int first = 1;
  fs::path machineFile;
  // "--machine" counts only as the first argument; the host arguments of the tail then start after
  // its file name.
  if (argc > 2 && std::string_view(argv[1]) == "--machine") {
    machineFile = argv[2];
    first = 3;
  } else if (argc == 2 && std::string_view(argv[1]) == "--machine") {
    configFailure(tool, "--machine needs a file name");
  } else if (const char* env = envOrNull("QZ_MACHINE")) {
    machineFile = env;
  } else {
    machineFile = findMachineFile();
    if (machineFile.empty()) {
      configFailure(tool,
                    "no machine description (machine.toml) found beside the program; "
                    "use --machine FILE");
    }
  }

  auto ctx = std::make_unique<ToolContext>();
  try {
    ctx->config = platform::loadMachineConfig(machineFile);
  } catch (const platform::ConfigError& e) {
    configFailure(tool, e.what());
  }
  ctx->host = std::make_unique<ConsoleHost>();
  ctx->machine = std::make_unique<platform::Machine>(ctx->config, *ctx->host);
  platform::Machine& pc = *ctx->machine;
  ctx->host->attachKeyboard(pc.keyboard);

  bool placed = false;
  if (const char* cwd = envOrNull("QZ_DOS_CWD")) {
    // chDir returns 0 when the change worked; otherwise the host working folder is used.
    placed = pc.dos.chDir(platform::utf8ToCp437(cwd)) == 0;
  }
  if (!placed) {
    std::error_code ec;
    pc.dos.setCurrentFromHost(fs::current_path(ec));
  }
  pc.runtime.ioResult();

  // getenv is used directly here, so an empty QZ_COMMAND_TAIL gives an empty tail rather than the
  // host arguments.
  if (const char* tail = std::getenv("QZ_COMMAND_TAIL")) {
    ctx->commandTail = platform::utf8ToCp437(tail);
  } else {
    std::string joined;
    for (int i = first; i < argc; ++i) {
      if (i > first) joined += ' ';
      joined += argv[i];
    }
    ctx->commandTail = platform::utf8ToCp437(joined);
  }
  ctx->programPath = ownProgramPath(pc);
  ctx->interactive = isatty(STDOUT_FILENO) != 0;

  // The DOS command line as a DOS program sees it: its own path, then the blank-separated
  // words of the tail.
  pc.runtime.args.clear();
  pc.runtime.args.push_back(ctx->programPath);
  std::size_t i = 0;
  const std::string& t = ctx->commandTail;
  // The splitting matches splitWords, so the DOS arguments agree with the words checked for
  // --help.
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
    if (i > start) pc.runtime.args.push_back(t.substr(start, i - start));
  }
  return ctx;
}

namespace {

// --help or --version among the host arguments or the command tail: the text on standard
// output. Nothing when neither was asked for.
std::optional<std::string> standardAnswer(const ToolInfo& info,
                                          const std::vector<std::string>& words) {
  switch (standardRequest(words)) {
    case StandardRequest::Help:
      return helpText(info);
    case StandardRequest::Version:
      return versionText(info);
    case StandardRequest::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

int runToolMain(int argc, char** argv, const ToolInfo& info,
                const std::function<int(ToolContext&)>& body) {
  // Answered before the machine is opened, so that they work anywhere and write nothing.
  std::vector<std::string> hostWords;
  // "--machine" and the argument after it are skipped wherever they stand, so a description file
  // named "--help" is not taken as a request.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--machine" && i + 1 < argc) {
      ++i;
      continue;
    }
    hostWords.emplace_back(argv[i]);
  }
  if (auto answer = standardAnswer(info, hostWords)) {
    std::cout << *answer << std::flush;
    return kExitClean;
  }
  std::unique_ptr<ToolContext> ctx = openToolMachine(argc, argv);
  // A second check, on the command tail, catches --help or --version given through
  // QZ_COMMAND_TAIL; the tail is known only once the machine is open.
  if (auto answer = standardAnswer(info, splitWords(ctx->commandTail))) {
    // The machine is released and restoreTerminal called before anything is printed.
    ctx.reset();
    restoreTerminal();
    std::cout << platform::cp437ToUtf8(*answer) << std::flush;
    return kExitClean;
  }
  if (info.accepts && !info.accepts(ctx->commandTail)) {
    // A command line the tool cannot use: nothing is done and no report is touched.
    ctx.reset();
    restoreTerminal();
    std::cerr << info.usage << '\n';
    return kExitUsage;
  }
  platform::Runtime& runtime = ctx->pc().runtime;
  try {
    runtime.setExitCode(body(*ctx));
  } catch (const platform::Halt& h) {
    runtime.setExitCode(h.code);
  }
  // Exit handlers run after both a normal return and a halt, and the code is read only afterwards,
  // so they can still change it.
  runtime.runExitHandlers();
  const int code = runtime.exitCode();
  ctx.reset();
  restoreTerminal();
  return code;
}

}  // namespace qz::tools
