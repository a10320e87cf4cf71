# Shared by bench/qzb_bench.sh and bench/tools_bench.sh (sourced, not run).
#
# tools_machine WORK: a machine description in WORK whose drive C: is WORK/C, exported as
# QZ_MACHINE for the tools started from here.
tools_machine() {
  cat > "$1/machine.toml" <<'TOML'
[dos]
version = "6.22"
[dos.environment]
COMSPEC = 'C:\COMMAND.COM'
[drives]
C = { path = "C" }
TOML
  export QZ_MACHINE="$1/machine.toml"
}
