#!/usr/bin/env bash
# Checks the committed tables whose generators read data that scripts/install-deps.sh
# installs (Debian's unicode-data, the compiled MARC-8 table of libmarc-charset-perl,
# Python's html.entities): runs each generator again into OUTPUT_FOLDER, which mirrors
# the source tree, and compares what it writes with the committed file. A table that
# differs, or a generator that fails, fails the check with the command that
# regenerates the committed table. Registered with ctest as generated_tables.
# Usage: tools/check_generated_tables.sh OUTPUT_FOLDER
set -euo pipefail
out=$(realpath -m "${1:?output folder}")
cd "$(dirname "$0")/.."

# Each generator: its command from the top of the source tree, with {} for the top of
# the tree it writes into, then the files it writes, after a "|".
generators=(
  "python3 tools/gen_unicode30_tables.py {}|chars/category_table.cpp chars/case_table.cpp chars/decomposition_tags_test.inc normalize/compatibility_table.cpp"
  "python3 tools/gen_substitution_tables.py {}/normalize|normalize/substitution_tables.cpp"
  "python3 tools/gen_combining_mark_ranges.py {}|marc8/combining_mark_ranges.cpp"
  "python3 tools/gen_marc8_canonical_forms.py {}|marc8/canonical_forms.cpp"
  "perl tools/gen_eacc_table.pl > {}/marc8/eacc_table.cpp|marc8/eacc_table.cpp"
  "python3 tools/gen_plain_letter_table.py {}/marc/display|marc/display/plain_letter_table.cpp"
  "python3 tools/gen_diacritic_label_scripts.py {}/marc/display|marc/display/diacritic_label_scripts.inc"
  "python3 tools/gen_xml_entities.py {}/marc/xml|marc/xml/xml_entity_table.h marc/xml/xml_entity_table.cpp"
)

rm -rf "$out"
mkdir -p "$out"/{chars,normalize,marc8,marc/display,marc/xml}
failed=0
for generator in "${generators[@]}"; do
  command=${generator%%|*}
  read -ra files <<< "${generator#*|}"
  regenerate=${command//\{\}\//}
  regenerate="regenerate from the top of the source tree with: ${regenerate//\{\}/.}"
  if ! bash -c "${command//\{\}/$(printf %q "$out")}" > "$out/generator.log" 2>&1; then
    echo "FAILED: the generator of ${files[*]} failed (scripts/install-deps.sh installs its data):"
    cat "$out/generator.log"
    echo "  $regenerate"
    failed=1
    continue
  fi
  for file in "${files[@]}"; do
    if cmp -s "$file" "$out/$file"; then
      echo "ok: $file"
    else
      echo "FAILED: $file is not what its generator writes now ($out/$file):"
      diff -u "$file" "$out/$file" | head -n 20 || true
      echo "  $regenerate"
      failed=1
    fi
  done
done
exit "$failed"
