#!/usr/bin/env bash
# The electronic return at scale: `nr4 demo` with 1,000 payers and 100,000
# recipients, then `nr4 file` for all payers, timed beside its floor measured in
# the same run: reading the same recipient rows in EMP:KeyPayer order with the
# sqlite3 shell, plus writing the XML file's size of bytes with dd. Prints the
# ratio and the run's peak memory. When the tax authority's schemas are beside
# the project (../shared/cra-schemas, or $SCHEMAS), the time and peak memory of
# `nr4 validate` on the same XML follow.
set -euo pipefail
cd "$(dirname "$0")/.."
nr4=${NR4:-build/src/app/nr4}
payers=${PAYERS:-1000}
recipients=${RECIPIENTS:-100000}
schemas=${SCHEMAS:-$(pwd)/../shared/cra-schemas}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/settings"
export NR4_SETTINGS_DIR="$work/settings"

"$nr4" demo "$work/run" --payers "$payers" --recipients "$recipients"
cp -f build/lookup/English.TPS build/lookup/French.TPS "$work/run/"
cd "$work/run"

best_ours=999999
best_floor=999999
peak=0
for round in 1 2 3; do
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$OLDPWD/$nr4" file --submission 1 --payers all --random 48213907 --ignore-errors \
    > "$work/xmlpath" 2> "$work/problems"
  end=$(date +%s.%N)
  ours=$(echo "$end - $start" | bc)
  xml=$(cat "$work/xmlpath")
  bytes=$(stat -c %s "$xml")
  kb=$(tail -n 1 "$work/mem")

  start=$(date +%s.%N)
  sqlite3 NR4C160.TPS "SELECT * FROM data WHERE _reserved = 0 ORDER BY PAYERAUTOINC, AUTOINC" > /dev/null
  dd if=/dev/zero of="$work/floor.bin" bs=1M count=$(( (bytes + 1048575) / 1048576 )) status=none
  end=$(date +%s.%N)
  floor=$(echo "$end - $start" | bc)

  best_ours=$(echo "if ($ours < $best_ours) $ours else $best_ours" | bc)
  best_floor=$(echo "if ($floor < $best_floor) $floor else $best_floor" | bc)
  [ "$kb" -gt "$peak" ] && peak=$kb
done
ratio=$(echo "scale=2; $best_ours / $best_floor" | bc)
slips=$(grep -c "<NR4Slip>" "$xml" || true)
echo "$payers payers, $recipients recipients, $slips slips, XML $bytes bytes, best of 3 rounds"
echo "nr4 file: ${best_ours} s   floor (sqlite3 read + dd): ${best_floor} s   ratio ${ratio} (goal at most 2)"
echo "peak memory of nr4 file: $((peak / 1024)) MB (goal at most 64 MB)"

if [ -d "$schemas" ]; then
  best_check=999999
  for round in 1 2 3; do
    start=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$work/mem" "$OLDPWD/$nr4" validate "$xml" --schemas "$schemas" > "$work/verdict"
    end=$(date +%s.%N)
    check=$(echo "$end - $start" | bc)
    best_check=$(echo "if ($check < $best_check) $check else $best_check" | bc)
  done
  echo "nr4 validate of that XML: ${best_check} s beside nr4 file ${best_ours} s, peak memory $(( $(tail -n 1 "$work/mem") / 1024 )) MB"
  cat "$work/verdict"
fi
