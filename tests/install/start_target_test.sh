#!/usr/bin/env bash
# The target that "bootstrap.sh start" builds (garbwise_programs) holds the three programs and the
# copy of the data beside them, and not one test or benchmark: its commands, as ninja would run
# them from nothing, are read from the build's own ninja file.
#   start_target_test.sh BUILD_DIR GENERATOR
set -euo pipefail
build=$1
generator=$2
if [ "$generator" != Ninja ]; then
  echo "skipped: the build was generated for $generator, not Ninja"
  exit 77
fi
commands=$(ninja -C "$build" -t commands garbwise_programs)
status=0
for program in garbwise garbwise-render garbwise-check; do
  if ! grep -qE -- "-o bin/$program( |$)" <<<"$commands"; then
    echo "garbwise_programs does not link bin/$program"
    status=1
  fi
done
if ! grep -q -- "copy_directory .*/data .*/bin" <<<"$commands"; then
  echo "garbwise_programs does not copy the language file and the skins beside the programs"
  status=1
fi
outputs=$(grep -oE -- " -o [^ ]+" <<<"$commands" | sed 's/^ -o //')
if strays=$(grep -E "^(tests|bench|fuzz)/" <<<"$outputs"); then
  echo "garbwise_programs builds tests or benchmarks:"
  echo "$strays"
  status=1
fi
exit $status
