#pragma once
// A tool program run on a pseudo-terminal of 80 x 25, as the shell's child console and a
// user's terminal run it: the test types keys and reads what the program shows.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::tools::test {

class PtySession {
 public:
  // Starts exe in dir with the test's environment less every QZ_ variable, plus env.
  PtySession(const std::filesystem::path& exe, const std::filesystem::path& dir,
             const std::vector<std::pair<std::string, std::string>>& env);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  // Types bytes as a terminal sends them ("\r" for Enter, "\x1b" for Esc).
  void send(std::string_view bytes);
  // Reads output until text appears after the previous match; false when the program
  // ended or stayed silent for timeoutMs without showing it.
  bool waitFor(std::string_view text, int timeoutMs = 20000);
  // Waits for the program to end; its exit status, or -1 when it did not end in time.
  int finish(int timeoutMs = 20000);
  // Everything the program wrote (UTF-8 with its escape sequences).
  const std::string& output() const { return output_; }

 private:
  bool readSome(int timeoutMs);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::size_t mark_ = 0;
  bool exited_ = false;
  int status_ = -1;
};

}  // namespace qz::tools::test
