// The scanner's definitions file (QZSCAN.DEF): any text gives named signatures whose every
// part has a run of exact bytes to anchor on and stays within the span one match may
// cover, and the compact signature table keeps each pattern as it was parsed; every
// refused line is named by its number.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "signature_checks.hpp"
#include "tools/qzscan/scan_signature.hpp"
#include "tools/qzscan/signature_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qz::fuzz::check;
  using namespace qz::tools::qzscan;
  if (size > 8192) return 0;
  const std::string_view text = qz::fuzz::textOf(data, size);
  std::vector<DefinitionError> errors;
  const std::vector<Signature> signatures = parseDefinitions(text, errors);

  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const DefinitionError& e : errors) {
    check(e.line >= 1 && e.line <= lines && !e.message.empty(), "error without a line or a reason");
  }
  SignatureTable table;
  for (const Signature& sig : signatures) {
    qz::fuzz::checkSignature(sig);
    table.add(sig);
  }
  table.shrink();
  check(table.size() == signatures.size(), "table lost signatures");
  std::size_t unit = 0;
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    check(table.name(i) == signatures[i].name, "name changed in the table");
    check(table.recipe(i).size() == signatures[i].recipe.size(), "recipe lost in the table");
    qz::fuzz::checkUnits(table, i, signatures[i], unit);
  }
  check(unit == table.units().size(), "table holds parts of no pattern");
  return 0;
}
